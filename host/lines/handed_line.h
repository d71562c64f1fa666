// Descriptors a BBS hands the door: standard input and output (STDIO), or an inherited
// descriptor, usually the caller's socket (FD:n).
//   modes     a terminal (a pty the host left cooked: echo, line editing, CR to LF, ^S/^Q
//             and ^C taken by the kernel) is switched to raw; a pipe or a socket is used as
//             it is. The descriptors are made non-blocking. Their modes and flags are given
//             back on every way out (SavedModes)
//   carrier   on until end of input, EIO, EPIPE, a reset, or SIGHUP (the host's hang-up);
//             off for the rest of the run after that (the descriptors are no longer read)
//   DSR       on
//   CTS       off while the host takes nothing and kilobytes wait for it, on again when
//             they have gone down to half
//   DTR       STDIO: goes nowhere. FD: low for longer than 50 ms hangs up (a socket is
//             shut down; the descriptor is closed)
//   input     CR NUL and CR LF fold into one CR (a host that strips telnet still passes a
//             client's Enter that way)
#pragma once

#include <memory>
#include <optional>

#include "host/line_address.h"
#include "host/lines/dtr_watch.h"
#include "host/lines/tty_modes.h"
#include "host/lines/wire_line.h"
#include "platform/clock.h"

namespace host {

class HandedLine final : public WireLine {
 public:
  // Standard input and output, or the given pair (tests).
  static Opened<HandedLine> open_stdio(LineOptions options, pc::Clock& clock, int in_fd = 0,
                                       int out_fd = 1);
  // An inherited descriptor, read and written.
  static Opened<HandedLine> open_fd(int fd, LineOptions options, pc::Clock& clock);
  ~HandedLine() override;

  bool pump() override;
  std::optional<std::chrono::nanoseconds> next_event() const override;
  pc::ModemLines modem_lines() const override {
    return {wire_.connected(), true, wire_.clear_to_send(), false};
  }
  void set_dtr(bool on) override;
  void set_rts(bool on) override { (void)on; }

 private:
  HandedLine(int in_fd, int out_fd, bool owns_fd, LineOptions options, pc::Clock& clock);
  // No carrier from now on; an owned descriptor is shut down and closed.
  void hang_up();

  int in_fd_;
  int out_fd_;
  bool owns_fd_;  // FD:n: DTR hangs up and the descriptor is closed at the end
  pc::Clock& clock_;
  DtrWatch dtr_;
  std::optional<SavedModes> saved_in_;
  std::optional<SavedModes> saved_out_;
};

}  // namespace host
