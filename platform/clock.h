// Time as the virtual PC sees it: a monotonic count, the local calendar, and a way to wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "platform/host_endpoint.h"

namespace pc {

using Nanoseconds = std::chrono::nanoseconds;

// A local date and time of day, as DOS functions 2Ah and 2Ch report them.
struct CalendarTime {
  int year = 1980;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int weekday = 2;  // 0 Sunday to 6 Saturday
  int hour = 0;     // 0 to 23
  int minute = 0;   // 0 to 59
  int second = 0;   // 0 to 59
  int hundredths = 0;
  friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// The machine's source of time and its only way to block. The real clock (host/) waits in
// poll(); a virtual clock (tests) jumps straight to the deadline.
class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary origin.
  virtual Nanoseconds now() = 0;
  // How many of the machine's instruction boundaries in a row may share one reading of
  // now(). A clock whose time moves only in wait_until or by a test's hand answers 1, so
  // that every boundary sees every change; a wall clock, whose reading costs about as much
  // as a whole register access, lets a short run of boundaries (a few microseconds of a
  // busy door's work) share one, as an emulator looks at its timers every so many cycles.
  virtual int boundaries_per_reading() const { return 1; }
  // The local date and time of day at `now()`.
  virtual CalendarTime local_time() = 0;
  // Blocks until one of `descriptors` is ready or `deadline` (monotonic) has come.
  // Returns true when a descriptor ended the wait.
  virtual bool wait_until(Nanoseconds deadline, std::span<const HostDescriptor> descriptors) = 0;
};

}  // namespace pc
