// A local call end to end: the real program in a tmux pane of its own, started in a
// working folder from a GENERIC.SYS with the sample data files beside it, as a sysop
// plays at the PC. The sysop types a name, reads the title and the menu, pages through
// the help text, quits, and the program hands back exit status 0 and says how the call
// ended. The same call on a terminal of 80x24, which is told what it cannot show; and the
// starts that fail (no drop file, a port to listen on that is taken), which draw nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace {

// The rows of what the pane shows.
std::vector<std::string> rows_of(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

// Whether one of the rows is `text`.
bool has_row(const std::string& screen, const std::string& text) {
  const auto rows = rows_of(screen);
  return std::find(rows.begin(), rows.end(), text) != rows.end();
}

using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::shell_quote;
using testing_support::TempDir;
using testing_support::Tmux;

TEST(LocalCall, NameTitleMenuHelpAndQuit) {
  TempDir dir("ompair-local-call");
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path source(OMPAIR_SOURCE_TREE);
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  std::filesystem::copy_file(source / "examples" / "GENERIC.SYS", dir.path() + "/GENERIC.SYS");

  Tmux tmux("ompair-local-call-" + std::to_string(getpid()));
  tmux.start("ulimit -c 0; cd " + shell_quote(dir.path()) + " && " + shell_quote(OMPAIR_PROGRAM) +
             " GENERIC.SYS; echo EXIT=$? > status; exec cat");

  ASSERT_TRUE(tmux.shows("Please enter first and last name (MAX 25) ->")) << tmux.capture();
  tmux.send_keys("'john doe' Enter");
  ASSERT_TRUE(tmux.shows("Ombrel - Pairquest")) << tmux.capture();
  EXPECT_TRUE(tmux.shows("Version 1.4")) << tmux.capture();
  EXPECT_TRUE(tmux.shows("Press (Enter) to continue:")) << tmux.capture();

  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.shows("Ombrel Pairquest Main Menu")) << tmux.capture();
  const std::string menu = tmux.capture();
  for (const char* line : {"(P) Play OmPair", "(H) Display help/rules", "(S) Show score board",
                           "(Q) Return to Board", "Enter Command?"}) {
    EXPECT_NE(menu.find(line), std::string::npos) << line << "\n" << menu;
  }

  // The sample help text is longer than a page: one pause, then the Enter prompt.
  tmux.send_keys("h Enter");
  ASSERT_TRUE(tmux.shows("More:")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("How to Play"), std::string::npos) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.shows("Press (Enter) to continue:")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Good luck"), std::string::npos) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.shows("Enter Command?")) << tmux.capture();

  tmux.send_keys("q Enter");
  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }))
      << tmux.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
  // On the sysop's terminal once the console has left it (not on its alternate screen).
  EXPECT_TRUE(eventually([&] {
    return has_row(tmux.capture(), "ompair: call ended: the caller quit");
  })) << tmux.capture();
}

// On 80x24 the console's bottom row tells the sysop that row 25 is not shown, until the
// first key; the call goes on as on 80x25, and standard error keeps the notice and how the
// call ended.
TEST(LocalCall, TerminalOf80x24IsToldAndTheCallGoesOn) {
  TempDir dir("ompair-small-terminal");
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path source(OMPAIR_SOURCE_TREE);
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  std::filesystem::copy_file(source / "examples" / "GENERIC.SYS", dir.path() + "/GENERIC.SYS");
  const std::string notice =
      "ompair: terminal 80x24, the sysop's screen is 80x25: row 25 is not shown";

  Tmux tmux("ompair-small-terminal-" + std::to_string(getpid()));
  tmux.start("ulimit -c 0; cd " + shell_quote(dir.path()) + " && " + shell_quote(OMPAIR_PROGRAM) +
                 " GENERIC.SYS 2>err; echo EXIT=$? > status; exec cat",
             24, 80);

  ASSERT_TRUE(tmux.shows("Please enter first and last name (MAX 25) ->")) << tmux.capture();
  ASSERT_TRUE(eventually([&] {
    const auto rows = rows_of(tmux.capture());
    return rows.size() == 24 && rows[23].rfind(notice, 0) == 0;
  })) << tmux.capture();

  tmux.send_keys("'john doe' Enter");
  ASSERT_TRUE(tmux.shows("Press (Enter) to continue:")) << tmux.capture();
  // The key took the notice away: the screen's row 24 is back in the bottom row.
  EXPECT_TRUE(eventually([&] {
    const auto rows = rows_of(tmux.capture());
    return rows.size() == 24 && rows[23].find("JOHN DOE") != std::string::npos;
  })) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.shows("Enter Command?")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find(notice), std::string::npos) << "told once" << tmux.capture();
  tmux.send_keys("q Enter");

  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }))
      << tmux.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
  EXPECT_EQ(file_text(dir.path() + "/err"), notice + "\nompair: call ended: the caller quit\n");
}

}  // namespace

namespace {

// A door that cannot start touches nothing of the sysop's terminal: whatever the pane
// showed before stays, the reason is one line on standard error, and the status is 1.
TEST(LocalCall, FailedStartLeavesTheTerminalAsItWas) {
  TempDir dir("ompair-failed-start");
  ASSERT_FALSE(dir.path().empty());
  Tmux tmux("ompair-failed-start-" + std::to_string(getpid()));
  tmux.start("ulimit -c 0; cd " + shell_quote(dir.path()) + " && echo 'the sysop was here'; " +
             shell_quote(OMPAIR_PROGRAM) + " MISSING/GENERIC.SYS; echo EXIT=$?; exec cat");
  ASSERT_TRUE(tmux.shows("EXIT=")) << tmux.capture();
  const std::string screen = tmux.capture();
  EXPECT_EQ(screen.rfind("the sysop was here\n", 0), 0u) << screen;
  EXPECT_NE(screen.find("\nompair: cannot start the door: "), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nEXIT=1\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("call ended"), std::string::npos) << "no call took place\n" << screen;
}

// A port to listen on that another program holds: no call can come, so the door does not
// start. Exit status 1, one line that names the port and why, and the terminal as it was.
TEST(LocalCall, PortToListenOnInUseFailsTheStart) {
  const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  TempDir dir("ompair-port-in-use");
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path source(OMPAIR_SOURCE_TREE);
  std::filesystem::copy_file(source / "examples" / "GENERIC.SYS", dir.path() + "/GENERIC.SYS");
  Tmux tmux("ompair-port-in-use-" + std::to_string(getpid()));
  tmux.start("ulimit -c 0; cd " + shell_quote(dir.path()) + " && echo 'the sysop was here'; " +
             "OMPAIR_COM1=TCP-LISTEN:" + port + ",telnet " + shell_quote(OMPAIR_PROGRAM) +
             " GENERIC.SYS; echo EXIT=$?; exec cat");
  ASSERT_TRUE(tmux.shows("EXIT=")) << tmux.capture();
  close(holder);
  // The pane folds the long line: the rows are compared joined.
  std::string joined = tmux.capture();
  std::erase(joined, '\n');
  EXPECT_EQ(joined,
            "the sysop was hereompair: cannot start the door: COM1: cannot listen on "
            "127.0.0.1:" +
                port + ": Address already in useEXIT=1")
      << tmux.capture();
}

}  // namespace

namespace {

// Where the sysop presses Ctrl-C: the keys that lead there from the title, and what the
// pane shows once the door waits there.
struct CtrlCPlace {
  const char* name;
  const char* keys;
  const char* waits_at;
};

class CtrlCAtTheKeyboard : public ::testing::TestWithParam<CtrlCPlace> {};

// Ctrl-C from the sysop's terminal (the byte 03h, which the raw console reads as a key)
// ends the call as a Ctrl-Break: exit status 0, and standard error says so.
TEST_P(CtrlCAtTheKeyboard, EndsTheCall) {
  const CtrlCPlace& place = GetParam();
  TempDir dir("ompair-ctrl-c");
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path source(OMPAIR_SOURCE_TREE);
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  std::filesystem::copy_file(source / "examples" / "GENERIC.SYS", dir.path() + "/GENERIC.SYS");

  Tmux tmux("ompair-ctrl-c-" + std::string(place.name) + "-" + std::to_string(getpid()));
  tmux.start("ulimit -c 0; cd " + shell_quote(dir.path()) + " && " + shell_quote(OMPAIR_PROGRAM) +
             " GENERIC.SYS 2>err; echo EXIT=$? > status; exec cat");
  ASSERT_TRUE(tmux.shows("Please enter first and last name (MAX 25) ->")) << tmux.capture();
  tmux.send_keys("'john doe' Enter");
  ASSERT_TRUE(tmux.shows("Press (Enter) to continue:")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.shows("Enter Command?")) << tmux.capture();
  if (*place.keys != '\0') tmux.send_keys(place.keys);
  ASSERT_TRUE(tmux.shows(place.waits_at)) << tmux.capture();

  tmux.send_keys("C-c");
  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }))
      << tmux.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
  EXPECT_EQ(file_text(dir.path() + "/err"),
            "ompair: call ended: Ctrl-Break (Ctrl-C, SIGINT or SIGTERM)\n");
}

INSTANTIATE_TEST_SUITE_P(Places, CtrlCAtTheKeyboard,
                         ::testing::Values(CtrlCPlace{"Menu", "", "Enter Command?"},
                                           CtrlCPlace{"PagedHelp", "h Enter", "More:"},
                                           CtrlCPlace{"GamePrompt", "p Enter", "(Selection #1):"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
