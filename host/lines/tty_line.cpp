/*
 * Runs a serial device as a line: open() vets the path, and the constructor saves the modes, sets
 * raw ones and connects the wire. Each pump() applies the recorded outputs, moves bytes and
 * refreshes the status behind modem_lines(). A lost wire latches hung_up_, which stops all three.
 * The destructor flushes within a time limit, then restores the modes.
 */
#include "host/lines/tty_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Raises or lowers modem control outputs (TIOCM_DTR, TIOCM_RTS).
void drive(int fd, int bits, bool on) { ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits); }

}  // namespace

Opened<TtyLine> TtyLine::open(const std::string& path, LineOptions options, pc::Clock& clock) {
  // Without O_NONBLOCK the open could wait for carrier.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {nullptr, "cannot open " + path + ": " + std::strerror(errno)};
  if (!isatty(fd)) {
    close(fd);
    return {nullptr, path + " is not a serial device"};
  }
  return {std::unique_ptr<TtyLine>(new TtyLine(fd, options, clock)), {}};
}

TtyLine::TtyLine(int fd, LineOptions options, pc::Clock& clock)
    : WireLine(coding_of(options, false), &clock, false),
      fd_(fd),
      saved_(fd, true),
      clock_(clock),
      clocal_(options.clocal) {
  termios modes = saved_.modes();
  make_device_raw(modes);
  tcsetattr(fd_, TCSANOW, &modes);
  int bits = 0;
  has_modem_lines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
  read_status();
  wire_.connect(fd_, fd_);
}

TtyLine::~TtyLine() {
  apply_outputs();
  wire_.flush(final_flush_ms);
  // Must come before close(): the destructor of saved_ runs after this body, when the descriptor
  // is already closed, and by then has nothing left to do.
  saved_.restore();
  close(fd_);
}

bool TtyLine::pump() {
  note_change();
  bool moved = false;
  apply_outputs();
  if (!hung_up_) {
    const auto pumped = pump_wire();
    moved = pumped.moved;
    if (pumped.lost) {
      hung_up_ = true;
      wire_.disconnect();
      moved = true;
    }
  }
  if (has_modem_lines_ && !hung_up_ && clock_.now() - status_read_at_ >= status_interval) {
    // read_status() stands first so that a true `moved` cannot short-circuit it away.
    moved = read_status() || moved;
  }
  return moved;
}

pc::ModemLines TtyLine::modem_lines() const {
  if (hung_up_) return {};
  if (!has_modem_lines_) return {true, true, wire_.clear_to_send(), false};
  pc::ModemLines lines = status_;
  if (clocal_) lines.dcd = true;
  lines.cts = lines.cts && wire_.clear_to_send();
  return lines;
}

void TtyLine::apply_outputs() {
  if (hung_up_) return;
  // -1 equals neither 0 nor 1, so the first call drives DTR and RTS whatever they are; the break
  // starts as 0 and costs no ioctl until it is set.
  if (dtr_applied_ != static_cast<int>(dtr_)) drive(fd_, TIOCM_DTR, dtr_);
  if (rts_applied_ != static_cast<int>(rts_)) drive(fd_, TIOCM_RTS, rts_);
  if (break_applied_ != static_cast<int>(break_)) ioctl(fd_, break_ ? TIOCSBRK : TIOCCBRK);
  dtr_applied_ = dtr_;
  rts_applied_ = rts_;
  break_applied_ = break_;
}

bool TtyLine::read_status() {
  // Stamped before the ioctl, so a failed read also waits out the interval and leaves the last
  // status standing.
  status_read_at_ = clock_.now();
  int bits = 0;
  if (!has_modem_lines_ || ioctl(fd_, TIOCMGET, &bits) != 0) return false;
  const pc::ModemLines now{(bits & TIOCM_CAR) != 0, (bits & TIOCM_DSR) != 0,
                           (bits & TIOCM_CTS) != 0, (bits & TIOCM_RNG) != 0};
  const bool changed = now != status_;
  status_ = now;
  return changed;
}

}  // namespace host
