/*
 * Stores the machine pointer without owning it.
 */
#include "platform/pc.h"

#include <cassert>

namespace pc {

void bind_machine(Machine* machine) { detail::bound_machine = machine; }

// Bind a machine and attach its file API first.
DosFiles& files() {
  DosFiles* api = machine().dos().files();
  assert(api != nullptr && "no file API attached to the machine");
  return *api;
}

}  // namespace pc
