// The PC's text attribute byte and its colours, as the CGA and its successors show them:
//   bits 0-2 foreground colour, bit 3 intensity, bits 4-6 background colour, bit 7 blink
// PC colour numbers 0-7 are black, blue, green, cyan, red, magenta, brown, light grey; the
// ANSI SGR colours 0-7 are black, red, green, yellow, blue, magenta, cyan, white: the two
// orders differ where blue and red, and cyan and brown, trade places, so the one map turns
// either into the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc::text_attribute {

inline constexpr std::uint8_t foreground = 0x07;
inline constexpr std::uint8_t intensity = 0x08;
inline constexpr std::uint8_t background = 0x70;
inline constexpr int background_shift = 4;
inline constexpr std::uint8_t blink = 0x80;
// Light grey on black: what the BIOS and DOS start with.
inline constexpr std::uint8_t normal = 0x07;

// PC colour 0-7 to ANSI colour 0-7, and (the map is its own inverse) back.
inline constexpr auto colour_map = std::to_array<std::uint8_t>({0, 4, 2, 6, 1, 5, 3, 7});
static_assert(colour_map.size() == 8);

constexpr std::uint8_t ansi_of_pc(int colour) {
  return colour_map[static_cast<std::size_t>(colour & 7)];
}
constexpr std::uint8_t pc_of_ansi(int colour) {
  return colour_map[static_cast<std::size_t>(colour & 7)];
}
static_assert(pc_of_ansi(ansi_of_pc(1)) == 1 && pc_of_ansi(ansi_of_pc(6)) == 6);

}  // namespace pc::text_attribute
