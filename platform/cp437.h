// Code page 437, the PC's character set, and Unicode. Screen glyphs: 00h-1Fh and 7Fh are
// the symbols the PC's character generator draws for them (smileys, arrows, the house),
// not C0 controls, so that a text screen shows what a PC screen shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc::cp437 {

// The Unicode code point of the glyph a PC draws for `byte`; 00h is drawn as a space.
char32_t to_unicode(std::uint8_t byte);
// The code page 437 byte whose glyph is `code_point`, if there is one. The printable
// ASCII range maps to itself; C0 controls map to nothing.
std::optional<std::uint8_t> from_unicode(char32_t code_point);
// UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace pc::cp437
