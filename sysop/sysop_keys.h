// The sysop's keys at the local keyboard, and the Ctrl-Break handler.
// Still to come: no function key is a sysop key yet.
#pragma once

#include <cstdint>

#include "platform/regs.h"

// Acts on a sysop function key; 1 when it took the key.
int sysop_key(std::uint16_t key);
// INT 23h: Ctrl-C or Ctrl-Break at the local keyboard ends the call, as a normal quit.
void break_handler(pc::Regs& regs);
