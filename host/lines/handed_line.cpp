/*
 * Carries the door's traffic over descriptors the process already holds. The factories refuse a
 * closed descriptor; the constructor saves the modes, changes them and connects the wire. From
 * then on pump moves bytes until the wire is lost, a hang-up signal is seen or, on an owned
 * descriptor, DTR has stayed low too long. Each of these goes through hang_up, after which pump
 * moves nothing more.
 */
#include "host/lines/handed_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/signals.h"

namespace host {

namespace {

// Adds O_NONBLOCK to a descriptor's file status flags.
void make_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Whether a descriptor is open.
bool is_open(int fd) { return fcntl(fd, F_GETFD) >= 0; }

}  // namespace

Opened<HandedLine> HandedLine::open_stdio(LineOptions options, pc::Clock& clock, int in_fd,
                                          int out_fd) {
  if (!is_open(in_fd) || !is_open(out_fd)) {
    return {nullptr, std::string("standard input or output is closed: ") + std::strerror(errno)};
  }
  return {std::unique_ptr<HandedLine>(new HandedLine(in_fd, out_fd, false, options, clock)), {}};
}

Opened<HandedLine> HandedLine::open_fd(int fd, LineOptions options, pc::Clock& clock) {
  if (!is_open(fd)) {
    return {nullptr, "descriptor " + std::to_string(fd) + " is not open: " + std::strerror(errno)};
  }
  return {std::unique_ptr<HandedLine>(new HandedLine(fd, fd, true, options, clock)), {}};
}

HandedLine::HandedLine(int in_fd, int out_fd, bool owns_fd, LineOptions options, pc::Clock& clock)
    : WireLine(coding_of(options, true), &clock, true),
      in_fd_(in_fd),
      out_fd_(out_fd),
      owns_fd_(owns_fd),
      clock_(clock) {
  // Both kept before either is changed: they are often one file description.
  saved_in_.emplace(in_fd_, false);
  if (out_fd_ != in_fd_) saved_out_.emplace(out_fd_, false);
  if (saved_in_->terminal()) {
    termios modes = saved_in_->modes();
    make_raw(modes);
    tcsetattr(in_fd_, TCSANOW, &modes);
  }
  make_nonblocking(in_fd_);
  make_nonblocking(out_fd_);
  wire_.connect(in_fd_, out_fd_);
}

HandedLine::~HandedLine() {
  wire_.flush(final_flush_ms);
  // The modes go back while the descriptor is still open. After hang_up on an owned descriptor
  // in_fd_ is -1, so it is not closed twice.
  saved_out_.reset();
  saved_in_.reset();
  if (owns_fd_ && in_fd_ >= 0) close(in_fd_);
}

void HandedLine::hang_up() {
  wire_.write_held();  // what the door sent before DTR fell still leaves first
  wire_.disconnect();
  // Standard input and output stay open here, and their saved modes are kept until the destructor.
  if (!owns_fd_ || in_fd_ < 0) return;
  shutdown(in_fd_, SHUT_RDWR);  // ENOTSOCK for a pipe or a terminal: closing is enough
  saved_in_.reset();
  close(in_fd_);
  in_fd_ = out_fd_ = -1;
}

bool HandedLine::pump() {
  note_change();
  if (!wire_.connected()) return false;
  if (SignalEndpoint::hangup_seen() || (owns_fd_ && dtr_.hang_up_due(clock_.now()))) {
    hang_up();
    return true;
  }
  const auto pumped = pump_wire();
  if (pumped.lost) {
    hang_up();
    return true;
  }
  return pumped.moved;
}

std::optional<std::chrono::nanoseconds> HandedLine::next_event() const {
  // A DTR that fell at 100 ms gives 150 ms and 1 ns, the first moment at which hang_up_due finds
  // it low for longer than hold.
  return owns_fd_ ? dtr_.deadline() : std::nullopt;
}

void HandedLine::set_dtr(bool on) {
  if (owns_fd_) dtr_.set(on, clock_.now());
}

}  // namespace host
