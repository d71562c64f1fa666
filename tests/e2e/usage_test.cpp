// The real program's own options, as a sysop types them at a shell: `--help` and `-h` print
// the usage and `--version` the version, exit status 0, before anything opens (a line
// named in the environment is not waited for). Any other command line is the BBS's: a
// bare `ompair`, or an option beside another argument, fails as a door that has no drop
// file, with one line on standard error and exit status 1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace {

using testing_support::file_text;
using testing_support::free_port;
using testing_support::run;
using testing_support::shell_quote;
using testing_support::TempDir;

// Long enough for a program that answers at once; a door that waited for a caller instead
// is stopped by it.
constexpr const char* time_limit = "timeout 20 ";

struct Outcome {
  std::string status;  // the exit status as the shell prints it
  std::string out;
  std::string err;
};

// Runs the program with `arguments` (shell words) in a folder of its own, after
// `environment` (shell assignments), and collects what it left.
Outcome run_program(const std::string& arguments, const std::string& environment = "",
                    const std::string& redirect_out = "out") {
  TempDir dir("ompair-usage");
  const std::string status = run("cd " + shell_quote(dir.path()) + " && " + environment + " " +
                                 time_limit + shell_quote(OMPAIR_PROGRAM) + " " + arguments + " >" +
                                 redirect_out + " 2>err </dev/null; echo $?");
  return {status, file_text(dir.path() + "/out"), file_text(dir.path() + "/err")};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Usage, HelpNamesTheCommandLineTheEnvironmentTheLinesAndTheExitStatuses) {
  const Outcome help = run_program("--help");
  EXPECT_EQ(help.status, "0\n");
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: ompair DROPFILE [PORT:base:irq | PORT:F:n]\n", 0), 0u)
      << help.out;
  for (const char* word : {"PCBOARD.SYS",
                           "DOOR.SYS",
                           "DOOR32.SYS",
                           "DORINFOn.DEF",
                           "CALLINFO.BBS",
                           "GENERIC.SYS",
                           "PORT:2F8:3",
                           "PORT:F:1",
                           "OMPAIR_COM1",
                           "OMPAIR_UART_<base>",
                           "OMPAIR_UART_TYPE",
                           "OMPAIR_FOSSIL0",
                           "OMPAIR_CONSOLE",
                           "COMSPEC",
                           "/dev/ttyS0",
                           "PTY",
                           "TCP-LISTEN:[host:]port",
                           "127.0.0.1",
                           "TCP:host:port",
                           "STDIO",
                           "FD:n",
                           "telnet",
                           "utf8",
                           "cp437",
                           "clocal",
                           "Exit status:",
                           "the call went back to the BBS",
                           "the door could not start",
                           "ompair(1)"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  // It fits an 80-column terminal.
  for (const std::string& line : lines_of(help.out)) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(run_program("-h").out, help.out);
}

TEST(Usage, VersionIsTheProjectsVersion) {
  const Outcome version = run_program("--version");
  EXPECT_EQ(version.status, "0\n");
  EXPECT_EQ(version.out, std::string("OmPair ") + OMPAIR_PROJECT_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

// The options are answered before the lines open: a listening line is neither announced
// nor waited for.
TEST(Usage, OptionsAnswerBeforeALineWaitsForItsCaller) {
  const std::string listen = "OMPAIR_COM1=TCP-LISTEN:" + std::to_string(free_port()) + ",telnet";
  for (const char* option : {"--help", "--version"}) {
    const Outcome outcome = run_program(option, listen);
    EXPECT_EQ(outcome.status, "0\n") << option;
    EXPECT_EQ(outcome.err, "") << option;
    EXPECT_FALSE(outcome.out.empty()) << option;
  }
}

// Anything but an option alone is the BBS's command line, and with no drop file in it
// the door cannot start.
TEST(Usage, OtherCommandLinesAreTheBbssAndFailWithoutADropFile) {
  for (const char* arguments : {"", "--help GENERIC.SYS", "--version --help", "--verbose", "-V"}) {
    const Outcome outcome = run_program(arguments);
    EXPECT_EQ(outcome.status, "1\n") << "ompair " << arguments;
    EXPECT_EQ(outcome.out, "") << "ompair " << arguments;
    ASSERT_EQ(lines_of(outcome.err).size(), 1u) << "ompair " << arguments << "\n" << outcome.err;
    EXPECT_EQ(outcome.err.rfind("ompair: cannot start the door: ", 0), 0u) << outcome.err;
  }
}

TEST(Usage, HelpThatCannotBeWrittenFails) {
  const Outcome full = run_program("--help", "", "/dev/full");
  EXPECT_EQ(full.status, "1\n");
  ASSERT_EQ(lines_of(full.err).size(), 1u) << full.err;
  EXPECT_EQ(full.err.rfind("ompair: cannot write to standard output", 0), 0u) << full.err;
}

}  // namespace
