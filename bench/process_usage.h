// What another process has used, read from the kernel: its CPU time (all its threads), the
// part spent in the kernel, its voluntary context switches (its wake-ups from a wait, all
// threads), and its proportional set size.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>

namespace bench {

struct ProcessUsage {
  std::chrono::nanoseconds cpu{};
  std::chrono::nanoseconds system{};  // at clock-tick resolution
  std::uint64_t wakeups = 0;
};

// What `pid` has used so far (zeros for what cannot be read).
ProcessUsage process_usage(pid_t pid);
// The Pss of `pid` in kB (/proc/<pid>/smaps_rollup): its private pages and its share of
// the pages it shares with others; 0 when it cannot be read.
std::uint64_t pss_kb(pid_t pid);

// The span `used` (between two readings) over wall time `wall`, as a percentage of one core.
double core_percent(std::chrono::nanoseconds used, std::chrono::nanoseconds wall);

}  // namespace bench
