/*
 * Keeps one process-wide pointer through which the free functions reach their machine.
 */
#include "platform/pc.h"

#include <cassert>

namespace pc {

namespace {
// Not owned: the machine must outlive its binding.
Machine* bound = nullptr;
}

void bind_machine(Machine* machine) { bound = machine; }

Machine& machine() {
  assert(bound != nullptr && "no machine bound");
  return *bound;
}

DosFiles& files() {
  DosFiles* api = machine().dos().files();
  assert(api != nullptr && "no file API attached to the machine");
  return *api;
}

}  // namespace pc
