// A DOOR32.SYS call end to end, the test as the BBS: it accepts a telnet caller on a TCP
// port of its own, writes DOOR32.SYS with comm type 2 and the accepted socket's
// descriptor, and starts the real program with that descriptor inherited and no line
// named for COM1. The caller sees the title and the menu, quits, and the program hands
// back exit status 0. A DOOR32.SYS that names no open descriptor, or a comm type that does
// not exist, starts nothing: exit status 1 and one line saying why.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/support/bbs_listener.h"
#include "tests/support/door_process.h"
#include "tests/support/telnet_caller.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Clock;
using testing_support::DoorProcess;
using testing_support::eventually;
using testing_support::file_text;
using testing_support::TelnetCaller;
using testing_support::TempDir;

// The BBS's listening socket.
using Listener = testing_support::BbsListener;

// DOOR32.SYS as a current BBS writes it, CR LF after every line.
void write_door32(const std::string& path, const std::string& comm, const std::string& handle) {
  std::ofstream(path, std::ios::binary)
      << comm << "\r\n"
      << handle << "\r\n38400\r\nTest BBS\r\n1\r\nAnn Example\r\nannie\r\n50\r\n45\r\n1\r\n1\r\n";
}

// The door with the DOOR32.SYS in `folder` and no line named for COM1: the descriptor the
// file names is inherited.
DoorProcess door_for(const std::string& folder) {
  return DoorProcess(OMPAIR_PROGRAM, folder, "DOOR32.SYS",
                     {{"OMPAIR_COM1", std::nullopt}, {"OMPAIR_UART_3F8", std::nullopt}});
}

TEST(Door32Call, TelnetCallerOnAnInheritedSocketPlaysToQuit) {
  TempDir dir("ompair-door32-call");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  Listener bbs;
  ASSERT_NE(bbs.port(), 0);
  TelnetCaller caller;
  ASSERT_TRUE(caller.connect(bbs.port()));
  const int socket = bbs.accept_caller();
  ASSERT_GE(socket, 0);
  write_door32(dir.path() + "/DOOR32.SYS", "2", std::to_string(socket));

  DoorProcess door = door_for(dir.path());
  ASSERT_TRUE(door.started());
  close(socket);  // the door holds the call now; the BBS keeps no copy

  const auto deadline = Clock::now() + 15s;
  ASSERT_TRUE(caller.wait_for("Ombrel - Pairquest", 0, deadline))
      << caller.transcript() << file_text(dir.path() + "/stderr");
  caller.send("\r");
  ASSERT_TRUE(caller.wait_for("Ombrel Pairquest Main Menu", 0, deadline)) << caller.transcript();
  caller.send("q\r");
  EXPECT_TRUE(caller.wait_for("Returning to system", 0, deadline)) << caller.transcript();
  EXPECT_EQ(door.exit_status(), 0) << file_text(dir.path() + "/stderr");
}

struct Refused {
  const char* name;
  const char* comm;
  const char* handle;  // null: a descriptor number that is not open
  std::string says;    // what the one line on standard error holds
  friend void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }
};

class Door32Refused : public ::testing::TestWithParam<Refused> {};

TEST_P(Door32Refused, StartsNothingAndSaysWhy) {
  const Refused& c = GetParam();
  TempDir dir("ompair-door32-refused");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  int closed = 1000;  // far above what the test holds open
  while (fcntl(closed, F_GETFD) != -1) ++closed;
  const std::string handle = c.handle != nullptr ? c.handle : std::to_string(closed);
  write_door32(dir.path() + "/DOOR32.SYS", c.comm, handle);
  DoorProcess door = door_for(dir.path());
  ASSERT_TRUE(door.started());
  EXPECT_EQ(door.exit_status(), 1);
  std::string says = c.says;
  if (const auto at = says.find("<closed>"); at != std::string::npos) {
    says.replace(at, 8, handle);
  }
  EXPECT_EQ(file_text(dir.path() + "/stderr"), "ompair: cannot start the door: " + says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, Door32Refused,
    ::testing::Values(
        Refused{"HandleNotOpen", "2", nullptr,
                "COM1: the DOOR32.SYS's socket handle <closed> is no open descriptor"},
        Refused{"CommTypeNine", "9", "5",
                "the drop file cannot be read or holds no caller (DOOR32.SYS line 1: comm type "
                "'9' is not 0 (local), 1 (serial) or 2 (telnet))"},
        Refused{"HandleNoNumber", "2", "sock",
                "the drop file cannot be read or holds no caller (DOOR32.SYS line 2: handle "
                "'sock' is not a descriptor number)"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
