#include "host/lines/tty_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "host/crash_signals.h"

namespace host {

namespace {

// What the exit and crash paths put back, in static storage a signal handler may read.
struct Slot {
  volatile sig_atomic_t used = 0;
  int fd = -1;
  int flags = -1;
  bool terminal = false;
  termios modes{};
};
std::array<Slot, SavedModes::slots> table{};

std::array<struct sigaction, crash_signals.size()> previous_actions{};
bool handlers_installed = false;

// Puts one kept descriptor back. Async-signal-safe.
void put_back(const Slot& slot) {
  if (slot.terminal) tcsetattr(slot.fd, TCSANOW, &slot.modes);
  if (slot.flags >= 0) fcntl(slot.fd, F_SETFL, slot.flags);
}

// Puts every kept descriptor back. Async-signal-safe.
void put_back_all() {
  const int saved_errno = errno;
  for (const Slot& slot : table) {
    if (slot.used) put_back(slot);
  }
  errno = saved_errno;
}

void put_back_at_exit() { put_back_all(); }

// A crash signal: the descriptors back, then the signal to whoever had it before.
void on_crash(int number) {
  put_back_all();
  for (std::size_t i = 0; i < crash_signals.size(); ++i) {
    if (crash_signals[i] == number) sigaction(number, &previous_actions[i], nullptr);
  }
  // Blocked until this handler returns; then the previous handler or the default
  // action takes it (a fault that returns here faults again, into the same).
  raise(number);
}

// Takes the crash signals and registers the exit handler, the first time only.
void install_handlers() {
  if (handlers_installed) return;
  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < crash_signals.size(); ++i) {
    sigaction(crash_signals[i], &action, &previous_actions[i]);
  }
  std::atexit(put_back_at_exit);
  handlers_installed = true;
}

}  // namespace

void make_raw(termios& modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8 | CREAD;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

void make_device_raw(termios& modes) {
  const tcflag_t format = modes.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB);
  make_raw(modes);
  modes.c_cflag =
      (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | HUPCL)) | format |
      CLOCAL;
}

SavedModes::SavedModes(int fd, bool clear_hupcl) : fd_(fd) {
  flags_ = fcntl(fd, F_GETFL);
  terminal_ = isatty(fd) && tcgetattr(fd, &modes_) == 0;
  termios given_back = modes_;
  if (clear_hupcl) given_back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].used) continue;
    install_handlers();
    table[i].fd = fd;
    table[i].flags = flags_;
    table[i].terminal = terminal_;
    table[i].modes = given_back;
    table[i].used = 1;
    slot_ = static_cast<int>(i);
    break;
  }
  if (clear_hupcl) modes_ = given_back;
}

SavedModes::~SavedModes() { restore(); }

void SavedModes::restore() {
  if (restored_) return;
  restored_ = true;
  if (slot_ >= 0) table[static_cast<std::size_t>(slot_)].used = 0;
  if (terminal_) tcsetattr(fd_, TCSANOW, &modes_);
  if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
}

}  // namespace host
