// A host line whose bytes go through a Wire: the device side of every real line kind. What
// the device side sees changes only in the host's calls (the pump, the writes before a wait
// and before the terminal goes to another program, the wait for a caller): each of them
// moves the line's count of changes.
#pragma once

#include "host/line_address.h"
#include "host/lines/host_line.h"
#include "host/lines/wire.h"

namespace host {

// The codings of a line's options: `fold_cr` for the kinds that fold CR NUL and CR LF
// without telnet. The code page follows the terminal on a telnet line unless utf8 or cp437
// is asked for.
inline WireCoding coding_of(const LineOptions& options, bool fold_cr) {
  return WireCoding{options.telnet, options.utf8, fold_cr,
                    options.telnet && !options.utf8 && !options.cp437};
}

class WireLine : public HostLine {
 public:
  std::size_t receivable() const override { return wire_.receivable(); }
  std::size_t receive(std::span<std::uint8_t> out) override { return wire_.receive(out); }
  bool can_send() const override { return wire_.can_send(); }
  std::size_t send(std::span<const std::uint8_t> bytes) override { return wire_.send(bytes); }
  bool send_drained() const override { return wire_.drained(); }
  std::size_t send_budget() const override { return wire_.send_budget(); }
  bool host_paced() const override { return host_paced_; }
  bool input_waiting() const override { return wire_.input_waiting(); }
  void descriptors(std::vector<pc::HostDescriptor>& out) const override { wire_.descriptors(out); }
  // Output held for a batch goes out before the machine blocks or another program takes
  // the terminal.
  void before_wait() override {
    note_change();
    wire_.write_held();
  }
  void release_terminal() override {
    note_change();
    wire_.write_held();
  }
  void reclaim_terminal() override { note_change(); }
  pc::LineTerminal terminal() const override { return wire_.terminal(); }
  // The buffers, for a look at how much waits in them.
  const Wire& wire() const { return wire_; }

 protected:
  // How long a line's last output may take when it is closed.
  static constexpr int final_flush_ms = 2000;

  // `host_paced`: the wire's pacing is the host's (every kind but a serial device).
  WireLine(WireCoding coding, pc::Clock* clock, bool host_paced)
      : host_paced_(host_paced), wire_(coding, clock) {}

  // While the code page waits for the terminal's answer the line looks at its time even
  // when no descriptor is ready.
  bool descriptors_quiet() const override {
    return HostLine::descriptors_quiet() && !wire_.choosing_code_page();
  }
  // The wire's pump: it reads the host unless the descriptors are quiet (what waits for the
  // host still moves), and what the read found is noted for the next pumps.
  Wire::Pumped pump_wire() {
    const bool look = !descriptors_quiet();
    const Wire::Pumped pumped = wire_.pump(look);
    if (look) note_look(pumped.found_nothing);
    return pumped;
  }

  const bool host_paced_;
  Wire wire_;
};

}  // namespace host
