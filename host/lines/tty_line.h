// A serial device (/dev/ttyS0, /dev/ttyUSB0, a pty's slave): the BBS's own port.
//   open      O_NOCTTY (never the controlling terminal, no SIGHUP), non-blocking; raw with
//             the BBS's speed and format kept, CLOCAL set, HUPCL cleared; the BBS's modes
//             given back (HUPCL still cleared) on every way out
//   DCD DSR   TIOCMGET (TIOCM_CAR, TIOCM_DSR, TIOCM_CTS, TIOCM_RNG), looked at no more often
//   CTS RI    than every `status_interval`; with `clocal` DCD is always on. A device with
//             no modem lines (a pty's slave) has all but RI on while it is open. CTS is
//             also off while the device takes nothing and kilobytes wait for it
//   DTR RTS   TIOCMBIS / TIOCMBIC; a break TIOCSBRK / TIOCCBRK
//   hang-up   EIO or end of input (a USB adapter unplugged, a pty's master closed): no
//             carrier from then on. DCD low alone is no hang-up: bytes still go to the
//             device (a modem takes its commands without carrier)
// The device side only records DTR, RTS and the break; the next pump applies them, so that
// the device side never makes a system call. Every byte passes as it is (telnet and utf8
// only when asked for).
#pragma once

#include <chrono>
#include <string>

#include "host/line_address.h"
#include "host/lines/tty_modes.h"
#include "host/lines/wire_line.h"
#include "platform/clock.h"

namespace host {

class TtyLine final : public WireLine {
 public:
  static constexpr pc::Nanoseconds status_interval = std::chrono::milliseconds{10};

  static Opened<TtyLine> open(const std::string& path, LineOptions options, pc::Clock& clock);
  ~TtyLine() override;

  bool pump() override;
  pc::ModemLines modem_lines() const override;
  void set_dtr(bool on) override { dtr_ = on; }
  void set_rts(bool on) override { rts_ = on; }
  void set_break(bool on) override { break_ = on; }

 private:
  TtyLine(int fd, LineOptions options, pc::Clock& clock);
  // Applies DTR, RTS and the break where they changed.
  void apply_outputs();
  // Reads the modem status inputs; true when they changed.
  bool read_status();

  int fd_;
  SavedModes saved_;
  pc::Clock& clock_;
  bool clocal_;
  bool has_modem_lines_ = false;
  bool hung_up_ = false;
  pc::ModemLines status_{};
  pc::Nanoseconds status_read_at_{};
  // Outputs as the port drives them, and as the device has them (-1: not yet set).
  bool dtr_ = true;
  bool rts_ = true;
  bool break_ = false;
  int dtr_applied_ = -1;
  int rts_applied_ = -1;
  int break_applied_ = 0;
};

}  // namespace host
