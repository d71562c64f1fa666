// Code page 437 towards a caller whose terminal is UTF-8, and UTF-8 from it back to code
// page 437. The control bytes 00h-1Fh and 7Fh pass as they are in both directions: on a
// line they are the terminal's controls (CR, LF, BS, ESC of an ANSI sequence), not the
// glyphs a PC's screen shows for them. A character with no code page 437 form, and
// malformed UTF-8 (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate), arrive as '?'.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

// Appends `cp437` as UTF-8.
void cp437_to_utf8(std::span<const std::uint8_t> cp437, std::vector<std::uint8_t>& out);

// UTF-8 to code page 437, a sequence split between two reads completed by the next.
class Utf8Decoder {
 public:
  static constexpr std::uint8_t replacement = '?';

  // Appends the code page 437 bytes of `utf8`.
  void decode(std::span<const std::uint8_t> utf8, std::vector<std::uint8_t>& out);

 private:
  // Ends the sequence in progress as a code point.
  void finish(std::vector<std::uint8_t>& out);

  char32_t code_point_ = 0;
  char32_t minimum_ = 0;   // the smallest code point the sequence's length may carry
  int continuations_ = 0;  // continuation bytes still expected
};

}  // namespace host
