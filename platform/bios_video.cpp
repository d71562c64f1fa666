#include "platform/bios_video.h"

#include "platform/ansi_console.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace pc {

namespace {
constexpr int last_row = TextScreen::rows - 1;
constexpr int last_column = TextScreen::columns - 1;
}  // namespace

// Dispatches one INT 10h call on AH. The calls a console makes for every character (03h,
// 09h with a count of 1, 02h) are a few loads and stores each, looked at first; the rest
// are dispatched out of line.
void BiosVideo::service(Regs& regs) {
  const std::uint8_t function = regs.ah();
  if (function == video_fn::write_char_attr && regs.cx == 1) {
    screen_.put_at_cursor(Cell{regs.al(), regs.bl()});
    machine_.note_progress();
  } else if (function == video_fn::read_cursor) {
    regs.dx = static_cast<std::uint16_t>(screen_.cursor_row() << 8 | screen_.cursor_column());
    regs.cx = cursor_shape_underline;
  } else if (function == video_fn::set_cursor) {
    screen_.set_cursor(regs.dh(), regs.dl());
    machine_.note_progress();
  } else {
    other_function(regs);
  }
}

// The functions that are not per character.
void BiosVideo::other_function(Regs& regs) {
  switch (regs.ah()) {
    case video_fn::write_char_attr:
      // Function 09h neither moves the cursor nor scrolls: a run stops at the screen's end.
      screen_.fill_from_cursor(Cell{regs.al(), regs.bl()}, regs.cx);
      machine_.note_progress();
      return;
    case video_fn::teletype:
      teletype(regs.al());
      machine_.note_progress();
      return;
    case video_fn::scroll_up:
      screen_.scroll_up(regs.al(), regs.bh(), regs.ch(), regs.cl(), regs.dh(), regs.dl());
      machine_.note_progress();
      return;
    case video_fn::read_char_attr: {
      const Cell cell = screen_.at_cursor();
      regs.ax = static_cast<std::uint16_t>(cell.attribute << 8 | cell.character);
      return;
    }
    default:
      return;
  }
}

// Function 0Eh: the control characters act, every other byte is a glyph.
void BiosVideo::teletype(std::uint8_t character) {
  const int row = screen_.cursor_row();
  const int column = screen_.cursor_column();
  switch (character) {
    case ascii::bel:
      screen_.beep();
      return;
    case ascii::bs:
      if (column > 0) screen_.set_cursor(row, column - 1);
      return;
    case ascii::cr:
      screen_.set_cursor(row, 0);
      return;
    case ascii::lf:
      line_feed();
      return;
    default:
      break;
  }
  // In text modes the teletype keeps the attribute the cell already has.
  screen_.put_at_cursor(Cell{character, screen_.at_cursor().attribute});
  if (column < last_column) {
    screen_.set_cursor(row, column + 1);
  } else {
    screen_.set_cursor(row, 0);
    line_feed();
  }
}

// Moves the cursor down a row; below the last row the whole screen scrolls up one line,
// the new line taking the attribute of the cell at the cursor.
void BiosVideo::line_feed() {
  const int row = screen_.cursor_row();
  if (row < last_row) {
    screen_.set_cursor(row + 1, screen_.cursor_column());
    return;
  }
  const std::uint8_t fill = screen_.at_cursor().attribute;
  screen_.scroll_up(1, fill, 0, 0, last_row, last_column);
}

}  // namespace pc
