// The BIOS video service (INT 10h): teletype scrolling, 09h runs, 06h windows.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios_video.h"
#include "platform/machine.h"
#include "tests/support/screen_text.h"
#include "tests/support/virtual_clock.h"

namespace {

using testing_support::row_text;

// Each test gets its own machine, and reaches the service through INT 10h, as a program would.
// Rows and columns count from 0 in set_cursor, put and at, but row_text counts rows from 1, so
// row_text(screen, 25) is row 24.
class Video : public ::testing::Test {
 protected:
  // Registers not passed go in as zero. The returned copy holds what the service left in them,
  // which is how ReadCursorAndCell gets its answers.
  pc::Regs call(std::uint8_t function, std::uint8_t al = 0, std::uint16_t bx = 0,
                std::uint16_t cx = 0, std::uint16_t dx = 0) {
    pc::Regs regs;
    regs.set_ah(function);
    regs.set_al(al);
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    m.int86(pc::vec::video, regs);
    return regs;
  }
  void set_cursor(int row, int column) {
    // DH carries the row and DL the column: row 24, column 10 goes in as 180Ah.
    call(pc::video_fn::set_cursor, 0, 0, 0, static_cast<std::uint16_t>(row << 8 | column));
  }
  void teletype(const std::string& text) {
    for (const char c : text) call(pc::video_fn::teletype, static_cast<std::uint8_t>(c));
  }
  // Writes "row N" at the start of every row.
  void number_rows() {
    for (int row = 0; row < pc::TextScreen::rows; ++row) {
      const std::string label = "row " + std::to_string(row);
      for (std::size_t i = 0; i < label.size(); ++i) {
        // Labels go straight to the screen, so this set-up does not rely on the service under
        // test.
        m.screen().put(row, static_cast<int>(i), {static_cast<std::uint8_t>(label[i]), 0x07});
      }
    }
  }

  // Members are built in this order: the machine needs the clock, and the screen reference needs
  // the machine.
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  pc::TextScreen& screen = m.screen();
};

TEST_F(Video, TeletypeLineFeedOnTheBottomRowScrollsTheWholeScreen) {
  number_rows();
  // The marked blank lies past the label "row 24", so that row's text stays the same after moving
  // up.
  m.screen().put(24, 10, {' ', 0x1E});
  set_cursor(24, 10);
  teletype("\n");
  EXPECT_EQ(row_text(screen, 1), "row 1");
  EXPECT_EQ(row_text(screen, 24), "row 24");
  EXPECT_EQ(row_text(screen, 25), "");
  // The new line takes the attribute at the cursor.
  EXPECT_EQ(screen.at(24, 0).attribute, 0x1E);
  EXPECT_EQ(screen.at(24, 79).attribute, 0x1E);
  EXPECT_EQ(screen.cursor_row(), 24);
  // A line feed keeps the column; only a carriage return goes back to 0.
  EXPECT_EQ(screen.cursor_column(), 10);
}

TEST_F(Video, TeletypeWrapsAtTheLastColumnAndScrollsOffTheLastCell) {
  number_rows();
  // A distinct attribute here shows that teletype changes the character and keeps the cell's
  // colour.
  m.screen().put(24, 79, {' ', 0x4F});
  set_cursor(24, 78);
  teletype("xy");
  // 'y' filled the last cell in that cell's attribute, then the screen moved up.
  EXPECT_EQ(screen.at(23, 78), (pc::Cell{'x', 0x07}));
  EXPECT_EQ(screen.at(23, 79), (pc::Cell{'y', 0x4F}));
  EXPECT_EQ(row_text(screen, 1), "row 1");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 0);
}

TEST_F(Video, TeletypeControls) {
  set_cursor(3, 0);
  // Two backspaces return to column 0, 'c' replaces 'a', the tab glyph replaces 'b', and X lands
  // in column 2. After the return, Z replaces 'c', leaving the cursor at 1.
  teletype("ab\b\bc\tX\rZ\a");
  // BS moves without erasing and stops at column 0; TAB is a glyph; BEL only beeps.
  EXPECT_EQ(screen.row_text(3).substr(0, 4), "Z\tX ");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.bells(), 1u);
  set_cursor(5, 0);
  teletype("\b");
  EXPECT_EQ(screen.cursor_column(), 0);
}

TEST_F(Video, WriteCharAttrLeavesTheCursorAndRunsOntoTheNextRowWithoutScrolling) {
  set_cursor(0, 78);
  // BL holds the attribute and CX the count: three cells from column 78 end at row 1, column 0.
  call(pc::video_fn::write_char_attr, 'z', 0x004F, 3);
  EXPECT_EQ(screen.at(0, 78), (pc::Cell{'z', 0x4F}));
  EXPECT_EQ(screen.at(0, 79), (pc::Cell{'z', 0x4F}));
  EXPECT_EQ(screen.at(1, 0), (pc::Cell{'z', 0x4F}));
  EXPECT_EQ(screen.at(1, 1), (pc::Cell{}));
  EXPECT_EQ(screen.cursor_row(), 0);
  EXPECT_EQ(screen.cursor_column(), 78);

  number_rows();
  set_cursor(24, 79);
  call(pc::video_fn::write_char_attr, '\n', 0x0070, 10);  // a control byte is a glyph
  EXPECT_EQ(screen.at(24, 79), (pc::Cell{'\n', 0x70}));
  // Ten were asked for and one fits; a scroll or a wrap to the top would change this label. The
  // cut to five characters drops the two z's still at the row's end.
  EXPECT_EQ(row_text(screen, 1).substr(0, 5), "row 0");
}

// CX 1402h is row 20, column 2. DX 3063h is row 48, column 99, which clamps to row 24, column 79.
TEST_F(Video, ScrollUpWithZeroLinesClearsTheClampedWindow) {
  number_rows();
  // Rows 20..24 (bottom-right given past the screen), columns 2 to the right edge.
  call(pc::video_fn::scroll_up, 0, 0x1700, 0x1402, 0x3063);
  EXPECT_EQ(row_text(screen, 20), "row 19");
  // Clearing starts at column 2, so the label's first two letters remain.
  EXPECT_EQ(row_text(screen, 21), "ro");
  EXPECT_EQ(row_text(screen, 25), "ro");
  EXPECT_EQ(screen.at(22, 79).attribute, 0x17);
  EXPECT_EQ(screen.at(22, 1).attribute, 0x07);
}

TEST_F(Video, ScrollUpMovesOnlyTheWindowAndNotTheCursor) {
  number_rows();
  set_cursor(7, 7);
  call(pc::video_fn::scroll_up, 2, 0x0700, 0x0000, 0x0318);  // rows 0-3, columns 0-24
  // Rows 2 and 3 move to rows 0 and 1, the two rows they leave are blanked, and row 4 stays put.
  EXPECT_EQ(row_text(screen, 1), "row 2");
  EXPECT_EQ(row_text(screen, 2), "row 3");
  EXPECT_EQ(row_text(screen, 3), "");
  EXPECT_EQ(row_text(screen, 5), "row 4");
  EXPECT_EQ(screen.cursor_row(), 7);
  EXPECT_EQ(screen.cursor_column(), 7);
}

TEST_F(Video, WriteCharAttrOfOneCellInTheLastCellAndOfNone) {
  set_cursor(24, 79);
  call(pc::video_fn::write_char_attr, 'e', 0x001E, 1);
  EXPECT_EQ(screen.at(24, 79), (pc::Cell{'e', 0x1E}));
  EXPECT_EQ(screen.at(24, 78), (pc::Cell{}));
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 79);
  set_cursor(3, 3);
  // A count of zero must write nothing, not even the cell under the cursor.
  call(pc::video_fn::write_char_attr, 'n', 0x0070, 0);
  EXPECT_EQ(screen.at(3, 3), (pc::Cell{}));
}

TEST_F(Video, ScrollUpOfWholeRowsLeavesTheRowsOutsideTheWindow) {
  number_rows();
  // The door's window: rows 0-22 across the screen, three lines up.
  call(pc::video_fn::scroll_up, 3, 0x1700, 0x0000, 0x164F);
  EXPECT_EQ(row_text(screen, 1), "row 3");
  EXPECT_EQ(row_text(screen, 20), "row 22");
  EXPECT_EQ(row_text(screen, 21), "");
  EXPECT_EQ(row_text(screen, 23), "");
  EXPECT_EQ(screen.at(20, 0).attribute, 0x17);
  EXPECT_EQ(screen.at(22, 79).attribute, 0x17);
  // Row 19 now holds old row 22, which brought its own attribute; only the blanked rows 20 to 22
  // take 17h from BH.
  EXPECT_EQ(screen.at(19, 79).attribute, 0x07);
  EXPECT_EQ(row_text(screen, 24), "row 23");
  EXPECT_EQ(row_text(screen, 25), "row 24");
  // Zero lines clears rows 5-7 only.
  call(pc::video_fn::scroll_up, 0, 0x0700, 0x0500, 0x074F);
  // The first scroll left "row 7" in row 4 and "row 11" in row 8, the neighbours of the cleared
  // window.
  EXPECT_EQ(row_text(screen, 5), "row 7");
  EXPECT_EQ(row_text(screen, 6), "");
  EXPECT_EQ(row_text(screen, 8), "");
  EXPECT_EQ(row_text(screen, 9), "row 11");
}

TEST_F(Video, ReadCursorAndCell) {
  set_cursor(12, 34);
  call(pc::video_fn::write_char_attr, 'Q', 0x001C, 1);
  const pc::Regs cursor = call(pc::video_fn::read_cursor);
  // Row 12 is 0Ch in DH and column 34 is 22h in DL.
  EXPECT_EQ(cursor.dx, 0x0C22);
  EXPECT_EQ(cursor.cx, pc::cursor_shape_underline);
  // The write left the cursor on the Q, so the read finds attribute 1Ch in AH and 'Q', 51h, in AL.
  EXPECT_EQ(call(pc::video_fn::read_char_attr).ax, 0x1C51);
}

}  // namespace
