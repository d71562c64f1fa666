// The door's key poll: the time check, the status row's redraw, the local keyboard (sysop
// keys acted on inside), then the caller's line.
#pragma once

#include <cstdint>

// The next key, 0 when none.
std::uint16_t door_inkey();
// The local keyboard's half of door_inkey: a key in term.last_local_key, sysop keys acted on.
bool poll_local_key();
