// Page 0 of the PC's 80x25 colour text screen: cells of (character, attribute) and the
// cursor. This is video memory only; the BIOS video service (bios_video.h) is what
// programs call, and renderers read the cells.
//
// Attribute byte: bits 0-3 foreground (bit 3 intensity), bits 4-6 background, bit 7 blink.
//
// The cursor is always on the screen (set_cursor clamps it), so the writes at the cursor
// need no check of their own: they are the BIOS's per-character path.
#pragma once

#include <algorithm>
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
  // Writes one cell; a place off the screen is ignored.
  void put(int row, int column, Cell cell) {
    if (row < 0 || row >= rows || column < 0 || column >= columns) return;
    cells_[index(row, column)] = cell;
    ++generation_;
  }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  // Moves the cursor, clamped to the screen.
  void set_cursor(int row, int column) {
    cursor_row_ = std::clamp(row, 0, rows - 1);
    cursor_column_ = std::clamp(column, 0, columns - 1);
    ++generation_;
  }

  // The cell under the cursor, and a write of it.
  Cell at_cursor() const { return cells_[cursor_index()]; }
  void put_at_cursor(Cell cell) {
    cells_[cursor_index()] = cell;
    ++generation_;
  }
  // Writes `count` copies of `cell` from the cursor on, row after row, up to the end of
  // the screen; the cursor stays.
  void fill_from_cursor(Cell cell, int count);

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
  std::size_t cursor_index() const { return index(cursor_row_, cursor_column_); }
  std::array<Cell, static_cast<std::size_t>(rows) * columns> cells_{};
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint64_t bells_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace pc
