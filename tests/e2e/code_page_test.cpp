// The code page follows the caller's terminal, end to end: the real program on a TCP port
// with telnet and nothing said about the code page, the sysop's console in tmux.
//   - Debian's telnet client in a tmux pane (a UTF-8 terminal, which the client names from
//     its TERM): the title's box corners arrive as UTF-8 and the pane shows them; the
//     sysop's port status page says UTF-8 and the pane's size.
//   - a small client that names its terminal (or refuses to): the title's bytes are code
//     page 437 for a BBS terminal's name and for a refusal, UTF-8 for xterm's; the port
//     status page says which, with the window the client reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/telnet_caller.h"
#include "tests/support/tmux.h"

namespace {

using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::shell_quote;
using testing_support::TelnetCaller;
using testing_support::TempDir;
using testing_support::Tmux;

// The top of the title's first square: a corner and lines, in each code page.
const std::string corner_utf8 = "\u250C\u2500\u2500";
const std::string corner_cp437 = "\xDA\xC4\xC4";

// A door with examples/remote/DOOR.SYS on COM1 = TCP-LISTEN with telnet, in tmux.
struct Door {
  TempDir dir{"ompair-code-page"};
  int port = free_port();
  Tmux sysop{"ompair-code-page-sysop-" + std::to_string(getpid())};

  void start() {
    ASSERT_FALSE(dir.path().empty());
    testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
    std::filesystem::copy_file(
        std::filesystem::path(OMPAIR_SOURCE_TREE) / "examples" / "remote" / "DOOR.SYS",
        std::filesystem::path(dir.path()) / "DOOR.SYS");
    sysop.start("ulimit -c 0; cd " + shell_quote(dir.path()) +
                " && OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) + ",telnet " +
                shell_quote(OMPAIR_PROGRAM) + " DOOR.SYS; echo EXIT=$? > status; exec cat");
    ASSERT_TRUE(sysop.shows("waits for a caller")) << sysop.capture();
  }
  // Alt-H twice: the key help, then the port status page.
  bool port_status_shows(const std::string& text) {
    sysop.send_keys("M-h");
    if (!sysop.shows("N=Next X=DOS")) return false;
    sysop.send_keys("M-h");
    return sysop.shows(text);
  }
  bool ended_well() {
    const std::string status_file = dir.path() + "/status";
    return eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }) &&
           file_text(status_file) == "EXIT=0\n";
  }
};

TEST(CodePage, DebianTelnetInTmuxGetsUtf8) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/telnet";
  Door door;
  ASSERT_NO_FATAL_FAILURE(door.start());
  Tmux caller("ompair-code-page-caller-" + std::to_string(getpid()));
  // The client names the terminal from TERM, as a caller's shell in tmux has it.
  caller.start("TERM=tmux-256color telnet 127.0.0.1 " + std::to_string(door.port) + "; exec cat");
  ASSERT_TRUE(caller.shows("Ombrel - Pairquest")) << caller.capture();
  EXPECT_TRUE(
      caller.shows("\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                   "\u2510"))
      << caller.capture();
  EXPECT_TRUE(door.port_status_shows(" UTF-8 80x25")) << door.sysop.capture();
  caller.send_keys("Enter");
  ASSERT_TRUE(caller.shows("Ombrel Pairquest Main Menu")) << caller.capture();
  caller.send_keys("q Enter");
  EXPECT_TRUE(caller.shows("Returning to system")) << caller.capture();
  EXPECT_TRUE(door.ended_well()) << door.sysop.capture();
}

struct NamedCase {
  const char* name;
  const char* terminal;  // empty: the client refuses TERMINAL-TYPE
  bool utf8;
  const char* status;  // the port status page's terminal text
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }

class NamedTerminal : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedTerminal, TitleComesInItsCodePage) {
  const NamedCase& c = GetParam();
  Door door;
  ASSERT_NO_FATAL_FAILURE(door.start());
  TelnetCaller caller;
  caller.tell_terminal(c.terminal, 100, 40);
  ASSERT_TRUE(caller.connect(static_cast<std::uint16_t>(door.port)));
  const auto deadline = testing_support::Clock::now() + std::chrono::seconds{10};
  ASSERT_TRUE(caller.wait_for("Ombrel - Pairquest", 0, deadline)) << caller.transcript();
  const std::string& got = caller.transcript();
  EXPECT_EQ(got.find(c.utf8 ? corner_cp437 : corner_utf8), std::string::npos);
  EXPECT_NE(got.find(c.utf8 ? corner_utf8 : corner_cp437), std::string::npos);
  EXPECT_TRUE(door.port_status_shows(c.status)) << door.sysop.capture();
  caller.send("\r");
  ASSERT_TRUE(caller.wait_for("Main Menu", 0, deadline)) << caller.transcript();
  caller.send("q\r");
  EXPECT_TRUE(caller.wait_for("Returning to system", 0, deadline)) << caller.transcript();
  EXPECT_TRUE(door.ended_well()) << door.sysop.capture();
}

INSTANTIATE_TEST_SUITE_P(
    Callers, NamedTerminal,
    ::testing::Values(NamedCase{"AnsiBbs", "ansi-bbs", false, " CP437 100x40"},
                      NamedCase{"SyncTerm", "SyncTERM", false, " CP437 100x40"},
                      NamedCase{"Xterm", "xterm-256color", true, " UTF-8 100x40"},
                      NamedCase{"Refuses", "", false, " CP437 100x40"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
