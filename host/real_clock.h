// The wall clock behind the machine: CLOCK_MONOTONIC for the machine's time, the local
// time zone for the calendar, and ppoll() for the idle wait.
//
// The calendar of the current second is kept: a reading within the same second of
// CLOCK_REALTIME only puts in the hundredths (a door asks for the time at every poll). A
// new second, also one a clock step lands on, is converted afresh after the time zone has
// been looked at again, so a changed zone shows from the next second on.
#pragma once

#include <poll.h>
#include <time.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace host {

class RealClock final : public pc::Clock {
 public:
  pc::Nanoseconds now() override;
  // A reading costs about 30 ns, more than a whole register access of the machine: a run
  // of 64 boundaries shares one.
  int boundaries_per_reading() const override { return boundaries_per_reading_; }
  pc::CalendarTime local_time() override;
  // Conversions of a new second to the calendar so far (for tests).
  std::uint64_t calendar_conversions() const { return conversions_; }
  bool wait_until(pc::Nanoseconds deadline,
                  std::span<const pc::HostDescriptor> descriptors) override;

 private:
  static constexpr int boundaries_per_reading_ = 64;
  std::vector<pollfd> poll_list_;  // scratch for wait_until
  bool calendar_valid_ = false;
  time_t calendar_second_ = 0;  // the second of CLOCK_REALTIME that `calendar_` is of
  pc::CalendarTime calendar_;
  std::uint64_t conversions_ = 0;
};

}  // namespace host
