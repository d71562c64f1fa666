#include "host/posix_program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "host/signals.h"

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

// The child's side between fork and exec (async-signal-safe calls only): the terminal as
// standard input, output and error when there is one, default actions for the signals the
// door ignores (SIGINT, SIGQUIT here; SIGPIPE for its sockets), an empty signal mask,
// then exec. A failed exec sends its errno through the pipe.
[[noreturn]] void exec_child(char* const* argv, int report_fd, int terminal_fd) {
  if (terminal_fd >= 0) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(terminal_fd, fd);
  }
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

// Gives the terminal's foreground back to the process group that had it before the child
// ran: an interactive shell takes it for its own jobs and gives it back when it exits, but
// not when a signal ends it, and the sysop's terminal would then belong to nobody (the
// shell the door runs under would read EIO from it). SIGTTOU is blocked meanwhile, as the
// door may now be in the background.
void give_back_foreground(int terminal_fd, pid_t foreground) {
  if (terminal_fd < 0 || foreground <= 0 || tcgetpgrp(terminal_fd) == foreground) return;
  sigset_t ttou;
  sigset_t saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  tcsetpgrp(terminal_fd, foreground);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// How often the wait for the child looks at it when no signal wakes it.
constexpr int child_poll_ms = 100;

// Sleeps up to `ms`, or until a signal arrives (the self-pipe wakes the poll); a byte the
// machine has not drained yet makes the rest of the wait a plain sleep.
void sleep_or_signal(int ms, bool& pipe_usable) {
  pollfd wake{SignalEndpoint::wake_descriptor(), POLLIN, 0};
  if (pipe_usable && wake.fd >= 0) {
    if (poll(&wake, 1, ms) == 1) pipe_usable = false;
    return;
  }
  poll(nullptr, 0, ms);
}

// Waits for the child; a SIGTERM from the host meanwhile ends it (SIGHUP and SIGTERM, then
// SIGKILL after the grace). Nothing when the wait itself failed.
std::optional<int> wait_for_child(pid_t child, std::chrono::milliseconds grace) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> told_at;
  bool killed = false;
  bool pipe_usable = true;
  for (;;) {
    int status = 0;
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child) return status;
    if (waited < 0 && errno != EINTR) return std::nullopt;
    if (!told_at && SignalEndpoint::break_pending()) {
      kill(child, SIGHUP);
      kill(child, SIGTERM);
      told_at = Clock::now();
    } else if (told_at && !killed && Clock::now() - *told_at >= grace) {
      kill(child, SIGKILL);
      killed = true;
    }
    sleep_or_signal(child_poll_ms, pipe_usable);
  }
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
  const pid_t foreground = terminal_fd_ >= 0 ? tcgetpgrp(terminal_fd_) : -1;
  const pid_t child = fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(report[0]);
    exec_child(argv.data(), report[1], terminal_fd_);
  }
  ::close(report[1]);

  int exec_error = 0;
  ssize_t reported = 0;
  do {
    reported = ::read(report[0], &exec_error, sizeof exec_error);
  } while (reported < 0 && errno == EINTR);
  ::close(report[0]);

  const std::optional<int> waited = wait_for_child(child, end_grace);
  give_back_foreground(terminal_fd_, foreground);
  if (reported > 0 || !waited) return std::nullopt;
  const int status = *waited;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return signal_status_base + WTERMSIG(status);
  return std::nullopt;
}

}  // namespace host
