#include "platform/bios_video.h"

#include "platform/ansi_console.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace pc {

namespace {
constexpr int last_row = TextScreen::rows - 1;
constexpr int last_column = TextScreen::columns - 1;
}  // namespace

// Dispatches one INT 10h call on AH.
void BiosVideo::service(Regs& regs) {
  switch (regs.ah()) {
    case video_fn::set_cursor:
      screen_.set_cursor(regs.dh(), regs.dl());
      machine_.note_progress();
      break;
    case video_fn::read_cursor:
      regs.set_dh(static_cast<std::uint8_t>(screen_.cursor_row()));
      regs.set_dl(static_cast<std::uint8_t>(screen_.cursor_column()));
      regs.cx = cursor_shape_underline;
      break;
    case video_fn::scroll_up:
      screen_.scroll_up(regs.al(), regs.bh(), regs.ch(), regs.cl(), regs.dh(), regs.dl());
      machine_.note_progress();
      break;
    case video_fn::read_char_attr: {
      const Cell cell = screen_.at(screen_.cursor_row(), screen_.cursor_column());
      regs.set_ah(cell.attribute);
      regs.set_al(cell.character);
      break;
    }
    case video_fn::write_char_attr:
      write_run(regs.al(), regs.bl(), regs.cx);
      machine_.note_progress();
      break;
    case video_fn::teletype:
      teletype(regs.al());
      machine_.note_progress();
      break;
    default:
      break;
  }
}

// Writes `count` copies of the cell from the cursor on, row after row, stopping at the
// end of the screen: function 09h neither moves the cursor nor scrolls.
void BiosVideo::write_run(std::uint8_t character, std::uint8_t attribute, std::uint16_t count) {
  constexpr int cells = TextScreen::rows * TextScreen::columns;
  int position = screen_.cursor_row() * TextScreen::columns + screen_.cursor_column();
  for (int n = 0; n < count && position < cells; ++n, ++position) {
    screen_.put(position / TextScreen::columns, position % TextScreen::columns,
                Cell{character, attribute});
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
  screen_.put(row, column, Cell{character, screen_.at(row, column).attribute});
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
  const std::uint8_t fill = screen_.at(row, screen_.cursor_column()).attribute;
  screen_.scroll_up(1, fill, 0, 0, last_row, last_column);
}

}  // namespace pc
