// The terminal's one reach up to the sysop's side, which defines these (sysop/status.cpp,
// sysop/sysop_keys.cpp): the key poll hands every extended local key to the sysop's key
// table first, and the status rows are drawn again when the local screen or the clock has
// asked for it. The terminal only declares what it needs.
#pragma once

#include <cstdint>

// Non-zero when the sysop's key table took the key (and acted on it).
int sysop_hook_key(std::uint16_t code);
// Asks for the status rows to be drawn again at the next key poll.
void sysop_hook_status_due();
// Draws the status rows now when they were asked for.
void sysop_hook_status_poll();
