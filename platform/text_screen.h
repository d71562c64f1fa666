// Page 0 of the PC's 80x25 colour text screen: cells of (character, attribute) and the
// cursor. This is video memory only; the BIOS video service (bios_video.h) is what
// programs call, and renderers read the cells.
//
// Attribute byte: bits 0-3 foreground (bit 3 intensity), bits 4-6 background, bit 7 blink.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pc {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;

  // Rows and columns here are 0-based, as the BIOS counts them.
  Cell at(int row, int column) const { return cells_[index(row, column)]; }
  void put(int row, int column, Cell cell);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void set_cursor(int row, int column);

  // Scrolls the window [top..bottom] x [left..right] up by `lines`, filling the rows that
  // come in with blanks of `fill`; 0 lines (or more than the window holds) clears it.
  // Limits are clamped to the screen.
  void scroll_up(int lines, std::uint8_t fill, int top, int left, int bottom, int right);

  // The characters of one row as code page 437 bytes (80 of them).
  std::string row_text(int row) const;
  // One character per cell of one row: the attribute as two hex digits each (160 bytes).
  std::string row_attributes(int row) const;

  // The BIOS beeped (teletype of BEL): renderers ring the terminal's bell.
  void beep() {
    ++bells_;
    ++generation_;
  }
  std::uint64_t bells() const { return bells_; }
  // Bumped by every change of cells, cursor or bell: renderers redraw when it moves.
  std::uint64_t generation() const { return generation_; }

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>(row * columns + column);
  }
  std::array<Cell, static_cast<std::size_t>(rows) * columns> cells_{};
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint64_t bells_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace pc
