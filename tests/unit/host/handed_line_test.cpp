// STDIO and FD:n against the endpoints a BBS hands a door: a pty left in cooked mode
// (switched to raw, given back cooked on every way out), a pipe pair, a socketpair; and
// carrier off on end of input, EIO, EPIPE and SIGHUP, and on DTR held low on FD:n.
#include "host/lines/handed_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

#include "host/open_line.h"
#include "host/real_clock.h"
#include "host/signals.h"
#include "line_test_support.h"
#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace line_tests;
using namespace std::chrono_literals;

// A pseudo-terminal whose slave is as a BBS host leaves it: cooked.
struct CookedPty {
  int master = -1;
  int slave = -1;
  CookedPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~CookedPty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool cooked() const {
    termios modes{};
    tcgetattr(slave, &modes);
    return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_iflag & ICRNL) &&
           (modes.c_lflag & ISIG);
  }
  bool raw() const {
    termios modes{};
    tcgetattr(slave, &modes);
    return !(modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) &&
           !(modes.c_iflag & (ICRNL | IXON)) && !(modes.c_oflag & OPOST);
  }
};

bool nonblocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

TEST(StdioLine, CookedPtyIsMadeRawAndGivenBack) {
  CookedPty pty;
  ASSERT_TRUE(pty.cooked());
  host::RealClock clock;
  {
    auto opened = host::HandedLine::open_stdio({}, clock, pty.slave, pty.slave);
    ASSERT_TRUE(opened.line) << opened.error;
    auto& line = *opened.line;
    EXPECT_TRUE(pty.raw());
    EXPECT_TRUE(nonblocking(pty.slave));
    EXPECT_EQ(line.modem_lines(), (pc::ModemLines{true, true, true, false}));

    // Enter as CR LF arrives as one CR; ^C and ^S are bytes, not signals or flow control.
    write_all(pty.master,
              "ab\r\n\x03\x13"
              "c");
    EXPECT_EQ(receive_bytes(line, 6),
              "ab\r\x03\x13"
              "c");
    // Nothing turns LF into CR LF on the way out.
    EXPECT_EQ(send_text(line, "x\ny"), 3u);
    EXPECT_EQ(read_bytes(pty.master, 3, line), "x\ny");
  }
  EXPECT_TRUE(pty.cooked());
  EXPECT_FALSE(nonblocking(pty.slave));
}

// The modes come back however the program leaves: std::exit and a crash signal.
enum class Way { std_exit, abort_call };
void PrintTo(Way way, std::ostream* os) { *os << (way == Way::std_exit ? "std::exit" : "abort"); }

class StdioLineWayOut : public testing::TestWithParam<Way> {};

TEST_P(StdioLineWayOut, GivesTheTerminalBack) {
  CookedPty pty;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::RealClock clock;
    auto opened = host::HandedLine::open_stdio({}, clock, pty.slave, pty.slave);
    if (!opened.line || !pty.raw()) _exit(2);
    const rlimit no_core{0, 0};  // no core file from the abort
    setrlimit(RLIMIT_CORE, &no_core);
    if (GetParam() == Way::std_exit) std::exit(0);
    abort();
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (GetParam() == Way::std_exit) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  }
  EXPECT_TRUE(pty.cooked());
  EXPECT_FALSE(nonblocking(pty.slave));
}

INSTANTIATE_TEST_SUITE_P(Stdio, StdioLineWayOut, testing::Values(Way::std_exit, Way::abort_call),
                         [](const auto& param_info) {
                           return param_info.param == Way::std_exit ? "std_exit" : "abort";
                         });

// Two pipes, as a host that runs the door with its input and output redirected.
struct PipePair {
  int to_door[2] = {-1, -1};    // the test writes [1], the line reads [0]
  int from_door[2] = {-1, -1};  // the line writes [1], the test reads [0]
  PipePair() {
    EXPECT_EQ(pipe(to_door), 0);
    EXPECT_EQ(pipe(from_door), 0);
  }
  ~PipePair() {
    for (int fd : {to_door[0], to_door[1], from_door[0], from_door[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  static void close_end(int& fd) {
    close(fd);
    fd = -1;
  }
};

class PipeLine : public testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);  // as the program has it: a closed reader is an EPIPE
    auto opened = host::HandedLine::open_stdio({}, clock_, pipes_.to_door[0], pipes_.from_door[1]);
    ASSERT_TRUE(opened.line) << opened.error;
    line_ = std::move(opened.line);
  }
  bool carrier() const { return line_->modem_lines().dcd; }

  host::RealClock clock_;
  PipePair pipes_;
  std::unique_ptr<host::HandedLine> line_;
};

TEST_F(PipeLine, CarriesBytesAndFoldsEnter) {
  write_all(pipes_.to_door[1], "1\r" + bytes({0}) + "2\r\n3\r");
  EXPECT_EQ(receive_bytes(*line_, 6), "1\r2\r3\r");
  send_text(*line_, "out\r\n");
  EXPECT_EQ(read_bytes(pipes_.from_door[0], 5, *line_), "out\r\n");
  EXPECT_TRUE(carrier());
}

TEST_F(PipeLine, EndOfInputIsCarrierOff) {
  write_all(pipes_.to_door[1], "last");
  PipePair::close_end(pipes_.to_door[1]);
  EXPECT_TRUE(pump_until(*line_, [&] { return !carrier(); }));
  // What came before the end is still there; what is sent now is dropped, not refused.
  EXPECT_EQ(take_received(*line_), "last");
  EXPECT_TRUE(line_->can_send());
  EXPECT_EQ(send_text(*line_, "gone"), 4u);
  EXPECT_TRUE(line_->send_drained());
}

TEST_F(PipeLine, ClosedReaderIsCarrierOff) {
  PipePair::close_end(pipes_.from_door[0]);
  send_text(*line_, "anyone?");
  EXPECT_TRUE(pump_until(*line_, [&] { return !carrier(); }));
}

TEST_F(PipeLine, FlagsAreGivenBack) {
  EXPECT_TRUE(nonblocking(pipes_.to_door[0]));
  line_.reset();
  EXPECT_FALSE(nonblocking(pipes_.to_door[0]));
  EXPECT_FALSE(nonblocking(pipes_.from_door[1]));
}

// A pty whose master goes away: EIO or end of input on the slave.
TEST(StdioLine, HostHangingUpThePtyIsCarrierOff) {
  CookedPty pty;
  host::RealClock clock;
  auto opened = host::HandedLine::open_stdio({}, clock, pty.slave, pty.slave);
  ASSERT_TRUE(opened.line);
  close(pty.master);
  pty.master = -1;
  EXPECT_TRUE(pump_until(*opened.line, [&] { return !opened.line->modem_lines().dcd; }));
}

// In a child: the SIGHUP noted stays for the rest of the process.
TEST(StdioLine, SighupIsCarrierOff) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::RealClock clock;
    pc::Machine machine(clock);
    host::SignalEndpoint signals(machine);
    PipePair pipes;
    auto opened = host::HandedLine::open_stdio({}, clock, pipes.to_door[0], pipes.from_door[1]);
    opened.line->pump();
    const bool before = opened.line->modem_lines().dcd;
    raise(SIGHUP);
    signals.pump();  // as the machine does before its lines
    opened.line->pump();
    const bool after = opened.line->modem_lines().dcd;
    // The descriptors still work, but the call is over: what comes later is not taken,
    // and carrier stays off.
    write_all(pipes.to_door[1], "later");
    bool back = false;
    for (int pumps = 0; pumps < 20; ++pumps) {
      opened.line->pump();
      back = back || opened.line->modem_lines().dcd || opened.line->receivable() > 0;
    }
    _exit(before && !after && !back ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// FD:n: a BBS passes the caller's socket; here one end of a socketpair.
class FdLine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    line_ = host::open_line("FD:" + std::to_string(pair_[0]), clock_, "COM1", stderr);
    pair_[0] = -1;  // the line's now
  }
  void TearDown() override {
    if (pair_[1] >= 0) close(pair_[1]);
  }
  bool carrier() const { return line_->modem_lines().dcd; }
  int peer() const { return pair_[1]; }

  testing_support::VirtualClock clock_;
  int pair_[2] = {-1, -1};
  std::unique_ptr<host::HostLine> line_;
};

TEST_F(FdLine, CarriesBytesFoldsEnterAndEndsWithThePeer) {
  ASSERT_TRUE(carrier());
  write_all(peer(), "go\r\n!");
  EXPECT_EQ(receive_bytes(*line_, 4), "go\r!");
  send_text(*line_, "\xFF\r\n");
  EXPECT_EQ(read_bytes(peer(), 3, *line_), "\xFF\r\n");
  shutdown(peer(), SHUT_WR);
  EXPECT_TRUE(pump_until(*line_, [&] { return !carrier(); }));
}

TEST_F(FdLine, DtrHeldLowHangsUp) {
  line_->set_dtr(true);
  line_->set_dtr(false);
  clock_.advance(60ms);
  line_->pump();
  EXPECT_FALSE(carrier());
  EXPECT_TRUE(at_end(peer()));
}

TEST_F(FdLine, DtrThatStartsLowIsNoDrop) {
  line_->set_dtr(false);
  clock_.advance(1s);
  line_->pump();
  EXPECT_TRUE(carrier());
}

}  // namespace
