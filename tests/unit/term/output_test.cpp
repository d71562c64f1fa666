// Output to both screens, checked on the sysop's side: the colour numbers and their
// sequences, the cursor and clearing sequences, and what display_on leaves alone.
// (What reaches the caller is checked with the serial link.)
#include "term/output.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/unit/term/door_screen.h"

namespace term_test {
namespace {

using testing_support::row_text;

struct ColourCase {
  friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::uint16_t graphics;
  std::uint16_t display_on;
  int number;
  std::uint8_t attribute;  // local_attribute afterwards
  std::string console;     // what the local console path received
};

class Colour : public DoorScreen, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(Colour, SetsAttributeAndSends) {
  const ColourCase& c = GetParam();
  door_info.graphics = c.graphics;
  door_info.display_on = c.display_on;
  door_color(c.number);
  EXPECT_EQ(local_get_attribute(), c.attribute);
  EXPECT_EQ(spy.text, c.console);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Colour,
    ::testing::Values(ColourCase{"above_the_table", 1, 1, 18, 7, "\x1b[0;37;40m"},
                      ColourCase{"negative", 1, 1, -1, 7, "\x1b[0;37;40m"},
                      ColourCase{"yellow", 1, 1, 14, 14, "\x1b[1;33;40m"},
                      ColourCase{"red_on_grey", 1, 1, 17, 17, "\x1b[0;31;47m"},
                      // Mirroring off: only the attribute changes locally.
                      ColourCase{"display_off", 1, 0, 14, 14, ""},
                      // Graphics off: light grey, shown locally whether mirrored or not.
                      ColourCase{"graphics_off", 0, 1, 14, 7, "\x1b[0;37;40m"},
                      ColourCase{"graphics_off_display_off", 0, 0, 14, 7, "\x1b[0;37;40m"},
                      // Only bit 0 of graphics chooses the colour.
                      ColourCase{"graphics_bit_0_clear", 2, 1, 14, 7, "\x1b[0;37;40m"}),
    CaseName{});

// Each table entry, interpreted by the console driver, draws in the PC attribute of its
// colour; for 1-15 that is the colour number the direct writes use.
using ColourTable = DoorScreen;

TEST_F(ColourTable, EveryEntryDrawsItsColourOnTheConsole) {
  constexpr std::array<std::uint8_t, colour_count> console_attribute = {
      0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
      0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x70, 0x74};
  for (int n = 0; n < colour_count; ++n) {
    h.machine.console().reset();
    local_set_cursor(n + 1, 1);
    door_color(n);
    EXPECT_EQ(local_get_attribute(), n);
    door_ansi_puts("X");
    EXPECT_EQ(h.screen().at(n, 0).attribute, console_attribute[static_cast<std::size_t>(n)])
        << "colour " << n;
  }
}

struct GotoCase {
  friend void PrintTo(const GotoCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::uint16_t ansi_mode;
  int row;
  int column;
  std::string sent;  // to the local console
  int cursor_row;    // where the cursor ends, from 5,5
  int cursor_column;
};

class Goto : public DoorScreen, public ::testing::WithParamInterface<GotoCase> {};

TEST_P(Goto, MovesOnlyWithinTheScreen) {
  const GotoCase& c = GetParam();
  label_rows();
  term.ansi_mode = c.ansi_mode;
  put_cursor(5, 5);
  door_gotoxy(c.row, c.column);
  EXPECT_EQ(spy.text, c.sent);
  EXPECT_EQ(cursor_row(), c.cursor_row);
  EXPECT_EQ(cursor_column(), c.cursor_column);
  // Row 25 lands on row 23 and scrolls the window once; nothing else scrolls.
  EXPECT_EQ(rows(), labels_after(c.row == 25 ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, Goto,
                         ::testing::Values(GotoCase{"middle", 1, 12, 40, "\x1b[12;40H", 12, 40},
                                           GotoCase{"home", 1, 1, 1, "\x1b[1;1H", 1, 1},
                                           GotoCase{"last_cell", 1, 25, 80, "\x1b[25;80H", 23, 80},
                                           GotoCase{"row_26", 1, 26, 1, "", 5, 5},
                                           GotoCase{"row_0", 1, 0, 1, "", 5, 5},
                                           GotoCase{"column_0", 1, 1, 0, "", 5, 5},
                                           GotoCase{"column_81", 1, 1, 81, "", 5, 5},
                                           GotoCase{"no_ansi", 0, 12, 40, "", 5, 5}),
                         CaseName{});

struct ClearCase {
  friend void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::uint16_t ansi_mode;
  std::uint16_t display_on;
  std::uint16_t exit_requested;
  bool cleared;  // rows 1-23 of the local screen
};

class ClearScreen : public DoorScreen, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearScreen, ClearsOnlyTheWindow) {
  const ClearCase& c = GetParam();
  label_rows();
  term.ansi_mode = c.ansi_mode;
  door_info.display_on = c.display_on;
  door_info.exit_requested = c.exit_requested;
  put_cursor(10, 10);
  door_clear_screen();
  // An ANSI caller's clear also homes the cursor, for terminals whose ED does not.
  const std::string clear = c.ansi_mode != 0 ? "\x1b[2J\x1b[H" : "\x1b[2J";
  EXPECT_EQ(spy.text, c.cleared ? clear : "");
  EXPECT_EQ(rows(), labels_after(c.cleared ? 23 : 0));
  EXPECT_EQ(cursor_row(), c.cleared ? 1 : 10);
  expect_status_rows_intact();
}

INSTANTIATE_TEST_SUITE_P(Cases, ClearScreen,
                         ::testing::Values(ClearCase{"ansi", 1, 1, 0, true},
                                           ClearCase{"ansi_display_off", 1, 0, 0, false},
                                           // Without ANSI the caller gets a form feed; the local
                                           // screen is cleared whether mirrored or not.
                                           ClearCase{"plain", 0, 1, 0, true},
                                           ClearCase{"plain_display_off", 0, 0, 0, true},
                                           ClearCase{"call_ending", 1, 1, 1, false}),
                         CaseName{});

TEST_F(DoorScreen, ClearToEndOfLineOnlyForAnsi) {
  label_rows();
  term.ansi_mode = 0;
  put_cursor(3, 4);
  door_clear_eol();
  EXPECT_EQ(spy.text, "");
  EXPECT_EQ(row_text(h.screen(), 3), "row 3");
  term.ansi_mode = 1;
  door_clear_eol();
  EXPECT_EQ(spy.text, "\x1b[K");
  EXPECT_EQ(row_text(h.screen(), 3), "row");
  EXPECT_EQ(h.screen().at(2, 3).attribute, 0x07);
}

TEST_F(DoorScreen, DirectOutputInTheChosenColour) {
  door_color(14);
  door_puts("ab");
  door_putc(0x143);  // the low 8 bits: 'C'
  door_newline();
  door_puts("xyz");
  door_backspace(2);
  door_backspace(0);
  door_backspace(-1);
  EXPECT_EQ(row_text(h.screen(), 1), "abC");
  EXPECT_EQ(row_text(h.screen(), 2), "x");
  EXPECT_EQ(h.screen().at(0, 0).attribute, 0x0E);
  EXPECT_EQ(h.screen().at(0, 2).attribute, 0x0E);
  EXPECT_EQ(cursor_row(), 2);
  EXPECT_EQ(cursor_column(), 2);
  // Nothing of it went through the console driver but the colour sequence.
  EXPECT_EQ(spy.text, "\x1b[1;33;40m");
}

TEST_F(DoorScreen, DisplayOffLeavesTheLocalScreenAlone) {
  label_rows();
  door_info.display_on = 0;
  put_cursor(4, 1);
  door_puts("text");
  door_putc('x');
  door_ansi_puts("\x1b[2Jmore");
  door_newline();
  door_backspace(3);
  EXPECT_EQ(rows(), labels_after(0));
  EXPECT_EQ(cursor_row(), 4);
  EXPECT_EQ(cursor_column(), 1);
  EXPECT_EQ(spy.text, "");
}

}  // namespace
}  // namespace term_test
