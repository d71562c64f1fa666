#include "platform/pit.h"

#include <algorithm>

namespace pc {

namespace {
constexpr std::int64_t ns_per_second = 1'000'000'000;
constexpr std::int64_t half_period_clocks = Pit::divisor / 2;  // mode 3 counts twice a period
constexpr std::uint8_t channel_bits = 0xC0;
constexpr std::uint8_t access_bits = 0x30;
}  // namespace

void Pit::start(std::chrono::nanoseconds now) {
  start_ns_ = now.count();
  now_ns_ = start_ns_;
  due_ns_ = now.count();
  due_fraction_ = 0;
  step(1);
}

void Pit::step(std::int64_t periods) {
  const std::int64_t fraction = due_fraction_ + periods * period_remainder;
  due_ns_ += periods * period_whole_ns + fraction / period_denominator;
  due_fraction_ = fraction % period_denominator;
}

std::chrono::nanoseconds Pit::due_in(std::int64_t ticks) const {
  if (line_.level()) return std::chrono::nanoseconds::max();
  const std::int64_t later = std::max<std::int64_t>(ticks, 1) - 1;
  const std::int64_t fraction = due_fraction_ + later * period_remainder;
  return std::chrono::nanoseconds{due_ns_ + later * period_whole_ns +
                                  fraction / period_denominator};
}

void Pit::advance(std::chrono::nanoseconds now) {
  now_ns_ = std::max(now_ns_, now.count());
  raise_if_due();
}

void Pit::raise_if_due() {
  if (line_.level() || now_ns_ < due_ns_) return;
  // Keep no more than about a second of backlog: after a long stop (a shell, a suspended
  // process) the older ticks are gone, as if the timer had been stopped.
  const std::int64_t late_periods = (now_ns_ - due_ns_) / period_whole_ns;
  if (late_periods >= max_backlog) {
    const std::int64_t drop = late_periods - (max_backlog - 1);
    step(drop);
    dropped_ += static_cast<std::uint64_t>(drop);
  }
  step(1);
  ++raised_;
  line_.set(true);
}

void Pit::acknowledged() {
  line_.set(false);
  raise_if_due();
}

std::uint16_t Pit::count() const {
  // Input clocks since the start, rounded up: the count reloads exactly when a tick falls
  // due (tick k at the whole nanosecond at or below k periods). Split in seconds so that
  // the product stays in 64 bits for any run.
  const std::int64_t elapsed = now_ns_ - start_ns_;
  const std::int64_t clocks =
      elapsed / ns_per_second * input_hz +
      (elapsed % ns_per_second * input_hz + ns_per_second - 1) / ns_per_second;
  const std::int64_t value = divisor - 2 * (clocks % half_period_clocks);
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

std::uint8_t Pit::read_port(std::uint16_t port) {
  if (port != counter0_port) return 0xFF;
  const std::uint16_t value = latched_ ? latch_ : count();
  const bool high = high_byte_next_;
  high_byte_next_ = !high_byte_next_;
  if (high) latched_ = false;
  return static_cast<std::uint8_t>(high ? value >> 8 : value & 0xFF);
}

void Pit::write_port(std::uint16_t port, std::uint8_t value) {
  if (port != control_port || (value & channel_bits) != 0) return;
  if ((value & access_bits) != latch_counter0) {
    // A control word for channel 0: the byte order starts again; mode and divisor stay.
    latched_ = false;
    high_byte_next_ = false;
    return;
  }
  if (latched_) return;
  latch_ = count();
  latched_ = true;
}

}  // namespace pc
