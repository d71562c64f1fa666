// The door's colour numbers as the game's screens name them: 0-15 are the PC text colours
// on black (door_color turns every one into light grey while the caller has no colour).
#pragma once

namespace colour {
inline constexpr int blue = 1;
inline constexpr int cyan = 3;
inline constexpr int light_grey = 7;
inline constexpr int light_green = 10;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
}  // namespace colour
