// The ANSI sequences of the door's colour numbers, sent exactly as written: 0 resets,
// 1-15 are the PC text colours on black, 16 black on light grey, 17 red on light grey.
// Entry 1 has neither the leading reset of its neighbours nor a single background code.
#pragma once

#include <array>
#include <cstddef>

#include "term/output.h"

inline constexpr auto colour_table = std::to_array<const char*>({
    "\x1b[0m",         // attributes reset
    "\x1b[34;40;40m",  // blue
    "\x1b[0;32;40m",   // green
    "\x1b[0;36;40m",   // cyan
    "\x1b[0;31;40m",   // red
    "\x1b[0;35;40m",   // magenta
    "\x1b[0;33;40m",   // brown
    "\x1b[0;37;40m",   // light grey
    "\x1b[1;30;40m",   // dark grey
    "\x1b[1;34;40m",   // light blue
    "\x1b[1;32;40m",   // light green
    "\x1b[1;36;40m",   // light cyan
    "\x1b[1;31;40m",   // light red
    "\x1b[1;35;40m",   // light magenta
    "\x1b[1;33;40m",   // yellow
    "\x1b[1;37;40m",   // white
    "\x1b[0;30;47m",   // black on light grey
    "\x1b[0;31;47m",   // red on light grey
});
static_assert(colour_table.size() == static_cast<std::size_t>(colour_count));

// The colour every out-of-range number, and every number while graphics is off, becomes.
inline constexpr int default_colour = 7;
