// A caller who hangs up: the real program on a TCP port with telnet and a PCBOARD.SYS call
// on COM1, Debian's telnet client as the caller in a tmux pane, the sysop's console in
// another. The caller's client is killed while the door waits at one prompt or another;
// the door must notice the lost carrier by itself, show it to the sysop, hand PCBOARD.SYS
// back and end with exit status 0 within seconds.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace {

using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::shell_quote;
using testing_support::TempDir;
using testing_support::Tmux;

// A help file long enough to stop at the paging prompt.
std::string long_help() {
  std::string text;
  for (int line = 1; line <= 60; ++line) text += "Help line " + std::to_string(line) + "\r\n";
  return text;
}

// One thing the caller types (send-keys arguments) and what their screen shows after it.
struct Step {
  const char* keys;
  const char* shown;
};

// Where the caller is when the line goes dead: the steps that bring them there after the
// title, and whether the sysop then starts a chat (F10) and what the caller sees of it.
struct Point {
  const char* name;
  std::vector<Step> steps;
  bool sysop_chats;
};

void PrintTo(const Point& point, std::ostream* out) { *out << point.name; }

class CarrierDrop : public ::testing::TestWithParam<Point> {};

TEST_P(CarrierDrop, DoorEndsByItselfWithStatusZero) {
  const Point& point = GetParam();
  TempDir dir("ompair-carrier-drop");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  std::ofstream(dir.path() + "/OmPair.HLP", std::ios::binary) << long_help();
  const std::string drop_file = dir.path() + "/PCBOARD.SYS";
  const std::string image = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
  ASSERT_FALSE(image.empty());
  std::ofstream(drop_file, std::ios::binary) << image;
  // An hour old, so that the write-back at exit shows in the modification time.
  const auto before = std::filesystem::last_write_time(drop_file) - std::chrono::hours{1};
  std::filesystem::last_write_time(drop_file, before);
  const int port = free_port();
  const std::string log = dir.path() + "/sysop.log";

  Tmux sysop("ompair-drop-sysop-" + std::to_string(getpid()));
  sysop.start("ulimit -c 0; cd " + shell_quote(dir.path()) +
              " && OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) + ",telnet " +
              shell_quote(OMPAIR_PROGRAM) + " PCBOARD.SYS; echo EXIT=$? > status; exec cat");
  sysop.record(log);
  ASSERT_TRUE(sysop.shows("waits for a caller")) << sysop.capture();

  auto caller = std::make_unique<Tmux>("ompair-drop-caller-" + std::to_string(getpid()));
  caller->start("TERM=xterm telnet 127.0.0.1 " + std::to_string(port));
  ASSERT_TRUE(caller->shows("Ombrel - Pairquest")) << caller->capture();
  // Each step lands before the next key goes, as a person types.
  for (const Step& step : point.steps) {
    caller->send_keys(step.keys);
    ASSERT_TRUE(caller->shows(step.shown)) << step.keys << "\n" << caller->capture();
  }
  if (point.sysop_chats) {
    sysop.send_keys("F10");
    ASSERT_TRUE(caller->shows("Sysop chat active")) << caller->capture();
  }

  // The caller hangs up: the client goes, and with it the connection.
  const auto hung_up = std::chrono::steady_clock::now();
  caller.reset();

  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; },
                         std::chrono::seconds{15}))
      << sysop.capture();
  const auto took = std::chrono::steady_clock::now() - hung_up;
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
  // Ten carrier samples half a second apart notice the hang-up (about 4.9 s); taking the
  // modem off hook then lowers DTR for a second, lets it settle for another and sends the
  // off-hook command (about 3.3 s in all). At the solve prompt the empty answer is judged
  // first, and its verdict stands for 3 s.
  EXPECT_LT(took, std::chrono::seconds{12})
      << "the door took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
      << " ms";
  EXPECT_NE(file_text(log).find("CARRIER LOST!!"), std::string::npos) << sysop.capture();
  // Once the console has left the sysop's terminal, which keeps the line.
  EXPECT_TRUE(sysop.shows("\nompair: call ended: carrier lost\n")) << sysop.capture();
  EXPECT_GT(std::filesystem::last_write_time(drop_file), before);
  EXPECT_EQ(file_text(drop_file).size(), image.size());
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, CarrierDrop,
    ::testing::Values(
        Point{"TitleScreen", {}, false}, Point{"MainMenu", {{"Enter", "Enter Command?"}}, false},
        Point{"MiddleOfGame",
              {{"Enter", "Enter Command?"},
               {"'p' Enter", "Selection #1"},
               {"'1' Enter", "Selection #2"}},
              false},
        Point{"SolvePrompt",
              {{"Enter", "Enter Command?"},
               {"'p' Enter", "Selection #1"},
               {"'s' Enter", "Enter your Complete Answer"}},
              false},
        Point{"PagingPause", {{"Enter", "Enter Command?"}, {"'h' Enter", "More:"}}, false},
        Point{"SysopChat", {{"Enter", "Enter Command?"}}, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
