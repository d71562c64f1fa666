// The end-to-end helpers leave nothing behind. A tmux pane starts two processes that ignore
// the hang-up, one of them in a session of its own (as a door started by socat's setsid is):
// when the Tmux object goes, and when the test process is killed before it can (as ctest
// kills a test at its timeout), the server, both processes, the socket and the test's
// temporary folder must all be gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace {

using testing_support::eventually;
using testing_support::file_text;
using testing_support::shell_quote;
using testing_support::TempDir;
using testing_support::Tmux;

// What the pane's shell wrote: the server's socket (the first part of $TMUX) and the
// numbers of the two processes it started.
struct PaneProcesses {
  std::string socket;
  std::vector<pid_t> pids;
};

// The pane's command: two sleeps that ignore SIGHUP (ignored signals stay ignored across
// exec), the second in a session of its own; what it started is written to `file` whole.
std::string pane_command(const std::string& file) {
  return "trap '' HUP; sleep 600 & a=$!; setsid sleep 600 & b=$!; printf '%s\\n%s\\n%s\\n' "
         "\"${TMUX%%,*}\" $a $b > " +
         shell_quote(file + ".new") + " && mv " + shell_quote(file + ".new") + " " +
         shell_quote(file) + "; exec cat";
}

PaneProcesses read_pane_processes(const std::string& file) {
  PaneProcesses found;
  std::istringstream lines(file_text(file));
  std::getline(lines, found.socket);
  for (pid_t pid = 0; lines >> pid;) found.pids.push_back(pid);
  return found;
}

// Whether process `pid` runs (a zombie has ended; its parent has yet to reap it).
bool running(pid_t pid) {
  const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
  const auto after_name = stat.rfind(") ");
  return after_name != std::string::npos && stat[after_name + 2] != 'Z';
}

// Whether anything of the pane is still there: a process or the socket.
std::string what_is_left(const PaneProcesses& pane) {
  std::string left;
  for (const pid_t pid : pane.pids) {
    if (running(pid)) left += "process " + std::to_string(pid) + "\n";
  }
  if (std::filesystem::exists(pane.socket)) left += "socket " + pane.socket + "\n";
  return left;
}

TEST(Cleanup, TmuxEndsWhatItsPaneStartedAndRemovesItsSocket) {
  TempDir record("ompair-cleanup");
  ASSERT_FALSE(record.path().empty());
  const std::string file = record.path() + "/pane";
  PaneProcesses pane;
  {
    Tmux tmux("ompair-cleanup-" + std::to_string(getpid()));
    tmux.start(pane_command(file));
    ASSERT_TRUE(eventually([&] { return !file_text(file).empty(); })) << tmux.capture();
    pane = read_pane_processes(file);
    ASSERT_EQ(pane.pids.size(), 2u) << file_text(file);
    ASSERT_EQ(what_is_left(pane), "process " + std::to_string(pane.pids[0]) + "\nprocess " +
                                      std::to_string(pane.pids[1]) + "\nsocket " + pane.socket +
                                      "\n");
  }
  EXPECT_EQ(what_is_left(pane), "");
}

// Kills the process `pid` (if there is one) and reaps it.
struct KilledAtTheEnd {
  pid_t pid = -1;
  ~KilledAtTheEnd() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST(Cleanup, AKilledTestLeavesNoServerProcessSocketOrFolder) {
  TempDir record("ompair-cleanup");
  ASSERT_FALSE(record.path().empty());
  const std::string file = record.path() + "/pane";
  const std::string folder_file = record.path() + "/folder";
  KilledAtTheEnd test;
  test.pid = fork();
  ASSERT_GE(test.pid, 0);
  if (test.pid == 0) {
    // A test of its own, which never ends by itself (nor outlives this one).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    TempDir folder("ompair-cleanup-killed");
    std::ofstream(folder_file + ".new") << folder.path();
    std::filesystem::rename(folder_file + ".new", folder_file);
    Tmux tmux("ompair-cleanup-killed-" + std::to_string(getpid()));
    tmux.start(pane_command(file));
    for (;;) pause();
  }
  ASSERT_TRUE(eventually([&] { return !file_text(file).empty(); }));
  const PaneProcesses pane = read_pane_processes(file);
  const std::string folder = file_text(folder_file);
  ASSERT_EQ(pane.pids.size(), 2u) << file_text(file);
  ASSERT_NE(what_is_left(pane), "");
  ASSERT_TRUE(std::filesystem::exists(folder)) << folder;

  kill(test.pid, SIGKILL);
  waitpid(test.pid, nullptr, 0);
  test.pid = -1;
  EXPECT_TRUE(eventually([&] { return what_is_left(pane).empty(); }, std::chrono::seconds{15}))
      << what_is_left(pane);
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(folder); })) << folder;
}

}  // namespace
