// A line's output in batches: a few bytes wait through some pumps, a batch leaves at the
// next pump, and whatever waits leaves before the machine blocks and before a hang-up.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "host/lines/wire.h"
#include "host/open_line.h"
#include "line_test_support.h"
#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace line_tests;
using namespace std::chrono_literals;

// A socketpair: the line's end (non-blocking, as every line makes its descriptors) and
// the peer the test reads.
class SocketPair {
 public:
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds_); }
  ~SocketPair() {
    for (const int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
  int line_end() const { return fds_[0]; }
  int peer() const { return fds_[1]; }
  // Hands the line's end to an owner that closes it.
  int release_line_end() {
    const int fd = fds_[0];
    fds_[0] = -1;
    return fd;
  }
  // What the peer can read now.
  std::string received() const {
    std::string got;
    read_available(peer(), got);
    return got;
  }

 private:
  int fds_[2] = {-1, -1};
};

std::size_t send(host::Wire& wire, const std::string& text) {
  return wire.send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(WireBatch, FewBytesWaitThroughSomePumpsThenLeave) {
  SocketPair pair;
  host::Wire wire{host::WireCoding{}};
  wire.connect(pair.line_end(), pair.line_end());
  send(wire, "abc");
  for (int i = 1; i < host::Wire::hold_pumps; ++i) {
    wire.pump();
    EXPECT_EQ(pair.received(), "") << "pump " << i;
    EXPECT_FALSE(wire.drained());  // held bytes are not sent yet: TEMT stays clear
  }
  wire.pump();
  EXPECT_EQ(pair.received(), "abc");
  EXPECT_TRUE(wire.drained());
  // The count starts again for the next bytes.
  send(wire, "d");
  wire.pump();
  EXPECT_EQ(pair.received(), "");
}

TEST(WireBatch, ABatchLeavesAtTheNextPump) {
  SocketPair pair;
  host::Wire wire{host::WireCoding{}};
  wire.connect(pair.line_end(), pair.line_end());
  const std::string batch(host::Wire::write_batch, 'x');
  send(wire, batch);
  wire.pump();
  EXPECT_EQ(pair.received(), batch);
}

TEST(WireBatch, HeldBytesLeaveWhenTheMachineWaits) {
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  SocketPair pair;
  auto line =
      host::open_line("FD:" + std::to_string(pair.release_line_end()), clock, "COM1", stderr);
  machine.add_endpoint(*line);
  send_text(*line, "echo");
  line->pump();
  EXPECT_EQ(pair.received(), "");
  machine.delay_ms(1);  // a wait: the line's output goes out before it blocks
  EXPECT_EQ(pair.received(), "echo");
  machine.remove_endpoint(*line);
}

TEST(WireBatch, HeldBytesLeaveBeforeADtrHangUp) {
  testing_support::VirtualClock clock;
  SocketPair pair;
  auto line =
      host::open_line("FD:" + std::to_string(pair.release_line_end()), clock, "COM1", stderr);
  line->set_dtr(true);
  send_text(*line, "bye");
  line->set_dtr(false);
  clock.advance(60ms);
  line->pump();
  EXPECT_FALSE(line->modem_lines().dcd);
  EXPECT_EQ(pair.received(), "bye");
  EXPECT_TRUE(at_end(pair.peer()));
}

}  // namespace
