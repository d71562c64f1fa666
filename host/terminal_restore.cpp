#include "host/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "host/crash_signals.h"

namespace host::terminal_restore {

namespace {

// What the handlers need, kept where a signal handler may read it.
volatile sig_atomic_t is_armed = 0;
int terminal_fd = -1;
termios saved_modes{};
std::array<char, max_reset> reset_bytes{};
std::size_t reset_length = 0;
std::array<struct sigaction, crash_signals.size()> previous_actions{};
bool handlers_installed = false;
bool exit_handler_registered = false;

// std::exit and a return from main: put the terminal back if its owner has not.
void on_exit() { restore(); }

// A crash signal: put the terminal back, then hand the signal to whatever had it before
// (a sanitizer's report, a debugger's hook, or the default action that ends the process
// with a core dump). The signal is blocked until this handler returns, so the raise
// reaches the previous handler then.
void on_crash(int number) {
  restore();
  const auto* found = std::find(crash_signals.begin(), crash_signals.end(), number);
  if (found != crash_signals.end()) {
    sigaction(number, &previous_actions[static_cast<std::size_t>(found - crash_signals.begin())],
              nullptr);
  } else {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
  }
  raise(number);
}

// Takes the crash signals, keeping the handlers they had.
void install_handlers() {
  if (handlers_installed) return;
  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND);  // 0x80000000, an unsigned constant
  for (std::size_t i = 0; i < crash_signals.size(); ++i) {
    sigaction(crash_signals[i], &action, &previous_actions[i]);
  }
  handlers_installed = true;
}

// Gives the crash signals back the handlers they had.
void remove_handlers() {
  if (!handlers_installed) return;
  for (std::size_t i = 0; i < crash_signals.size(); ++i) {
    sigaction(crash_signals[i], &previous_actions[i], nullptr);
  }
  handlers_installed = false;
}

}  // namespace

void arm(int fd, const termios& original, std::string_view reset) {
  is_armed = 0;
  terminal_fd = fd;
  saved_modes = original;
  reset_length = std::min(reset.size(), reset_bytes.size());
  std::copy_n(reset.begin(), reset_length, reset_bytes.begin());
  install_handlers();
  if (!exit_handler_registered) exit_handler_registered = std::atexit(on_exit) == 0;
  is_armed = 1;
}

void disarm() {
  is_armed = 0;
  remove_handlers();
}

bool armed() { return is_armed != 0; }

void restore() {
  if (!is_armed) return;
  const int saved_errno = errno;
  tcsetattr(terminal_fd, TCSANOW, &saved_modes);
  std::size_t done = 0;
  while (done < reset_length) {
    const ssize_t n = write(terminal_fd, reset_bytes.data() + done, reset_length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  errno = saved_errno;
}

}  // namespace host::terminal_restore
