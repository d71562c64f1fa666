// A caller who stays connected but stops reading, on the real program: TCP-LISTEN with
// telnet and a PCBOARD.SYS call on COM1, the sysop's console in tmux, a raw TCP caller
// with a small receive buffer. OmPair.HLP is about 1 MB, far more than the sockets hold;
// the caller asks for it without pauses (H NS) and then reads nothing for a while.
//   - While the caller reads nothing, the sysop's keys work: Alt-H steps the status rows
//     through the key help, the port status and back to the normal page. Then the caller
//     reads again and gets the whole help text, byte for byte, and the Enter prompt after it.
//   - The caller never reads again: SIGTERM ends the door with status 0 before a host's
//     SIGKILL (about 5 s after SIGTERM), PCBOARD.SYS written back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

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

// The caller's small receive window, so that the door's output backs up at once.
constexpr int caller_receive_buffer = 4096;
constexpr auto step_deadline = 20s;
// How long the caller reads nothing at the least, the sysop's keys pressed meanwhile.
constexpr auto stopped_time = 6s;
// The whole help text, once the caller reads again (ASan builds are slow).
constexpr auto transfer_deadline = 120s;
constexpr int help_lines = 16'000;  // of 64 bytes each: about 1 MB
constexpr const char* key_help_page = "Alt ->  N=Next X=DOS H=Com port status";
constexpr const char* port_status_page = "DTE Baud:";
constexpr const char* normal_page = "ALT-H=Help";
constexpr const char* press_enter = " Press (Enter) to continue: ";

// Help line `n` (from 1): numbered, so that a line that is lost or out of place shows.
std::string help_line(int n) {
  char text[80];
  std::snprintf(text, sizeof text,
                "Help line %06d: the quick brown fox jumps over the lazy dog.\r\n", n);
  return text;
}

std::string long_help_text() {
  std::string text;
  for (int n = 1; n <= help_lines; ++n) text += help_line(n);
  return text;
}

// The highest help line number the pane shows, 0 when it shows none.
int last_line_shown(const std::string& pane) {
  int last = 0;
  std::istringstream rows(pane);
  std::string row;
  while (std::getline(rows, row)) {
    int n = 0;
    if (std::sscanf(row.c_str(), "Help line %d:", &n) == 1 && n > last) last = n;
  }
  return last;
}

// Where `got` first differs from `want`, with both sides there, for a failure message.
std::string first_difference(const std::string& want, const std::string& got) {
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  std::ostringstream out;
  out << "differs at byte " << at << " of " << want.size() << " (received " << got.size()
      << ")\nwant: " << testing::PrintToString(want.substr(from, 120))
      << "\ngot:  " << testing::PrintToString(got.substr(from, 120));
  return out.str();
}

// The door in the sysop's tmux pane with the long help in its folder, and a caller at
// its menu who has asked for the help non-stop and read its first lines.
class StoppedReaderE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir_.path());
    help_ = long_help_text();
    std::ofstream(dir_.path() + "/OmPair.HLP", std::ios::binary) << help_;
    const std::string image = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
    ASSERT_FALSE(image.empty());
    drop_file_ = dir_.path() + "/PCBOARD.SYS";
    std::ofstream(drop_file_, std::ios::binary) << image;
    // An hour old, so that the write-back at exit shows in the modification time.
    written_before_ = std::filesystem::last_write_time(drop_file_) - std::chrono::hours{1};
    std::filesystem::last_write_time(drop_file_, written_before_);
    const int port = free_port();

    // The shell writes its process number and becomes the program.
    sysop_.start("ulimit -c 0; cd " + shell_quote(dir_.path()) +
                 " && OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) +
                 ",telnet sh -c 'echo $$ > door.pid; exec \"$0\" PCBOARD.SYS' " +
                 shell_quote(OMPAIR_PROGRAM) + "; echo EXIT=$? > status; exec cat");
    ASSERT_TRUE(sysop_.shows("waits for a caller")) << sysop_.capture();
    const std::string pid_file = dir_.path() + "/door.pid";
    ASSERT_TRUE(eventually([&] { return file_text(pid_file).find('\n') != std::string::npos; }));
    door_pid_ = std::stoi(file_text(pid_file));

    ASSERT_TRUE(caller_.connect(static_cast<std::uint16_t>(port), caller_receive_buffer));
    const auto title = caller_.wait_for("Ombrel - Pairquest", 0, Clock::now() + step_deadline);
    ASSERT_TRUE(title) << caller_.transcript();
    ASSERT_TRUE(caller_.send("\r"));
    const auto menu = caller_.wait_for("Enter Command? ", *title, Clock::now() + step_deadline);
    ASSERT_TRUE(menu) << caller_.transcript();
    menu_end_ = *menu;
    ASSERT_TRUE(caller_.send("H NS\r"));
    const auto first = caller_.wait_for(help_line(20), menu_end_, Clock::now() + step_deadline);
    ASSERT_TRUE(first) << caller_.transcript().substr(menu_end_);
  }

  // The caller reads nothing from now on: waits until the door's output stands still on
  // the sysop's screen (the door is held) while the help is far from its end.
  void wait_until_held() {
    int before = -1;
    const bool held = eventually(
        [&] {
          const int now = last_line_shown(sysop_.capture());
          const bool still = now > 0 && now == before;
          before = now;
          if (!still) std::this_thread::sleep_for(500ms);
          return still;
        },
        step_deadline);
    ASSERT_TRUE(held) << sysop_.capture();
    held_at_ = before;
    ASSERT_LT(before, help_lines / 2) << "the sockets took most of the help: nothing is held";
  }

  // The exit status the pane's shell wrote, once it has.
  bool door_ended(std::chrono::milliseconds within) {
    return eventually(
        [&] { return file_text(dir_.path() + "/status").find('\n') != std::string::npos; }, within);
  }
  std::string exit_status() { return file_text(dir_.path() + "/status"); }

  TempDir dir_{"ompair-stopped-reader"};
  Tmux sysop_{"ompair-stopped-" + std::to_string(getpid())};
  TelnetCaller caller_;
  std::string help_;
  std::string drop_file_;
  std::filesystem::file_time_type written_before_;
  pid_t door_pid_ = -1;
  std::size_t menu_end_ = 0;
  int held_at_ = 0;  // the last help line the sysop's screen showed once the door was held
};

TEST_F(StoppedReaderE2e, SysopKeysWorkMeanwhileAndTheCallerThenGetsTheWholeHelp) {
  const auto stopped = Clock::now();
  wait_until_held();
  // Each key is seen while the caller still reads nothing: the status rows change.
  sysop_.send_keys("M-h");
  EXPECT_TRUE(sysop_.shows(key_help_page)) << sysop_.capture();
  sysop_.send_keys("M-h");
  EXPECT_TRUE(sysop_.shows(port_status_page)) << sysop_.capture();
  sysop_.send_keys("M-h");
  EXPECT_TRUE(eventually([&] {
    const std::string pane = sysop_.capture();
    return pane.find(normal_page) != std::string::npos &&
           pane.find(port_status_page) == std::string::npos;
  })) << sysop_.capture();
  std::this_thread::sleep_until(stopped + stopped_time);
  EXPECT_EQ(last_line_shown(sysop_.capture()), held_at_) << "the door was not held";

  // The caller reads again: the whole text arrives in order, then the Enter prompt.
  const auto prompt = caller_.wait_for(press_enter, menu_end_, Clock::now() + transfer_deadline);
  ASSERT_TRUE(prompt) << "received " << caller_.transcript().size() - menu_end_
                      << " bytes after the menu";
  const std::string& transcript = caller_.transcript();
  const std::size_t start = transcript.find(help_line(1), menu_end_);
  ASSERT_NE(start, std::string::npos) << transcript.substr(menu_end_, 400);
  const std::string got = transcript.substr(start, *prompt - start);
  EXPECT_TRUE(got == help_) << first_difference(help_, got);

  ASSERT_TRUE(caller_.send("\r"));
  const auto menu = caller_.wait_for("Enter Command? ", *prompt, Clock::now() + step_deadline);
  ASSERT_TRUE(menu) << transcript.substr(*prompt);
  ASSERT_TRUE(caller_.send("q\r"));
  EXPECT_TRUE(caller_.wait_for("Returning to system", *menu, Clock::now() + step_deadline))
      << caller_.transcript().substr(*menu);
  ASSERT_TRUE(door_ended(step_deadline)) << sysop_.capture();
  EXPECT_EQ(exit_status(), "EXIT=0\n");
}

TEST_F(StoppedReaderE2e, SigtermEndsTheDoorWhileTheCallerNeverReadsAgain) {
  wait_until_held();
  const auto terminated = Clock::now();
  ASSERT_EQ(kill(door_pid_, SIGTERM), 0);
  const bool ended = door_ended(step_deadline);
  const auto took = Clock::now() - terminated;
  ASSERT_TRUE(ended) << sysop_.capture();
  EXPECT_EQ(exit_status(), "EXIT=0\n");
  // A host sends SIGKILL about 5 s after SIGTERM: the door is gone before (of this, the
  // line's close may spend up to 2 s offering its last output to the socket that is full).
  EXPECT_LT(took, 5s) << "the door took "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
  EXPECT_TRUE(sysop_.shows("ompair: call ended: Ctrl-Break")) << sysop_.capture();
  EXPECT_GT(std::filesystem::last_write_time(drop_file_), written_before_);
}

}  // namespace
