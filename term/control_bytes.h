// The ASCII control bytes the terminal and the local screen act on.
#pragma once

#include <cstdint>

namespace control {
inline constexpr std::uint8_t nul = 0x00;
inline constexpr std::uint8_t bell = 0x07;
inline constexpr std::uint8_t backspace = 0x08;
inline constexpr std::uint8_t line_feed = 0x0A;
inline constexpr std::uint8_t form_feed = 0x0C;
inline constexpr std::uint8_t carriage_return = 0x0D;
inline constexpr std::uint8_t shift_out = 0x0E;
inline constexpr std::uint8_t escape = 0x1B;
inline constexpr std::uint8_t space = 0x20;  // the first printable byte
inline constexpr std::uint8_t del = 0x7F;

// A Backspace key: BS, or DEL, which most terminals (xterm, tmux, PuTTY) send for it.
inline constexpr bool is_backspace(std::uint8_t c) { return c == backspace || c == del; }
}  // namespace control
