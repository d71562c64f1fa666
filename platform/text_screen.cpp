/*
 * Edits the cell grid and cursor, and turns single rows into strings; an edit ends by bumping
 * generation_, while the row readers leave it alone.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace pc {

// A position off the screen is dropped without a bump, whereas set_cursor pulls it to the nearest
// edge.
void TextScreen::put(int row, int column, Cell cell) {
  if (row < 0 || row >= rows || column < 0 || column >= columns) return;
  cells_[index(row, column)] = cell;
  ++generation_;
}

void TextScreen::set_cursor(int row, int column) {
  cursor_row_ = std::clamp(row, 0, rows - 1);
  cursor_column_ = std::clamp(column, 0, columns - 1);
  ++generation_;
}

void TextScreen::scroll_up(int lines, std::uint8_t fill, int top, int left, int bottom, int right) {
  // Clamping comes before the order test, so a window wholly below the screen (top 30, bottom 40)
  // becomes row 24 and still scrolls.
  top = std::clamp(top, 0, rows - 1);
  bottom = std::clamp(bottom, 0, rows - 1);
  left = std::clamp(left, 0, columns - 1);
  right = std::clamp(right, 0, columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // With lines equal to height, no source row lies inside the window, so the loop only fills.
  if (lines <= 0 || lines > height) lines = height;
  // Row by row from the top, so that every row is copied before it is overwritten.
  const auto width = static_cast<std::size_t>(right - left + 1);
  for (int row = top; row <= bottom; ++row) {
    const auto to = cells_.begin() + static_cast<std::ptrdiff_t>(index(row, left));
    const int from = row + lines;
    // Scrolling rows 0 to 24 by 3 copies into rows 0 to 21 and blanks 22 to 24.
    if (from <= bottom) {
      std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(from, left)), width, to);
    } else {
      std::fill_n(to, width, Cell{' ', fill});
    }
  }
  ++generation_;
}

// The row is not checked here or in at(), so it must be 0 to 24.
std::string TextScreen::row_text(int row) const {
  std::string text(columns, ' ');
  for (int column = 0; column < columns; ++column) {
    text[static_cast<std::size_t>(column)] = static_cast<char>(at(row, column).character);
  }
  return text;
}

std::string TextScreen::row_attributes(int row) const {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(columns * 2);
  for (int column = 0; column < columns; ++column) {
    const std::uint8_t a = at(row, column).attribute;
    // High digit first: 0x1F gives "1F", so a column's pair starts at column * 2.
    text += hex[a >> 4];
    text += hex[a & 0x0F];
  }
  return text;
}

}  // namespace pc
