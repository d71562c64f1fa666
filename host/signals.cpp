#include "host/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/machine.h"

namespace host {

namespace {

volatile sig_atomic_t breaks_pending = 0;
volatile sig_atomic_t hangups_received = 0;
// Set by the handler before it writes the wake pipe: the pipe holds something to drain.
// The pump reads the pipe only then, not at every pump (each read a system call).
volatile sig_atomic_t pipe_written = 0;
int wake_pipe[2] = {-1, -1};

struct sigaction saved_int = {};
struct sigaction saved_term = {};
struct sigaction saved_hup = {};
struct sigaction saved_pipe = {};

// Outside the handler: what the SIGHUPs meant, and the console that may explain them.
sig_atomic_t hangups_judged = 0;
std::optional<pc::Nanoseconds> hangup_pending_since;  // the first SIGHUP not judged yet
bool caller_gone = false;
int console_fd = -1;
std::optional<pc::Nanoseconds> console_gone_at;

void on_signal(int number) {
  const int saved_errno = errno;
  if (number == SIGHUP) {
    hangups_received = hangups_received + 1;
  } else {
    breaks_pending = breaks_pending + 1;
  }
  if (wake_pipe[1] >= 0) {
    pipe_written = 1;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

void install(int number, struct sigaction& saved) {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, &saved);
}

// Whether the watched console's terminal reports a hang-up (a hung-up terminal, or a pty
// whose other side has closed, polls as POLLHUP).
bool console_terminal_hung_up() {
  if (console_fd < 0) return false;
  pollfd watched{console_fd, POLLIN, 0};
  return poll(&watched, 1, 0) == 1 && (watched.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

SignalEndpoint::SignalEndpoint(pc::Machine& machine) : machine_(machine) {
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  breaks_pending = 0;
  hangups_received = 0;
  hangups_judged = 0;
  hangup_pending_since.reset();
  caller_gone = false;
  console_gone_at.reset();
  install(SIGINT, saved_int);
  install(SIGTERM, saved_term);
  install(SIGHUP, saved_hup);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved_pipe);
}

SignalEndpoint::~SignalEndpoint() {
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGTERM, &saved_term, nullptr);
  sigaction(SIGHUP, &saved_hup, nullptr);
  sigaction(SIGPIPE, &saved_pipe, nullptr);
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

bool SignalEndpoint::pump() {
  // A signal always wakes the idle wait through the pipe; the pipe is drained once a
  // handler has written it (a signal that comes during the drain sets the mark again and
  // is drained by the next pump), and the flags below are looked at every time.
  if (pipe_written != 0) {
    pipe_written = 0;
    std::array<char, 64> drain{};
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], drain.data(), drain.size()) > 0) {
    }
  }
  bool progress = false;
  while (breaks_pending > 0) {
    breaks_pending = breaks_pending - 1;
    machine_.ctrl_break();
    progress = true;
  }
  // Progress here lets the lines pumped after this in the same round read the hang-up.
  if (judge_hangups(machine_.clock().now())) progress = true;
  return progress;
}

bool SignalEndpoint::judge_hangups(pc::Nanoseconds now) {
  const sig_atomic_t received = hangups_received;
  if (received == hangups_judged) return false;
  if (caller_gone) {
    hangups_judged = received;
    return false;
  }
  if (!hangup_pending_since) hangup_pending_since = now;
  if (!console_gone_at && console_terminal_hung_up()) console_gone_at = now;
  const pc::Nanoseconds since = *hangup_pending_since;
  // The terminal's hang-up came first (by at most the window) or within the grace after.
  const bool terminal_closed = console_gone_at && *console_gone_at + terminal_window >= since;
  if (!terminal_closed && console_fd >= 0 && now < since + terminal_grace) return false;
  hangups_judged = received;
  hangup_pending_since.reset();
  if (terminal_closed) return false;
  caller_gone = true;
  return true;
}

void SignalEndpoint::descriptors(std::vector<pc::HostDescriptor>& out) const {
  if (wake_pipe[0] >= 0) out.push_back(pc::HostDescriptor{wake_pipe[0], true, false});
}

std::optional<std::chrono::nanoseconds> SignalEndpoint::next_event() const {
  if (!hangup_pending_since) return std::nullopt;
  return *hangup_pending_since + terminal_grace;
}

bool SignalEndpoint::hangup_seen() { return caller_gone; }

void SignalEndpoint::watch_console(int fd) {
  // tcgetsid answers only for the caller's controlling terminal.
  console_fd = fd >= 0 && tcgetsid(fd) >= 0 ? fd : -1;
}

void SignalEndpoint::console_hung_up(pc::Nanoseconds at) {
  if (console_fd >= 0 && !console_gone_at) console_gone_at = at;
}

int SignalEndpoint::wake_descriptor() { return wake_pipe[0]; }

bool SignalEndpoint::break_pending() { return breaks_pending > 0; }

bool SignalEndpoint::ending_pending() {
  return breaks_pending > 0 || caller_gone ||
         (console_fd < 0 && hangups_received != hangups_judged);
}

}  // namespace host
