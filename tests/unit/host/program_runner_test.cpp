// Program execution with wait: exit statuses, programs that cannot start, the interrupt
// and quit signals (ignored by us while the child runs, the child's own default), the
// environment.
#include "host/program_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

}  // namespace
