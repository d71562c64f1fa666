// Door start-up on the virtual PC: recognising the drop file by its own name, reading
// GENERIC.SYS and its name prompt, the file's errors, and the door's state afterwards.
#include "door/door_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "clock/call_clock.h"
#include "door/door_handlers.h"
#include "door/door_info.h"
#include "door/door_state.h"
#include "door/text.h"
#include "door/tick_handler.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "sysop/sysop_keys.h"
#include "term/local_screen.h"
#include "term/prompts.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"
#include "tests/unit/door/door_fields.h"

namespace {

// Each test swaps a counting wrapper in for the DOS file API, writes a drop file into the harness
// folder, queues the keys for the name prompt and then calls door_open, except one that calls
// read_text_drop_file directly. The outcome is judged from four places: the returned code, the
// global call records, the interrupt vectors and the wrapper's counters. A failed start must leave
// none of the door's handlers in the vectors and no file handle open. The path tables check the
// choice of kind without any file on disk, so a recognised name still ends in the error for a file
// that cannot be opened.
constexpr std::uint8_t timer_vector = 0x08;
constexpr std::uint8_t video_vector = 0x10;
constexpr std::uint8_t dos_vector = 0x21;
constexpr std::uint8_t break_vector = 0x23;

// The DOS file API with a count of what the door opens, how, and what it closes again.
class CountingFiles final : public door_test::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;

  // Attempts and successes are counted apart: opens goes up even when the open fails, open_handles
  // only when a handle came back. A missing DOOR.SYS thus gives opens 1 and open_handles 0. Files
  // made through create or create_new are not counted.
  pc::DosResult<pc::FileHandle> open(const std::string& path, pc::Access access,
                                     pc::Sharing sharing, pc::Translation translation) override {
    ++opens;
    last_access = access;
    last_sharing = sharing;
    const auto result = ForwardingFiles::open(path, access, sharing, translation);
    if (result.ok()) ++open_handles;
    return result;
  }
  // The count drops before the real close and whatever that returns, so a handle left open shows
  // as 1 and a single handle closed twice as -1. A check for 0 catches both.
  pc::DosError close(pc::FileHandle handle) override {
    --open_handles;
    return ForwardingFiles::close(handle);
  }

  int opens = 0;
  int open_handles = 0;
  // The starting values of this and last_sharing differ from the read/write, deny-none pair the
  // GENERIC.SYS test expects, so that test cannot pass on values no open has set.
  pc::Access last_access = pc::Access::read;
  pc::Sharing last_sharing = pc::Sharing::compatibility;
};

class DoorOpen : public ::testing::Test {
 protected:
  // The swap waits for the constructor body, when both members exist. By then the wrapper already
  // refers to the real API; built after the swap, it would forward to itself.
  DoorOpen() { h.machine.dos().set_files(&files); }

  // Whether the door's handlers are in the four vectors door_comm_open takes.
  static bool handlers_installed() {
    return pc::get_vector(timer_vector) == pc::InterruptVector(clock_tick_handler) &&
           pc::get_vector(video_vector) == pc::InterruptVector(video_hook) &&
           pc::get_vector(dos_vector) == pc::InterruptVector(dos_output_hook) &&
           pc::get_vector(break_vector) == pc::InterruptVector(break_handler);
  }
  // Whether none of the door's handlers is in any of the four vectors.
  static bool no_handler_installed() {
    // Not the negation of handlers_installed: with only some of the four handlers in place both
    // functions return false, so a half-done start or a half-done clean-up fails either check.
    return pc::get_vector(timer_vector) != pc::InterruptVector(clock_tick_handler) &&
           pc::get_vector(video_vector) != pc::InterruptVector(video_hook) &&
           pc::get_vector(dos_vector) != pc::InterruptVector(dos_output_hook) &&
           pc::get_vector(break_vector) != pc::InterruptVector(break_handler);
  }

  testing_support::DoorHarness h;
  // Must stay declared after h, because its initialiser asks h for the real file API and members
  // are built in declaration order.
  CountingFiles files{*h.machine.dos().files()};
};

// --- The file's own name decides the kind ---------------------------------------------

struct PathCase {
  const char* name;
  const char* path;  // no such file exists
  // 1 where the name is recognised but the file cannot be opened, 3 where the last part of the
  // path is no known drop file name.
  int result;
  // Not compared in the rows that expect 3; the generic given there only fills the field.
  DropFileKind kind;
  // Two characters, padded with blanks. A DORINFO file's digit lands here, "2 " for DORINFO2.DEF,
  // and the other names leave two blanks, even DOOR.SYS inside a folder called DORINFO1.DEF.
  const char* node;
  // googletest finds this by argument-dependent lookup and prints the case name when a test fails,
  // where it would otherwise dump the raw bytes of the struct.
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class DropFilePath : public DoorOpen, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DropFilePath, DecidesTheKind) {
  const PathCase& c = GetParam();
  EXPECT_EQ(door_open(c.path, nullptr, nullptr), c.result);
  if (c.result != open_result::unknown_name) {
    EXPECT_EQ(door_info.drop_kind, c.kind);
  }
  EXPECT_EQ(text_of(door_info.node), c.node);
  EXPECT_TRUE(no_handler_installed());
  EXPECT_EQ(files.open_handles, 0);
  // An unknown name has to be refused before the file system is asked at all, whereas a recognised
  // one gets as far as a failed open.
  if (c.result == open_result::unknown_name) {
    EXPECT_EQ(files.opens, 0);
  }
}

// Both / and \ end a folder's name; what the folders are called tells nothing.
INSTANTIATE_TEST_SUITE_P(
    Paths, DropFilePath,
    ::testing::Values(
        PathCase{"BareName", "DOOR.SYS", 1, DropFileKind::door_sys, "  "},
        PathCase{"LowerCase", "c:\\bbs\\door.sys", 1, DropFileKind::door_sys, "  "},
        PathCase{"PcboardFolderDosPath", "C:\\PCBOARD\\DOOR.SYS", 1, DropFileKind::door_sys, "  "},
        PathCase{"PcboardFolders", "pcboard/node1/DOOR.SYS", 1, DropFileKind::door_sys, "  "},
        PathCase{"PcboardSys", "/bbs/pcboard.sys", 1, DropFileKind::pcboard, "  "},
        PathCase{"PcboardSysInDoorSysFolder", "C:\\DOOR.SYS\\PCBOARD.SYS", 1, DropFileKind::pcboard,
                 "  "},
        PathCase{"DorinfoFolder", "C:\\DORINFO\\DOOR.SYS", 1, DropFileKind::door_sys, "  "},
        PathCase{"DorinfoNamedFolder", "bbs/DORINFO1.DEF/DOOR.SYS", 1, DropFileKind::door_sys,
                 "  "},
        PathCase{"DorinfoNode", "C:\\NODE2\\DORINFO2.DEF", 1, DropFileKind::dorinfo, "2 "},
        PathCase{"DorinfoNodeInFolder", "dorinfo/DORINFO3.DEF", 1, DropFileKind::dorinfo, "3 "},
        PathCase{"DorinfoNodeLowerCase", "/bbs/node3/dorinfo3.def", 1, DropFileKind::dorinfo, "3 "},
        PathCase{"DorinfoNodeAfterMixedSeparators", "C:\\BBS/NODE4\\DORINFO4.DEF", 1,
                 DropFileKind::dorinfo, "4 "},
        PathCase{"Callinfo", "C:\\BBS\\CALLINFO.BBS", 1, DropFileKind::callinfo, "  "},
        PathCase{"GenericInCallinfoFolder", "callinfo/GENERIC.SYS", 1, DropFileKind::generic, "  "},
        PathCase{"Generic", "/bbs/generic.sys", 1, DropFileKind::generic, "  "},
        PathCase{"NoKnownName", "C:\\BBS\\USER.DAT", 3, DropFileKind::generic, "  "},
        PathCase{"KnownFolderOnly", "/bbs/DOOR.SYS/USER.DAT", 3, DropFileKind::generic, "  "},
        PathCase{"PcboardFolderOnly", "C:\\PCBOARD\\USER.DAT", 3, DropFileKind::generic, "  "},
        PathCase{"EndsWithAFolder", "bbs/DOOR.SYS/", 3, DropFileKind::generic, "  "},
        PathCase{"EmptyPath", "", 3, DropFileKind::generic, "  "}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A DOOR.SYS in a folder named after another drop file is read as the DOOR.SYS it is: the
// caller's name comes from its line 10.
TEST_F(DoorOpen, DoorSysUnderAPcboardFolderIsReadAsDoorSys) {
  std::filesystem::create_directories(h.folder() + "/pcboard/node1");
  // The first ten lines of a DOOR.SYS for a local call: port, speeds, node, the four
  // toggles, the caller's name.
  h.write_file("pcboard/node1/DOOR.SYS",
               "COM0:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nY\r\nN\r\nJOHN Q PUBLIC\r\n");
  ASSERT_EQ(door_open("pcboard/node1/DOOR.SYS", nullptr, nullptr), open_result::ok);
  EXPECT_EQ(door_info.drop_kind, DropFileKind::door_sys);
  EXPECT_EQ(text_of(door_info.user_name), "JOHN Q PUBLIC");
  door_comm_close();
}

// A null path gets the same answer as a name that is not recognised. The empty path, a different
// input, is in the table above.
TEST_F(DoorOpen, NoPathFailsAndTouchesNothing) {
  EXPECT_EQ(door_open(nullptr, nullptr, nullptr), open_result::unknown_name);
  EXPECT_EQ(files.opens, 0);
  EXPECT_TRUE(no_handler_installed());
}

// --- GENERIC.SYS -----------------------------------------------------------------------

TEST_F(DoorOpen, GenericSysOnComZeroIsALocalCall) {
  h.write_file("GENERIC.SYS", "SYSOP NAME\r\nCOM0:\r\n45\r\n");
  // The keys are queued first because the name prompt runs inside door_open, which does not return
  // until it is answered. The \r ends the answer.
  h.keyboard.type("john doe\r");
  ASSERT_EQ(door_open("GENERIC.SYS", nullptr, nullptr), open_result::ok);
  EXPECT_EQ(door_info.local_mode, 1);
  EXPECT_EQ(door_info.minutes_left, 45);
  EXPECT_EQ(text_of(door_info.connect_speed), "Local");
  EXPECT_EQ(door_info.port_number, 0);
  EXPECT_EQ(door_info.display_on, 1);
  // The name prompt and the answer were erased again.
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(testing_support::row_text(h.screen(), row), "") << row;
  // The file was opened read/write deny-none, and closed again.
  EXPECT_EQ(files.opens, 1);
  EXPECT_EQ(files.last_access, pc::Access::read_write);
  EXPECT_EQ(files.last_sharing, pc::Sharing::deny_none);
  EXPECT_EQ(files.open_handles, 0);
  // The state the game starts from.
  EXPECT_TRUE(handlers_installed());
  EXPECT_EQ(door_info.exit_requested, 0);
  // The name typed at the prompt must not stay behind as a command for the game to read.
  EXPECT_EQ(text_of(term.command_line), "");
  EXPECT_NE(prompts.file_buffer, nullptr);
  EXPECT_EQ(text_of(door_info.call_date), "12/22/26");
  EXPECT_EQ(text_of(door_info.start_time), "14:30:00");
  EXPECT_EQ(text_of(call_clock.clock_now), "14:30:00");
  EXPECT_EQ(text_of(door_info.logon_time), "14:30");
}

TEST_F(DoorOpen, GenericSysOnComTwoIsARemoteCall) {
  h.write_file("GENERIC.SYS", "SYSOP NAME\r\nCOM2:\r\n30\r\n");
  // The name comes from the local keyboard here too, although the file describes a remote call.
  h.keyboard.type("john doe\r");
  ASSERT_EQ(door_open("GENERIC.SYS", nullptr, nullptr), open_result::ok);
  EXPECT_EQ(door_info.local_mode, 0);
  EXPECT_EQ(door_info.port_number, 2);
  // The three lines of the file hold no speed. A local call gets the word "Local" in this field, a
  // remote one leaves it empty.
  EXPECT_EQ(text_of(door_info.connect_speed), "");
  EXPECT_EQ(door_info.minutes_left, 30);
  EXPECT_TRUE(handlers_installed());
}

// The file is opened by the path as given: on Linux a lower-case name is another file.
TEST_F(DoorOpen, LowerCasePathOpensTheFileAsNamed) {
  // The lines end in a bare \n here, and the 45 minutes must still be found on the third line.
  h.write_file("generic.sys", "SYSOP NAME\nCOM0:\n45\n");
  h.keyboard.type("\r");
  ASSERT_EQ(door_open("generic.sys", nullptr, nullptr), open_result::ok);
  EXPECT_EQ(door_info.drop_kind, DropFileKind::generic);
  EXPECT_EQ(door_info.minutes_left, 45);
}

struct NameCase {
  const char* name;
  const char* typed;
  // Stored in capitals and cut to 25 characters. The 28 typed for "maximilian bartholomew smith"
  // keep 10 + 1 + 11 + 1 letters and blanks and then just "SM".
  const char* user_name;
  // The part of the name before its first blank; empty when Enter alone was typed.
  const char* first_name;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class CallerName : public DoorOpen, public ::testing::WithParamInterface<NameCase> {};

// An empty name is no error, so door_open still returns ok. For the long name the last check also
// shows that the three letters cut off do not end up in the command line.
TEST_P(CallerName, IsTakenAsTyped) {
  h.write_file("GENERIC.SYS", "SYSOP NAME\r\nCOM0:\r\n45\r\n");
  h.keyboard.type(GetParam().typed);
  ASSERT_EQ(door_open("GENERIC.SYS", nullptr, nullptr), open_result::ok);
  EXPECT_EQ(text_of(door_info.user_name), GetParam().user_name);
  EXPECT_EQ(text_of(door_info.first_name), GetParam().first_name);
  EXPECT_EQ(text_of(term.command_line), "");
}

INSTANTIATE_TEST_SUITE_P(Names, CallerName,
                         ::testing::Values(NameCase{"FirstAndLast", "john doe\r", "JOHN DOE",
                                                    "JOHN"},
                                           NameCase{"Empty", "\r", "", ""},
                                           NameCase{"CutTo25", "maximilian bartholomew smith\r",
                                                    "MAXIMILIAN BARTHOLOMEW SM", "MAXIMILIAN"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// --- The file ------------------------------------------------------------------------

struct FileCase {
  const char* name;
  enum class Setup { missing, empty, read_only, directory } setup;
  // 1 when the open itself fails, 2 when the file opens but holds nothing.
  int result;
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class DropFileErrors : public DoorOpen, public ::testing::WithParamInterface<FileCase> {};

// A directory in the drop file's place cannot be opened (1), like a missing file.
TEST_P(DropFileErrors, FailBeforeAnyHandler) {
  const std::string path = h.folder() + "/GENERIC.SYS";
  switch (GetParam().setup) {
    case FileCase::Setup::missing:
      break;
    // The one case here in which a handle is obtained, so the open_handles check below proves that
    // the error path closes it.
    case FileCase::Setup::empty:
      h.write_file("GENERIC.SYS", "");
      break;
    case FileCase::Setup::read_only:
      h.write_file("GENERIC.SYS", "SYSOP NAME\r\nCOM0:\r\n45\r\n");
      // The contents are those of a good local call, which leaves the mode as the sole cause of
      // failure: the door asks for read/write access and 0444 grants no writing.
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      break;
    case FileCase::Setup::directory:
      std::filesystem::create_directory(path);
      break;
  }
  EXPECT_EQ(door_open("GENERIC.SYS", nullptr, nullptr), GetParam().result);
  EXPECT_TRUE(no_handler_installed());
  EXPECT_EQ(files.open_handles, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, DropFileErrors,
                         ::testing::Values(FileCase{"Missing", FileCase::Setup::missing, 1},
                                           FileCase{"Empty", FileCase::Setup::empty, 2},
                                           FileCase{"ReadOnly", FileCase::Setup::read_only, 1},
                                           FileCase{"Directory", FileCase::Setup::directory, 1}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(DoorOpen, OnlyTheFirst4095BytesAreRead) {
  // The 4095th byte is the first digit of the minutes line.
  const std::string sysop(4095 - 2 - 7 - 1, 'S');
  // 4085 letters, 2 for the line end and 7 for the COM2: line make 4094 bytes, so the 4 is byte
  // 4095 and the 5 is byte 4096. Reading one byte more would give 45 minutes, one byte less would
  // give no digit.
  h.write_file("GENERIC.SYS", sysop + "\r\nCOM2:\r\n45\r\n" + std::string(100, 'X'));
  // Set by hand because read_text_drop_file is called directly, without door_open to derive the
  // kind from the name.
  door_info.drop_kind = DropFileKind::generic;
  ASSERT_EQ(read_text_drop_file("GENERIC.SYS"), open_result::ok);
  EXPECT_EQ(door_info.port_number, 2);
  EXPECT_EQ(door_info.minutes_left, 4);
  EXPECT_EQ(files.open_handles, 0);
}

TEST_F(DoorOpen, FileBufferIsTakenOnceForTheRun) {
  h.write_file("GENERIC.SYS", "SYSOP NAME\r\nCOM0:\r\n45\r\n");
  // One Enter for each of the two door_open calls, since both ask for the name.
  h.keyboard.type("\r\r");
  ASSERT_EQ(door_open("GENERIC.SYS", nullptr, nullptr), open_result::ok);
  std::uint8_t* const first = prompts.file_buffer;
  door_comm_close();
  door_library_reset();
  ASSERT_EQ(door_open("GENERIC.SYS", nullptr, nullptr), open_result::ok);
  // The buffer outlives both the close and the library reset, and the second start must use it
  // again and not allocate another.
  EXPECT_EQ(prompts.file_buffer, first);
}

}  // namespace
