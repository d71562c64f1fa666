#include "platform/text_screen.h"

namespace pc {

void TextScreen::fill_from_cursor(Cell cell, int count) {
  const std::size_t from = cursor_index();
  const std::size_t n =
      std::min(static_cast<std::size_t>(std::max(count, 0)), cells_.size() - from);
  if (n == 0) return;
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(from), n, cell);
  ++generation_;
}

void TextScreen::scroll_up(int lines, std::uint8_t fill, int top, int left, int bottom, int right) {
  top = std::clamp(top, 0, rows - 1);
  bottom = std::clamp(bottom, 0, rows - 1);
  left = std::clamp(left, 0, columns - 1);
  right = std::clamp(right, 0, columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  Cell* const screen = cells_.data();
  const Cell blank{' ', fill};
  if (left == 0 && right == columns - 1) {
    // Whole rows lie one after another: the rows that stay move up in one piece (the copy
    // runs forward, onto cells that come before its source), then the rows that come in
    // are blanked.
    Cell* const to = screen + index(top, 0);
    const auto kept = static_cast<std::size_t>((height - lines) * columns);
    const Cell* const from = to + static_cast<std::ptrdiff_t>(lines * columns);
    std::copy(from, from + kept, to);
    std::fill_n(to + kept, static_cast<std::size_t>(lines * columns), blank);
    ++generation_;
    return;
  }
  // Row by row from the top, so that every row is copied before it is overwritten.
  const auto width = static_cast<std::size_t>(right - left + 1);
  for (int row = top; row <= bottom; ++row) {
    Cell* const to = screen + index(row, left);
    const int from = row + lines;
    if (from <= bottom) {
      std::copy_n(screen + index(from, left), width, to);
    } else {
      std::fill_n(to, width, blank);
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
