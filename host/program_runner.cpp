#include "host/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

// Exit status of a child whose signal number is n, as a shell reports it.
constexpr int signal_status_base = 128;
// What the child exits with when exec fails; the parent learns the reason from the pipe.
constexpr int exec_failed_status = 127;

// Ignores SIGINT and SIGQUIT for its lifetime, as system(3) does while the child owns the
// terminal: the keyboard's signals are meant for the child. Restores the actions after.
class TerminalSignalsIgnored {
 public:
  TerminalSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_interrupt_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~TerminalSignalsIgnored() {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  TerminalSignalsIgnored(const TerminalSignalsIgnored&) = delete;
  TerminalSignalsIgnored& operator=(const TerminalSignalsIgnored&) = delete;

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

// The child's side between fork and exec (async-signal-safe calls only): default actions
// for the signals the door ignores (SIGINT, SIGQUIT here; SIGPIPE for its sockets), an
// empty signal mask, then exec. A failed exec sends its errno through the pipe.
[[noreturn]] void exec_child(char* const* argv, int report_fd) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGINT, &default_action, nullptr);
  sigaction(SIGQUIT, &default_action, nullptr);
  sigaction(SIGPIPE, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvp(argv[0], argv);
  const int error = errno;
  if (::write(report_fd, &error, sizeof error) < 0) {
    // The parent sees end of file and takes the exit status; nothing more to do here.
  }
  _exit(exec_failed_status);
}

}  // namespace

std::optional<int> PosixProgramRunner::run(const std::string& program,
                                           const std::vector<std::string>& arguments) {
  // argv is built before fork so that the child allocates nothing.
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The exec report: closed by a successful exec (CLOEXEC), so end of file means the
  // program runs, and an errno means it never started (not found, not executable).
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return std::nullopt;

  // Ignored before fork, so that no signal falls between the two.
  TerminalSignalsIgnored ignored;
  const pid_t child = fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(report[0]);
    exec_child(argv.data(), report[1]);
  }
  ::close(report[1]);

  int exec_error = 0;
  ssize_t reported = 0;
  do {
    reported = ::read(report[0], &exec_error, sizeof exec_error);
  } while (reported < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);

  if (reported > 0 || waited < 0) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return signal_status_base + WTERMSIG(status);
  return std::nullopt;
}

}  // namespace host
