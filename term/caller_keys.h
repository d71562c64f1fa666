// The caller's half of the key poll (no time check; the sysop chat calls it directly). The
// caller's escape sequences (arrows, function keys) are dropped whole; a lone ESC is
// reported once `escape_wait_ticks` have passed with nothing after it.
#pragma once

#include <cstdint>

std::uint16_t poll_remote_key();
// BIOS ticks (55 ms each) after its last byte at which an ESC with nothing after it is
// the Esc key, and an unfinished sequence is dropped: 55 to 110 ms.
inline constexpr std::uint32_t escape_wait_ticks = 2;
// Longest escape sequence from the caller, ESC included; a longer one is dropped there and
// what follows is taken as keys.
inline constexpr std::uint8_t escape_longest = 32;
