// What an endpoint's last look at its descriptor found, so that it need not look again at
// once: after a read that found nothing, the looks of the next `relook_interval` of the
// machine's pump time are skipped unless the machine waited meanwhile (its wait polled the
// descriptors, so what came is read at the next pump). A door showing a long text checks
// for a key at every line, each check a pump, and a read each time found nothing every
// hundred bytes or so. What arrives meanwhile is read at most that late, as the machine's
// other entry points pump the host no more often.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/machine.h"

namespace host {

class LookRecord {
 public:
  static constexpr std::chrono::nanoseconds relook_interval = std::chrono::milliseconds{1};

  // A look at the pump now running found nothing (or something).
  void looked(const pc::Machine& machine, bool found_nothing) {
    found_nothing_ = found_nothing;
    at_ = machine.pump_time();
    waits_ = machine.stats().idle_waits;
  }
  // Whether a look now would only repeat the last one.
  bool fresh(const pc::Machine& machine) const {
    return found_nothing_ && machine.stats().idle_waits == waits_ &&
           machine.pump_time() - at_ < relook_interval;
  }
  // Whether a read now would find nothing: the machine's descriptors are quiet, or the
  // last look is fresh.
  bool nothing_to_read(const pc::Machine& machine) const {
    return machine.descriptors_quiet() || fresh(machine);
  }

 private:
  bool found_nothing_ = false;
  std::chrono::nanoseconds at_{};
  std::uint64_t waits_ = 0;  // the machine's count of waits at the look
};

}  // namespace host
