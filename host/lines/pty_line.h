// A new pseudo-terminal: the caller is a terminal program (tio, picocom, screen) on its
// slave, whose name is printed on standard error when it is made.
//   carrier   on once a terminal program has opened the slave, until no one has it open.
//             The master reports POLLHUP and reads EIO while no one has the slave open (the
//             slave is opened and closed once at the start so that this holds before the
//             first caller too); an inotify watch on the slave's IN_OPEN wakes the wait for
//             the caller when it is opened
//   one call  while the caller has the slave open it is exclusive (TIOCEXCL: another
//             opener gets EBUSY); once the caller has closed it carrier stays off for the
//             rest of the run: the master is closed, so that a later opener finds no line
//             to step into
//   DSR       on; DTR and RTS go nowhere
//   CTS       off while the caller takes nothing and kilobytes wait for it, on again when
//             they have gone down to half
//   modes     the slave starts raw (set through the master); every byte passes as it is
#pragma once

#include <cstdio>
#include <string>

#include "host/line_address.h"
#include "host/lines/wire_line.h"
#include "platform/clock.h"

namespace host {

class PtyLine final : public WireLine {
 public:
  // Makes the pseudo-terminal; `name` (the port, e.g. "COM1") and the slave's path are
  // printed to `messages`.
  // `clock` measures a telnet line's wait for the terminal's type (the steady clock when
  // null).
  static Opened<PtyLine> open(LineOptions options, const std::string& name, std::FILE* messages,
                              pc::Clock* clock = nullptr);
  ~PtyLine() override;

  bool pump() override;
  void descriptors(std::vector<pc::HostDescriptor>& out) const override;
  pc::ModemLines modem_lines() const override {
    return {carrier_, true, wire_.clear_to_send(), false};
  }
  void set_dtr(bool on) override { (void)on; }
  void set_rts(bool on) override { (void)on; }
  CallerWait wait_for_caller(std::span<const pc::HostDescriptor> wake = {}) override;

  const std::string& slave_path() const { return slave_path_; }

 private:
  PtyLine(int master, int watch, std::string slave_path, LineOptions options, pc::Clock* clock);
  // Carrier on when the slave is open now; true when it came on.
  bool look_for_caller();
  // The caller has gone: no carrier, and no line, for the rest of the run.
  void end_call();

  int master_;  // -1 once the call has ended
  int watch_;   // inotify on the slave's opens; -1 when there is none (then pump looks)
  std::string slave_path_;
  bool carrier_ = false;
};

}  // namespace host
