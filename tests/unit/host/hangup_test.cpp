// The host's hang-up (SIGHUP, with no sysop's console on the controlling terminal to explain
// it) ends the call on every kind of line: carrier goes, and stays gone, while the caller's
// side of the line is still there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/lines/handed_line.h"
#include "host/lines/pty_line.h"
#include "host/lines/tcp_line.h"
#include "host/lines/tty_line.h"
#include "host/real_clock.h"
#include "host/signals.h"
#include "platform/machine.h"
#include "tests/unit/host/line_test_support.h"

namespace {

// Descriptors a case opened for the caller's side, closed at the end.
struct CallerSide {
  std::vector<int> fds;
  // In the test the line is declared after its caller, so it is destroyed first and these
  // descriptors outlive it.
  ~CallerSide() {
    for (const int fd : fds) close(fd);
  }
};

// Opens a line of one kind with a caller on it; null when it cannot.
using MakeLine = std::function<std::unique_ptr<host::HostLine>(pc::Clock&, CallerSide&)>;

// The name becomes the end of the test's name, so it must be unique and, by GoogleTest's rule,
// hold only letters, digits and underscores.
struct LineKindCase {
  const char* name;
  MakeLine make;
};

void PrintTo(const LineKindCase& kind, std::ostream* out) { *out << kind.name; }

// The line opens the slave by the path that openpty wrote into name. Master and slave are both
// kept open here as well, so carrier cannot fall because the far end went away.
std::unique_ptr<host::HostLine> device_line(pc::Clock& clock, CallerSide& caller) {
  int master = -1;
  int slave = -1;
  std::array<char, 128> name{};
  if (openpty(&master, &slave, name.data(), nullptr, nullptr) != 0) return nullptr;
  caller.fds = {master, slave};
  // A pty has no modem lines: its carrier is always on until the line is hung up.
  return host::TtyLine::open(name.data(), host::LineOptions{}, clock).line;
}

std::unique_ptr<host::HostLine> pty_line(pc::Clock&, CallerSide& caller) {
  std::FILE* messages = std::tmpfile();
  auto opened = host::PtyLine::open(host::LineOptions{}, "COM1", messages);
  // tmpfile may give null, and fclose must not be called on that.
  if (messages != nullptr) std::fclose(messages);
  if (!opened.line) return nullptr;
  // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
  const int terminal = open(opened.line->slave_path().c_str(), O_RDWR | O_NOCTTY);
  if (terminal < 0) return nullptr;
  caller.fds = {terminal};
  // The move is needed: a member of a local is not moved implicitly on return, and a unique_ptr
  // cannot be copied.
  return std::move(opened.line);
}

// Port 0 from the zeroed address lets the kernel pick a free port, and getsockname reads it back
// for the connect. One thread can play both sides, since the kernel completes the handshake from
// the listen backlog before accept is called.
std::unique_ptr<host::HostLine> tcp_line(pc::Clock& clock, CallerSide& caller) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener >= 0) close(listener);
    return nullptr;
  }
  caller.fds = {listener};
  auto opened =
      host::TcpLine::connect("127.0.0.1", ntohs(address.sin_port), host::LineOptions{}, clock);
  const int accepted = accept(listener, nullptr, nullptr);
  if (accepted >= 0) caller.fds.push_back(accepted);
  return std::move(opened.line);
}

// The line takes over pair[0], so only the other end is listed; listing both would close pair[0]
// twice.
std::unique_ptr<host::HostLine> fd_line(pc::Clock& clock, CallerSide& caller) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
  caller.fds = {pair[1]};
  return host::HandedLine::open_fd(pair[0], host::LineOptions{}, clock).line;
}

// The line reads in[0] and writes out[1] but leaves closing them to its caller, so all four ends
// are listed. With in[1] and out[0] open there is neither end of input nor EPIPE to drop carrier.
std::unique_ptr<host::HostLine> stdio_line(pc::Clock& clock, CallerSide& caller) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return nullptr;
  caller.fds = {in[0], in[1], out[0], out[1]};
  return host::HandedLine::open_stdio(host::LineOptions{}, clock, in[0], out[1]).line;
}

class HostHangup : public ::testing::TestWithParam<LineKindCase> {};

TEST_P(HostHangup, DropsCarrierForGood) {
  host::RealClock clock;
  pc::Machine machine(clock);
  // Must exist before the raise: SIGHUP's default action would end the test process.
  host::SignalEndpoint signals(machine);
  CallerSide caller;
  const auto line = GetParam().make(clock, caller);
  ASSERT_NE(line, nullptr);
  // Carrier has to be seen on first, or a line that never had it would pass the check below.
  ASSERT_TRUE(line_tests::pump_until(*line, [&] { return line->modem_lines().dcd; }));

  ASSERT_EQ(raise(SIGHUP), 0);
  signals.pump();
  EXPECT_TRUE(host::SignalEndpoint::hangup_seen());
  EXPECT_TRUE(line_tests::pump_until(*line, [&] { return !line->modem_lines().dcd; }));
  // The caller is still connected, so a line that works out its carrier afresh on a pump would
  // show it on again here.
  for (int i = 0; i < 3; ++i) line->pump();
  EXPECT_FALSE(line->modem_lines().dcd);
}

INSTANTIATE_TEST_SUITE_P(Lines, HostHangup,
                         ::testing::Values(LineKindCase{"Device", device_line},
                                           LineKindCase{"Pty", pty_line},
                                           LineKindCase{"Tcp", tcp_line},
                                           LineKindCase{"Fd", fd_line},
                                           LineKindCase{"Stdio", stdio_line}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
