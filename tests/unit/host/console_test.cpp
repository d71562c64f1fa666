// The console's parts that need no terminal: PC attributes as terminal colours,
// OMPAIR_CONSOLE read, what happens when the console asked for cannot be opened, and the
// notice of a terminal too small for the screen.
#include "host/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "host/cell_style.h"
#include "host/console_setting.h"
#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

using host::CellStyle;

TEST(ConsoleColours, PcAndAnsiColourMapIsItsOwnInverse) {
  // PC 1 blue is ANSI 4, PC 4 red is ANSI 1, PC 3 cyan is ANSI 6, PC 6 brown is ANSI 3.
  constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) {
    EXPECT_EQ(host::ansi_colour(pc), ansi_of_pc[pc]) << "PC colour " << pc;
    EXPECT_EQ(host::ansi_colour(host::ansi_colour(pc)), pc);
  }
}

struct StyleCase {
  std::uint8_t attribute;
  bool sixteen_colours;
  CellStyle style;
  // "Attr1E16Colours": the attribute in hex and the terminal's colours.
  std::string name() const {
    constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "Attr";
    text += hex[attribute >> 4];
    text += hex[attribute & 0x0F];
    text += sixteen_colours ? "16Colours" : "8Colours";
    return text;
  }
  friend void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name(); }
};

class ConsoleStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(ConsoleStyle, AttributeToColours) {
  EXPECT_EQ(host::cell_style(GetParam().attribute, GetParam().sixteen_colours), GetParam().style);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, ConsoleStyle,
    ::testing::Values(
        // Light grey on black, the BIOS default.
        StyleCase{0x07, true, {7, 0, false, false}}, StyleCase{0x07, false, {7, 0, false, false}},
        // Yellow (bright brown) on blue: bright colour with 16 colours, bold with 8.
        StyleCase{0x1E, true, {11, 4, false, false}}, StyleCase{0x1E, false, {3, 4, true, false}},
        // Bright white on red.
        StyleCase{0x4F, true, {15, 1, false, false}},
        // Blinking bright red on black: the blink bit is not a background colour.
        StyleCase{0x8C, true, {9, 0, false, true}}, StyleCase{0x8C, false, {1, 0, true, true}},
        // Black on light grey (reverse video), cyan on brown.
        StyleCase{0x70, false, {0, 7, false, false}}, StyleCase{0x63, false, {6, 3, false, false}}),
    [](const auto& test) { return test.param.name(); });

TEST(ConsoleSetting, ReadsTheVariable) {
  using Kind = host::ConsoleSetting::Kind;
  EXPECT_EQ(host::parse_console_setting(nullptr),
            (host::ConsoleSetting{Kind::terminal, "/dev/tty", false}));
  EXPECT_EQ(host::parse_console_setting(""),
            (host::ConsoleSetting{Kind::terminal, "/dev/tty", false}));
  EXPECT_EQ(host::parse_console_setting("tty"),
            (host::ConsoleSetting{Kind::terminal, "/dev/tty", true}));
  EXPECT_EQ(host::parse_console_setting("none").kind, Kind::none);
  EXPECT_EQ(host::parse_console_setting("/dev/pts/7"),
            (host::ConsoleSetting{Kind::terminal, "/dev/pts/7", true}));
}

struct Unopenable {
  const char* name;
  const char* setting;
  bool reported;
  friend void PrintTo(const Unopenable& c, std::ostream* os) { *os << c.name; }
};

class ConsoleOpen : public ::testing::TestWithParam<Unopenable> {};

// No console, and one line on standard error when one was asked for by name; the machine
// goes on without it.
TEST_P(ConsoleOpen, NoConsoleWhenItCannotBeOpened) {
  testing_support::VirtualClock clock;
  pc::Machine machine(clock);
  ::testing::internal::CaptureStderr();
  const auto console = host::open_console(machine, GetParam().setting);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(console, nullptr);
  if (GetParam().reported) {
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(GetParam().setting), std::string::npos) << said;
  } else {
    EXPECT_EQ(said, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ConsoleOpen,
                         ::testing::Values(Unopenable{"None", "none", false},
                                           Unopenable{"MissingDevice", "/nonexistent/ttyX", true},
                                           Unopenable{"NotATerminal", "/dev/null", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// What a terminal of each size leaves out, in a line that fits in 80 columns when only
// rows are missing; none for 80x25 or larger.
TEST(SmallTerminalNotice, SaysWhatIsNotShown) {
  struct Size {
    int rows;
    int columns;
    std::string notice;
  };
  const std::string screen = ", the sysop's screen is 80x25: ";
  for (const Size& size : {
           Size{25, 80, ""},
           Size{50, 132, ""},
           Size{24, 80, "ompair: terminal 80x24" + screen + "row 25 is not shown"},
           Size{23, 100, "ompair: terminal 100x23" + screen + "rows 24-25 are not shown"},
           Size{25, 79, "ompair: terminal 79x25" + screen + "column 80 is not shown"},
           Size{30, 60, "ompair: terminal 60x30" + screen + "columns 61-80 are not shown"},
           Size{24, 79, "ompair: terminal 79x24" + screen + "row 25 and column 80 are not shown"},
           Size{1, 1, "ompair: terminal 1x1" + screen + "rows 2-25 and columns 2-80 are not shown"},
       }) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    const std::string notice = host::small_terminal_notice(size.rows, size.columns);
    EXPECT_EQ(notice, size.notice);
    if (size.rows < 25 && size.columns >= 80) {
      EXPECT_LE(notice.size(), 80u);
    }
  }
}

}  // namespace
