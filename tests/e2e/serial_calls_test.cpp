// Remote calls of the real program over each kind of line a BBS on Linux hands a door,
// with a real program as the caller in a tmux pane of its own:
//   - COM1 on a new pseudo-terminal, picocom (a serial terminal program) on its slave;
//   - COM1 on standard input and output, as socat's EXEC hands a connection to a program:
//     over a socket pair, a pipe pair, a raw pty and a cooked pty that is the door's
//     controlling terminal; Debian's telnet client connects to socat;
//   - FOSSIL port 0 on a TCP port with telnet, chosen by PORT:F:1;
//   - a telnet caller who closes the client in the middle of a game: the door ends by
//     itself, and the sysop's terminal is given back as it was.
// Each call ends with exit status 0.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/tmux.h"

namespace {

using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::run;
using testing_support::shell_quote;
using testing_support::TempDir;
using testing_support::Tmux;

constexpr const char* name_prompt = "Please enter first and last name (MAX 25) ->";
constexpr const char* title = "Ombrel - Pairquest";
constexpr const char* menu = "Ombrel Pairquest Main Menu";
constexpr const char* remote_generic_sys = "SYSOP\r\nCOM1:\r\n60\r\n";

// Whether a program is on the PATH.
bool installed(const std::string& program) {
  return !run("command -v " + shell_quote(program) + " 2>/dev/null").empty();
}

// A door folder with the sample data files and a GENERIC.SYS of a remote call on COM1.
class DoorFolder {
 public:
  explicit DoorFolder(const std::string& prefix) : dir_(prefix) {
    testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir_.path());
    std::ofstream(dir_.path() + "/GENERIC.SYS", std::ios::binary) << remote_generic_sys;
  }
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.path() + "/" + name; }
  // Waits up to `deadline` for the exit status the shell wrote into `status`, and returns
  // it ("" if none came).
  std::string exit_status(std::chrono::milliseconds deadline = std::chrono::seconds{10}) const {
    eventually([&] { return file_text(file("status")).find('\n') != std::string::npos; }, deadline);
    return file_text(file("status"));
  }

 private:
  TempDir dir_;
};

// A unique tmux server name for this test process.
std::string server(const std::string& role) {
  return "ompair-serial-" + role + "-" + std::to_string(getpid());
}

// The caller at the name prompt: types a name, reads the title and the menu. Each key
// waits for its prompt, as a person's would: a key typed while the door still draws may
// be taken by the door's checks for Ctrl-K between the pieces it sends.
void reach_menu(Tmux& caller) {
  ASSERT_TRUE(caller.shows(name_prompt)) << caller.capture();
  caller.send_keys("'john doe' Enter");
  ASSERT_TRUE(caller.shows(title)) << caller.capture();
  ASSERT_TRUE(caller.shows("Press (Enter) to continue:")) << caller.capture();
  caller.send_keys("Enter");
  ASSERT_TRUE(caller.shows(menu)) << caller.capture();
  ASSERT_TRUE(caller.shows("Enter Command?")) << caller.capture();
}

// The caller at the menu starts a game, opens a square, quits the game and the call.
void play_and_quit(Tmux& caller) {
  caller.send_keys("'p' Enter");
  ASSERT_TRUE(caller.shows("(Selection #1)")) << caller.capture();
  caller.send_keys("'1' Enter");
  ASSERT_TRUE(caller.shows("(Selection #2)")) << caller.capture();
  caller.send_keys("'q' Enter");
  ASSERT_TRUE(caller.shows("(Q) Return to Board")) << caller.capture();
  caller.send_keys("'q' Enter");
  ASSERT_TRUE(caller.shows("Returning to system")) << caller.capture();
}

// --- A pseudo-terminal and a serial terminal program ---------------------------------

TEST(SerialCalls, PtyLineStartsOncePicocomOpensItsSlave) {
  if (!installed("picocom")) GTEST_SKIP() << "picocom is not installed";
  DoorFolder folder("ompair-pty-call");
  Tmux sysop(server("pty-sysop"));
  sysop.start("ulimit -c 0; cd " + shell_quote(folder.path()) + " && OMPAIR_COM1=PTY " +
              shell_quote(OMPAIR_PROGRAM) +
              " GENERIC.SYS 2>stderr; echo EXIT=$? > status; exec cat");

  // The slave's name on standard error; the door waits for a terminal program on it.
  const std::regex announced("ompair: COM1 is the pseudo-terminal (/dev/pts/[0-9]+)\n");
  std::smatch found;
  std::string message;
  ASSERT_TRUE(eventually([&] {
    message = file_text(folder.file("stderr"));
    return std::regex_search(message, found, announced);
  })) << message;
  const std::string slave = found[1];
  EXPECT_EQ(message, found[0].str());
  EXPECT_EQ(file_text(folder.file("status")), "");

  Tmux caller(server("pty-caller"));
  caller.start("picocom -q " + shell_quote(slave) + "; exec cat");
  ASSERT_NO_FATAL_FAILURE(reach_menu(caller));
  EXPECT_TRUE(sysop.shows(menu)) << sysop.capture();
  caller.send_keys("'q' Enter");
  EXPECT_TRUE(caller.shows("Returning to system")) << caller.capture();
  EXPECT_EQ(folder.exit_status(), "EXIT=0\n") << sysop.capture();
}

// --- Standard input and output, as socat's EXEC hands them -----------------------------

struct Handing {
  const char* name;
  const char* exec_options;  // socat's options after EXEC:program
  bool terminal;             // the door's standard input is a terminal
};

void PrintTo(const Handing& handing, std::ostream* out) { *out << handing.name; }

class StdioCall : public ::testing::TestWithParam<Handing> {};

TEST_P(StdioCall, PlaysAndModesComeBack) {
  const Handing& handing = GetParam();
  if (!installed("socat") || !installed("telnet")) GTEST_SKIP() << "socat or telnet is missing";
  DoorFolder folder("ompair-stdio-call");
  // The program socat starts: the door, between two looks at its standard input's modes.
  std::ofstream(folder.file("door.sh")) << "#!/bin/sh\n"
                                        << "stty -g > modes-before 2>/dev/null\n"
                                        << shell_quote(OMPAIR_PROGRAM) << " GENERIC.SYS 2>stderr\n"
                                        << "echo EXIT=$? > status\n"
                                        << "stty -g > modes-after 2>/dev/null\n";
  std::filesystem::permissions(folder.file("door.sh"), std::filesystem::perms::owner_all);
  const int port = free_port();

  // The BBS's pane: socat waits for the caller and starts the door for them. Its terminal
  // is the door's controlling terminal unless the pty takes that place.
  Tmux bbs(server("stdio-bbs"));
  bbs.start("cd " + shell_quote(folder.path()) + " && OMPAIR_COM1=STDIO socat -d -d TCP-LISTEN:" +
            std::to_string(port) + ",bind=127.0.0.1,reuseaddr EXEC:./door.sh" +
            handing.exec_options + " 2>socat-log; exec cat");
  ASSERT_TRUE(eventually([&] {
    return file_text(folder.file("socat-log")).find("listening on") != std::string::npos;
  })) << file_text(folder.file("socat-log"));

  Tmux caller(server("stdio-caller"));
  caller.start("TERM=xterm telnet 127.0.0.1 " + std::to_string(port) + "; exec cat");
  ASSERT_NO_FATAL_FAILURE(reach_menu(caller));
  ASSERT_NO_FATAL_FAILURE(play_and_quit(caller));
  EXPECT_EQ(folder.exit_status(), "EXIT=0\n") << file_text(folder.file("stderr"));
  EXPECT_EQ(file_text(folder.file("stderr")), "ompair: call ended: the caller quit\n");

  // The console was none: nothing of the door reached the BBS's terminal.
  const std::string bbs_screen = bbs.capture();
  EXPECT_EQ(bbs_screen.find(title), std::string::npos) << bbs_screen;
  EXPECT_EQ(bbs_screen.find(menu), std::string::npos) << bbs_screen;
  // A terminal got its modes back (a cooked one had been switched to raw for the call).
  if (handing.terminal) {
    ASSERT_TRUE(eventually([&] { return !file_text(folder.file("modes-after")).empty(); }));
    EXPECT_FALSE(file_text(folder.file("modes-before")).empty());
    EXPECT_EQ(file_text(folder.file("modes-after")), file_text(folder.file("modes-before")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Handings, StdioCall,
    ::testing::Values(Handing{"SocketPair", "", false}, Handing{"PipePair", ",pipes", false},
                      Handing{"RawPty", ",pty,raw,echo=0", true},
                      Handing{"CookedControllingPty", ",pty,setsid,ctty", true}),
    [](const auto& test) { return std::string(test.param.name); });

// --- A FOSSIL driver's port --------------------------------------------------------------

TEST(SerialCalls, FossilPortOneOfTheArgumentIsDriverPortZero) {
  if (!installed("telnet")) GTEST_SKIP() << "telnet is not installed";
  DoorFolder folder("ompair-fossil-call");
  const int port = free_port();
  Tmux sysop(server("fossil-sysop"));
  sysop.start("ulimit -c 0; cd " + shell_quote(folder.path()) + " && OMPAIR_FOSSIL0=TCP-LISTEN:" +
              std::to_string(port) + ",telnet " + shell_quote(OMPAIR_PROGRAM) +
              " GENERIC.SYS PORT:F:1 2>stderr; echo EXIT=$? > status; exec cat");
  const std::string waiting =
      "ompair: FOSSIL port 0 waits for a caller on 127.0.0.1:" + std::to_string(port) + "\n";
  ASSERT_TRUE(eventually([&] { return file_text(folder.file("stderr")) == waiting; }))
      << file_text(folder.file("stderr"));

  Tmux caller(server("fossil-caller"));
  caller.start("TERM=xterm telnet 127.0.0.1 " + std::to_string(port) + "; exec cat");
  ASSERT_NO_FATAL_FAILURE(reach_menu(caller));
  EXPECT_TRUE(sysop.shows(menu)) << sysop.capture();
  ASSERT_NO_FATAL_FAILURE(play_and_quit(caller));
  EXPECT_EQ(folder.exit_status(), "EXIT=0\n") << sysop.capture();
  // Nothing else on standard error but how the call ended: no UART was opened beside the
  // driver.
  EXPECT_EQ(file_text(folder.file("stderr")), waiting + "ompair: call ended: the caller quit\n");
}

// --- A caller who closes the client in the middle of a game ------------------------------

TEST(SerialCalls, TelnetCallerWhoClosesMidGameEndsTheDoor) {
  if (!installed("telnet")) GTEST_SKIP() << "telnet is not installed";
  DoorFolder folder("ompair-lost-carrier");
  const int port = free_port();
  Tmux sysop(server("lost-sysop"));
  sysop.start("ulimit -c 0; cd " + shell_quote(folder.path()) +
              " && echo 'the sysop was here' && stty -g > modes-before && OMPAIR_COM1=TCP-LISTEN:" +
              std::to_string(port) + ",telnet " + shell_quote(OMPAIR_PROGRAM) +
              " GENERIC.SYS; echo EXIT=$? > status; stty -g > modes-after; exec cat");
  ASSERT_TRUE(sysop.shows("waits for a caller")) << sysop.capture();

  Tmux caller(server("lost-caller"));
  caller.start("TERM=xterm telnet 127.0.0.1 " + std::to_string(port) + "; exec cat");
  ASSERT_NO_FATAL_FAILURE(reach_menu(caller));
  caller.send_keys("'p' Enter");
  ASSERT_TRUE(caller.shows("(Selection #1)")) << caller.capture();
  caller.send_keys("'1' Enter");
  ASSERT_TRUE(caller.shows("(Selection #2)")) << caller.capture();
  // The second square: the door shows the pair's verdict and lets it stand for 2 s.
  // Meanwhile the caller leaves through telnet's escape and quit, so that the door's next
  // writes (the verdict wiped, the squares covered, the next prompt) meet a dead line.
  caller.send_keys("'2' Enter");
  ASSERT_TRUE(eventually([&] {
    const std::string screen = caller.capture();
    return screen.find("Match!") != std::string::npos ||
           screen.find("No Match") != std::string::npos;
  })) << caller.capture();
  caller.send_keys("C-]");
  caller.send_keys("'quit' Enter");

  // Nothing the door writes notices the dead line (its bytes are dropped, nothing backs
  // up): the call clock does, after ten carrier samples half a second apart, and the door
  // then lowers DTR for 2 s and lets the modem settle for 1 s before it goes: some 8 s.
  EXPECT_EQ(folder.exit_status(std::chrono::seconds{20}), "EXIT=0\n") << sysop.capture();
  // The sysop's terminal is back as it was: its modes, and the screen from before the call.
  ASSERT_TRUE(eventually([&] { return !file_text(folder.file("modes-after")).empty(); }));
  EXPECT_EQ(file_text(folder.file("modes-after")), file_text(folder.file("modes-before")));
  const std::string screen = sysop.capture();
  EXPECT_EQ(screen.rfind("the sysop was here\n", 0), 0u) << screen;
  EXPECT_EQ(screen.find("Selection #"), std::string::npos) << screen;
}

}  // namespace
