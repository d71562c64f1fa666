// The font's glyphs, written as they look (UTF-8 in this source, one string per glyph row,
// as wide as the glyph), and the font rows built from them at compile time in code page 437.
// This is the font's only source: tests/golden/font.txt is the banner's drawing of it,
// written by the banner test when OMPAIR_UPDATE_GOLDEN is set.
#include "game/font.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using GlyphArt = std::array<std::string_view, glyph_rows>;

// The 26 glyphs, A first; blanks at the right end of a row belong to the glyph.
// clang-format off
constexpr auto glyph_art = std::to_array<GlyphArt>({
    // A
    {"╓──────┐",
     "║ ┌──╖ │",
     "║ └──╜ │",
     "║ ┌──╖ │",
     "║ │  ║ │",
     "╙─┘  ╙─┘",
     "        "},
    // B
    {"╓──────┐",
     "╙╖ ┌─╖ │",
     " ║ └─╜ │",
     " ║ ┌─╖ │",
     "╓╜ └─╜ │",
     "╙──────┘",
     "        "},
    // C
    {"╓─────┐",
     "║ ┌─╖ │",
     "║ │ ╙─┘",
     "║ │ ╓─┐",
     "║ └─╜ │",
     "╙─────┘",
     "       "},
    // D
    {"╓──────┐",
     "╙╖ ┌─╖ │",
     " ║ │ ║ │",
     " ║ │ ║ │",
     "╓╜ └─╜ │",
     "╙──────┘",
     "        "},
    // E
    {"╓─────┐",
     "║ ┌───┘",
     "║ └─┐  ",
     "║ ┌─┘  ",
     "║ └───┐",
     "╙─────┘",
     "       "},
    // F
    {"╓─────┐",
     "║ ┌───┘",
     "║ └─┐  ",
     "║ ┌─┘  ",
     "║ │    ",
     "╙─┘    ",
     "       "},
    // G
    {"╓──────┐",
     "║ ┌────┘",
     "║ │ ╓──┐",
     "║ │ ╙╖ │",
     "║ └──╜ │",
     "╙──────┘",
     "        "},
    // H
    {"╓─┐ ╓─┐",
     "║ │ ║ │",
     "║ └─╜ │",
     "║ ┌─╖ │",
     "║ │ ║ │",
     "╙─┘ ╙─┘",
     "       "},
    // I
    {"╓───┐",
     "╙╖ ┌┘",
     " ║ │ ",
     " ║ │ ",
     "╓╜ └┐",
     "╙───┘",
     "     "},
    // J
    {"    ╓─┐",
     "    ║ │",
     "    ║ │",
     "╓─┐ ║ │",
     "║ └─╜ │",
     "╙─────┘",
     "       "},
    // K
    {"╓─┐╓───┐",
     "║ │║ ┌─┘",
     "║ └╜ └─┐",
     "║ ┌──╖ │",
     "║ │  ║ │",
     "╙─┘  ╙─┘",
     "        "},
    // L
    {"╓─┐   ",
     "║ │   ",
     "║ │   ",
     "║ │   ",
     "║ └──┐",
     "╙────┘",
     "      "},
    // M
    {"╓───────┐",
     "║ ┌╖ ┌╖ │",
     "║ │║ │║ │",
     "║ │╙─┘║ │",
     "║ │   ║ │",
     "╙─┘   ╙─┘",
     "         "},
    // N
    {"╓────┐╓─┐",
     "║ ┌╖ │║ │",
     "║ │║ │║ │",
     "║ │║ │║ │",
     "║ │║ └╜ │",
     "╙─┘╙────┘",
     "         "},
    // O
    {"╓─────┐",
     "║ ┌─╖ │",
     "║ │ ║ │",
     "║ │ ║ │",
     "║ └─╜ │",
     "╙─────┘",
     "       "},
    // P
    {"╓─────┐",
     "║ ┌─╖ │",
     "║ └─╜ │",
     "║ ┌───┘",
     "║ │    ",
     "╙─┘    ",
     "       "},
    // Q
    {"╓──────┐",
     "║ ┌──╖ │",
     "║ │  ║ │",
     "║ │  ║ │",
     "║ └──╜ │",
     "╙──╖ ┌─┘",
     "   ╙─┘  "},
    // R
    {"╓──────┐",
     "║ ┌──╖ │",
     "║ └──╜ │",
     "║ ┌─╖ ┌┘",
     "║ │ ║ └┐",
     "╙─┘ ╙──┘",
     "        "},
    // S
    {"╓─────┐",
     "║ ┌───┘",
     "║ └───┐",
     "╙───╖ │",
     "╓───╜ │",
     "╙─────┘",
     "       "},
    // T
    {"╓─────┐",
     "╙─╖ ┌─┘",
     "  ║ │  ",
     "  ║ │  ",
     "  ║ │  ",
     "  ╙─┘  ",
     "       "},
    // U
    {"╓─┐ ╓─┐",
     "║ │ ║ │",
     "║ │ ║ │",
     "║ │ ║ │",
     "║ └─╜ │",
     "╙─────┘",
     "       "},
    // V
    {"╓─┐    ╓─┐",
     "║ │    ║ │",
     "╙╖└┐  ╓╜┌┘",
     " ╙╖└┐╓╜┌┘ ",
     "  ╙╖└╜┌┘  ",
     "   ╙──┘   ",
     "          "},
    // W
    {"╓─┐   ╓─┐",
     "║ │   ║ │",
     "║ │╓─┐║ │",
     "║ │║ │║ │",
     "║ └╜ └╜ │",
     "╙───────┘",
     "         "},
    // X
    {"╓──┐  ╓──┐",
     "╙╖ └┐╓╜ ┌┘",
     " ╙╖ └╜ ┌┘ ",
     " ╓╜ ┌╖ └┐ ",
     "╓╜ ┌┘╙╖ └┐",
     "╙──┘  ╙──┘",
     "          "},
    // Y
    {"╓─┐ ╓─┐",
     "║ │ ║ │",
     "║ └─╜ │",
     "╙───╖ │",
     "╓───╜ │",
     "╙─────┘",
     "       "},
    // Z
    {"╓─────┐",
     "╙──╖  │",
     " ╓─╜ ┌┘",
     "╓╜ ┌─┘ ",
     "║  └──┐",
     "╙─────┘",
     "       "},
});
// clang-format on
static_assert(glyph_art.size() == glyph_count);

// A box-drawing character of the glyphs: its Unicode code point and its code page 437 byte.
struct BoxCharacter {
  char32_t code_point;
  std::uint8_t byte;
};
constexpr auto box_characters = std::to_array<BoxCharacter>({
    {U'╓', 0xD6},  // down double, right single
    {U'─', 0xC4},  // horizontal single
    {U'┐', 0xBF},  // down and left single
    {U'║', 0xBA},  // vertical double
    {U'┌', 0xDA},  // down and right single
    {U'╖', 0xB7},  // down double, left single
    {U'│', 0xB3},  // vertical single
    {U'╙', 0xD3},  // up double, right single
    {U'┘', 0xD9},  // up and left single
    {U'╜', 0xBD},  // up double, left single
    {U'└', 0xC0},  // up and right single
});
static_assert(box_characters.size() == 11);

// The code page 437 byte of a glyph character; anything but a blank or one of the box
// characters stops the compilation (a throw is not a constant expression).
constexpr char cp437_of(char32_t code_point) {
  if (code_point == U' ') return ' ';
  for (const BoxCharacter& box : box_characters) {
    if (box.code_point == code_point) return static_cast<char>(box.byte);
  }
  throw "a glyph holds a character the font does not use";
}

// The code points of a UTF-8 text, one at a time.
class Utf8Reader {
 public:
  constexpr explicit Utf8Reader(std::string_view text) : text_(text) {}
  constexpr bool done() const { return position_ >= text_.size(); }
  constexpr char32_t next() {
    const auto lead = static_cast<unsigned char>(text_[position_++]);
    int continuation = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t code_point = continuation == 0   ? lead
                          : continuation == 1 ? (lead & 0x1Fu)
                          : continuation == 2 ? (lead & 0x0Fu)
                                              : (lead & 0x07u);
    for (; continuation > 0; --continuation) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text_[position_++]) & 0x3Fu);
    }
    return code_point;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The number of characters of a glyph row (not of its UTF-8 bytes).
constexpr std::size_t characters_in(std::string_view row) {
  std::size_t count = 0;
  for (Utf8Reader reader(row); !reader.done(); reader.next()) ++count;
  return count;
}

// Whether every row of every glyph is exactly as wide as the glyph table says.
constexpr bool art_matches_widths() {
  for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
    for (const std::string_view row : glyph_art[glyph]) {
      if (characters_in(row) != glyph_spans[glyph].width) return false;
    }
  }
  return true;
}
static_assert(art_matches_widths());

// The font rows: each glyph row at its glyph's start column, blanks between the glyphs.
constexpr std::array<FontRow, glyph_rows> build_font_rows() {
  std::array<FontRow, glyph_rows> rows{};
  for (FontRow& row : rows) row.fill(' ');
  for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
    for (std::size_t r = 0; r < glyph_rows; ++r) {
      std::size_t column = glyph_spans[glyph].start;
      for (Utf8Reader reader(glyph_art[glyph][r]); !reader.done();) {
        rows[r][column++] = cp437_of(reader.next());
      }
    }
  }
  return rows;
}

}  // namespace

constexpr std::array<FontRow, glyph_rows> font_rows = build_font_rows();
