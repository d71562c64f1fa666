#include "host/lines/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/lines/tty_modes.h"

namespace host {

namespace {

// How often a pty with no inotify watch looks for its caller while waiting for one.
constexpr int look_interval_ms = 20;
// How long a new caller's terminal program is given to set its port up.
constexpr int settle_ms = 250;

// Whether someone has the slave open: the master reports no POLLHUP.
bool slave_open(int master) {
  pollfd p{master, POLLIN, 0};
  return poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0;
}

// Reads and forgets the queued inotify events; true when there were any.
bool drain(int watch) {
  std::array<char, 1024> events{};
  bool any = false;
  while (watch >= 0 && read(watch, events.data(), events.size()) > 0) any = true;
  return any;
}

// Makes the slave exclusive for as long as its caller has it open (TIOCEXCL): a second
// program that opens it meanwhile gets EBUSY instead of a share of the call's keys and
// output. Root is not refused by the kernel; nothing else on the machine can do better.
void claim_slave(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  ioctl(fd, TIOCEXCL);
  close(fd);
}

}  // namespace

Opened<PtyLine> PtyLine::open(LineOptions options, const std::string& name, std::FILE* messages,
                              pc::Clock* clock) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  std::array<char, 128> path{};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, path.data(), path.size()) != 0) {
    const std::string error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return {nullptr, error};
  }
  // On Linux the termios calls on a master act on its slave: the caller's side starts raw.
  termios modes{};
  if (tcgetattr(master, &modes) == 0) {
    make_raw(modes);
    tcsetattr(master, TCSANOW, &modes);
  }
  // Opened and closed once, so that the master reports the closed slave as POLLHUP until
  // a caller opens it (a slave never opened reports nothing).
  const int slave = ::open(path.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) close(slave);
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0 && inotify_add_watch(watch, path.data(), IN_OPEN) < 0) {
    close(watch);
    watch = -1;
  }
  std::fprintf(messages, "ompair: %s is the pseudo-terminal %s\n", name.c_str(), path.data());
  std::fflush(messages);
  return {std::unique_ptr<PtyLine>(new PtyLine(master, watch, path.data(), options, clock)), {}};
}

PtyLine::PtyLine(int master, int watch, std::string slave_path, LineOptions options,
                 pc::Clock* clock)
    : WireLine(coding_of(options, false), clock, true),
      master_(master),
      watch_(watch),
      slave_path_(std::move(slave_path)) {}

PtyLine::~PtyLine() {
  if (carrier_) wire_.flush(final_flush_ms);
  if (watch_ >= 0) close(watch_);
  if (master_ >= 0) close(master_);
}

bool PtyLine::look_for_caller() {
  if (master_ < 0 || !slave_open(master_)) return false;
  claim_slave(slave_path_);
  carrier_ = true;
  wire_.connect(master_, master_);
  return true;
}

void PtyLine::end_call() {
  carrier_ = false;
  wire_.disconnect();
  // With the master gone the slave reads as hung up for whoever still or later has it,
  // and its name is free: nobody can reach the door through it.
  close(master_);
  master_ = -1;
  if (watch_ >= 0) close(watch_);
  watch_ = -1;
}

bool PtyLine::pump() {
  note_change();
  if (master_ < 0) return false;
  if (!carrier_) {
    // With a watch, only an open of the slave is worth a look.
    if (watch_ >= 0 && (descriptors_quiet() || !drain(watch_))) return false;
    return look_for_caller();
  }
  const auto pumped = pump_wire();
  if (pumped.lost) {
    end_call();
    return true;
  }
  return pumped.moved;
}

void PtyLine::descriptors(std::vector<pc::HostDescriptor>& out) const {
  // Without a caller the master reports POLLHUP all the time: the watch wakes instead.
  if (carrier_) {
    wire_.descriptors(out);
  } else if (watch_ >= 0) {
    out.push_back(pc::HostDescriptor{watch_, true, false});
  }
}

CallerWait PtyLine::wait_for_caller(std::span<const pc::HostDescriptor> wake) {
  note_change();
  if (master_ < 0) return CallerWait::no_caller;
  while (!carrier_ && !look_for_caller()) {
    const auto ready =
        watch_ >= 0 ? wait_for(watch_, POLLIN, wake, -1) : wait_for(-1, 0, wake, look_interval_ms);
    if (ready == Ready::woken) return CallerWait::interrupted;
    if (ready == Ready::failed) return CallerWait::no_caller;
    drain(watch_);
  }
  // A terminal program sets its port up just after it opens it (the modes, and often a
  // flush of both queues): the door starts a moment later, so that its first words are not
  // flushed away.
  if (wait_for(-1, 0, wake, settle_ms) == Ready::woken) return CallerWait::interrupted;
  return CallerWait::connected;
}

}  // namespace host
