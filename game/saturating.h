// Arithmetic on the player record's fields that stops at the ends of the field's range
// instead of running past them: a score of a damaged record near 2^31 that wins points
// stays at the top (it would wrap to a negative score), and a games count of 32767 that
// rises stays 32767 (it would wrap to -32768 and let the next game through).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// `value` moved by `change`, kept within what an int32_t holds.
inline std::int32_t saturating_add32(std::int32_t value, std::int64_t change) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  // Both within 2^32 of zero here, or change alone is clamped first: no int64 overflow.
  const std::int64_t bounded = std::clamp(change, 2 * lowest, 2 * highest);
  return static_cast<std::int32_t>(std::clamp(value + bounded, lowest, highest));
}

// `value` moved by `change`, kept within what an int16_t holds.
inline std::int16_t saturating_add16(std::int16_t value, int change) {
  constexpr int lowest = std::numeric_limits<std::int16_t>::min();
  constexpr int highest = std::numeric_limits<std::int16_t>::max();
  const int bounded = std::clamp(change, 2 * lowest, 2 * highest);
  return static_cast<std::int16_t>(std::clamp(value + bounded, lowest, highest));
}
