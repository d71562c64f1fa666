// The console's renderer as a pure function: from the frame the terminal shows (or none)
// and the next one to the terminal operations that bring it there, as a frame-differencing
// terminal renderer does. Only cells that differ are drawn, row by row, left to right (all
// of them without a last frame, and a stale row whole); a terminal smaller than 80x25 gets
// the top left part that fits; a notice row, when one is up, shows the notice across the
// terminal's width instead of the screen's row; the cursor goes last, to where the screen's
// cursor is (within what the terminal shows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

namespace host {

// What the PC's screen shows: its cells and its cursor.
struct ScreenFrame {
  std::array<pc::Cell, static_cast<std::size_t>(pc::TextScreen::rows) * pc::TextScreen::columns>
      cells{};
  int cursor_row = 0;
  int cursor_column = 0;
  friend bool operator==(const ScreenFrame&, const ScreenFrame&) = default;
};

// The frame the screen shows now.
ScreenFrame frame_of(const pc::TextScreen& screen);

// The terminal the frame is drawn on.
struct FrameView {
  int rows = pc::TextScreen::rows;
  int columns = pc::TextScreen::columns;
  int stale_row = -1;       // a row to draw whole (the notice has just left it)
  int notice_row = -1;      // the row the notice covers; -1 when none is up
  std::string_view notice;  // its text, padded with blanks to the terminal's width
  std::uint8_t notice_attribute = 0x4F;
};

// One thing done to the terminal.
struct TerminalOp {
  enum class Kind : std::uint8_t { draw, cursor };
  Kind kind = Kind::draw;
  int row = 0;
  int column = 0;
  pc::Cell cell{};  // for draw
  friend bool operator==(const TerminalOp&, const TerminalOp&) = default;
};

// Appends to `out` what brings a terminal that shows `last` (null: nothing known) to show
// `next` in `view`.
void frame_ops(const ScreenFrame* last, const ScreenFrame& next, const FrameView& view,
               std::vector<TerminalOp>& out);

}  // namespace host
