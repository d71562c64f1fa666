// PCBOARD.SYS: both layouts, each conversion, the failure codes, short and long files, and
// the file kept open with sharing denied for the whole call.
#include "door/pcboard_sys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "door/text.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/unit/door/door_fields.h"

namespace {

using door_test::current_pcboard;
using door_test::fields_set;
using door_test::old_pcboard;
using door_test::PcboardBytes;

class Pcboard : public ::testing::Test {
 protected:
  // Goes straight to the reader without door start-up, so the tests see the fields as the
  // conversion left them. After a result of 0 the file is still open. The 160 is a length the
  // reader accepts; 161 is refused with code 9.
  int read(const PcboardBytes& file) {
    h.write_file("PCBOARD.SYS", file.str());
    return read_pcboard_sys("PCBOARD.SYS", 160);
  }
  // Whether another program could open the file now (it cannot while the door holds it).
  static pc::DosError try_open() {
    // The probe itself denies nothing, so a sharing violation can come only from the way the other
    // holder opened the file.
    const auto opened = pc::files().open("PCBOARD.SYS", pc::Access::read, pc::Sharing::deny_none);
    // A successful probe must give its handle back, or it would itself count as a holder in later
    // opens.
    if (opened.ok()) pc::files().close(opened.value);
    return opened.error;
  }

  testing_support::DoorHarness h;
};

// The blank at the end of 'JOHN DOE ' is expected: the name is taken word by word and keeps the
// blank after its last word when the field has room for one.
TEST_F(Pcboard, CurrentLayoutFillsEveryField) {
  ASSERT_EQ(read(current_pcboard()), 0);
  EXPECT_EQ(door_info.drop_kind, DropFileKind::pcboard);
  EXPECT_EQ(fields_set(),
            "user_name='JOHN DOE ' first_name='JOHN' user_record=42 connect_speed='2400' "
            "dte_speed='9600' port_number=1 graphics=1 ansi_mode=1 minutes_left=30 "
            "time_allowed=60 minutes_used_before=5 credit_minutes=10 event_time='23:30' "
            "event_active=1 node='3' error_corrected=1 display_on=1 caller_alarm=1");
  // The expected string above has no logon time, so it is checked on its own.
  EXPECT_EQ(text_of(door_info.logon_time), "14:00");
  // The image is the file, and the file stays open at its start.
  EXPECT_EQ(std::string(pcboard_image.begin(), pcboard_image.end()), current_pcboard().str());
  EXPECT_EQ(pcboard_file.open, 1);
  // Seeking by 0 from the current position moves nothing and returns the position, which must be
  // back at 0 after the read.
  EXPECT_EQ(pc::files().seek(pcboard_file.handle, 0, pc::SeekOrigin::current).value, 0u);
}

// This layout yields fewer fields: the expected string has no dte_speed, minutes_left, node or
// event values.
TEST_F(Pcboard, OlderLayoutFillsEveryField) {
  ASSERT_EQ(read(old_pcboard()), 0);
  EXPECT_EQ(door_info.drop_kind, DropFileKind::pcboard_old);
  EXPECT_EQ(fields_set(),
            "user_name='JOHN DOE ' first_name='JOHN' user_record=42 connect_speed='2400' "
            "port_number=1 graphics=1 ansi_mode=1 time_allowed=60 credit_minutes=10 "
            "error_corrected=1 display_on=1");
  EXPECT_EQ(text_of(door_info.logon_time), "14:00");
}

// One field changed from a sample file, and what it reads as.
struct ConversionCase {
  const char* name;
  PcboardBytes file;
  // A function and not a value, because the row is built before the file is read; the test calls
  // it afterwards, when door_info holds the result.
  std::string (*field)();
  std::string expected;
  friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

// Shows both values because they can differ: with "N" at 11 and the sample's byte at 128 kept,
// graphics is 0 while ANSI is on.
std::string graphics() {
  return std::to_string(door_info.graphics) + " ansi " + std::to_string(term.ansi_mode);
}
std::string name() { return std::string(text_of(door_info.user_name)); }
std::string node() { return std::string(text_of(door_info.node)); }
std::string port() { return std::to_string(door_info.port_number); }
std::string used() { return std::to_string(door_info.minutes_used_before); }
// The speed text can decide the port: "Loca" in the older layout must give both "Local" and port
// 0.
std::string speed_and_port() {
  return std::string(text_of(door_info.connect_speed)) + " port " + port();
}
std::string allowed() { return std::to_string(door_info.time_allowed); }
// Two digits, active and then slides, so "01" is an event that slides but is not active.
std::string event() {
  return std::to_string(door_info.event_active) + std::to_string(door_info.event_slides);
}

// Pcboard already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class Conversion : public Pcboard, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, ReadsTheField) {
  // An assertion that stops the test, since the field means nothing after a failed read.
  ASSERT_EQ(read(GetParam().file), 0);
  EXPECT_EQ(GetParam().field(), GetParam().expected);
}

// As wide as the name field at 84. Rows with a short name write it first, so that no letters of
// the sample name remain behind the new one.
const std::string blank_name(25, ' ');

// Each row changes bytes at fixed offsets of a sample file. A name keeps at most three words, so
// "A B C D" loses its D. Minutes used are stored negative: -25 reads as 25. The port at 125 may be
// a digit character or a plain byte, and "X" gives 0. In the older layout the time limit is a
// float in seconds: 36000 / 60 gives 600 minutes, and the bytes 70h 85h make about 30 seconds,
// which rounds down to 0 minutes.
INSTANTIATE_TEST_SUITE_P(
    Fields, Conversion,
    ::testing::Values(
        ConversionCase{"GraphicsN", current_pcboard().text(11, "N").byte(128, 0), graphics,
                       "0 ansi 0"},
        ConversionCase{"Graphics7", current_pcboard().text(11, "7").byte(128, 0), graphics,
                       "0 ansi 0"},
        ConversionCase{"AnsiByteAloneSwitchesAnsiOn", current_pcboard().text(11, "N"), graphics,
                       "0 ansi 1"},
        ConversionCase{"ThreeWords", current_pcboard().text(84, "JOHN Q PUBLIC"), name,
                       "JOHN Q PUBLIC"},
        ConversionCase{"FourthWordDropped", current_pcboard().text(84, "A B C D"), name, "A B C"},
        ConversionCase{"OneWordKeepsTwoBlanks",
                       current_pcboard().text(84, blank_name).text(84, "JOHN"), name, "JOHN  "},
        ConversionCase{"EmptyWordBetweenTwoBlanks",
                       current_pcboard().text(84, blank_name).text(84, "JOHN  DOE"), name,
                       "JOHN  DOE"},
        ConversionCase{"NameFillingTheField",
                       current_pcboard().text(84, "ABCDEFGHIJKLMNOPQRSTUVWXY"), name,
                       "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        ConversionCase{"MinutesUsedStoredNegative", current_pcboard().word(54, -25), used, "25"},
        ConversionCase{"NodeByte255", current_pcboard().byte(111, 255), node, "255"},
        ConversionCase{"NodeByte0", current_pcboard().byte(111, 0), node, "0"},
        ConversionCase{"PortDigit2", current_pcboard().text(125, "2"), port, "2"},
        ConversionCase{"PortAsAByte", current_pcboard().byte(125, 1), port, "1"},
        ConversionCase{"PortNoDigit", current_pcboard().text(125, "X"), port, "0"},
        ConversionCase{"SpeedCutAtItsBlank", current_pcboard().text(18, "300  "), speed_and_port,
                       "300 port 1"},
        ConversionCase{"EventSlides", current_pcboard().flag(117, false).flag(119, true), event,
                       "01"},
        ConversionCase{"OldLoca", old_pcboard().text(10, "Loca"), speed_and_port, "Local port 0"},
        ConversionCase{"Old9600", old_pcboard().text(10, "9600"), speed_and_port, "9600 port 1"},
        ConversionCase{"OldGraphicsOff", old_pcboard().flag(56, false), graphics, "0 ansi 0"},
        ConversionCase{"OldGraphics7", old_pcboard().text(56, "7 "), graphics, "0 ansi 0"},
        ConversionCase{"OldGraphicsZero", old_pcboard().byte(56, 0), graphics, "0 ansi 0"},
        // 36000.0: mantissa 8CA000h, exponent 80h + 16.
        ConversionCase{"OldTenHours",
                       old_pcboard().byte(76, 0x00).byte(77, 0xA0).byte(78, 0x0C).byte(79, 0x90),
                       allowed, "600"},
        ConversionCase{"OldLimitUnderAMinute", old_pcboard().byte(78, 0x70).byte(79, 0x85), allowed,
                       "0"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Four bytes of a Microsoft binary float, lowest mantissa byte first. The top bit of the third
// byte is the sign and stands where the mantissa's leading 1 is implied; the last byte is the
// exponent plus 80h. The value is the mantissa, taken as a fraction from 0.5 up to 1, times two to
// the exponent.
struct MbfCase {
  const char* name;
  std::array<std::uint8_t, 4> bytes;
  std::int32_t seconds;
  friend void PrintTo(const MbfCase& c, std::ostream* os) { *os << c.name; }
};

class Mbf : public ::testing::TestWithParam<MbfCase> {};

TEST_P(Mbf, WholeSeconds) { EXPECT_EQ(mbf_whole_seconds(GetParam().bytes), GetParam().seconds); }

// OneHour: 61h with the implied bit is E1h, 225/256, times 2^12 is 3600. MinusNinety: B4h has the
// sign bit set, and 180/256 times 2^7 is 90. An exponent byte of 0 means zero whatever the
// mantissa holds. Fractions are dropped, so 1.5 gives 1, and a value beyond 32 bits is held at
// 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Values, Mbf,
    ::testing::Values(MbfCase{"Zero", {0x12, 0x34, 0x56, 0x00}, 0},
                      MbfCase{"One", {0x00, 0x00, 0x00, 0x81}, 1},
                      MbfCase{"OneHalf", {0x00, 0x00, 0x00, 0x80}, 0},
                      MbfCase{"OneAndAHalf", {0x00, 0x00, 0x40, 0x81}, 1},
                      MbfCase{"OneHour", {0x00, 0x00, 0x61, 0x8C}, 3600},
                      MbfCase{"MinusNinety", {0x00, 0x00, 0xB4, 0x87}, -90},
                      MbfCase{"LargestWhole", {0xFF, 0xFF, 0x7F, 0x9F}, 2147483520},
                      MbfCase{"TooLargeIsHeld", {0x00, 0x00, 0x00, 0xFF}, 2147483647}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// --- Failures --------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  // How the path is prepared before door_open. The file member is written only for file, read_only
  // and held_open; the other two setups ignore it.
  enum class Setup { file, missing, directory, read_only, held_open } setup;
  PcboardBytes file;
  int result;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class Failure : public Pcboard, public ::testing::WithParamInterface<FailureCase> {};

// Each failure comes back from door start-up with no handler installed and the file
// closed again, as it was.
TEST_P(Failure, GivesItsCode) {
  const FailureCase& c = GetParam();
  // The full path is for the host calls, create_directory and chmod; the door's own calls use the
  // bare file name.
  const std::string path = h.folder() + "/PCBOARD.SYS";
  pc::FileHandle holder = 0;
  switch (c.setup) {
    case FailureCase::Setup::file:
      h.write_file("PCBOARD.SYS", c.file.str());
      break;
    case FailureCase::Setup::missing:
      break;
    case FailureCase::Setup::directory:
      std::filesystem::create_directory(path);
      break;
    case FailureCase::Setup::read_only:
      h.write_file("PCBOARD.SYS", c.file.str());
      // Mode 0444 still allows reading, yet code 1 is expected: being able to read the file is not
      // enough for the door.
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      break;
    case FailureCase::Setup::held_open: {
      h.write_file("PCBOARD.SYS", c.file.str());
      // This holder only reads and denies nothing to others, and the door must still fail, because
      // it wants the file with sharing denied.
      const auto opened = pc::files().open("PCBOARD.SYS", pc::Access::read, pc::Sharing::deny_none);
      ASSERT_TRUE(opened.ok());
      holder = opened.value;
      break;
    }
  }
  EXPECT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), c.result);
  EXPECT_EQ(pcboard_file.open, 0);
  EXPECT_EQ(serial_port.handlers_installed, 0);
  // Released only after door_open has run; closed any earlier, it would no longer stand in the
  // door's way.
  if (c.setup == FailureCase::Setup::held_open) pc::files().close(holder);
  // Only this setup leaves an ordinary, free file behind. Opening it again proves that the door
  // let go of it, and comparing the bytes proves that the failed start changed nothing.
  if (c.setup == FailureCase::Setup::file) {
    EXPECT_EQ(try_open(), pc::DosError::none);
    EXPECT_EQ(h.read_file("PCBOARD.SYS"), c.file.str());
  }
}

// Code 1 means the file could not be opened as the door needs it, and code 2 that it opened but
// names no caller. Twenty blanks from 9 cover 9 to 28, which in the current layout also wipes the
// start of the first name at 25. The FirstNameBlank row puts a blank only in front, at 25, and
// that alone counts as no caller.
INSTANTIATE_TEST_SUITE_P(
    Codes, Failure,
    ::testing::Values(
        FailureCase{"Missing", FailureCase::Setup::missing, PcboardBytes(), 1},
        FailureCase{"Directory", FailureCase::Setup::directory, PcboardBytes(), 1},
        FailureCase{"ReadOnly", FailureCase::Setup::read_only, current_pcboard(), 1},
        FailureCase{"HeldByAnotherProgram", FailureCase::Setup::held_open, current_pcboard(), 1},
        FailureCase{"Empty", FailureCase::Setup::file, PcboardBytes(0), 2},
        FailureCase{"NoCaller", FailureCase::Setup::file,
                    current_pcboard().text(9, std::string(20, ' ')), 2},
        FailureCase{"OldNoCaller", FailureCase::Setup::file,
                    old_pcboard().text(9, std::string(20, ' ')), 2},
        FailureCase{"FirstNameBlank", FailureCase::Setup::file, current_pcboard().text(25, " X"),
                    2},
        FailureCase{"OldFirstNameBlank", FailureCase::Setup::file, old_pcboard().text(41, " "), 2},
        // Too short to hold the first name whole: no caller.
        FailureCase{"EndsInTheFirstName", FailureCase::Setup::file, current_pcboard().resize(30),
                    2}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The file is a good one, so code 9 can come only from the length of 161. The probe afterwards
// shows that this failure does not leave the file open.
TEST_F(Pcboard, ALengthTheImageCannotHoldIsMemoryShort) {
  h.write_file("PCBOARD.SYS", current_pcboard().str());
  EXPECT_EQ(read_pcboard_sys("PCBOARD.SYS", 161), 9);
  EXPECT_EQ(try_open(), pc::DosError::none);
}

// --- Short and long files ----------------------------------------------------------------

// A file of 128 bytes (as some BBSes write) reads what it holds and no more: the image is
// zero past its end and the ANSI byte at 128 is not there.
TEST_F(Pcboard, ShortFileReadsWhatItHolds) {
  // The "N" matters: a graphics letter that is on could switch ANSI on by itself and hide a wrong
  // read of the byte at 128. The colon at 114 lies within the 128 bytes, so the layout is still
  // the current one.
  ASSERT_EQ(read(current_pcboard().text(11, "N").resize(128)), 0);
  EXPECT_EQ(door_info.drop_kind, DropFileKind::pcboard);
  EXPECT_EQ(door_info.port_number, 1);
  EXPECT_EQ(term.ansi_mode, 0);
  // The real length of the file is kept, not the size of the image.
  EXPECT_EQ(pcboard_file.file_bytes, 128);
  for (std::size_t i = 128; i < pcboard_image_size; ++i) EXPECT_EQ(pcboard_image[i], 0) << i;
}

// Without the event time's colon at 114 the file is the older layout.
TEST_F(Pcboard, FileEndingBeforeTheLayoutMarkIsTheOlderLayout) {
  // At 100 bytes the file ends before offset 114, so the colon cannot be found. The sample itself
  // sets both fields checked as 0 below, so those zeros come from the cut.
  ASSERT_EQ(read(old_pcboard().resize(100)), 0);
  EXPECT_EQ(door_info.drop_kind, DropFileKind::pcboard_old);
  EXPECT_EQ(door_info.credit_minutes, 0);   // 119 is not in the file
  EXPECT_EQ(door_info.error_corrected, 0);  // nor 125
  EXPECT_EQ(text_of(door_info.logon_time), "14:00");
}

// --- The file for the whole call -----------------------------------------------------------

TEST_F(Pcboard, StaysOpenWithSharingDeniedUntilDoorExit) {
  h.write_file("PCBOARD.SYS", current_pcboard().str());
  ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  EXPECT_EQ(try_open(), pc::DosError::sharing_violation);
  door_close();
  EXPECT_EQ(try_open(), pc::DosError::none);
  EXPECT_EQ(pcboard_file.open, 0);
}

// The speed text decides local_mode, not the port: the digit 2 is still stored in port_number but
// does not make the call remote.
TEST_F(Pcboard, LocalSpeedIsALocalCallWhateverThePortDigit) {
  h.write_file("PCBOARD.SYS", current_pcboard().text(18, "Local").text(125, "2").str());
  ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  EXPECT_EQ(door_info.local_mode, 1);
  EXPECT_EQ(door_info.port_number, 2);
  door_close();
}

// The counterpart to the test above: the unchanged sample has speed 2400 and port 1, and must not
// be taken for a local call.
TEST_F(Pcboard, RemoteSpeedIsARemoteCall) {
  h.write_file("PCBOARD.SYS", current_pcboard().str());
  ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  EXPECT_EQ(door_info.local_mode, 0);
  door_close();
}

}  // namespace
