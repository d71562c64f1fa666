// The wall clock behind the machine: CLOCK_MONOTONIC for the machine's time, the local
// time zone for the calendar, and ppoll() for the idle wait.
#pragma once

#include "platform/clock.h"

namespace host {

class RealClock final : public pc::Clock {
 public:
  pc::Nanoseconds now() override;
  pc::CalendarTime local_time() override;
  bool wait_until(pc::Nanoseconds deadline,
                  std::span<const pc::HostDescriptor> descriptors) override;
};

}  // namespace host
