// The puzzle banner: the hidden word drawn in seven-row block letters behind the board;
// each matched square uncovers the slice of the banner behind it.
#pragma once

#include <cstdint>

struct GlyphEntry {
  std::uint8_t start = 0;  // column of the glyph in the font rows
  std::uint8_t width = 0;
};

struct BannerState {
  GlyphEntry glyph_table[26] = {};
  // banner_piece[r][c]: the slice of banner row r behind board column c + 1.
  char banner_piece[7][7][12] = {};
};
extern BannerState banner;
void banner_reset();

void init_font_table();
void build_banner();
void uncover_banner_piece(int square);
void show_whole_banner();
