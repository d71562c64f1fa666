// Door exit: the closing message for each reason and where it goes, the lost carrier and
// CTS paths, the port and vectors given back, and the drop file handed back: PCBOARD.SYS
// with exactly the fields the call changed, every other drop file as it came.
#include "door/door_exit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "door/pcboard_sys.h"
#include "door/tick_handler.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "serial/modem.h"
#include "term/local_screen.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"
#include "tests/unit/door/door_fields.h"

namespace {

using door_test::changed_offsets;
using door_test::current_pcboard;
using door_test::old_pcboard;
using Offsets = std::vector<std::size_t>;

constexpr char local_door_sys[] =
    "COM0:\r\n0\r\n8\r\n1\r\n0\r\nY\r\nN\r\nN\r\nN\r\nJOHN DOE\r\nTOWN\r\n";

class DoorExit : public ::testing::Test {
 protected:
  // A local call from a short DOOR.SYS, started and ready to end.
  void start_local_call() {
    h.write_file("DOOR.SYS", local_door_sys);
    ASSERT_EQ(door_open("DOOR.SYS", nullptr, nullptr), 0);
  }
  // The screen row (1-based) that shows the text, or 0.
  int row_showing(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (testing_support::row_text(h.screen(), row).find(text) != std::string::npos) return row;
    }
    return 0;
  }
  // The attribute of the first cell that shows the text.
  int attribute_of(const std::string& text) {
    const int row = row_showing(text);
    const std::size_t column = testing_support::row_text(h.screen(), row).find(text);
    return h.screen().at(row - 1, static_cast<int>(column)).attribute;
  }
  static bool door_handlers_gone() {
    return serial_port.handlers_installed == 0 &&
           pc::get_vector(pc::vec::timer) != pc::InterruptVector(clock_tick_handler);
  }

  testing_support::DoorHarness h;
};

// --- The closing message -------------------------------------------------------------------

struct MessageCase {
  const char* name;
  std::uint8_t reason;
  const char* text;
  int lines_down;  // from the cursor before door exit: its line end, and the message's own
  friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class ExitMessage : public DoorExit, public ::testing::WithParamInterface<MessageCase> {};

// With the caller still there, a line end comes first and the message (which opens with
// one of its own, but for the normal return) follows on both sides.
TEST_P(ExitMessage, ShowsTheReason) {
  start_local_call();
  const int row = local_cursor_row();
  door_info.exit_reason = GetParam().reason;
  door_close();
  EXPECT_EQ(row_showing(GetParam().text), row + GetParam().lines_down)
      << testing_support::screen_text(h.screen());
  EXPECT_TRUE(door_handlers_gone());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ExitMessage,
    ::testing::Values(
        MessageCase{"NormalReturn", 0, "Returning to system, Please wait...", 1},
        MessageCase{"CarrierLost", 1, "CARRIER LOST!!", 2},
        MessageCase{"KeyboardTimeout", 2, "Automatic disconnect, Keyboard Timeout!", 2},
        MessageCase{"SysopReturn", 3, "Sysop has requested your return to the board...", 2},
        MessageCase{"TimeExpired", 4, " Returning to system, time Expired!", 2},
        MessageCase{"UnknownReasonIsANormalReturn", 9, "Returning to system, Please wait...", 1}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(DoorExit, ColourTerminalGetsTheExitColour) {
  start_local_call();
  door_info.graphics = 1;
  door_info.exit_colour = 12;
  door_close();
  EXPECT_EQ(attribute_of("Returning to system"), 0x0C);
}

TEST_F(DoorExit, NoColourWithoutGraphics) {
  start_local_call();
  door_info.graphics = 0;
  door_info.exit_colour = 12;
  door_close();
  EXPECT_EQ(attribute_of("Returning to system"), 0x07);
}

// --- Carrier and CTS ----------------------------------------------------------------------

// The caller is gone: the sysop alone sees the carrier message (the display forced on),
// with no line end before it.
TEST_F(DoorExit, LostCarrierShowsOnTheLocalScreenOnly) {
  start_local_call();
  const int row = local_cursor_row();
  door_info.display_on = 0;
  door_info.exit_reason = 2;
  door_info.offhook_on_carrier_loss = 1;
  serial_port.carrier_lost = 1;
  door_close();
  EXPECT_EQ(door_info.exit_reason, 1);
  EXPECT_EQ(door_info.display_on, 1);
  EXPECT_EQ(row_showing("CARRIER LOST!!"), row + 1);
  EXPECT_TRUE(door_handlers_gone());
}

// CTS blocked and the carrier lost: the queue is dropped, the reason kept, and the display
// is not forced on.
TEST_F(DoorExit, LostCarrierWithCtsBlockedKeepsTheReason) {
  start_local_call();
  serial_port.cts_blocked = 1;
  serial_port.xoff_held = 1;
  serial_port.carrier_lost = 1;
  door_info.exit_reason = 2;
  door_info.display_on = 0;
  door_close();
  EXPECT_EQ(door_info.exit_reason, 2);
  EXPECT_EQ(door_info.display_on, 0);
  EXPECT_EQ(serial_port.xoff_held, 0);
  EXPECT_EQ(row_showing("Keyboard Timeout"), 0);
  EXPECT_TRUE(door_handlers_gone());
}

TEST_F(DoorExit, CtsBlockedWithCarrierStillTellsTheCaller) {
  start_local_call();
  const int row = local_cursor_row();
  serial_port.cts_blocked = 1;
  serial_port.xoff_held = 1;
  door_info.exit_reason = 3;
  door_close();
  EXPECT_EQ(serial_port.xoff_held, 0);
  EXPECT_EQ(row_showing("Sysop has requested your return"), row + 2);
}

// exit_requested is cleared around the port's close (so that its drain runs) and put back.
TEST_F(DoorExit, ExitRequestedIsPutBack) {
  start_local_call();
  door_info.exit_requested = 1;
  door_close();
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_TRUE(door_handlers_gone());
}

// --- PCBOARD.SYS handed back ----------------------------------------------------------------

class PcboardExit : public DoorExit {
 protected:
  void start(const std::string& file) {
    before = file;
    h.write_file("PCBOARD.SYS", file);
    ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  }
  Offsets end() {
    door_close();
    after = h.read_file("PCBOARD.SYS");
    return changed_offsets(before, after);
  }
  std::int16_t word_after(std::size_t offset) const {
    return static_cast<std::int16_t>(static_cast<unsigned char>(after[offset]) |
                                     static_cast<unsigned char>(after[offset + 1]) << 8);
  }

  std::string before;
  std::string after;
};

// Nothing changed during the call: the 10 credit minutes go back as 10, the file as it was.
TEST_F(PcboardExit, UnchangedCallLeavesTheFileAsItWas) {
  start(current_pcboard().str());
  EXPECT_EQ(end(), Offsets{});
  EXPECT_EQ(word_after(78), 10);
  EXPECT_TRUE(door_handlers_gone());
}

// The credit the call added, the sysop's printer toggle and the clock's minutes left are
// the only bytes that change: credit at 78 (10 to 15, low byte), "-1" over " 0" at 2 and
// 3, minutes left at 109 (30 to 25, low byte).
TEST_F(PcboardExit, WritesBackExactlyTheChangedFields) {
  start(current_pcboard().str());
  door_info.credit_minutes = static_cast<std::int16_t>(door_info.credit_minutes + 5);
  pcboard_image[2] = '-';
  pcboard_image[3] = '1';
  pcboard_store_word(pcboard_offset::minutes_left, 25);
  EXPECT_EQ(end(), (Offsets{2, 3, 78, 109}));
  EXPECT_EQ(word_after(78), 15);
  EXPECT_EQ(word_after(109), 25);
  EXPECT_EQ(door_info.credit_minutes, 0);
  EXPECT_EQ(call_clock.credit_at_start, 15);
}

// The credit the clock set aside at start-up and what the call added, together.
TEST_F(PcboardExit, CreditIsTheStartCreditPlusTheCallsMinutes) {
  start(current_pcboard().str());
  ASSERT_EQ(call_clock.credit_at_start, 10);
  door_info.credit_minutes = -3;
  EXPECT_EQ(end(), Offsets{78});
  EXPECT_EQ(word_after(78), 7);
}

TEST_F(PcboardExit, OlderLayoutCreditIsAt119) {
  start(old_pcboard().str());
  door_info.credit_minutes = static_cast<std::int16_t>(door_info.credit_minutes + 3);
  EXPECT_EQ(end(), Offsets{119});
  EXPECT_EQ(word_after(119), 13);
}

// A 128-byte file goes back as 128 bytes, with what the call wrote to the image past its
// end left out.
TEST_F(PcboardExit, ShortFileKeepsItsLength) {
  start(current_pcboard().resize(128).str());
  pcboard_image[150] = 'X';
  EXPECT_EQ(end(), Offsets{});
  EXPECT_EQ(after.size(), 128u);
}

TEST_F(PcboardExit, LongerFileKeepsWhatFollowsTheImage) {
  start(current_pcboard().resize(200).text(160, "TRAILER").str());
  door_info.credit_minutes = 20;
  EXPECT_EQ(end(), Offsets{78});
  EXPECT_EQ(after.size(), 200u);
}

// The DOS file API with a write that fails, or that throws as nothing in DOS can.
class FaultyWrites final : public door_test::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  pc::DosResult<std::size_t> write(pc::FileHandle, std::span<const std::uint8_t>) override {
    if (throw_on_write) throw std::runtime_error("write");
    return {0, pc::DosError::access_denied};
  }
  pc::DosError close(pc::FileHandle handle) override {
    ++closes;
    return ForwardingFiles::close(handle);
  }
  bool throw_on_write = false;
  int closes = 0;
};

// A failing write is not reported: the file is closed and the call ends all the same.
TEST_F(PcboardExit, FailingWriteStillClosesEverything) {
  FaultyWrites files(*h.machine.dos().files());
  h.machine.dos().set_files(&files);
  start(current_pcboard().str());
  door_info.credit_minutes = 20;
  EXPECT_EQ(end(), Offsets{});
  EXPECT_EQ(files.closes, 1);
  EXPECT_EQ(pcboard_file.open, 0);
  EXPECT_GE(row_showing("Returning to system"), 1);
  EXPECT_TRUE(door_handlers_gone());
}

// Whatever goes wrong on the way out, the vectors are given back before it goes on.
TEST_F(PcboardExit, VectorsComeBackEvenWhenSomethingThrows) {
  FaultyWrites files(*h.machine.dos().files());
  h.machine.dos().set_files(&files);
  start(current_pcboard().str());
  files.throw_on_write = true;
  EXPECT_THROW(door_close(), std::runtime_error);
  EXPECT_TRUE(door_handlers_gone());
}

// --- The shipped samples ----------------------------------------------------------------------

struct SampleCase {
  const char* name;
  const char* path;  // under examples/
  DropFileKind kind;
  friend void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }
};

class Sample : public DoorExit, public ::testing::WithParamInterface<SampleCase> {};

// Each sample starts a local call and comes back from it byte for byte as it was.
TEST_P(Sample, ComesBackUnchanged) {
  const char* source = std::getenv("OMPAIR_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path sample = std::filesystem::path(source) / "examples" / GetParam().path;
  std::ifstream in(sample, std::ios::binary);
  ASSERT_TRUE(in) << sample;
  std::ostringstream contents;
  contents << in.rdbuf();
  const std::string name = sample.filename().string();
  h.write_file(name, contents.str());
  h.keyboard.type("john doe\r");  // GENERIC.SYS asks the name
  ASSERT_EQ(door_open(name.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(door_info.drop_kind, GetParam().kind);
  EXPECT_EQ(door_info.local_mode, 1);
  EXPECT_NE(door_info.user_name[0], '\0');
  door_close();
  EXPECT_EQ(h.read_file(name), contents.str());
  EXPECT_TRUE(door_handlers_gone());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Sample,
    ::testing::Values(SampleCase{"DoorSys", "DOOR.SYS", DropFileKind::door_sys},
                      SampleCase{"Dorinfo", "DORINFO1.DEF", DropFileKind::dorinfo},
                      SampleCase{"Callinfo", "CALLINFO.BBS", DropFileKind::callinfo},
                      SampleCase{"Generic", "GENERIC.SYS", DropFileKind::generic},
                      SampleCase{"Door32Sys", "DOOR32.SYS", DropFileKind::door32},
                      SampleCase{"Pcboard", "PCBOARD.SYS", DropFileKind::pcboard},
                      SampleCase{"OlderPcboard", "older-pcboard/PCBOARD.SYS",
                                 DropFileKind::pcboard_old}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
