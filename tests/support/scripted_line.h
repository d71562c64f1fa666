// The caller's side of a serial line, for tests: bytes that arrive at given machine times,
// carrier dropped and raised, CTS held, XOFF sent, a host that stops taking output, and a
// record of everything the door sent and did to DTR, RTS, break and the line format.
//
// Scripted events take effect at the first pump at or after their time, and next_event()
// names the earliest one, so that the virtual clock's idle wait ends exactly then. The
// calls without a time act at once.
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
  void set_carrier(bool on) { lines_.dcd = on; }
  void set_cts(bool on) { lines_.cts = on; }
  void set_dsr(bool on) { lines_.dsr = on; }
  void set_ri(bool on) { lines_.ri = on; }
  void set_modem_lines(pc::ModemLines lines) { lines_ = lines; }
  // While on, the host takes no output (can_send() false, output not drained).
  void set_back_pressure(bool on) { back_pressure_ = on; }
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
  bool send_drained() const override { return can_send(); }
  pc::ModemLines modem_lines() const override { return lines_; }
  void set_dtr(bool on) override;
  void set_rts(bool on) override { rts_ = on; }
  void set_break(bool on) override { break_ = on; }
  void set_format(std::uint16_t divisor, std::uint8_t line_control) override {
    formats_.push_back({divisor, line_control});
  }
  pc::LineTerminal terminal() const override { return terminal_; }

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
