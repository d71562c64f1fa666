// A remote call end to end, from the sample drop files of a remote call and the command the
// README gives: the real program waits on a TCP port with telnet, as a BBS hands it a
// connected call; Debian's telnet client is the caller, in a tmux pane of its own, and the
// sysop watches in another. The caller (typing a name where the drop file has none) sees the
// title and the menu, quits, and the program hands back exit status 0.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/tmux.h"

namespace {

using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::shell_quote;
using testing_support::TempDir;
using testing_support::Tmux;

// A sample drop file of a remote call (examples/remote/), as a sysop tries it.
struct Sample {
  const char* name;
  const char* file;
  bool asks_name;  // GENERIC.SYS holds no caller's name: the door asks for it
};

void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.file; }

class TelnetCall : public ::testing::TestWithParam<Sample> {};

TEST_P(TelnetCall, CallerPlaysFromTheTitleToQuit) {
  const Sample& sample = GetParam();
  TempDir dir("ompair-telnet-call");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  std::filesystem::copy_file(
      std::filesystem::path(OMPAIR_SOURCE_TREE) / "examples" / "remote" / sample.file,
      std::filesystem::path(dir.path()) / sample.file);
  const std::string port = std::to_string(free_port());

  Tmux sysop("ompair-telnet-sysop-" + std::to_string(getpid()));
  sysop.start("ulimit -c 0; cd " + shell_quote(dir.path()) + " && OMPAIR_COM1=TCP-LISTEN:" + port +
              ",telnet " + shell_quote(OMPAIR_PROGRAM) + " " + sample.file +
              "; echo EXIT=$? > status; exec cat");
  ASSERT_TRUE(sysop.shows("COM1 waits for a caller on 127.0.0.1:" + port)) << sysop.capture();

  Tmux caller("ompair-telnet-caller-" + std::to_string(getpid()));
  caller.start("TERM=xterm telnet 127.0.0.1 " + port + "; exec cat");
  if (sample.asks_name) {
    ASSERT_TRUE(caller.shows("Please enter first and last name (MAX 25) ->")) << caller.capture();
    caller.send_keys("'john doe' Enter");
  }
  ASSERT_TRUE(caller.shows("Ombrel - Pairquest")) << caller.capture();
  EXPECT_TRUE(sysop.shows("Ombrel - Pairquest")) << sysop.capture();
  caller.send_keys("Enter");
  ASSERT_TRUE(caller.shows("Ombrel Pairquest Main Menu")) << caller.capture();
  EXPECT_TRUE(sysop.shows("Ombrel Pairquest Main Menu")) << sysop.capture();
  caller.send_keys("q Enter");
  EXPECT_TRUE(caller.shows("Returning to system")) << caller.capture();

  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }))
      << sysop.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
}

INSTANTIATE_TEST_SUITE_P(Samples, TelnetCall,
                         ::testing::Values(Sample{"GenericSys", "GENERIC.SYS", true},
                                           Sample{"DoorSys", "DOOR.SYS", false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
