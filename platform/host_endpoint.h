// What the virtual PC needs from the things of the host behind its devices: a line, the
// sysop's console, a signal source. The machine pumps them at its waiting entry points.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

namespace pc {

// A host descriptor the machine may block on while the program is idle. The machine knows
// nothing of what it is: it only hands the list to its Clock's wait (host/real_clock.cpp
// polls them), so that an idle door sleeps until its line, the sysop's keyboard or a
// signal has something, instead of waking on every timer tick to look. Virtual clocks in
// the tests ignore it.
struct HostDescriptor {
  int fd = -1;
  bool readable = true;   // wake when it has input (or hangs up)
  bool writable = false;  // wake when it can take output the endpoint holds back
};

class HostEndpoint {
 public:
  virtual ~HostEndpoint() = default;
  // Moves whatever the host has ready, in both directions, without blocking.
  // Returns true when anything moved (progress for the idle detector).
  virtual bool pump() = 0;
  // The descriptors to wait on while idle.
  virtual void descriptors(std::vector<HostDescriptor>& out) const { (void)out; }
  // A scripted endpoint's next event on the machine's clock; the idle wait ends by then.
  virtual std::optional<std::chrono::nanoseconds> next_event() const { return std::nullopt; }
  // The machine is about to block: show or flush what is pending (the console renders).
  virtual void before_wait() {}
  // A child program takes over the terminal, and hands it back.
  virtual void release_terminal() {}
  virtual void reclaim_terminal() {}
};

}  // namespace pc
