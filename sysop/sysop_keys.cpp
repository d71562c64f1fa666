#include "sysop/sysop_keys.h"

#include "door/door_info.h"

int sysop_key(std::uint16_t) { return 0; }

// Sets exit_requested and returns; exit_reason stays as it was.
void break_handler(pc::Regs&) { door_info.exit_requested = 1; }
