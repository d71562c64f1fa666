// The ANSI console driver: the INT 10h calls it makes (seen and changed by a filter on
// the vector), SGR attributes, cursor commands and what they leave on the screen.
#include "platform/ansi_console.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bios_video.h"
#include "platform/machine.h"
#include "tests/support/screen_text.h"
#include "tests/support/virtual_clock.h"

namespace {

using testing_support::row_text;

// One INT 10h call as the caller made it.
struct VideoCall {
  // VideoFilter records all five registers, so a field left out of an expected call is a check for
  // zero. The entry {read_cursor} demands AL, BX, CX and DX of 0, not merely that AH matches.
  std::uint8_t ah = 0;
  std::uint8_t al = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  friend bool operator==(const VideoCall&, const VideoCall&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VideoCall. A failed comparison then shows registers in hex instead of raw bytes. The text is 37
// characters long, well within the buffer.
void PrintTo(const VideoCall& c, std::ostream* os) {
  char text[64];
  std::snprintf(text, sizeof text, "{AH=%02X AL=%02X BX=%04X CX=%04X DX=%04X}", c.ah, c.al, c.bx,
                c.cx, c.dx);
  *os << text;
}

// A program's INT 10h filter: records every call, may rewrite it, chains to the BIOS.
class VideoFilter {
 public:
  // The old handler is saved in the initialiser list, before the body replaces the vector. The
  // other way round, previous_ would hold this filter and handle would call itself without end.
  // The vector is bound to this object, so it must stay alive and in place while calls arrive.
  explicit VideoFilter(pc::Machine& m) : previous_(m.get_vector(pc::vec::video)) {
    m.set_vector(pc::vec::video,
                 pc::InterruptVector::bind<VideoFilter, &VideoFilter::handle>(*this));
  }
  void handle(pc::Regs& regs) {
    // Recorded before rewrite runs, so the list holds what the console asked for and not what the
    // filter made of it.
    calls.push_back({regs.ah(), regs.al(), regs.bx, regs.cx, regs.dx});
    // An empty std::function must not be called, it would throw. Tests that only record leave it
    // unset. The changed registers go on to the old handler below, and its answers return to the
    // caller through the same reference.
    if (rewrite) rewrite(regs);
    previous_(regs);
  }
  std::vector<VideoCall> calls;
  std::function<void(pc::Regs&)> rewrite;

 private:
  pc::InterruptVector previous_;
};

class Console : public ::testing::Test {
 protected:
  // Bytes go in one at a time and nothing is reset between calls, so a sequence begun in one write
  // can be finished by the next. ControlsAndReset depends on that.
  void write(const std::string& text) {
    for (const char c : text) m.console().write(static_cast<std::uint8_t>(c));
  }
  // Marks both edges of each row with its own letter, A for the top row to Y for the 25th, and a
  // bar in column 79. A scroll then shows as a changed letter, and an erase that stops short
  // leaves the bar. The cells are put straight on the screen, so the console's attribute and
  // sequence state are not involved.
  void fill_rows() {
    for (int row = 0; row < pc::TextScreen::rows; ++row) {
      m.screen().put(row, 0, {static_cast<std::uint8_t>('A' + row), 0x07});
      m.screen().put(row, 79, {'|', 0x07});
    }
  }
  // Zero-based, while the sequences and the row_text helper count from 1: after ESC[3;2H these
  // give 2 and 1.
  int row() { return m.screen().cursor_row(); }
  int column() { return m.screen().cursor_column(); }

  // Must stay ahead of the machine, which is built on it: members are constructed in this order
  // and destroyed in reverse.
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
};

// The name becomes part of the test's name, so it may hold only letters and digits and must be
// unique within its suite. PrintTo shows that name in place of the parameter, which keeps raw
// escape bytes out of the test log.
struct CallsCase {
  const char* name;
  std::string output;
  std::vector<VideoCall> calls;
  friend void PrintTo(const CallsCase& c, std::ostream* os) { *os << c.name; }
};

class ConsoleCalls : public ::testing::TestWithParam<CallsCase> {};

constexpr std::uint8_t set_cursor = pc::video_fn::set_cursor;
constexpr std::uint8_t read_cursor = pc::video_fn::read_cursor;
constexpr std::uint8_t scroll_up = pc::video_fn::scroll_up;
constexpr std::uint8_t write_char = pc::video_fn::write_char_attr;
constexpr std::uint8_t teletype = pc::video_fn::teletype;

// The filter goes in before the first byte is written. The vectors are compared whole, so a
// missing, extra or reordered call fails just as a wrong register does.
TEST_P(ConsoleCalls, GoThroughInt10h) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  VideoFilter filter{m};
  for (const char c : GetParam().output) m.console().write(static_cast<std::uint8_t>(c));
  EXPECT_EQ(filter.calls, GetParam().calls);
}

// Positions are packed as row in the high byte and column in the low, from zero: ESC[3;5H gives
// DX=0204h, and 184Fh is row 24, column 79. A scroll with AL=0 blanks its window in the attribute
// from BH, so after ESC[44m BX is 1700h. A glyph's attribute is in BL: 1;31 gives 0Ch. Wrapping
// after the last column is a carriage return and then a line feed, each with its own cursor read:
// 004Fh goes to 0000h, then to 0100h.
INSTANTIATE_TEST_SUITE_P(
    Ansi, ConsoleCalls,
    ::testing::Values(
        CallsCase{"EraseDisplay",
                  "\x1b[2J",
                  {{scroll_up, 0, 0x0700, 0x0000, 0x184F}, {set_cursor, 0, 0, 0, 0x0000}}},
        CallsCase{"EraseDisplayAnyParameter",
                  "\x1b[44m\x1b[J",
                  {{scroll_up, 0, 0x1700, 0x0000, 0x184F}, {set_cursor, 0, 0, 0, 0x0000}}},
        CallsCase{"CursorToTheLastRow", "\x1b[25;1H", {{set_cursor, 0, 0, 0, 0x1800}}},
        CallsCase{"Text",
                  "Hi",
                  {{read_cursor},
                   {write_char, 'H', 0x0007, 1, 0},
                   {set_cursor, 0, 0, 0, 0x0001},
                   {read_cursor},
                   {write_char, 'i', 0x0007, 1, 0},
                   {set_cursor, 0, 0, 0, 0x0002}}},
        CallsCase{"TextInTheCurrentAttribute",
                  "\x1b[1;31mX",
                  {{read_cursor}, {write_char, 'X', 0x000C, 1, 0}, {set_cursor, 0, 0, 0, 0x0001}}},
        CallsCase{
            "EraseLine",
            "\x1b[3;5H\x1b[K",
            {{set_cursor, 0, 0, 0, 0x0204}, {read_cursor}, {scroll_up, 0, 0x0700, 0x0204, 0x024F}}},
        CallsCase{"Bell", "\a", {{teletype, 0x07}}},
        CallsCase{"LineFeedMovesDown", "\n", {{read_cursor}, {set_cursor, 0, 0, 0, 0x0100}}},
        CallsCase{"LineFeedOnLastRowScrolls",
                  "\x1b[25;7H\n",
                  {{set_cursor, 0, 0, 0, 0x1806},
                   {read_cursor},
                   {scroll_up, 1, 0x0700, 0x0000, 0x184F},
                   {set_cursor, 0, 0, 0, 0x1806}}},
        CallsCase{"WrapAfterTheLastColumn",
                  "\x1b[1;80Hx",
                  {{set_cursor, 0, 0, 0, 0x004F},
                   {read_cursor},
                   {write_char, 'x', 0x0007, 1, 0},
                   {read_cursor},
                   {set_cursor, 0, 0, 0, 0x0000},
                   {read_cursor},
                   {set_cursor, 0, 0, 0, 0x0100}}},
        CallsCase{"AttributesAloneDrawNothing", "\x1b[0;1;5;44m", {}},
        CallsCase{"RowBeyondTheScreenDoesNotMove", "\x1b[26;1H", {}}),
    [](const auto& p) { return std::string{p.param.name}; });

// Glyphs take the console's per-character path: the same three calls wherever they come
// from (after a sequence, a control the console does not act on, a dropped ESC), and the
// line's end in each wrap mode.
INSTANTIATE_TEST_SUITE_P(
    Glyphs, ConsoleCalls,
    ::testing::Values(
        CallsCase{"AfterASequence",
                  "\x1b[1mA",
                  {{read_cursor}, {write_char, 'A', 0x000F, 1, 0}, {set_cursor, 0, 0, 0, 0x0001}}},
        CallsCase{"ControlsNotActedOn",
                  "\x01\t\x7f\xff",
                  {{read_cursor},
                   {write_char, 0x01, 0x0007, 1, 0},
                   {set_cursor, 0, 0, 0, 0x0001},
                   {read_cursor},
                   {write_char, '\t', 0x0007, 1, 0},
                   {set_cursor, 0, 0, 0, 0x0002},
                   {read_cursor},
                   {write_char, 0x7F, 0x0007, 1, 0},
                   {set_cursor, 0, 0, 0, 0x0003},
                   {read_cursor},
                   {write_char, 0xFF, 0x0007, 1, 0},
                   {set_cursor, 0, 0, 0, 0x0004}}},
        CallsCase{"ByteAfterADroppedEsc",
                  "\x1bQ",
                  {{read_cursor}, {write_char, 'Q', 0x0007, 1, 0}, {set_cursor, 0, 0, 0, 0x0001}}},
        CallsCase{"FinalByteOfAnUnknownSequence",
                  "\x1b[5z",
                  {{read_cursor}, {write_char, 'z', 0x0007, 1, 0}, {set_cursor, 0, 0, 0, 0x0001}}},
        CallsCase{"WrapOffKeepsTheLastColumn",
                  "\x1b[?7l\x1b[1;80Hxy",
                  {{set_cursor, 0, 0, 0, 0x004F},
                   {read_cursor},
                   {write_char, 'x', 0x0007, 1, 0},
                   {set_cursor, 0, 0, 0, 0x004F},
                   {read_cursor},
                   {write_char, 'y', 0x0007, 1, 0},
                   {set_cursor, 0, 0, 0, 0x004F}}},
        CallsCase{"WrapInTheLastCellScrolls",
                  "\x1b[25;80Hx",
                  {{set_cursor, 0, 0, 0, 0x184F},
                   {read_cursor},
                   {write_char, 'x', 0x0007, 1, 0},
                   {read_cursor},
                   {set_cursor, 0, 0, 0, 0x1800},
                   {read_cursor},
                   {scroll_up, 1, 0x0700, 0x0000, 0x184F},
                   {set_cursor, 0, 0, 0, 0x1800}}}),
    [](const auto& p) { return std::string{p.param.name}; });

TEST_F(Console, GlyphsFollowTheCursorAFilterReports) {
  VideoFilter filter{m};
  // A filter that answers every cursor read with a place of its own: each glyph is drawn
  // where the read said, and the cursor set one column on from there.
  int reads = 0;
  // Runs before the BIOS handles the call, so the read that follows reports the place set here. It
  // moves the screen's cursor directly, because an INT 10h call would enter this filter again.
  filter.rewrite = [&](pc::Regs& regs) {
    if (regs.ah() != pc::video_fn::read_cursor) return;
    ++reads;
    m.screen().set_cursor(reads, 10 * reads);
  };
  write("ab");
  // The first read answers row 1, column 10, the second row 2, column 20. A console that trusted a
  // position of its own would put the b at column 11 of row 1. The cursor ends one past the b, at
  // column 21.
  EXPECT_EQ(m.screen().at(1, 10).character, 'a');
  EXPECT_EQ(m.screen().at(2, 20).character, 'b');
  EXPECT_EQ(row(), 2);
  EXPECT_EQ(column(), 21);
}

TEST_F(Console, FilterThatKeepsTheStatusRowsRedirectsTheCursor) {
  VideoFilter filter{m};
  // The door's status rows are the last two: a move onto them is sent to row 23 (1-based).
  filter.rewrite = [](pc::Regs& regs) {
    // DH counts from zero, so 22 is the 23rd row. Other calls pass unchanged.
    if (regs.ah() == pc::video_fn::set_cursor && regs.dh() > 22) regs.set_dh(22);
  };
  // Row 25 arrives as DH=24 and is cut to 22. The console is not told, but it reads the cursor
  // back before each glyph and so draws both letters on the redirected row.
  write("\x1b[25;1Hab");
  EXPECT_EQ(row_text(m.screen(), 23), "ab");
  EXPECT_EQ(row_text(m.screen(), 25), "");
  EXPECT_EQ(row(), 22);
  EXPECT_EQ(column(), 2);
}

TEST_F(Console, FilterCanChangeTheAttributeOfEachCharacter) {
  VideoFilter filter{m};
  filter.rewrite = [](pc::Regs& regs) {
    // 32 gives attribute 02h, and the intensity bit makes it 0Ah in the cells. The change is made
    // in the registers of one call, so the filter has to make it for each character.
    if (regs.ah() == pc::video_fn::write_char_attr) regs.set_bl(regs.bl() | 0x08);
  };
  write("\x1b[32mok");
  EXPECT_EQ(m.screen().at(0, 0), (pc::Cell{'o', 0x0A}));
  EXPECT_EQ(m.screen().at(0, 1), (pc::Cell{'k', 0x0A}));
}

// The expected attribute is the one in force after the whole sequence on a new machine, where it
// starts as 07h.
struct SgrCase {
  const char* name;
  std::string sequence;
  std::uint8_t attribute;
  friend void PrintTo(const SgrCase& c, std::ostream* os) { *os << c.name; }
};

class Sgr : public ::testing::TestWithParam<SgrCase> {};

// Reads the attribute from the console itself. No glyph has to be drawn, since SGR sequences alone
// make no video calls.
TEST_P(Sgr, SetsTheAttribute) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  for (const char c : GetParam().sequence) m.console().write(static_cast<std::uint8_t>(c));
  EXPECT_EQ(m.console().attribute(), GetParam().attribute);
}

// Bits 0 to 2 are the foreground, 3 intensity, 4 to 6 the background, 7 blink. ANSI numbers red 1
// and blue 4, the PC the reverse, so 31 gives 04h. For 31;45;1 that is 50h, 04h and 08h, together
// 5Ch. Reverse and concealed replace the colours but keep bits 3 and 7: 1;5;7 gives F8h. In the
// last case seven resets and the 1 fill the eight parameters, so the 31 is ignored and the result
// is 0Fh, not 0Ch.
INSTANTIATE_TEST_SUITE_P(
    Ansi, Sgr,
    ::testing::Values(SgrCase{"Intensity", "\x1b[1m", 0x0F},
                      SgrCase{"UnderlineIsBlue", "\x1b[1;4m", 0x09},
                      SgrCase{"Blink", "\x1b[5m", 0x87}, SgrCase{"Reverse", "\x1b[7m", 0x70},
                      SgrCase{"ReverseKeepsIntensityAndBlink", "\x1b[1;5;7m", 0xF8},
                      SgrCase{"ConcealedKeepsIntensityAndBlink", "\x1b[1;44;8m", 0x08},
                      SgrCase{"Red", "\x1b[31m", 0x04},
                      SgrCase{"YellowIsBrownOnGreen", "\x1b[33;42m", 0x26},
                      SgrCase{"BrightCyan", "\x1b[1;36m", 0x0B},
                      SgrCase{"MagentaBackground", "\x1b[31;45;1m", 0x5C},
                      SgrCase{"WhiteOnBlack", "\x1b[34;41m\x1b[37;40m", 0x07},
                      SgrCase{"EmptyMeansReset", "\x1b[1;31m\x1b[m", 0x07},
                      SgrCase{"ResetInTheList", "\x1b[1;31;0;32m", 0x02},
                      SgrCase{"UnknownCodesIgnored", "\x1b[1;90;22m", 0x0F},
                      SgrCase{"OnlyEightParameters", "\x1b[0;0;0;0;0;0;0;1;31m", 0x0F}),
    [](const auto& p) { return std::string{p.param.name}; });

// The output counts rows and columns from 1, the expected row and column from 0.
struct CursorCase {
  const char* name;
  std::string output;
  int row;
  int column;
  friend void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }
};

class CursorMoves : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorMoves, EndWhereAnsiSysPutsThem) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  for (const char c : GetParam().output) m.console().write(static_cast<std::uint8_t>(c));
  EXPECT_EQ(m.screen().cursor_row(), GetParam().row);
  EXPECT_EQ(m.screen().cursor_column(), GetParam().column);
}

// A missing or zero parameter counts as 1. The two limits differ: column 99 is cut to the last
// column, 79, but row 26 cancels the whole move and leaves the cursor at 4,9. Relative moves stop
// at the edges, so 30 down from row 4 ends at 24. The markers = and ? are skipped wherever they
// stand among the parameters.
INSTANTIATE_TEST_SUITE_P(
    Ansi, CursorMoves,
    ::testing::Values(CursorCase{"Position", "\x1b[5;10H", 4, 9},
                      CursorCase{"PositionF", "\x1b[5;10f", 4, 9},
                      CursorCase{"ZeroMeansOne", "\x1b[5;10H\x1b[0;0H", 0, 0},
                      CursorCase{"HomeWithoutParameters", "\x1b[5;10H\x1b[H", 0, 0},
                      CursorCase{"RowOnly", "\x1b[5;10H\x1b[7H", 6, 0},
                      CursorCase{"ColumnClamped", "\x1b[3;99H", 2, 79},
                      CursorCase{"RowBeyondScreenStays", "\x1b[5;10H\x1b[26;1H", 4, 9},
                      CursorCase{"PrivateMarkersSkipped", "\x1b[=5;?10H", 4, 9},
                      CursorCase{"UpOneByDefault", "\x1b[5;10H\x1b[A", 3, 9},
                      CursorCase{"UpStopsAtTop", "\x1b[5;10H\x1b[9A", 0, 9},
                      CursorCase{"DownStopsAtBottom", "\x1b[5;10H\x1b[30B", 24, 9},
                      CursorCase{"ForwardStopsAtRightEdge", "\x1b[5;10H\x1b[100C", 4, 79},
                      CursorCase{"Back", "\x1b[5;10H\x1b[3D", 4, 6},
                      CursorCase{"BackStopsAtLeftEdge", "\x1b[5;10H\x1b[20D", 4, 0},
                      CursorCase{"SaveRestore", "\x1b[5;10H\x1b[s\x1b[20;1H\x1b[u", 4, 9},
                      CursorCase{"TextWrapsToNextRow", "\x1b[5;80Hx", 5, 0},
                      CursorCase{"WrapOffStaysInLastColumn", "\x1b[=7l\x1b[5;80Hxy", 4, 79},
                      CursorCase{"WrapBackOn", "\x1b[=7l\x1b[?7h\x1b[5;80Hx", 5, 0},
                      CursorCase{"CarriageReturn", "abc\r", 0, 0},
                      CursorCase{"BackspaceStopsAtZero", "a\b\b\b", 0, 0},
                      CursorCase{"LineFeedKeepsColumn", "\x1b[5;10H\n", 5, 9},
                      CursorCase{"LineFeedAtBottomStays", "\x1b[25;10H\n", 24, 9}),
    [](const auto& p) { return std::string{p.param.name}; });

TEST_F(Console, EraseDisplayBlanksInTheCurrentAttribute) {
  fill_rows();
  // The cursor is moved away from the corner first, so that its return to 0,0 must come from the
  // erase. 1;44 makes the attribute 1Fh.
  write("\x1b[9;9H\x1b[1;44m\x1b[2J");
  // The letters from fill_rows are not in the allowed set, so one left on any row fails here. The
  // attribute checks on the two opposite corners show that the blanking reached the full width and
  // height.
  EXPECT_EQ(testing_support::screen_text(m.screen(), 1, 25).find_first_not_of("0123456789|\n"),
            std::string::npos);
  EXPECT_EQ(m.screen().at(0, 0).attribute, 0x1F);
  EXPECT_EQ(m.screen().at(24, 79).attribute, 0x1F);
  EXPECT_EQ(row(), 0);
  EXPECT_EQ(column(), 0);
}

TEST_F(Console, EraseLineFromTheCursor) {
  fill_rows();
  // The cursor goes back onto the b, and the erase includes the cursor's own cell. The b, the c
  // and the bar in column 79 go, the a before them stays.
  write("\x1b[3;1Habc\x1b[3;2H\x1b[K");
  EXPECT_EQ(row_text(m.screen(), 3), "a");
  // The fourth row keeps its letter, 78 blanks and its bar, 80 columns in all: the erase ends with
  // its own line.
  EXPECT_EQ(row_text(m.screen(), 4), std::string{"D"} + std::string(78, ' ') + "|");
  EXPECT_EQ(row(), 2);
  EXPECT_EQ(column(), 1);
}

TEST_F(Console, LineFeedAndWrapOnTheLastRowScrollTheWholeScreen) {
  fill_rows();
  // The x fills the last cell, so the wrap's line feed has no row below and scrolls by one. The A
  // row is lost, B becomes the top row, and the x moves up to row 23 with its red attribute.
  write("\x1b[25;80H\x1b[31mx");
  EXPECT_EQ(row_text(m.screen(), 1), std::string{"B"} + std::string(78, ' ') + "|");
  EXPECT_EQ(m.screen().at(23, 79), (pc::Cell{'x', 0x04}));
  EXPECT_EQ(row_text(m.screen(), 25), "");
  EXPECT_EQ(m.screen().at(24, 0).attribute, 0x04);  // the new line in the current attribute
  EXPECT_EQ(row(), 24);
  EXPECT_EQ(column(), 0);
}

TEST_F(Console, UnknownSequencesShowTheirFinalByte) {
  // If the second ESC began a new sequence, ESC[2J would clear the screen and leave only the C.
  // The nine cells compared here show it as plain text instead.
  write("\x1b[5zA\x1bQB\x1b[1\x1b[2JC");
  // ESC Q: the ESC is dropped. ESC [ 1 ESC: the second ESC ends the sequence as text.
  EXPECT_EQ(m.screen().row_text(0).substr(0, 9), "zAQB\x1b[2JC");
  EXPECT_EQ(m.console().attribute(), 0x07);
}

TEST_F(Console, StatusReportAnswersThroughTheKeyboard) {
  // The answer is typed into the key buffer as characters with scan code 0, followed by a carriage
  // return. It gives the position counted from 1, the same numbers that went in.
  write("\x1b[12;34H\x1b[6n");
  std::string reply;
  while (const auto key = m.keys().pop()) {
    EXPECT_EQ(pc::Regs::high(*key), 0);
    reply += static_cast<char>(pc::Regs::low(*key));
  }
  EXPECT_EQ(reply, "\x1b[12;34R\r");
}

TEST_F(Console, ControlsAndReset) {
  write("\x1b[1;31m\a");
  EXPECT_EQ(m.screen().bells(), 1u);
  // Leaves a sequence open that the coming m would complete. The reset must drop it, otherwise the
  // m would be swallowed as a final byte. It also takes the attribute from 0Ch back to 07h, as the
  // cell shows.
  write("\x1b[1");
  m.console().reset();
  write("m");  // not part of a sequence any more
  EXPECT_EQ(m.screen().at(0, 0), (pc::Cell{'m', 0x07}));
}

}  // namespace
