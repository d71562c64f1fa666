// A line's output in batches: a few bytes wait through some pumps, a batch leaves at the
// next pump, and whatever waits leaves before the machine blocks and before a hang-up.
// A peer that stops reading: the line shows CTS off at the mark and on again at half.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "host/lines/wire.h"
#include "host/lines/wire_line.h"
#include "host/open_line.h"
#include "line_test_support.h"
#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace line_tests;
using namespace std::chrono_literals;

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

// The peer stops reading: once the kernel is full and the mark waits unsent, the line
// takes nothing and shows CTS off; as the peer reads again CTS stays off until half the
// mark is left (no flicker with every write), and then the line shows CTS on. Every byte
// arrives, in order.
TEST(WireBackPressure, CtsGoesOffAtTheMarkAndComesBackAtHalf) {
  testing_support::VirtualClock clock;
  SocketPair pair;
  const int small = 4096;
  setsockopt(pair.line_end(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  auto line =
      host::open_line("FD:" + std::to_string(pair.release_line_end()), clock, "COM1", stderr);
  std::string sent;
  for (int i = 0; line->can_send() && i < 10000; ++i) {
    ASSERT_TRUE(line->modem_lines().cts);
    const std::string piece = std::to_string(i) + ",";
    send_text(*line, piece);
    sent += piece;
    line->pump();
  }
  ASSERT_FALSE(line->can_send());
  EXPECT_FALSE(line->modem_lines().cts);

  std::string got;
  const auto& wire = dynamic_cast<host::WireLine&>(*line).wire();
  bool came_back = false;
  for (int i = 0; i < 100000 && got.size() < sent.size(); ++i) {
    std::array<char, 64> chunk{};  // a slow reader: a few bytes at a time
    const ssize_t n = read(pair.peer(), chunk.data(), chunk.size());
    if (n > 0) got.append(chunk.data(), static_cast<std::size_t>(n));
    line->pump();
    line->before_wait();
    if (!came_back) {
      const bool above_half = wire.unsent() > host::Wire::send_low_water;
      EXPECT_EQ(line->modem_lines().cts, !above_half) << "unsent " << wire.unsent();
      came_back = !above_half;
    }
  }
  EXPECT_TRUE(came_back);
  EXPECT_TRUE(line->modem_lines().cts);
  EXPECT_EQ(got, sent);
}

}  // namespace
