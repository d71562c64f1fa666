#include "platform/pit.h"

namespace pc {

void Pit::start(std::chrono::nanoseconds now) {
  due_ns_ = now.count();
  due_fraction_ = 0;
  step(1);
}

void Pit::step(std::int64_t periods) {
  const std::int64_t fraction = due_fraction_ + periods * period_remainder;
  due_ns_ += periods * period_whole_ns + fraction / period_denominator;
  due_fraction_ = fraction % period_denominator;
}

void Pit::advance(std::chrono::nanoseconds now) {
  if (line_.level() || now.count() < due_ns_) return;
  // Keep no more than about a second of backlog: after a long stop (a shell, a suspended
  // process) the older ticks are gone, as if the timer had been stopped.
  const std::int64_t late_periods = (now.count() - due_ns_) / period_whole_ns;
  if (late_periods >= max_backlog) {
    const std::int64_t drop = late_periods - (max_backlog - 1);
    step(drop);
    dropped_ += static_cast<std::uint64_t>(drop);
  }
  step(1);
  ++raised_;
  line_.set(true);
}

void Pit::acknowledged() { line_.set(false); }

}  // namespace pc
