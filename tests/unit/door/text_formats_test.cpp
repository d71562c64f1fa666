// The DOOR.SYS, DORINFOn.DEF and CALLINFO.BBS lines: every field each format carries, read
// by the text drop-file reader from a file on the virtual PC's DOS.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "door/text.h"
#include "serial/comm.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/unit/door/door_fields.h"

namespace {

using door_test::fields_set;
using door_test::join_lines;
using door_test::Lines;

using door_test::callinfo;
using door_test::door_sys;
using door_test::dorinfo;

// Base of the suites below. It calls the text reader directly, so what door start-up adds
// afterwards, such as the node a DORINFO file gets from its name, stays unset here; TextStart
// covers that part through door_open.
class TextFormat : public ::testing::Test {
 protected:
  // Writes the file and reads it as `kind`; returns the reader's result.
  int read(const std::string& name, DropFileKind kind, const std::string& contents) {
    h.write_file(name, contents);
    // The reader is handed only a file name, so the format has to stand in door_info.drop_kind
    // before the call.
    door_info.drop_kind = kind;
    return read_text_drop_file(name.c_str());
  }

  // GoogleTest builds a new fixture object for each test, so a file written in one test is not
  // carried into the next through this harness.
  testing_support::DoorHarness h;
};

// --- DOOR.SYS ----------------------------------------------------------------------------

TEST_F(TextFormat, DoorSysFiftyTwoLinesFillEveryField) {
  ASSERT_EQ(read("DOOR.SYS", DropFileKind::door_sys, join_lines(door_sys())), 0);
  // One string compares all fields at once, so a field that gets set by mistake fails the test
  // too. printer_on and caller_alarm do not appear because fields_set() names only what is set.
  EXPECT_EQ(fields_set(),
            "user_name='JOHN Q PUBLIC' first_name='JOHN' city='SPRINGFIELD, IL' "
            "security_level='110' user_record=77 connect_speed='14400' dte_speed='38400' "
            "port_number=2 graphics=1 ansi_mode=1 minutes_left=60 credit_minutes=15 "
            "event_time='23:45' node='7' page_length=24 error_corrected=1 display_on=1 "
            "page_bell=1");
  EXPECT_EQ(text_of(door_info.logon_time), "14:30");  // the door's start, not line 44
}

TEST_F(TextFormat, DoorSysThirtyOneLinesEndAtLine31) {
  Lines lines = door_sys();
  lines.resize(31);
  ASSERT_EQ(read("DOOR.SYS", DropFileKind::door_sys, join_lines(lines)), 0);
  EXPECT_EQ(fields_set(),
            "user_name='JOHN Q PUBLIC' first_name='JOHN' city='SPRINGFIELD, IL' "
            "security_level='110' user_record=77 connect_speed='14400' dte_speed='38400' "
            "port_number=2 graphics=1 ansi_mode=1 minutes_left=60 node='7' page_length=24 "
            "display_on=1 page_bell=1");
}

TEST_F(TextFormat, DoorSysPortZeroIsLocalAndSkipsTheSpeedLine) {
  Lines lines = door_sys();
  lines[0] = "COM0:";
  lines[1] = "0";
  lines[2] = "8";
  ASSERT_EQ(read("DOOR.SYS", DropFileKind::door_sys, join_lines(lines)), 0);
  EXPECT_EQ(text_of(door_info.connect_speed), "Local");
  EXPECT_EQ(door_info.port_number, 0);
  EXPECT_EQ(text_of(door_info.node), "7");  // line 3 was read as the data bits
  EXPECT_EQ(text_of(door_info.dte_speed), "38400");
}

TEST_F(TextFormat, DoorSysSetsTheLocalDisplayAndTheToggles) {
  Lines lines = door_sys();
  lines[5] = "N";
  lines[6] = "Y";
  lines[7] = "N";
  lines[8] = "Y";
  ASSERT_EQ(read("DOOR.SYS", DropFileKind::door_sys, join_lines(lines)), 0);
  EXPECT_EQ(door_info.display_on, 0);
  EXPECT_EQ(door_info.printer_on, 1);
  EXPECT_EQ(door_info.page_bell, 0);
  EXPECT_EQ(door_info.caller_alarm, 1);
}

struct GraphicsCase {
  const char* name;
  const char* line20;
  const char* line39;
  int graphics;
  int ansi_mode;
  friend void PrintTo(const GraphicsCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one TextFormat already has.
class DoorSysGraphics : public TextFormat, public ::testing::WithParamInterface<GraphicsCase> {};

TEST_P(DoorSysGraphics, FromLines20And39) {
  Lines lines = door_sys();
  lines[19] = GetParam().line20;
  lines[38] = GetParam().line39;
  ASSERT_EQ(read("DOOR.SYS", DropFileKind::door_sys, join_lines(lines)), 0);
  EXPECT_EQ(door_info.graphics, GetParam().graphics);
  EXPECT_EQ(term.ansi_mode, GetParam().ansi_mode);
}

INSTANTIATE_TEST_SUITE_P(Lines, DoorSysGraphics,
                         ::testing::Values(GraphicsCase{"GR", "GR", "N", 1, 1},
                                           GraphicsCase{"NG", "NG", "N", 0, 0},
                                           GraphicsCase{"SevenE", "7E", "N", 0, 0},
                                           GraphicsCase{"NGWithAnsi", "NG", "Y", 0, 1},
                                           GraphicsCase{"Empty", "", "N", 0, 0}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(TextFormat, DoorSysNamesAreCut) {
  Lines lines = door_sys();
  lines[9] = "BARTHOLOMEWMAXIMILIAN VAN DER BERG";
  ASSERT_EQ(read("DOOR.SYS", DropFileKind::door_sys, join_lines(lines)), 0);
  // user_name holds 25 characters, which here end just after VAN. The first name runs to the first
  // blank, 21 characters, and is then cut to 14.
  EXPECT_EQ(text_of(door_info.user_name), "BARTHOLOMEWMAXIMILIAN VAN");
  EXPECT_EQ(text_of(door_info.first_name), "BARTHOLOMEWMAX");
}

// --- DORINFOn.DEF ------------------------------------------------------------------------

TEST_F(TextFormat, DorinfoFillsEveryField) {
  ASSERT_EQ(read("DORINFO1.DEF", DropFileKind::dorinfo, join_lines(dorinfo())), 0);
  // The speed is the first five characters of its line: 2400 and a blank.
  EXPECT_EQ(fields_set(),
            "user_name='JOHN DOE' first_name='JOHN' city='SPRINGFIELD, IL' "
            "security_level='110' connect_speed='2400 ' port_number=1 graphics=1 ansi_mode=1 "
            "minutes_left=45 display_on=1");
}

struct DorinfoGraphicsCase {
  const char* line10;
  int graphics;
  friend void PrintTo(const DorinfoGraphicsCase& c, std::ostream* os) {
    *os << "line 10 " << c.line10;
  }
};

class DorinfoGraphics : public TextFormat,
                        public ::testing::WithParamInterface<DorinfoGraphicsCase> {};

TEST_P(DorinfoGraphics, IsBit1OfLine10) {
  Lines lines = dorinfo();
  lines[9] = GetParam().line10;
  ASSERT_EQ(read("DORINFO1.DEF", DropFileKind::dorinfo, join_lines(lines)), 0);
  EXPECT_EQ(door_info.graphics, GetParam().graphics);
}

// 1 has only bit 0 set and gives no graphics; 2 and 3 both have bit 1. The 3 shows that the bit is
// tested, not equality with 2.
INSTANTIATE_TEST_SUITE_P(Lines, DorinfoGraphics,
                         ::testing::Values(DorinfoGraphicsCase{"0", 0}, DorinfoGraphicsCase{"1", 0},
                                           DorinfoGraphicsCase{"2", 1},
                                           DorinfoGraphicsCase{"3", 1}),
                         [](const auto& test_case) {
                           // The case has no name field, so the test name is built from the line
                           // itself: "3" becomes Mode3.
                           std::string name = "Mode";
                           name += test_case.param.line10;
                           return name;
                         });

TEST_F(TextFormat, DorinfoPortZeroIsLocal) {
  Lines lines = dorinfo();
  lines[3] = "COM0";
  lines[4] = "0 BAUD,N,8,1";
  ASSERT_EQ(read("DORINFO1.DEF", DropFileKind::dorinfo, join_lines(lines)), 0);
  EXPECT_EQ(text_of(door_info.connect_speed), "Local");
  EXPECT_EQ(text_of(door_info.user_name), "JOHN DOE");
  EXPECT_EQ(door_info.minutes_left, 45);
}

// A first-name line of 25 characters or more fills the whole name before the join.
TEST_F(TextFormat, DorinfoLongFirstNameFillsTheName) {
  Lines lines = dorinfo();
  lines[6] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  ASSERT_EQ(read("DORINFO1.DEF", DropFileKind::dorinfo, join_lines(lines)), 0);
  // 15 characters are kept here, one more than the 14 that DOOR.SYS keeps of a first name.
  EXPECT_EQ(text_of(door_info.first_name), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(text_of(door_info.user_name), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(text_of(door_info.city), "SPRINGFIELD, IL");  // the join took line 8 only
}

// --- CALLINFO.BBS ------------------------------------------------------------------------

TEST_F(TextFormat, CallinfoFillsEveryField) {
  ASSERT_EQ(read("CALLINFO.BBS", DropFileKind::callinfo, join_lines(callinfo())), 0);
  EXPECT_EQ(fields_set(),
            "user_name='JOHN Q PUBLIC' first_name='JOHN' city='SPRINGFIELD, IL' "
            "security_level='110' user_record=77 connect_speed='9600' dte_speed='19200' "
            "port_number=2 graphics=1 ansi_mode=1 minutes_left=50 node='4' page_length=22 "
            "error_corrected=1 display_on=1");
}

struct SpeedCase {
  const char* name;
  const char* line2;
  const char* line29;
  const char* speed;
  friend void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }
};

class CallinfoSpeed : public TextFormat, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(CallinfoSpeed, FromTheCodeOrLocal) {
  Lines lines = callinfo();
  lines[1] = GetParam().line2;
  lines[28] = GetParam().line29;
  ASSERT_EQ(read("CALLINFO.BBS", DropFileKind::callinfo, join_lines(lines)), 0);
  EXPECT_EQ(text_of(door_info.connect_speed), GetParam().speed);
  // A local call keeps its port number in this format, whereas in DOOR.SYS port 0 is itself the
  // sign of a local call.
  EXPECT_EQ(door_info.port_number, 2);  // the port line is read either way
}

// The codes do not rise with the speed: 0 is 2400, 1 is 300 and 2 is 1200. Code 5 means local even
// beside REMOTE, and an unknown code leaves the speed empty without failing the read. In the last
// case code 3 alone would give 9600, but LOCAL replaces it.
INSTANTIATE_TEST_SUITE_P(Codes, CallinfoSpeed,
                         ::testing::Values(SpeedCase{"Code0", "0", "REMOTE", "2400"},
                                           SpeedCase{"Code1", "1", "REMOTE", "300"},
                                           SpeedCase{"Code2", "2", "REMOTE", "1200"},
                                           SpeedCase{"Code3", "3", "REMOTE", "9600"},
                                           SpeedCase{"Code4", "4", "REMOTE", "19200"},
                                           SpeedCase{"Code5", "5", "REMOTE", "Local"},
                                           SpeedCase{"UnknownCodeLeavesItEmpty", "7", "REMOTE", ""},
                                           SpeedCase{"LocalLineWins", "3", "LOCAL", "Local"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(TextFormat, CallinfoMonoIsNoGraphics) {
  Lines lines = callinfo();
  lines[5] = "MONO";
  ASSERT_EQ(read("CALLINFO.BBS", DropFileKind::callinfo, join_lines(lines)), 0);
  EXPECT_EQ(door_info.graphics, 0);
  EXPECT_EQ(term.ansi_mode, 0);
  EXPECT_EQ(door_info.user_record, 77);  // line 7 onward still in step
}

// Many writers stop at line 36: the node line is missing and keeps its two blanks.
TEST_F(TextFormat, CallinfoOf36LinesKeepsTheNodeBlank) {
  Lines lines = callinfo();
  lines.resize(36);
  ASSERT_EQ(read("CALLINFO.BBS", DropFileKind::callinfo, join_lines(lines)), 0);
  EXPECT_EQ(text_of(door_info.node), "  ");
  // This field lies within the first 36 lines, so the early end of the file costs only the node,
  // and the read still returns 0.
  EXPECT_EQ(text_of(door_info.dte_speed), "19200");
}

// --- Through door start-up -----------------------------------------------------------------

struct StartCase {
  const char* name;
  // door_open finds the format from this name, and for DORINFO the node digit as well, so the name
  // is part of the case.
  const char* file;
  // Held as a string of its own, since the joined text is a temporary that is gone by the time the
  // test runs.
  std::string contents;
  int local_mode;
  const char* node;
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class TextStart : public TextFormat, public ::testing::WithParamInterface<StartCase> {};

// The local test and the node, as door start-up completes them for each format.
TEST_P(TextStart, DecidesTheCall) {
  h.write_file(GetParam().file, GetParam().contents);
  ASSERT_EQ(door_open(GetParam().file, nullptr, nullptr), 0);
  EXPECT_EQ(door_info.local_mode, GetParam().local_mode);
  EXPECT_EQ(text_of(door_info.node), GetParam().node);
  // door_open leaves the handlers installed, so they are taken out before the fixture and its
  // virtual PC are destroyed.
  door_comm_close();
}

// Takes the line number as the format counts it, from 1 up to the number of lines; nothing checks
// the range. The lines come in by value, so calls can be nested to change several lines of one
// sample.
Lines with_line(Lines lines, std::size_t line, const char* text) {
  lines[line - 1] = text;
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextStart,
    ::testing::Values(StartCase{"DoorSysRemote", "DOOR.SYS", join_lines(door_sys()), 0, "7"},
                      StartCase{"DoorSysLocal", "DOOR.SYS",
                                join_lines(with_line(with_line(door_sys(), 1, "COM0:"), 2, "0")), 1,
                                "7"},
                      StartCase{"DorinfoRemote", "DORINFO3.DEF", join_lines(dorinfo()), 0, "3 "},
                      StartCase{"DorinfoLocal", "DORINFO1.DEF",
                                join_lines(with_line(dorinfo(), 4, "COM0")), 1, "1 "},
                      StartCase{"CallinfoRemote", "CALLINFO.BBS", join_lines(callinfo()), 0, "4"},
                      StartCase{"CallinfoLocal", "CALLINFO.BBS",
                                join_lines(with_line(callinfo(), 29, "LOCAL")), 1, "4"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
