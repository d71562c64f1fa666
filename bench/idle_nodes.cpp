/*
 * Keeps doors and their callers in two vectors filled in the same order by start(), read by the
 * usage sums and emptied together by stop().
 */
#include "bench/idle_nodes.h"

#include <cstdio>

namespace bench {

bool IdleNodes::start(int count, const std::string& program, const std::string& folder) {
  // All doors first, then their callers: the doors start beside each other.
  for (int i = 0; i < count; ++i) {
    // Stored before it starts, so a door that fails here still counts in count() and usage() until
    // stop().
    doors_.push_back(std::make_unique<DoorProcess>());
    if (!doors_.back()->start(program, folder, "none")) {
      std::fprintf(stderr, "figures_bench: idle node %d did not start\n", i + 1);
      return false;
    }
  }
  for (const auto& door : doors_) {
    calls_.push_back(std::make_unique<DoorCall>());
    if (!calls_.back()->connect(door->port()) || !calls_.back()->log_in()) return false;
  }
  return true;
}

ProcessUsage IdleNodes::usage() const {
  ProcessUsage total;
  for (const auto& door : doors_) {
    const ProcessUsage used = door->cpu();
    total.cpu += used.cpu;
    total.system += used.system;
    total.wakeups += used.wakeups;
  }
  return total;
}

double IdleNodes::mean_pss_kb() const {
  // Without doors the division below would be 0/0, a NaN.
  if (doors_.empty()) return 0;
  double total = 0;
  for (const auto& door : doors_) total += static_cast<double>(door->pss_kb());
  return total / static_cast<double>(doors_.size());
}

void IdleNodes::stop() {
  // Every door is finished while its caller object still exists; clearing both lists then brings
  // count() back to 0.
  for (const auto& door : doors_) door->finish(std::chrono::milliseconds{0});
  calls_.clear();
  doors_.clear();
}

}  // namespace bench
