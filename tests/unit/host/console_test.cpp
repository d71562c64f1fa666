// The console's parts that need no terminal: PC attributes as terminal colours,
// OMPAIR_CONSOLE read, and what happens when the console asked for cannot be opened.
#include "host/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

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
        StyleCase{0x70, false, {0, 7, false, false}},
        StyleCase{0x63, false, {6, 3, false, false}}));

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

}  // namespace
