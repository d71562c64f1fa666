// Channel 0 of the 8253/8254 programmable interval timer as the BIOS leaves it (control
// word 36h: lobyte/hibyte access, mode 3 square wave, binary, divisor 65536) on the
// 1.193182 MHz input clock, so IRQ0 every 65536/1193182 s (about 54.9 ms, 18.2065 Hz).
//
// Ports (channel 0 only; nothing reprograms the timer, so a control word keeps the BIOS's
// mode and divisor, and a count written to 40h is ignored):
//   43h write  counter latch command 00h: holds channel 0's count until both of its bytes
//              are read (a second latch meanwhile is ignored); any other control word for
//              channel 0 restarts the low-then-high byte order; other channels, ignored
//   40h read   the latched count, else the running count: the low byte, then the high byte
//
// The count follows machine time. In mode 3 the counter steps down by 2 at every input
// clock, from 65536 (read as 0000h) to 2, and reloads; it runs through its count twice per
// period, once with the output high and once low. The output rises, and the tick falls
// due, at the moment the first of the two reloads happens.
//
// The timer holds its output line high from the moment a tick falls due until the CPU
// acknowledges that IRQ0; the next tick is raised only after that, so every tick reaches
// the handler as its own interrupt, in order. A tick already due at the acknowledgement
// (a backlog from a long idle sleep or a stretch with interrupts off) is raised at once,
// so the whole backlog is taken back to back without waiting for the next reading of the
// clock. Ticks that fell due more than about a second ago are dropped rather than
// delivered in a burst.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/port_device.h"

namespace pc {

class Pit final : public PortDevice {
 public:
  static constexpr std::uint16_t counter0_port = 0x40;
  static constexpr std::uint16_t control_port = 0x43;
  static constexpr std::uint8_t latch_counter0 = 0x00;
  static constexpr std::int64_t input_hz = 1193182;
  static constexpr std::int64_t divisor = 65536;
  // Tick period in nanoseconds as whole + remainder / period_denominator (exact).
  static constexpr std::int64_t period_numerator = divisor * 1'000'000'000;
  static constexpr std::int64_t period_denominator = input_hz;
  static constexpr std::int64_t period_whole_ns = period_numerator / period_denominator;
  static constexpr std::int64_t period_remainder = period_numerator % period_denominator;
  // The most ticks kept waiting: about one second's worth.
  static constexpr std::int64_t max_backlog = 19;

  // Starts counting at `now`; the first tick falls due one period later.
  void start(std::chrono::nanoseconds now);
  void connect(IrqLine line) { line_ = line; }

  // Takes the machine's time (every reading of its clock) and raises IRQ0 when a tick is
  // due and the previous one has been taken.
  void advance(std::chrono::nanoseconds now);
  // The CPU took IRQ0: the output falls, and rises again at once for a tick already due.
  void acknowledged();
  // When the next tick falls due (for the idle wait's deadline). While a raised tick has
  // not been taken (masked, or interrupts off) the timer waits for that, not for time.
  std::chrono::nanoseconds next_due() const { return due_in(1); }
  // When the `ticks`-th tick from now falls due (1: the next one), exactly; the same
  // `max()` while a raised tick has not been taken.
  std::chrono::nanoseconds due_in(std::int64_t ticks) const;
  // Ticks raised so far (each one an IRQ0 edge).
  std::uint64_t ticks_raised() const { return raised_; }
  std::uint64_t ticks_dropped() const { return dropped_; }
  // Channel 0's count at the machine's time, as a latch would hold it (0 for 65536).
  std::uint16_t count() const;

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;

 private:
  void step(std::int64_t periods);
  // Raises IRQ0 when a tick is due at the last reading and the previous one was taken.
  void raise_if_due();

  IrqLine line_;
  std::int64_t start_ns_ = 0;
  std::int64_t now_ns_ = 0;  // the machine's time at its last reading of the clock
  bool latched_ = false;
  std::uint16_t latch_ = 0;
  bool high_byte_next_ = false;
  std::int64_t due_ns_ = 0;
  std::int64_t due_fraction_ = 0;  // in 1/period_denominator ns
  std::uint64_t raised_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace pc
