// A local call end to end: the real program in a tmux pane of its own, started in a
// working folder from a GENERIC.SYS with the sample data files beside it, as a sysop
// plays at the PC. The sysop types a name, reads the title and the menu, pages through
// the help text, quits, and the program hands back exit status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
}

}  // namespace
