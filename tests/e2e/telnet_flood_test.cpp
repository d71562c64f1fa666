// A telnet caller who floods the real program with negotiation (DONT ECHO, DO ECHO, over
// and over) and reads nothing: the program on TCP-LISTEN with telnet and a PCBOARD.SYS call
// on COM1, the sysop's console in tmux. While the flood lasts the door's resident memory
// (VmRSS in /proc/<pid>/status) stays small; then the caller reads, and the call goes on:
// the title, the menu, quit, and exit status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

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

constexpr unsigned char iac = 0xFF, do_ = 0xFD, dont = 0xFE, echo = 1;
// The caller's small receive window, so that the door's output backs up at once.
constexpr int caller_receive_buffer = 4096;
constexpr auto deadline_after = 20s;
// How long the flood lasts, and how much the door may hold meanwhile.
constexpr auto flood_time = 3s;
constexpr long most_resident_kb = 64 * 1024;

// The resident memory of a process in kB, from /proc; -1 once it is gone.
long resident_kb(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(TelnetFloodCall, DoorStaysSmallAndTheCallGoesOn) {
  TempDir dir("ompair-telnet-flood");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  const std::string image = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
  ASSERT_FALSE(image.empty());
  std::ofstream(dir.path() + "/PCBOARD.SYS", std::ios::binary) << image;
  const int port = free_port();

  // The shell writes its process number and becomes the program.
  Tmux sysop("ompair-flood-sysop-" + std::to_string(getpid()));
  sysop.start("ulimit -c 0; cd " + shell_quote(dir.path()) +
              " && OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) +
              ",telnet sh -c 'echo $$ > door.pid; exec \"$0\" PCBOARD.SYS' " +
              shell_quote(OMPAIR_PROGRAM) + "; echo EXIT=$? > status; exec cat");
  ASSERT_TRUE(sysop.shows("waits for a caller")) << sysop.capture();
  const std::string pid_file = dir.path() + "/door.pid";
  ASSERT_TRUE(eventually([&] { return file_text(pid_file).find('\n') != std::string::npos; }));
  std::string pid = file_text(pid_file);
  pid.erase(pid.find('\n'));
  const long at_start = resident_kb(pid);
  ASSERT_GT(at_start, 0);

  TelnetCaller caller;
  ASSERT_TRUE(caller.connect(static_cast<std::uint16_t>(port), caller_receive_buffer));
  std::string flood;
  while (flood.size() < 64 * 1024)
    flood += {static_cast<char>(iac), static_cast<char>(dont), static_cast<char>(echo),
              static_cast<char>(iac), static_cast<char>(do_),  static_cast<char>(echo)};
  std::uint64_t flooded = 0;
  long most = at_start;
  std::size_t offset = 0;  // the flood goes on where the last send stopped
  const auto flood_end = Clock::now() + flood_time;
  while (Clock::now() < flood_end && most <= most_resident_kb) {
    const std::size_t n = caller.send_some(std::string_view(flood).substr(offset), 20ms);
    flooded += n;
    offset = (offset + n) % 6;
    most = std::max(most, resident_kb(pid));
  }
  EXPECT_LE(most, most_resident_kb)
      << "resident at the start: " << at_start << " kB, after " << flooded << " bytes of flood";
  EXPECT_GT(flooded, 0u);

  // The caller reads again, and plays on to the end.
  const auto title = caller.wait_for("Ombrel - Pairquest", 0, Clock::now() + deadline_after);
  ASSERT_TRUE(title) << caller.transcript() << "\n" << sysop.capture();
  ASSERT_TRUE(caller.send("\r"));
  const auto menu = caller.wait_for("Enter Command?", *title, Clock::now() + deadline_after);
  ASSERT_TRUE(menu) << caller.transcript();
  ASSERT_TRUE(caller.send("q\r"));
  EXPECT_TRUE(caller.wait_for("Returning to system", *menu, Clock::now() + deadline_after))
      << caller.transcript();

  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }))
      << sysop.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
}

}  // namespace
