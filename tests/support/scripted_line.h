// The caller's side of a serial line, for tests: bytes that arrive at given machine times,
// carrier dropped and raised, CTS held, XOFF sent, a host that stops taking output, and a
// record of everything the door sent and did to DTR, RTS, break and the line format.
//
// Scripted events take effect at the first pump at or after their time, and next_event()
// names the earliest one, so that the virtual clock's idle wait ends exactly then. The
// calls without a time act at once (and move the line's count of changes, so that the
// device looks at the line again at its next access).
//
// By default the line is a real serial device to the device in front of it: no send
// budget (every byte sent alone), not host-paced (the character time-out keeps its
// character times). A test may make it host-paced, with bytes said to wait on the host
// side, and give it a send budget (with output that drains only at a pump, as the budget's
// promise wants it); bytes sent within the budget reach sent() once the device hands them
// over (at the machine's next pump or wait).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/line.h"

namespace testing_support {

class ScriptedLine final : public pc::Line {
 public:
  // A connected call: carrier, DSR and CTS on.
  static constexpr pc::ModemLines connected{true, true, true, false};
  static constexpr char xoff = 0x13;
  static constexpr char xon = 0x11;

  explicit ScriptedLine(pc::Clock& clock, pc::ModemLines lines = connected)
      : clock_(clock), lines_(lines) {}

  // The caller, now.
  void deliver(std::string_view bytes);
  void send_xoff() { deliver({&xoff, 1}); }
  void send_xon() { deliver({&xon, 1}); }
  void set_carrier(bool on) { set_modem_lines({on, lines_.dsr, lines_.cts, lines_.ri}); }
  void set_cts(bool on) { set_modem_lines({lines_.dcd, lines_.dsr, on, lines_.ri}); }
  void set_dsr(bool on) { set_modem_lines({lines_.dcd, on, lines_.cts, lines_.ri}); }
  void set_ri(bool on) { set_modem_lines({lines_.dcd, lines_.dsr, lines_.cts, on}); }
  void set_modem_lines(pc::ModemLines lines) {
    lines_ = lines;
    note_change();
  }
  // While on, the host takes no output (can_send() false, output not drained).
  void set_back_pressure(bool on) {
    back_pressure_ = on;
    note_change();
  }
  // The wire's pacing is the host's (a socket, a pty): see pc::Line::host_paced.
  void set_host_paced(bool on) {
    host_paced_ = on;
    note_change();
  }
  // More of the caller's bytes wait on the host side, not yet on the line.
  void set_host_input_waiting(bool on) {
    host_input_waiting_ = on;
    note_change();
  }
  // How many bytes the line promises to take in spans while it takes output at all (0:
  // byte by byte).
  void set_send_budget(std::size_t bytes) {
    send_budget_ = bytes;
    note_change();
  }
  // While on, what is sent waits until the line's next pump, as a host line's output
  // waits for the host: send_drained() is false meanwhile.
  void set_drains_at_pump(bool on) {
    drains_at_pump_ = on;
    note_change();
  }
  // How many sends the line has taken, and the largest.
  std::size_t sends() const { return sends_; }
  std::size_t largest_send() const { return largest_send_; }
  // What the line tells of the caller's terminal (code page 437, no size by default).
  void set_terminal(pc::LineTerminal terminal) { terminal_ = terminal; }

  // The same at a machine time.
  void deliver_at(pc::Nanoseconds at, std::string_view bytes);
  void set_carrier_at(pc::Nanoseconds at, bool on);
  void set_cts_at(pc::Nanoseconds at, bool on);
  void set_back_pressure_at(pc::Nanoseconds at, bool on);
  // Scripted events that have not taken effect yet.
  std::size_t events_pending() const { return events_.size(); }

  // What the door did. Bytes sent while the carrier is off go nowhere and are only counted.
  const std::string& sent() const { return sent_; }
  std::string take_sent();
  std::size_t dropped() const { return dropped_; }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  bool break_on() const { return break_; }
  struct DtrChange {
    pc::Nanoseconds at;
    bool on;
  };
  const std::vector<DtrChange>& dtr_changes() const { return dtr_changes_; }
  struct Format {
    std::uint16_t divisor;
    std::uint8_t line_control;
    friend bool operator==(const Format&, const Format&) = default;
  };
  const std::vector<Format>& formats() const { return formats_; }

  // pc::Line
  std::size_t receivable() const override { return incoming_.size(); }
  std::size_t receive(std::span<std::uint8_t> out) override;
  bool can_send() const override { return !back_pressure_ || !lines_.dcd; }
  std::size_t send(std::span<const std::uint8_t> bytes) override;
  bool send_drained() const override { return can_send() && !undrained_; }
  pc::ModemLines modem_lines() const override { return lines_; }
  void set_dtr(bool on) override;
  void set_rts(bool on) override { rts_ = on; }
  void set_break(bool on) override { break_ = on; }
  void set_format(std::uint16_t divisor, std::uint8_t line_control) override {
    formats_.push_back({divisor, line_control});
  }
  pc::LineTerminal terminal() const override { return terminal_; }
  std::size_t send_budget() const override {
    return lines_.dcd && !back_pressure_ ? send_budget_ : 0;
  }
  bool host_paced() const override { return host_paced_; }
  bool input_waiting() const override { return !incoming_.empty() || host_input_waiting_; }

  // pc::HostEndpoint: applies the events that are due.
  bool pump() override;
  std::optional<std::chrono::nanoseconds> next_event() const override;

 private:
  pc::LineTerminal terminal_;
  enum class Kind { bytes, carrier, cts, back_pressure };
  struct Event {
    pc::Nanoseconds at;
    Kind kind;
    std::string bytes;
    bool on = false;
  };
  void schedule(Event event);

  pc::Clock& clock_;
  pc::ModemLines lines_;
  bool back_pressure_ = false;
  bool host_paced_ = false;
  bool host_input_waiting_ = false;
  std::size_t send_budget_ = 0;
  bool drains_at_pump_ = false;
  bool undrained_ = false;  // sent since the last pump, with drains_at_pump_
  std::size_t sends_ = 0;
  std::size_t largest_send_ = 0;
  std::deque<std::uint8_t> incoming_;
  std::vector<Event> events_;  // by time, in the order scripted
  std::string sent_;
  std::size_t dropped_ = 0;
  bool dtr_ = false;
  bool rts_ = false;
  bool break_ = false;
  std::vector<DtrChange> dtr_changes_;
  std::vector<Format> formats_;
};

}  // namespace testing_support
