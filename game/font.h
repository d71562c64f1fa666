// The block-letter font of the puzzle banner: 26 glyphs A to Z, seven text rows high, drawn
// with code page 437 box-drawing characters. The glyphs stand side by side in alphabetical
// order in seven font rows of 223 characters, one blank column between two glyphs; the
// seventh row is blank except for the tail of Q.
//
// Code page 437 characters of the font:
//   D6h ╓  C4h ─  BFh ┐  BAh ║  DAh ┌  B7h ╖  B3h │  D3h ╙  D9h ┘  BDh ╜  C0h └  20h blank
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t glyph_count = 26;
inline constexpr std::size_t glyph_rows = 7;
inline constexpr std::size_t font_row_length = 223;
// A banner is centred on 79 columns; a word whose glyphs are wider does not fit.
inline constexpr int banner_columns = 79;

// Where a glyph stands in the font rows.
struct GlyphSpan {
  std::uint8_t start = 0;  // column of its first character
  std::uint8_t width = 0;  // its columns, blanks at its right end included
};

// The glyphs of A to Z by letter (A to I, J to R, S to Z on the three lines below).
inline constexpr auto glyph_spans = std::to_array<GlyphSpan>({
    {0, 8},   {9, 8},   {18, 7},  {26, 8},   {35, 7},  {43, 7},   {51, 8},  {60, 7},  {68, 5},
    {74, 7},  {82, 8},  {91, 6},  {98, 9},   {108, 9}, {118, 7},  {126, 7}, {134, 8}, {143, 8},
    {152, 7}, {160, 7}, {168, 7}, {176, 10}, {187, 9}, {197, 10}, {208, 7}, {216, 7},
});
static_assert(glyph_spans.size() == glyph_count);

// Each glyph starts one blank column after the previous one, and the last one ends the rows.
constexpr bool glyphs_follow_each_other() {
  int next = 0;
  for (const GlyphSpan& glyph : glyph_spans) {
    if (glyph.start != next) return false;
    next = glyph.start + glyph.width + 1;
  }
  return next - 1 == static_cast<int>(font_row_length);
}
static_assert(glyphs_follow_each_other());

// The font rows, top row first, as code page 437 bytes.
using FontRow = std::array<char, font_row_length>;
extern const std::array<FontRow, glyph_rows> font_rows;

// The glyph of a letter, A to Z or a to z (a small letter takes its capital's), or -1 for
// any other character.
constexpr int glyph_index(char character) {
  if (character >= 'A' && character <= 'Z') return character - 'A';
  if (character >= 'a' && character <= 'z') return character - 'a';
  return -1;
}

// The banner width of a word: the sum of its glyphs' widths, or -1 when one of its
// characters has no glyph.
constexpr int banner_width(std::string_view word) {
  int width = 0;
  for (const char character : word) {
    const int glyph = glyph_index(character);
    if (glyph < 0) return -1;
    width += glyph_spans[static_cast<std::size_t>(glyph)].width;
  }
  return width;
}

// Whether a word can be drawn: at least one letter, letters only, at most 79 columns wide.
constexpr bool word_fits_banner(std::string_view word) {
  const int width = banner_width(word);
  return !word.empty() && width >= 0 && width <= banner_columns;
}
