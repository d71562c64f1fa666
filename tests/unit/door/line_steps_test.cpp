// The text drop-file machinery on its own: line ends, and each kind of line step on small
// tables, shown as the DoorInfo fields the steps changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "door/door_info.h"
#include "door/text.h"
#include "door/text_drop_file.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"

namespace {

// The fields that differ from a fresh record, as "name=value" words in a fixed order.
std::string changed_fields() {
  // A default-built record is the baseline, so a field written with its default value looks the
  // same as one never touched. An expected string of "" therefore means that nothing listed here
  // ended up different, not that no step ran.
  const DoorInfo fresh;
  std::ostringstream out;
  // Both helpers put a blank before each word, so neither has to know whether it writes the first
  // one; the return below drops the leading blank. Values are not quoted, so a field ending in a
  // blank shows as two blanks before the next word.
  auto text = [&](const char* name, std::string_view now, std::string_view before) {
    if (now != before) out << ' ' << name << '=' << now;
  };
  auto number = [&](const char* name, int now, int before) {
    if (now != before) out << ' ' << name << '=' << now;
  };
  text("user_name", text_of(door_info.user_name), text_of(fresh.user_name));
  text("first_name", text_of(door_info.first_name), text_of(fresh.first_name));
  text("city", text_of(door_info.city), text_of(fresh.city));
  text("connect_speed", text_of(door_info.connect_speed), text_of(fresh.connect_speed));
  text("node", text_of(door_info.node), text_of(fresh.node));
  number("port_number", door_info.port_number, fresh.port_number);
  number("minutes_left", door_info.minutes_left, fresh.minutes_left);
  number("page_length", door_info.page_length, fresh.page_length);
  number("graphics", door_info.graphics, fresh.graphics);
  number("display_on", door_info.display_on, fresh.display_on);
  // The ANSI switch lives in the terminal state and not in DoorInfo, so the fresh record has no
  // value for it and 0 is the baseline. The graphics steps can change it together with
  // door_info.graphics.
  number("ansi_mode", term.ansi_mode, 0);
  const std::string all = out.str();
  // With no changes the string is empty, and substr(1) on it would throw std::out_of_range.
  // Otherwise " city=TOWN" becomes "city=TOWN".
  return all.empty() ? all : all.substr(1);
}

// Runs the steps over the text; returns the changed fields.
std::string run(std::string text, const std::vector<LineStep>& steps) {
  // The span gives write access to the characters, so the text is taken by value and the table row
  // keeps its own copy unchanged. The count of line ends that comes back is dropped here; LineEnds
  // checks it.
  apply_line_steps(std::span<char>(text.data(), text.size()), steps);
  return changed_fields();
}

using K = LineStepKind;
using F = DoorField;
using R = LineRule;

// One row: the steps run in order over the text, and expected is the whole output of
// changed_fields(), so a stray change to another field listed there fails the case too.
struct StepCase {
  // Also becomes the gtest case name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<LineStep> steps;
  std::string text;
  std::string expected;
  // gtest finds this by argument lookup and prints the name; without it a failure would show the
  // row as raw bytes.
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class LineSteps : public ::testing::TestWithParam<StepCase> {
 protected:
  // gtest builds a new fixture object, and so a new harness, for each row. The expected strings
  // hold only if door_info and term start each row at their defaults.
  testing_support::DoorHarness h;
};

TEST_P(LineSteps, StoreTheLine) {
  EXPECT_EQ(run(GetParam().text, GetParam().steps), GetParam().expected);
}

// The city step shows where the step before it left off. "YES PLEASE" followed by TOWN must give
// city=TOWN, so a flag uses up its whole line and not just the first character.
const std::vector<LineStep> city_after_flag{{K::flag, 0, F::display_on}, {K::text, 24, F::city}};
// Here the port step covers two lines, and the city proves it. With "COM0:" the call becomes
// Local, yet the 2400 line is still passed over, so TOWN and not 2400 lands in city.
const std::vector<LineStep> city_after_port{{K::port_then_speed, 0, F::port_number},
                                            {K::text, 24, F::city}};
// The one-line port form: the digit is the fourth character, as in "COM2:". A zero, a non-digit or
// a line too short to have a fourth character gives connect_speed=Local and leaves the port at its
// default.
const std::vector<LineStep> generic_port{{K::port_local_on_zero, 0, F::port_number}};
// The 5 limits the characters read, not the value: "123456" gives 12345, while "99999" fits in
// five characters and is then held at 32767.
const std::vector<LineStep> minutes{{K::number, 5, F::minutes_left}};

// Some expected values need working out. "2400 BAUD" cut to five characters is "2400 ", hence the
// double blank before port_number. Bit 1 of 3 (binary 11) is set, but bit 1 of 1 is not. In "GR"
// the second letter differs from G and graphics goes on; in "NG" it is G and graphics stays off,
// as it does for "7E". MAXIMILIANBART is the first 14 letters of the name. With a stop count of 2,
// "A\r\nB\r\n" has exactly two line ends and the city step never runs; a third line end lets it
// read A.
INSTANTIATE_TEST_SUITE_P(
    Steps, LineSteps,
    ::testing::Values(
        StepCase{
            "TextIsCutToItsMaximum", {{K::text, 5, F::city}}, "LONGCITYNAME\r\n", "city=LONGC"},
        StepCase{"LinesPastTheTextReadEmpty",
                 {{K::skip}, {K::text, 24, F::city}, {K::number, 5, F::minutes_left}},
                 "ONE\r\n",
                 ""},
        StepCase{"NumberWithBlanksAndSign", minutes, "  -12x\r\n", "minutes_left=-12"},
        StepCase{"NumberWithPlus", minutes, "+7", "minutes_left=7"},
        StepCase{"NumberWithoutDigitsIsZero", minutes, "abc", ""},
        StepCase{"NumberTakesItsFirstCharactersOnly", minutes, "123456", "minutes_left=12345"},
        StepCase{"NumberTooLargeStaysWithin16Bits", minutes, "99999", "minutes_left=32767"},
        StepCase{"PageLengthStaysWithinAByte",
                 {{K::number, 3, F::page_length}},
                 "999",
                 "page_length=255"},
        StepCase{"FlagY", city_after_flag, "Y\r\nTOWN", "city=TOWN display_on=1"},
        StepCase{"FlagN", city_after_flag, "N\r\nTOWN", "city=TOWN"},
        StepCase{"FlagEndsAtTheLineEnd", city_after_flag, "YES PLEASE\r\nTOWN",
                 "city=TOWN display_on=1"},
        StepCase{"EmptyFlagLineIsZero", city_after_flag, "\r\nTOWN", "city=TOWN"},
        StepCase{"FirstCharactersEndAtTheLineEnd",
                 {{K::first_chars, 1, F::none}, {K::text, 24, F::city}},
                 "8N1\r\nTOWN",
                 "city=TOWN"},
        StepCase{"GraphicsGR",
                 {{K::first_chars, 2, F::graphics, R::second_minus_g}},
                 "GR",
                 "graphics=1 ansi_mode=1"},
        StepCase{"GraphicsNG", {{K::first_chars, 2, F::graphics, R::second_minus_g}}, "NG", ""},
        StepCase{"Graphics7E", {{K::first_chars, 2, F::graphics, R::second_minus_g}}, "7E", ""},
        StepCase{"GraphicsCOLOR",
                 {{K::first_chars, 1, F::graphics, R::first_minus_m}},
                 "COLOR",
                 "graphics=1 ansi_mode=1"},
        StepCase{"GraphicsMONO", {{K::first_chars, 1, F::graphics, R::first_minus_m}}, "MONO", ""},
        StepCase{"GraphicsBit1Of3",
                 {{K::number, 5, F::graphics, R::bit_1}},
                 "3",
                 "graphics=1 ansi_mode=1"},
        StepCase{"GraphicsBit1Of1", {{K::number, 5, F::graphics, R::bit_1}}, "1", ""},
        StepCase{"SpeedCode3",
                 {{K::first_chars, 1, F::connect_speed, R::speed_code}},
                 "3",
                 "connect_speed=9600"},
        StepCase{"SpeedCode5",
                 {{K::first_chars, 1, F::connect_speed, R::speed_code}},
                 "5",
                 "connect_speed=Local"},
        StepCase{
            "SpeedCodeUnknown", {{K::first_chars, 1, F::connect_speed, R::speed_code}}, "9", ""},
        StepCase{"LocalLine",
                 {{K::first_chars, 1, F::connect_speed, R::local_if_l}},
                 "LOCAL",
                 "connect_speed=Local"},
        StepCase{
            "RemoteLine", {{K::first_chars, 1, F::connect_speed, R::local_if_l}}, "REMOTE", ""},
        StepCase{"FullNameGivesFirstName",
                 {{K::full_name, 25, F::user_name}},
                 "JOHN DOE\r\n",
                 "user_name=JOHN DOE first_name=JOHN"},
        StepCase{"FirstNameIsAtMost14",
                 {{K::full_name, 25, F::user_name}},
                 "MAXIMILIANBARTHOLOMEW",
                 "user_name=MAXIMILIANBARTHOLOMEW first_name=MAXIMILIANBART"},
        StepCase{"JoinedLines",
                 {{K::text_and_stay, 15, F::first_name},
                  {K::joined_text, 25, F::user_name},
                  {K::text, 24, F::city}},
                 "JOHN\r\nDOE\r\nTOWN",
                 "user_name=JOHN DOE first_name=JOHN city=TOWN"},
        StepCase{"PortThenSpeed", city_after_port, "COM2:\r\n2400\r\nTOWN",
                 "city=TOWN connect_speed=2400 port_number=2"},
        StepCase{"PortThenSpeedCutTo5", city_after_port, "COM1\r\n2400 BAUD,N,8,1\r\nTOWN",
                 "city=TOWN connect_speed=2400  port_number=1"},
        StepCase{"PortZeroSkipsTheSpeedLine", city_after_port, "COM0:\r\n2400\r\nTOWN",
                 "city=TOWN connect_speed=Local"},
        StepCase{"PortWithoutSpeedLine", generic_port, "COM2:", "port_number=2"},
        StepCase{"PortZeroWithoutSpeedLine", generic_port, "COM0:", "connect_speed=Local"},
        StepCase{"PortLineWithoutDigitIsLocal", generic_port, "COMX:", "connect_speed=Local"},
        StepCase{"PortLineTooShortIsLocal", generic_port, "COM", "connect_speed=Local"},
        StepCase{"PortOnlySetsThePort", {{K::port_only, 0, F::port_number}}, "COM0", ""},
        StepCase{"StopAtItsLineEndCount",
                 {{K::stop_at_line_ends, 2}, {K::text, 24, F::city}},
                 "A\r\nB\r\n",
                 ""},
        StepCase{"GoOnAtOtherLineEndCounts",
                 {{K::stop_at_line_ends, 2}, {K::text, 24, F::city}},
                 "A\r\nB\r\nC\r\n",
                 "city=A"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// One way of writing the line ends, with the count and the two fields it must give. Port and
// minutes come from the second and third lines, so a wrong split shows up in them as well as in
// the count.
struct LineEndCase {
  const char* name;
  std::string text;
  // Counts line ends, not lines: "SYSOP\r\nCOM2:\r\n45" has three lines but only 2 line ends.
  std::size_t line_ends;
  std::int16_t port;
  std::int16_t minutes;
  friend void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }
};

class LineEnds : public ::testing::TestWithParam<LineEndCase> {
 protected:
  testing_support::DoorHarness h;
};

// GENERIC.SYS lines (sysop, port, minutes) with the line ends written in different ways.
TEST_P(LineEnds, SplitTheText) {
  // A local copy, because the parameter is const and the span needs writable characters.
  std::string text = GetParam().text;
  // This call must come first: it fills the global door_info that the two checks below read.
  EXPECT_EQ(apply_line_steps(std::span<char>(text.data(), text.size()), generic_sys_steps()),
            GetParam().line_ends);
  EXPECT_EQ(door_info.port_number, GetParam().port);
  EXPECT_EQ(door_info.minutes_left, GetParam().minutes);
}

// A line ends at LF, with or without one CR before it. In LoneCrIsACharacter the second line is
// "COM2:\r45": the port is still 2, but no third line is left for the minutes, so they stay 0.
// Ctrl-Z (1Ah) ends the text, so a 45 behind it is not read. That literal is written in two pieces
// because a hex escape takes as many hex digits as follow, and "\x1A45" would be read as one
// oversized character.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineEnds,
    ::testing::Values(LineEndCase{"CrLf", "SYSOP\r\nCOM2:\r\n45\r\n", 3, 2, 45},
                      LineEndCase{"Lf", "SYSOP\nCOM2:\n45\n", 3, 2, 45},
                      LineEndCase{"Mixed", "SYSOP\r\nCOM2:\n45\r\n", 3, 2, 45},
                      LineEndCase{"LoneCrIsACharacter", "SYSOP\r\nCOM2:\r45\r\n", 2, 2, 0},
                      LineEndCase{"CrCrLfIsACrAndALineEnd", "SYSOP\r\r\nCOM2:\r\n45", 2, 2, 45},
                      LineEndCase{"NoLastLineEnd", "SYSOP\r\nCOM2:\r\n45", 2, 2, 45},
                      LineEndCase{"CtrlZLast", "SYSOP\r\nCOM2:\r\n45\r\n\x1A", 3, 2, 45},
                      LineEndCase{"CtrlZEndsTheText",
                                  "SYSOP\r\nCOM2:\r\n\x1A"
                                  "45\r\n",
                                  2, 2, 0},
                      LineEndCase{"TwoLines", "SYSOP\r\nCOM2:", 1, 2, 0},
                      LineEndCase{"OneLine", "SYSOP", 0, 0, 0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
