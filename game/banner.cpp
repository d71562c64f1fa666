#include "game/banner.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "door/text.h"
#include "game/colours.h"
#include "game/config.h"
#include "game/font.h"
#include "term/output.h"

BannerState banner;
void banner_reset() { banner = BannerState{}; }

namespace {

// Board geometry: square n lies in board row r = (n - 1) / 7 and board column
// c = n - 7r; its box covers screen rows 3 + 3r to 5 + 3r and columns 11c - 9 to 11c.
constexpr int board_columns = 7;
constexpr int board_rows = 3;
constexpr int box_width = 11;
constexpr int box_height = 3;
constexpr int board_top_row = 3;

// The banner on the screen: banner row r at screen row 5 + r, padded column j at screen
// column j + 2. Each square hides an 11-column piece; the two padded columns past the
// seventh piece are never shown.
constexpr std::size_t banner_rows = glyph_rows;
constexpr std::size_t piece_length = box_width;
constexpr int banner_top_row = 5;
constexpr int banner_left_column = 2;
constexpr int whole_banner_end_row = 12;
static_assert(piece_length * board_columns <= std::size_t{banner_columns});
static_assert(sizeof banner.banner_piece[0][0] == piece_length + 1);

using PaddedRow = std::array<char, banner_columns>;

// A text of N blanks.
template <std::size_t N>
constexpr std::array<char, N + 1> blanks() {
  std::array<char, N + 1> text{};
  for (std::size_t i = 0; i < N; ++i) text[i] = ' ';
  return text;
}
constexpr auto piece_blank = blanks<piece_length>();
constexpr auto line_blank = blanks<banner_columns>();

// The width of the word's banner by the glyph table, or -1 when a character has no glyph.
int measured_width(std::string_view word) {
  int width = 0;
  for (const char character : word) {
    const int glyph = glyph_index(character);
    if (glyph < 0) return -1;
    width += banner.glyph_table[glyph].width;
  }
  return width;
}

// Writes a text at a screen place.
void write_at(int row, int column, const char* text) {
  door_gotoxy(row, column);
  door_puts(text);
}

}  // namespace

// Stores where each letter's glyph stands in the font rows.
void init_font_table() {
  for (std::size_t i = 0; i < glyph_count; ++i) {
    banner.glyph_table[i] = {glyph_spans[i].start, glyph_spans[i].width};
  }
}

// Renders the puzzle word in block letters, centred on 79 columns, and cuts each row into
// the seven pieces behind the board's columns. A word the font cannot draw (a character
// other than A to Z, or more than 79 columns) gives a blank banner rather than a wrong one.
void build_banner() {
  const std::string_view word = text_of(game_data.puzzle_word);
  std::array<PaddedRow, banner_rows> padded;
  for (PaddedRow& row : padded) row.fill(' ');
  const int width = measured_width(word);
  if (width >= 0 && width <= banner_columns) {
    auto column = static_cast<std::size_t>((banner_columns - width) / 2);
    for (const char character : word) {
      const GlyphEntry& glyph = banner.glyph_table[glyph_index(character)];
      for (std::size_t r = 0; r < banner_rows; ++r) {
        std::memcpy(&padded[r][column], &font_rows[r][glyph.start], glyph.width);
      }
      column += glyph.width;
    }
  }
  for (std::size_t r = 0; r < banner_rows; ++r) {
    for (std::size_t c = 0; c < board_columns; ++c) {
      char* piece = banner.banner_piece[r][c];
      std::memcpy(piece, &padded[r][c * piece_length], piece_length);
      piece[piece_length] = '\0';
    }
  }
}

// Shows, in light green, what lies behind a square in place of its box: the box's three
// rows get banner rows 0 to 5 where the banner stands there, blanks above the banner and
// in place of its seventh row.
void uncover_banner_piece(int square) {
  if (square < 1 || square > board_columns * board_rows) return;
  const int board_row = (square - 1) / board_columns;
  const int board_column = square - board_columns * board_row;
  const int left = box_width * board_column - 9;  // the box's left edge
  const int top = board_top_row + box_height * board_row;
  door_color(colour::light_green);
  for (int row = top; row < top + box_height; ++row) {
    const int r = row - banner_top_row;
    const bool shown = r >= 0 && r < static_cast<int>(banner_rows) - 1;
    write_at(row, left, shown ? banner.banner_piece[r][board_column - 1] : piece_blank.data());
  }
}

// Shows the whole banner over the board, in the colour already set: rows 3 and 4 blanked,
// the seven banner rows from row 5; the cursor then goes to row 12, column 2.
void show_whole_banner() {
  write_at(board_top_row, banner_left_column, line_blank.data());
  write_at(board_top_row + 1, banner_left_column, line_blank.data());
  for (std::size_t r = 0; r < banner_rows; ++r) {
    door_gotoxy(banner_top_row + static_cast<int>(r), banner_left_column);
    for (std::size_t c = 0; c < board_columns; ++c) door_puts(banner.banner_piece[r][c]);
  }
  door_gotoxy(whole_banner_end_row, banner_left_column);
}
