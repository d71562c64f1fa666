// A call belongs to its caller: the real program on TCP-LISTEN with telnet and a PCBOARD.SYS
// call on COM1, the sysop's console in tmux. A caller plays to the menu and hangs up; then
// one connection comes at once and another two seconds later, both before the door's
// carrier samples could end the call. Neither may get a byte of the call (the port is
// closed, or a connection is never answered), and the door ends by itself with a lost
// carrier and status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/telnet_caller.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Clock;
using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::shell_quote;
using testing_support::TelnetCaller;
using testing_support::TempDir;
using testing_support::Tmux;

// A later connection to the port: whether it was made, and everything it ever received.
struct Intruder {
  std::unique_ptr<TelnetCaller> line = std::make_unique<TelnetCaller>();
  bool connected = false;
  bool ended = false;  // the door closed it

  explicit Intruder(std::uint16_t port) {
    connected = line->connect(port);
    // Someone who took the call over would type at once.
    if (connected) line->send("\r");
  }
  // Reads what comes until `deadline`, or until the connection ends.
  void listen_until(Clock::time_point deadline) {
    while (connected && !ended && Clock::now() < deadline) {
      if (!line->read_some(deadline)) ended = true;
    }
  }
  std::uint64_t received() const { return connected ? line->wire_bytes() : 0; }
};

TEST(Takeover, LaterConnectionsGetNothingOfTheCall) {
  TempDir dir("ompair-takeover");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  const std::string image = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
  ASSERT_FALSE(image.empty());
  std::ofstream(dir.path() + "/PCBOARD.SYS", std::ios::binary) << image;
  const int port = free_port();
  const auto port16 = static_cast<std::uint16_t>(port);

  Tmux sysop("ompair-takeover-sysop-" + std::to_string(getpid()));
  sysop.start("ulimit -c 0; cd " + shell_quote(dir.path()) +
              " && OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) + ",telnet " +
              shell_quote(OMPAIR_PROGRAM) + " PCBOARD.SYS; echo EXIT=$? > status; exec cat");
  ASSERT_TRUE(sysop.shows("waits for a caller")) << sysop.capture();

  auto caller = std::make_unique<TelnetCaller>();
  ASSERT_TRUE(caller->connect(port16));
  ASSERT_TRUE(caller->wait_for("Ombrel - Pairquest", 0, Clock::now() + 10s))
      << caller->transcript();
  const std::size_t title_end = caller->transcript().size();
  ASSERT_TRUE(caller->send("\r"));
  ASSERT_TRUE(caller->wait_for("Enter Command?", title_end, Clock::now() + 10s))
      << caller->transcript();

  // The caller hangs up; a second connection comes at once, a third two seconds later.
  const auto hung_up = Clock::now();
  caller.reset();
  const std::string status_file = dir.path() + "/status";
  const auto door_ended = [&] { return file_text(status_file).find('\n') != std::string::npos; };
  Intruder at_once(port16);
  eventually(
      [&] {
        at_once.listen_until(std::min(hung_up + 2s, Clock::now() + 50ms));
        return Clock::now() >= hung_up + 2s || door_ended();
      },
      3s);
  Intruder later(port16);

  const bool ended = eventually(
      [&] {
        at_once.listen_until(Clock::now() + 50ms);
        later.listen_until(Clock::now() + 50ms);
        return door_ended();
      },
      15s);
  // What reached the connections after the door had ended counts too.
  at_once.listen_until(Clock::now() + 200ms);
  later.listen_until(Clock::now() + 200ms);
  EXPECT_EQ(at_once.received(), 0u) << at_once.line->transcript();
  EXPECT_EQ(later.received(), 0u) << later.line->transcript();
  ASSERT_TRUE(ended) << sysop.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
  EXPECT_TRUE(sysop.shows("\nompair: call ended: carrier lost\n")) << sysop.capture();
}

}  // namespace
