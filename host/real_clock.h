// The wall clock behind the machine: CLOCK_MONOTONIC for the machine's time, the local
// time zone for the calendar, and ppoll() for the idle wait.
#pragma once

#include <poll.h>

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
  bool wait_until(pc::Nanoseconds deadline,
                  std::span<const pc::HostDescriptor> descriptors) override;

 private:
  static constexpr int boundaries_per_reading_ = 64;
  std::vector<pollfd> poll_list_;  // scratch for wait_until
};

}  // namespace host
