// The local screen: the direct and console write paths, the window over rows 1-23, and
// the filters that keep scrolls, line feeds and cursor moves out of rows 24 and 25.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sysop/status.h"
#include "term/output.h"
#include "tests/unit/term/door_screen.h"

namespace term_test {
namespace {

using testing_support::row_text;

// INT 21h 40h to a handle; the registers as the filter returned them.
pc::Regs write_handle(std::uint16_t handle, const std::string& bytes) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::write_handle);
  regs.bx = handle;
  regs.cx = static_cast<std::uint16_t>(bytes.size());
  regs.buffer = bytes.data();
  regs.set_carry(true);
  pc::int86(pc::vec::dos, regs);
  return regs;
}

struct LineFeedCase {
  friend void PrintTo(const LineFeedCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void()> write;
  int start_row;
  int scrolls;
  int end_row;
};

class LineFeed : public DoorScreen, public ::testing::WithParamInterface<LineFeedCase> {};

TEST_P(LineFeed, ScrollsOnlyTheWindowAtItsBottom) {
  const LineFeedCase& c = GetParam();
  label_rows();
  put_cursor(c.start_row, 10);
  c.write();
  EXPECT_EQ(rows(), labels_after(c.scrolls));
  EXPECT_EQ(cursor_row(), c.end_row);
  EXPECT_EQ(cursor_column(), 10);
  if (c.scrolls > 0) {
    EXPECT_EQ(h.screen().at(22, 0).attribute, 0x07);  // the scrolled-in blank line
  }
  expect_status_rows_intact();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LineFeed,
    ::testing::Values(
        LineFeedCase{"direct_on_row_23", [] { local_putc('\n'); }, 23, 1, 23},
        LineFeedCase{"direct_on_row_22", [] { local_putc('\n'); }, 22, 0, 23},
        LineFeedCase{"direct_twice", [] { local_puts("\n\n"); }, 23, 2, 23},
        LineFeedCase{"console_on_row_23", [] { local_console_puts("\n"); }, 23, 1, 23},
        LineFeedCase{"console_on_row_22", [] { local_console_puts("\n"); }, 22, 0, 23},
        LineFeedCase{"console_twice", [] { local_console_puts("\n\n"); }, 23, 2, 23},
        LineFeedCase{"standard_output", [] { write_handle(pc::stdout_handle, "\n"); }, 23, 1, 23},
        LineFeedCase{"standard_error", [] { write_handle(pc::stderr_handle, "\n"); }, 23, 1, 23}),
    CaseName{});

TEST_F(DoorScreen, EraseDisplayClearsRows1To23Only) {
  label_rows();
  put_cursor(12, 30);
  local_console_puts("\x1b[2J");
  EXPECT_EQ(rows(), labels_after(23));
  EXPECT_EQ(cursor_row(), 1);
  EXPECT_EQ(cursor_column(), 1);
  expect_status_rows_intact();
}

TEST_F(DoorScreen, WriteToHandleGoesThroughTheConsoleAndReportsEveryByte) {
  const pc::Regs regs = write_handle(pc::stdout_handle, "ab\x1b[1;31mc");
  EXPECT_EQ(spy.text, "ab\x1b[1;31mc");
  EXPECT_EQ(regs.ax, 10);
  EXPECT_FALSE(regs.carry());
  EXPECT_EQ(row_text(h.screen(), 1), "abc");
  EXPECT_EQ(h.screen().at(0, 2).attribute, 0x0C);
}

struct WrapCase {
  friend void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool status_drawing;
  int start_row;
  int full_row;  // the row that holds the 80 characters afterwards
  int end_row;   // the cursor's, in column 1
  int scrolls;
};

class DirectWrap : public DoorScreen, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(DirectWrap, EightyCharactersEndTheLine) {
  const WrapCase& c = GetParam();
  label_rows();
  if (c.status_drawing) {
    window_release();  // as the status drawing does
    local_screen.status_drawing = 1;
  }
  put_cursor(c.start_row, 1);
  local_set_attribute(0x4F);
  local_puts(std::string(80, 'x').c_str());
  EXPECT_EQ(row_text(h.screen(), c.full_row), std::string(80, 'x'));
  EXPECT_EQ(h.screen().at(c.full_row - 1, 79).attribute, 0x4F);
  EXPECT_EQ(cursor_row(), c.end_row);
  EXPECT_EQ(cursor_column(), 1);
  EXPECT_EQ(row_text(h.screen(), 1), "row " + std::to_string(1 + c.scrolls));
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectWrap,
                         ::testing::Values(WrapCase{"mid_screen", false, 5, 5, 6, 0},
                                           WrapCase{"bottom_of_window", false, 23, 22, 23, 1},
                                           WrapCase{"status_row_24", true, 24, 24, 25, 0},
                                           WrapCase{"status_row_25", true, 25, 25, 25, 0}),
                         CaseName{});

TEST_F(DoorScreen, ConsoleAttributeCarriesOverToDirectWrites) {
  door_color(4);
  local_console_puts("\x1b[1;37;44mA");
  local_puts("B");
  EXPECT_EQ(local_get_attribute(), 0x1F);
  EXPECT_EQ(h.screen().at(0, 0).attribute, 0x1F);
  EXPECT_EQ(h.screen().at(0, 1).attribute, 0x1F);
}

TEST_F(DoorScreen, StatusTextSendsHighBytesToTheTeletype) {
  label_rows();
  window_release();
  put_cursor(24, 1);
  local_set_attribute(0x4F);
  local_status_puts(
      "A\xc4"
      "B\r");
  // 20h-7Fh in the attribute; C4h through the teletype, which keeps the cell's colour;
  // CR back to column 1.
  EXPECT_EQ(h.screen().at(23, 0), (pc::Cell{'A', 0x4F}));
  EXPECT_EQ(h.screen().at(23, 1), (pc::Cell{0xC4, status_attribute}));
  EXPECT_EQ(h.screen().at(23, 2), (pc::Cell{'B', 0x4F}));
  EXPECT_EQ(cursor_row(), 24);
  EXPECT_EQ(cursor_column(), 1);
}

struct MovesCase {
  friend void PrintTo(const MovesCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::vector<int> rows;  // 1-based rows of successive INT 10h cursor moves, column 7
  int scrolls;
  int end_row;
};

class LowCursorMove : public DoorScreen, public ::testing::WithParamInterface<MovesCase> {};

TEST_P(LowCursorMove, LandsOnRow23) {
  const MovesCase& c = GetParam();
  label_rows();
  for (const int row : c.rows) local_set_cursor(row, 7);
  EXPECT_EQ(rows(), labels_after(c.scrolls));
  EXPECT_EQ(cursor_row(), c.end_row);
  EXPECT_EQ(cursor_column(), 7);
  expect_status_rows_intact();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LowCursorMove,
    ::testing::Values(MovesCase{"inside_window", {23}, 0, 23}, MovesCase{"row_25", {25}, 1, 23},
                      MovesCase{"row_25_twice", {25, 25}, 1, 23},
                      MovesCase{"row_24_then_25", {24, 25}, 2, 23},
                      MovesCase{"row_25_24_25", {25, 24, 25}, 3, 23},
                      // A move back inside the window ends the run: the next low move is
                      // a new line and scrolls again.
                      MovesCase{"row_25_then_10_then_25", {25, 10, 25}, 2, 23}),
    CaseName{});

TEST_F(DoorScreen, TwoLongLinesWrappingAtTheBottomKeepBothLines) {
  // The console driver wraps each 81-character line at column 80 with a move to the row
  // below the window; the second wrap must scroll like the first, not overwrite row 23.
  label_rows();
  local_set_cursor(23, 1);
  const std::string first = std::string(80, 'a') + "A\r\n";
  const std::string second = std::string(80, 'b') + "B";
  local_console_puts(first.c_str());
  local_console_puts(second.c_str());
  EXPECT_EQ(row_text(h.screen(), 20), std::string(80, 'a'));
  EXPECT_EQ(row_text(h.screen(), 21), "A");
  EXPECT_EQ(row_text(h.screen(), 22), std::string(80, 'b'));
  EXPECT_EQ(row_text(h.screen(), 23), "B");
  expect_status_rows_intact();
}

TEST_F(DoorScreen, ReleasedWindowReachesTheStatusRowsAndRestoreClosesIt) {
  label_rows();
  window_release();
  EXPECT_EQ(local_screen.screen_window.bottom, window_bottom_released);
  EXPECT_EQ(local_cursor_row(), 23);
  EXPECT_EQ(local_cursor_column(), 1);
  local_set_cursor(25, 7);
  EXPECT_EQ(rows(), labels_after(0));
  EXPECT_EQ(local_cursor_row(), 25);
  window_restore();
  EXPECT_EQ(local_screen.screen_window.bottom, window_bottom_normal);
  EXPECT_EQ(local_cursor_row(), 23);
  EXPECT_EQ(local_cursor_column(), 7);
  EXPECT_TRUE(h.machine.interrupts_enabled());
  // Closed again: a line feed on row 23 keeps off the status rows.
  local_putc('\n');
  EXPECT_EQ(rows(), labels_after(1));
}

TEST_F(DoorScreen, BlankScreenClearsAll25RowsAndAsksForTheStatusRows) {
  label_rows();
  local_blank_screen();
  for (int row = 0; row < pc::TextScreen::rows; ++row) {
    for (int column = 0; column < pc::TextScreen::columns; ++column) {
      ASSERT_EQ(h.screen().at(row, column), (pc::Cell{' ', 0x07})) << row << "," << column;
    }
  }
  EXPECT_EQ(cursor_row(), 1);
  EXPECT_EQ(cursor_column(), 1);
  EXPECT_EQ(status_rows.status_redraw_pending, 1);
  EXPECT_EQ(local_screen.screen_window.bottom, window_bottom_released);
}

}  // namespace
}  // namespace term_test
