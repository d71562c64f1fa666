// Drop files that are damaged or not drop files at all: cut short at every byte, lines of
// 10,000 characters, random bytes, a Ctrl-Z in the middle, and files that cannot be
// opened. Each gives a result code, or a call with what the file held and the defaults
// for the rest; the drop file comes back as it was; nothing is read past what the file
// holds (the sanitizer build checks the reading itself).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "door/door_state.h"
#include "door/pcboard_sys.h"
#include "serial/comm.h"
#include "tests/support/door_harness.h"
#include "tests/unit/door/door_fields.h"

namespace {

using door_test::join_lines;

struct Format {
  const char* name;
  const char* file;
  std::string sample;
  friend void PrintTo(const Format& c, std::ostream* os) { *os << c.name; }
};

struct TextFormat {
  const char* name;
  const char* file;
  door_test::Lines lines;
  friend void PrintTo(const TextFormat& c, std::ostream* os) { *os << c.name; }
};

const TextFormat text_formats[] = {
    {"DoorSys", "DOOR.SYS", door_test::door_sys()},
    {"Dorinfo", "DORINFO1.DEF", door_test::dorinfo()},
    {"Callinfo", "CALLINFO.BBS", door_test::callinfo()},
    {"GenericSys", "GENERIC.SYS", door_test::generic_sys()},
};

const Format formats[] = {
    {"DoorSys", "DOOR.SYS", join_lines(door_test::door_sys())},
    {"Dorinfo", "DORINFO1.DEF", join_lines(door_test::dorinfo())},
    {"Callinfo", "CALLINFO.BBS", join_lines(door_test::callinfo())},
    {"GenericSys", "GENERIC.SYS", join_lines(door_test::generic_sys())},
    {"Pcboard", "PCBOARD.SYS", door_test::current_pcboard().str()},
    {"OlderPcboard", "PCBOARD.SYS", door_test::old_pcboard().str()},
};

// One whole call from a drop file's contents on a fresh door: the start-up result, and
// for a call that started, its end. The file must come back as it went in.
class Caller {
 public:
  explicit Caller(testing_support::DoorHarness& h) : h_(h) {}

  int call(const char* file, const std::string& contents) {
    door_library_reset();
    h_.write_file(file, contents);
    if (!name_typed_) h_.keyboard.type("\r");  // GENERIC.SYS asks the caller's name
    name_typed_ = true;
    const int result = door_open(file, nullptr, nullptr);
    if (result == 0) {
      if (door_info.drop_kind == DropFileKind::generic) name_typed_ = false;
      door_close();
    }
    EXPECT_EQ(serial_port.handlers_installed, 0);
    EXPECT_EQ(pcboard_file.open, 0);
    EXPECT_EQ(h_.read_file(file), contents) << "the call changed the file";
    return result;
  }

 private:
  testing_support::DoorHarness& h_;
  bool name_typed_ = false;
};

class BadDropFile : public ::testing::TestWithParam<Format> {
 protected:
  int call(const std::string& contents) { return caller.call(GetParam().file, contents); }

  testing_support::DoorHarness h;
  Caller caller{h};
};

class BadTextDropFile : public ::testing::TestWithParam<TextFormat> {
 protected:
  int call(const std::string& contents) { return caller.call(GetParam().file, contents); }

  testing_support::DoorHarness h;
  Caller caller{h};
};

// Cut after every byte: an empty file cannot be read (2); a text drop file always starts
// a call with what it holds; a PCBOARD.SYS needs its caller and first name.
TEST_P(BadDropFile, CutShortAtEveryByte) {
  const std::string& sample = GetParam().sample;
  const bool pcboard = std::string(GetParam().file) == "PCBOARD.SYS";
  for (std::size_t length = 0; length <= sample.size(); ++length) {
    const int result = call(sample.substr(0, length));
    if (length == 0) {
      EXPECT_EQ(result, 2);
    } else if (pcboard) {
      EXPECT_TRUE(result == 0 || result == 2) << length << ": " << result;
    } else {
      EXPECT_EQ(result, 0) << length;
    }
  }
}

// Each line in turn made 10,000 characters long: the fields stay within their sizes and
// the lines after it (past the 4095 bytes read) keep their defaults.
TEST_P(BadTextDropFile, LinesOfTenThousandCharacters) {
  const door_test::Lines& lines = GetParam().lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    door_test::Lines long_one = lines;
    long_one[i] = std::string(10000, lines[i].empty() ? '9' : lines[i][0]);
    EXPECT_EQ(call(join_lines(long_one)), 0) << "line " << i + 1;
  }
}

// Random bytes of random lengths, the same on every run.
TEST_P(BadDropFile, RandomBytes) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> length_of(1, 6000);
  std::uniform_int_distribution<int> byte_of(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<std::size_t>(length_of(random)), '\0');
    for (char& b : bytes) b = static_cast<char>(byte_of(random));
    const int result = call(bytes);
    EXPECT_TRUE(result == 0 || result == 2) << round << ": " << result;
  }
}

// A Ctrl-Z before the file's end ends a text drop file there: the call reads as the part
// before it would.
TEST_P(BadTextDropFile, CtrlZInTheMiddle) {
  const std::string sample = join_lines(GetParam().lines);
  const std::size_t middle = sample.size() / 2;
  ASSERT_EQ(call(sample.substr(0, middle)), 0);
  const std::string expected = door_test::fields_set();
  ASSERT_EQ(call(sample.substr(0, middle) + '\x1A' + sample.substr(middle)), 0);
  EXPECT_EQ(door_test::fields_set(), expected);
}

// In a PCBOARD.SYS a Ctrl-Z is a byte like any other.
TEST(PcboardSysBytes, CtrlZIsAByteLikeAnyOther) {
  testing_support::DoorHarness h;
  h.write_file("PCBOARD.SYS", door_test::current_pcboard().text(40, "\x1A\x1A").str());
  ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  EXPECT_EQ(door_info.time_allowed, 60);
  door_close();
}

INSTANTIATE_TEST_SUITE_P(Formats, BadDropFile, ::testing::ValuesIn(formats),
                         [](const auto& test_case) { return std::string(test_case.param.name); });
INSTANTIATE_TEST_SUITE_P(Formats, BadTextDropFile, ::testing::ValuesIn(text_formats),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

struct UnopenableCase {
  const char* name;
  const char* file;
  enum class Setup { missing, read_only, directory, empty, end_mark_only } setup;
  int result;
  friend void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }
};

class UnopenableDropFile : public ::testing::TestWithParam<UnopenableCase> {
 protected:
  testing_support::DoorHarness h;
};

TEST_P(UnopenableDropFile, GivesItsCode) {
  const UnopenableCase& c = GetParam();
  const std::string path = h.folder() + "/" + c.file;
  switch (c.setup) {
    case UnopenableCase::Setup::missing:
      break;
    case UnopenableCase::Setup::read_only:
      h.write_file(c.file, "COM0:\r\n0\r\n");
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      break;
    case UnopenableCase::Setup::directory:
      std::filesystem::create_directory(path);
      break;
    case UnopenableCase::Setup::empty:
      h.write_file(c.file, "");
      break;
    case UnopenableCase::Setup::end_mark_only:
      h.write_file(c.file, "\x1A");
      break;
  }
  EXPECT_EQ(door_open(c.file, nullptr, nullptr), c.result);
  EXPECT_EQ(serial_port.handlers_installed, 0);
}

using S = UnopenableCase::Setup;

INSTANTIATE_TEST_SUITE_P(
    Files, UnopenableDropFile,
    ::testing::Values(UnopenableCase{"DoorSysMissing", "DOOR.SYS", S::missing, 1},
                      UnopenableCase{"DoorSysReadOnly", "DOOR.SYS", S::read_only, 1},
                      UnopenableCase{"DoorSysDirectory", "DOOR.SYS", S::directory, 1},
                      UnopenableCase{"DoorSysEmpty", "DOOR.SYS", S::empty, 2},
                      UnopenableCase{"DoorSysEndMarkOnly", "DOOR.SYS", S::end_mark_only, 2},
                      UnopenableCase{"DorinfoMissing", "DORINFO1.DEF", S::missing, 1},
                      UnopenableCase{"DorinfoReadOnly", "DORINFO1.DEF", S::read_only, 1},
                      UnopenableCase{"DorinfoDirectory", "DORINFO1.DEF", S::directory, 1},
                      UnopenableCase{"DorinfoEmpty", "DORINFO1.DEF", S::empty, 2},
                      UnopenableCase{"CallinfoMissing", "CALLINFO.BBS", S::missing, 1},
                      UnopenableCase{"CallinfoReadOnly", "CALLINFO.BBS", S::read_only, 1},
                      UnopenableCase{"CallinfoDirectory", "CALLINFO.BBS", S::directory, 1},
                      UnopenableCase{"CallinfoEmpty", "CALLINFO.BBS", S::empty, 2}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
