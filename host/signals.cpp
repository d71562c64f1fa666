#include "host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/machine.h"

namespace host {

namespace {

volatile sig_atomic_t breaks_pending = 0;
volatile sig_atomic_t hangup = 0;
int wake_pipe[2] = {-1, -1};

struct sigaction saved_int = {};
struct sigaction saved_term = {};
struct sigaction saved_hup = {};
struct sigaction saved_pipe = {};

void on_signal(int number) {
  const int saved_errno = errno;
  if (number == SIGHUP) {
    hangup = 1;
  } else {
    breaks_pending = breaks_pending + 1;
  }
  if (wake_pipe[1] >= 0) {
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

}  // namespace

SignalEndpoint::SignalEndpoint(pc::Machine& machine) : machine_(machine) {
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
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
  // A signal always wakes the idle wait through the pipe; after a quiet wake there is
  // nothing to drain, and the flags below are still looked at.
  std::array<char, 64> drain{};
  while (!machine_.descriptors_quiet() && wake_pipe[0] >= 0 &&
         read(wake_pipe[0], drain.data(), drain.size()) > 0) {
  }
  bool progress = false;
  while (breaks_pending > 0) {
    breaks_pending = breaks_pending - 1;
    machine_.ctrl_break();
    progress = true;
  }
  return progress;
}

void SignalEndpoint::descriptors(std::vector<pc::HostDescriptor>& out) const {
  if (wake_pipe[0] >= 0) out.push_back(pc::HostDescriptor{wake_pipe[0], true, false});
}

bool SignalEndpoint::hangup_seen() { return hangup != 0; }

}  // namespace host
