// Program execution with wait: exit statuses, programs that cannot start, the interrupt
// and quit signals (ignored by us while the child runs, the child's own default), the
// environment; the host's SIGTERM while the child runs, and the terminal the child gets.
#include "host/posix_program_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/signals.h"
#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

struct RunCase {
  const char* name;
  std::string program;
  std::vector<std::string> arguments;
  std::optional<int> expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RunCase& run, std::ostream* out) { *out << run.name; }

class ProgramRunnerTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProgramRunnerTest, ExitStatus) {
  setenv("OMPAIR_RUNNER_PROBE", "inherited", 1);
  host::PosixProgramRunner runner;
  EXPECT_EQ(runner.run(GetParam().program, GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRunnerTest,
    ::testing::Values(
        RunCase{"exit_code", "sh", {"-c", "exit 3"}, 3},
        // 127 from the program itself is a status, not "could not start".
        RunCase{"exit_code_127", "sh", {"-c", "exit 127"}, 127},
        RunCase{"missing_program", "ompair-no-such-program", {}, std::nullopt},
        RunCase{"missing_path", "/nonexistent/ompair-program", {}, std::nullopt},
        RunCase{"not_executable", "/dev/null", {}, std::nullopt},
        RunCase{"killed_by_signal", "sh", {"-c", "kill -KILL $$"}, 128 + SIGKILL},
        // The child has the default action back: an ignored SIGINT would survive exec.
        RunCase{"child_interrupt_default", "sh", {"-c", "kill -INT $$; exit 0"}, 128 + SIGINT},
        // We ignore both while waiting: otherwise this test process would die.
        RunCase{"parent_ignores_sigint_sigquit",
                "sh",
                {"-c", "kill -INT $PPID; kill -QUIT $PPID; exit 4"},
                4},
        RunCase{"environment", "sh", {"-c", "test \"$OMPAIR_RUNNER_PROBE\" = inherited"}, 0}),
    [](const auto& test) { return std::string(test.param.name); });

void note_signal(int) {}

TEST(ProgramRunner, RestoresTheSignalActionsAfterwards) {
  struct sigaction handler {};
  handler.sa_handler = note_signal;
  sigemptyset(&handler.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGINT, &handler, &before), 0);
  host::PosixProgramRunner runner;
  ASSERT_EQ(runner.run("sh", {"-c", "exit 0"}), 0);
  struct sigaction interrupt {};
  struct sigaction quit {};
  sigaction(SIGINT, nullptr, &interrupt);
  sigaction(SIGQUIT, nullptr, &quit);
  EXPECT_EQ(interrupt.sa_handler, &note_signal);
  EXPECT_EQ(quit.sa_handler, SIG_DFL);
  sigaction(SIGINT, &before, nullptr);
}

// The host's SIGTERM while the sysop's program runs (here the child sends it to us, with
// the door's signal handlers in place): the child is ended as a hang-up of its terminal
// ends it, and one that ignores that is killed after the grace; the run then returns, and
// the door takes the Ctrl-Break afterwards.
class HostTerminate : public ::testing::TestWithParam<RunCase> {
 protected:
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  host::SignalEndpoint signals{machine};
};

TEST_P(HostTerminate, EndsTheChild) {
  host::PosixProgramRunner runner;
  EXPECT_EQ(runner.run(GetParam().program, GetParam().arguments), GetParam().expected);
  EXPECT_TRUE(host::SignalEndpoint::break_pending());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostTerminate,
    ::testing::Values(RunCase{"hang_up", "sh", {"-c", "kill -TERM $PPID; sleep 30"}, 128 + SIGHUP},
                      RunCase{
                          "killed_after_the_grace",
                          "sh",
                          {"-c", "trap '' HUP TERM; kill -TERM $PPID; while :; do sleep 0.1; done"},
                          128 + SIGKILL}),
    [](const auto& test) { return std::string(test.param.name); });

// The sysop's terminal, when one is set, is the child's standard input, output and error:
// never the door's own descriptors, which may be the caller's line.
TEST(ProgramRunner, TheChildRunsOnTheTerminalGiven) {
  int terminal[2];
  ASSERT_EQ(pipe(terminal), 0);
  host::PosixProgramRunner runner;
  runner.set_terminal(terminal[1]);
  ASSERT_EQ(runner.run("sh", {"-c", "echo out; echo err >&2; test -p /dev/stdin"}), 0);
  close(terminal[1]);
  std::string shown;
  char byte = 0;
  while (read(terminal[0], &byte, 1) == 1) shown += byte;
  close(terminal[0]);
  EXPECT_EQ(shown, "out\nerr\n");
}

}  // namespace
