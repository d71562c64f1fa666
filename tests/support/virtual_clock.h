// A clock for tests: time stands still while the program computes and jumps forward only
// when the machine waits, straight to the wait's deadline. Minutes of door time pass in
// microseconds, and the local date and time start wherever the test puts them.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace testing_support {

class VirtualClock final : public pc::Clock {
 public:
  // Starts at the given local date and time (weekday is computed).
  explicit VirtualClock(pc::CalendarTime start = {2026, 12, 22, 2, 12, 0, 0, 0});

  pc::Nanoseconds now() override { return now_; }
  pc::CalendarTime local_time() override;
  bool wait_until(pc::Nanoseconds deadline,
                  std::span<const pc::HostDescriptor> descriptors) override;

  // Moves time forward as if the program had been stopped (a suspended process).
  void advance(pc::Nanoseconds by) { now_ += by; }
  // Sets the local date and time of day from now on; the monotonic time goes on.
  void set_local_time(pc::CalendarTime at);
  std::uint64_t waits() const { return waits_; }

 private:
  pc::Nanoseconds now_{1'000'000'000};
  std::int64_t calendar_origin_ns_ = 0;  // local time at now_ == 0, ns since 1970 (local)
  std::uint64_t waits_ = 0;
};

}  // namespace testing_support
