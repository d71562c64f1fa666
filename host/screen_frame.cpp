/*
 * Copies the PC's screen into a frame, then lists the operations that turn one frame into the
 * next. Nothing is kept between calls, so `last` must match what the terminal really shows: a cell
 * wrongly taken as equal is not redrawn.
 */
#include "host/screen_frame.h"

#include <algorithm>

namespace host {

namespace {
// Cells lie row by row: with 80 columns, row 2, column 5 is cell 165.
constexpr std::size_t index_of(int row, int column) {
  return static_cast<std::size_t>(row * pc::TextScreen::columns + column);
}
}  // namespace

ScreenFrame frame_of(const pc::TextScreen& screen) {
  ScreenFrame frame;
  for (int row = 0; row < pc::TextScreen::rows; ++row) {
    for (int column = 0; column < pc::TextScreen::columns; ++column) {
      frame.cells[index_of(row, column)] = screen.at(row, column);
    }
  }
  frame.cursor_row = screen.cursor_row();
  frame.cursor_column = screen.cursor_column();
  return frame;
}

void frame_ops(const ScreenFrame* last, const ScreenFrame& next, const FrameView& view,
               std::vector<TerminalOp>& out) {
  const int rows = std::min(view.rows, pc::TextScreen::rows);
  const int columns = std::min(view.columns, pc::TextScreen::columns);
  for (int row = 0; row < rows; ++row) {
    if (row == view.notice_row) continue;  // the notice stands there
    // Also guards the comparison below: `last` is not dereferenced when it is null.
    const bool whole = last == nullptr || row == view.stale_row;
    for (int column = 0; column < columns; ++column) {
      const pc::Cell cell = next.cells[index_of(row, column)];
      if (!whole && cell == last->cells[index_of(row, column)]) continue;
      out.push_back({TerminalOp::Kind::draw, row, column, cell});
    }
  }
  if (view.notice_row >= 0) {
    // Runs to the terminal's own width, not the clipped one, so blanks also cover columns past the
    // screen's.
    for (int column = 0; column < view.columns; ++column) {
      const auto at = static_cast<std::size_t>(column);
      const char c = at < view.notice.size() ? view.notice[at] : ' ';
      out.push_back({TerminalOp::Kind::draw, view.notice_row, column,
                     pc::Cell{static_cast<std::uint8_t>(c), view.notice_attribute}});
    }
  }
  // With no room the clamp would give -1; on 20 rows, cursor row 24 becomes 19.
  if (rows > 0 && columns > 0) {
    out.push_back({TerminalOp::Kind::cursor,
                   std::min(next.cursor_row, rows - 1),
                   std::min(next.cursor_column, columns - 1),
                   {}});
  }
}

}  // namespace host
