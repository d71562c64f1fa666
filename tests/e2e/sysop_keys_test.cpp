// The sysop's keys end to end, the sysop's console in tmux.
// A chat: the real program waits on a TCP port with telnet; the caller is a socket in this
// test whose bytes go into libvterm (what a caller's terminal would show); the sysop
// presses F10, types, presses ESC and then F8. Each side must see the other's words, the
// caller the chat's end and the closing message, and the program must end with status 0.
// A shell: in a local call F5 runs the user's shell (no COMSPEC on Linux) on the sysop's
// terminal; after it exits the door's screen and status rows come back.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cp437.h"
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

constexpr int caller_rows = 25;
constexpr int caller_columns = 80;

// The caller's screen: libvterm fed the door's bytes, code page 437 above 7Fh.
class CallerScreen {
 public:
  CallerScreen() : vterm_(vterm_new(caller_rows, caller_columns), vterm_free) {
    vterm_set_utf8(vterm_.get(), 1);
    screen_ = vterm_obtain_screen(vterm_.get());
    vterm_screen_reset(screen_, 1);
  }

  void feed(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte < 0x80) {
        text += c;
      } else {
        pc::cp437::append_utf8(text, pc::cp437::to_unicode(byte));
      }
    }
    vterm_input_write(vterm_.get(), text.data(), text.size());
  }

  // The screen as text, one line per row, trailing blanks kept (ASCII; other glyphs '?').
  std::string text() const {
    std::string all;
    for (int row = 0; row < caller_rows; ++row) {
      for (int column = 0; column < caller_columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        const std::uint32_t glyph = cell.chars[0];
        all += glyph == 0 ? ' ' : glyph < 0x80 ? static_cast<char>(glyph) : '?';
      }
      all += '\n';
    }
    return all;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  VTermScreen* screen_ = nullptr;
};

// The caller: the socket, and the screen it draws on.
struct Caller {
  TelnetCaller line;
  CallerScreen screen;
  std::size_t fed = 0;

  // Reads until the screen shows `text`, or the deadline passes.
  bool shows(const std::string& text, std::chrono::milliseconds within = std::chrono::seconds{10}) {
    const auto deadline = testing_support::Clock::now() + within;
    for (;;) {
      if (screen.text().find(text) != std::string::npos) return true;
      if (testing_support::Clock::now() >= deadline) return false;
      const auto got =
          line.read_some(testing_support::Clock::now() + std::chrono::milliseconds{50});
      const std::string& transcript = line.transcript();
      screen.feed(std::string_view(transcript).substr(fed));
      fed = transcript.size();
      if (!got && screen.text().find(text) == std::string::npos) return false;
    }
  }
};

TEST(SysopChat, SysopAndCallerSeeEachOtherThenTheSysopEndsTheCall) {
  TempDir dir("ompair-sysop-chat");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  std::ofstream(dir.path() + "/GENERIC.SYS") << "SYSOP\r\nCOM1:\r\n60\r\n";
  const int port = free_port();

  Tmux sysop("ompair-chat-sysop-" + std::to_string(getpid()));
  sysop.start("ulimit -c 0; cd " + shell_quote(dir.path()) +
              " && OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) + ",telnet " +
              shell_quote(OMPAIR_PROGRAM) + " GENERIC.SYS; echo EXIT=$? > status; exec cat");
  ASSERT_TRUE(sysop.shows("waits for a caller")) << sysop.capture();

  Caller caller;
  ASSERT_TRUE(caller.line.connect(static_cast<std::uint16_t>(port)));
  ASSERT_TRUE(caller.shows("Please enter first and last name")) << caller.screen.text();
  caller.line.send("john doe\r");
  ASSERT_TRUE(caller.shows("Press (Enter) to continue")) << caller.screen.text();
  caller.line.send("\r");
  ASSERT_TRUE(caller.shows("Enter Command?")) << caller.screen.text();

  sysop.send_keys("F10");
  ASSERT_TRUE(caller.shows("Press (ESC) to end chat mode. Sysop chat active."))
      << caller.screen.text();
  ASSERT_TRUE(sysop.shows("Sysop chat active")) << sysop.capture();
  caller.line.send("hello sysop\r");
  EXPECT_TRUE(sysop.shows("hello sysop")) << sysop.capture();
  sysop.send_keys("'hi caller' Enter");
  EXPECT_TRUE(caller.shows("hi caller")) << caller.screen.text();
  // The caller's line and the sysop's stand on rows of their own (Enter is CR LF).
  const std::string during = caller.screen.text();
  EXPECT_NE(during.find("\nhello sysop "), std::string::npos) << during;
  EXPECT_NE(during.find("\nhi caller "), std::string::npos) << during;

  sysop.send_keys("Escape");
  ASSERT_TRUE(caller.shows("Sysop chat ended.")) << caller.screen.text();
  EXPECT_EQ(caller.screen.text().find("hi caller"), std::string::npos)
      << "the chat's end clears the screen";
  sysop.send_keys("F8");
  EXPECT_TRUE(caller.shows("Sysop has requested your return to the board..."))
      << caller.screen.text();

  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }))
      << sysop.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
  // Once the console has left the sysop's terminal.
  EXPECT_TRUE(sysop.shows("\nompair: call ended: the sysop ended the call\n")) << sysop.capture();
}

TEST(SysopShell, F5RunsTheUsersShellOnTheSysopsTerminalAndTheDoorComesBack) {
  TempDir dir("ompair-sysop-shell");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  std::ofstream(dir.path() + "/GENERIC.SYS") << "SYSOP\r\nCOM0:\r\n60\r\n";

  Tmux sysop("ompair-shell-sysop-" + std::to_string(getpid()));
  sysop.start("ulimit -c 0; cd " + shell_quote(dir.path()) +
              " && env -u COMSPEC SHELL=/bin/sh PS1='shell$ ' " + shell_quote(OMPAIR_PROGRAM) +
              " GENERIC.SYS; echo EXIT=$? > status; exec cat");
  ASSERT_TRUE(sysop.shows("Please enter first and last name")) << sysop.capture();
  sysop.send_keys("'john doe' Enter");
  ASSERT_TRUE(sysop.shows("Press (Enter) to continue")) << sysop.capture();
  sysop.send_keys("Enter");
  ASSERT_TRUE(sysop.shows("Enter Command?")) << sysop.capture();

  sysop.send_keys("F5");
  // (capture-pane drops the blank that ends the prompt)
  ASSERT_TRUE(sysop.shows("shell$")) << sysop.capture();
  sysop.send_keys("'echo from-the-$((6*7))-shell' Enter");
  EXPECT_TRUE(sysop.shows("from-the-42-shell")) << sysop.capture();
  sysop.send_keys("'exit' Enter");
  ASSERT_TRUE(sysop.shows("Sysop has returned. Thanks for waiting.")) << sysop.capture();
  EXPECT_TRUE(sysop.shows("ALT-H=Help")) << sysop.capture();
  EXPECT_EQ(sysop.capture().find("shell$"), std::string::npos) << "the door's screen is back";

  sysop.send_keys("'q' Enter");
  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }))
      << sysop.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
}

}  // namespace
