// The pages of the status rows: the normal page of real calls against golden rows (text
// and attributes), the normal page's rules case by case, Alt-H through the key help and
// the port status, and the port status of a caller on each UART model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "door/door_info.h"
#include "door/pcboard_sys.h"
#include "door/text.h"
#include "serial/comm.h"
#include "serial/sender.h"
#include "sysop/status.h"
#include "tests/support/door_harness.h"
#include "tests/support/golden.h"
#include "tests/unit/sysop/status_call.h"

namespace status_test {
namespace {

using pc::UartType;

// --- Golden rows of whole calls ---------------------------------------------------------

struct GoldenCase {
  const char* name;  // also the golden file's name
  From from;
  const char* path;
  friend void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.path; }
};

class GoldenRows : public ::testing::TestWithParam<GoldenCase> {};

// The rows door start-up leaves, against tests/golden/status/<name>.txt; with
// OMPAIR_UPDATE_GOLDEN set the test writes the file anew (only on purpose).
TEST_P(GoldenRows, StartUpDrawsTheNormalPage) {
  StatusCall call;
  ASSERT_NO_FATAL_FAILURE(call.start(GetParam().from, GetParam().path));
  const std::filesystem::path golden =
      std::filesystem::path("status") / (std::string(GetParam().name) + ".txt");
  const std::string shown = call.picture();
  EXPECT_EQ(shown, testing_support::golden(golden, shown)) << golden;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, GoldenRows,
    ::testing::Values(
        // Local, no speed in brackets, no security level, the node field in 70h.
        GoldenCase{"generic_sys", From::examples, "GENERIC.SYS"},
        // Mystic BBS's DOOR.SYS: a caller on COM1 at 38400.
        GoldenCase{"door_sys_remote", From::real_dropfiles, "mystic-demoscene-2026/DOOR.SYS"},
        // A local DORINFO1.DEF call: (Local), the node from the file's name.
        GoldenCase{"dorinfo_local", From::examples, "DORINFO1.DEF"},
        // User record 1: SYSOP in place of the name; node 1 in 0Bh.
        GoldenCase{"pcboard_sys", From::examples, "PCBOARD.SYS"},
        GoldenCase{"pcboard_sys_older", From::examples, "older-pcboard/PCBOARD.SYS"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// --- The normal page's rules -------------------------------------------------------------

// A DOOR.SYS caller on node 2 at 14:30, drawn over rows 24 and 25 full of '#', so that the cells
// the page leaves alone show.
class NormalPage : public ::testing::Test {
 protected:
  NormalPage() {
    door_info.display_on = 1;
    door_info.drop_kind = DropFileKind::door_sys;
    copy_text(door_info.node, "2");
    copy_text(door_info.connect_speed, "14400");
    copy_text(door_info.user_name, "JOHN Q PUBLIC");
    copy_text(door_info.city, "ANYTOWN, USA");
    copy_text(door_info.logon_time, "14:00");
    copy_text(door_info.call_date, "12/22/26");
    copy_text(door_info.security_level, "100");
    door_info.user_record = 5;
    fill_rows(h.screen(), 24, 25, '#', 0x07);
  }
  testing_support::DoorHarness h;
};

struct RulesCase {
  const char* name;
  std::function<void()> change;
  std::string row_24;
  std::string row_25;
  friend void PrintTo(const RulesCase& c, std::ostream* out) { *out << c.name; }
};

// Row 25 of a DOOR.SYS call; column 80 is left as it was.
const std::string base_row_25 =
    Row().at(1, "12/22/26  Sec=100").at(46, "ALT-H=Help").at(69, "OmPair v1.4").at(80, "#").str();
// Row 25 of a drop file that hands the toggles back: no security level.
std::string toggles_row(std::string_view toggles) {
  return Row()
      .at(1, "12/22/26")
      .at(19, toggles)
      .at(46, "ALT-H=Help")
      .at(69, "OmPair v1.4")
      .at(80, "#")
      .str();
}

class Rules : public NormalPage, public ::testing::WithParamInterface<RulesCase> {};

TEST_P(Rules, RowsShowTheCall) {
  GetParam().change();
  status_show();
  EXPECT_EQ(full_row(h.screen(), 24), GetParam().row_24);
  EXPECT_EQ(full_row(h.screen(), 25), GetParam().row_25);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rules,
    ::testing::Values(
        RulesCase{"Remote", [] {},
                  Row().at(1, "2 (14400) JOHN Q PUBLIC - ANYTOWN, USA").at(69, "14:30 14:00").str(),
                  base_row_25},
        RulesCase{
            "ErrorCorrected", [] { door_info.error_corrected = 1; },
            Row().at(1, "2 (14400E) JOHN Q PUBLIC - ANYTOWN, USA").at(69, "14:30 14:00").str(),
            base_row_25},
        RulesCase{"LocalNeverShowsE",
                  [] {
                    door_info.error_corrected = 1;
                    door_info.local_mode = 1;
                    copy_text(door_info.connect_speed, "Local");
                  },
                  Row().at(1, "2 (Local) JOHN Q PUBLIC - ANYTOWN, USA").at(69, "14:30 14:00").str(),
                  base_row_25},
        RulesCase{"UserRecordOneIsTheSysop", [] { door_info.user_record = 1; },
                  Row().at(1, "2 (14400) SYSOP - ANYTOWN, USA").at(69, "14:30 14:00").str(),
                  base_row_25},
        RulesCase{"NoCity", [] { door_info.city[0] = '\0'; },
                  Row().at(1, "2 (14400) JOHN Q PUBLIC").at(69, "14:30 14:00").str(), base_row_25},
        RulesCase{
            "LongestNode", [] { copy_text(door_info.node, "123"); },
            Row().at(1, "123 (14400) JOHN Q PUBLIC - ANYTOWN, USA").at(69, "14:30 14:00").str(),
            base_row_25},
        // Nothing follows an empty node, so row 24 moves one column left and its last cell
        // stays as it was; row 25 still starts at column 1.
        RulesCase{"EmptyNodeShiftsRow24Left", [] { door_info.node[0] = '\0'; },
                  Row()
                      .at(1, "(14400) JOHN Q PUBLIC - ANYTOWN, USA")
                      .at(68, "14:30 14:00")
                      .at(80, "#")
                      .str(),
                  base_row_25},
        RulesCase{"TextDropFileShowsNoToggles",
                  [] {
                    door_info.caller_alarm = 1;
                    door_info.page_bell = 1;
                    door_info.printer_on = 1;
                  },
                  Row().at(1, "2 (14400) JOHN Q PUBLIC - ANYTOWN, USA").at(69, "14:30 14:00").str(),
                  base_row_25},
        RulesCase{"PcboardShowsTogglesInOrder",
                  [] {
                    door_info.drop_kind = DropFileKind::pcboard;
                    pcboard_image[pcboard_offset::sysop_next] = ' ';  // as the file has it
                    door_info.caller_alarm = 1;
                    door_info.page_bell = 1;
                    door_info.printer_on = 1;
                  },
                  Row().at(1, "2 (14400) JOHN Q PUBLIC - ANYTOWN, USA").at(69, "14:30 14:00").str(),
                  toggles_row("(A)(B)(P)")},
        RulesCase{"GenericShowsNoSpeedAndOneToggle",
                  [] {
                    door_info.drop_kind = DropFileKind::generic;
                    door_info.printer_on = 1;
                  },
                  Row().at(1, "2 JOHN Q PUBLIC - ANYTOWN, USA").at(69, "14:30 14:00").str(),
                  toggles_row("(P)")}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The texts in 70h after the node field, which is 0Bh here; the rows' last cells as left.
TEST_F(NormalPage, Attributes) {
  status_show();
  EXPECT_EQ(
      testing_support::screen_attributes(h.screen(), 24, 25),
      attribute_row(24, {{2, 0x0B}, {78, 0x70}}) + attribute_row(25, {{79, 0x70}, {1, 0x07}}));
}

// --- Alt-H: key help, port status, normal ------------------------------------------------

TEST(AltH, ThreePressesShowKeyHelpPortStatusAndTheNormalPageAgain) {
  StatusCall call;
  ASSERT_NO_FATAL_FAILURE(call.start(From::examples, "PCBOARD.SYS"));
  const std::string normal = call.picture();

  status_next_page();
  EXPECT_EQ(status_rows.status_page, status_page_number::key_help);
  EXPECT_EQ(full_row(call.screen(), 24),
            Row().at(1, "1  Alt ->  N=Next X=DOS H=Com port status").str());
  EXPECT_EQ(
      full_row(call.screen(), 25),
      Row().at(3, " F3=Print F4=Page F5=Shell F7=CallAlarm F8=Exit Door F9=Screen F10=Chat").str());

  status_next_page();
  EXPECT_EQ(status_rows.status_page, status_page_number::port_status);
  // A local call: no UART, and the indicators as no line left them.
  EXPECT_EQ(
      full_row(call.screen(), 24),
      Row().at(1, "1  DTE Baud: 38400").at(20, " ErrCorr: No").at(50, " CTS: 1 DCD: 0").str());
  EXPECT_EQ(full_row(call.screen(), 25),
            Row().at(3, " Carrier : Local").at(20, " Uart   : N/A").at(50, " DSR: 0 DTR: 0").str());

  status_next_page();
  EXPECT_EQ(status_rows.status_page, status_page_number::normal);
  EXPECT_EQ(call.picture(), normal);
}

// --- The port status of a caller ----------------------------------------------------------

struct PortCase {
  const char* name;
  UartType type;
  pc::ModemLines lines;  // dcd, dsr, cts, ri
  const char* uart;
  const char* row_24_lines;
  const char* row_25_lines;
  friend void PrintTo(const PortCase& c, std::ostream* out) { *out << c.name; }
};

class PortStatus : public ::testing::TestWithParam<PortCase> {};

// Mystic BBS's DOOR.SYS on COM1: the indicators come fresh from the line; DTR is on since
// the query itself raises it on the UART.
TEST_P(PortStatus, ShowsTheUartAndTheLines) {
  const PortCase& c = GetParam();
  StatusCall call(c.type);
  ASSERT_NO_FATAL_FAILURE(call.start(From::real_dropfiles, "mystic-demoscene-2026/DOOR.SYS"));
  call.line.set_modem_lines(c.lines);
  status_next_page();
  status_next_page();
  EXPECT_EQ(full_row(call.screen(), 24), Row()
                                             .at(1, "1  DTE Baud: 38400")
                                             .at(20, " ErrCorr: Yes")
                                             .at(33, " CP437")
                                             .at(50, c.row_24_lines)
                                             .str());
  EXPECT_EQ(full_row(call.screen(), 25),
            Row().at(3, " Carrier : 38400").at(20, c.uart).at(50, c.row_25_lines).str());
  EXPECT_EQ(testing_support::screen_attributes(call.screen(), 24, 25),
            attribute_row(24, {{2, 0x0B}, {78, 0x70}}) + attribute_row(25, {{80, 0x70}}));
}

INSTANTIATE_TEST_SUITE_P(Uarts, PortStatus,
                         ::testing::Values(PortCase{"Fifo16550AAllOn",
                                                    UartType::ns16550a,
                                                    {true, true, true, false},
                                                    " Uart   : 16550A FIFO enabled",
                                                    " CTS: 1 DCD: 1",
                                                    " DSR: 1 DTR: 1"},
                                           PortCase{"Uart8250CtsOff",
                                                    UartType::i8250,
                                                    {true, true, false, false},
                                                    " Uart   : 8250/16450",
                                                    " CTS: 0 DCD: 1",
                                                    " DSR: 1 DTR: 1"},
                                           PortCase{"NoCarrierNoDsr",
                                                    UartType::ns16550a,
                                                    {false, false, true, false},
                                                    " Uart   : 16550A FIFO enabled",
                                                    " CTS: 1 DCD: 0",
                                                    " DSR: 0 DTR: 1"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// What the line behind the port knows of the caller's terminal, from column 33 of row 24:
// its code page and the window size it reported, each side shown up to 999.
struct TerminalCase {
  const char* name;
  pc::LineTerminal terminal;
  const char* shown;
  friend void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }
};

class PortTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(PortTerminal, ShowsTheCodePageAndTheWindow) {
  const TerminalCase& c = GetParam();
  StatusCall call;
  call.line.set_terminal(c.terminal);
  ASSERT_NO_FATAL_FAILURE(call.start(From::real_dropfiles, "mystic-demoscene-2026/DOOR.SYS"));
  status_next_page();
  status_next_page();
  EXPECT_EQ(full_row(call.screen(), 24), Row()
                                             .at(1, "1  DTE Baud: 38400")
                                             .at(20, " ErrCorr: Yes")
                                             .at(33, c.shown)
                                             .at(50, " CTS: 1 DCD: 1")
                                             .str());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PortTerminal,
    ::testing::Values(
        TerminalCase{"Utf8WithWindow", {pc::CodePage::utf8, 80, 25}, " UTF-8 80x25"},
        TerminalCase{"Cp437WithWindow", {pc::CodePage::cp437, 132, 50}, " CP437 132x50"},
        TerminalCase{"Utf8NoWindow", {pc::CodePage::utf8, 0, 0}, " UTF-8"},
        TerminalCase{"HalfAWindow", {pc::CodePage::utf8, 80, 0}, " UTF-8"},
        TerminalCase{"HugeWindow", {pc::CodePage::utf8, 65535, 1000}, " UTF-8 999x999"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A FOSSIL port: the line the driver serves under the door's port number tells it.
TEST(PortTerminal, FossilPortTellsItsLine) {
  serial_test::FossilCall call;
  call.line.set_terminal({pc::CodePage::utf8, 100, 40});
  ASSERT_NO_FATAL_FAILURE(call.open());
  copy_text(door_info.connect_speed, "38400");
  door_info.display_on = 1;
  status_rows.status_page = status_page_number::key_help;
  status_next_page();
  EXPECT_EQ(testing_support::row_text(call.h.screen(), 24).substr(32, 13), " UTF-8 100x40");
}

// The caller's XOFF holds the output and a full queue refuses a byte: both warnings blink.
TEST(PortStatus, FlowAndFullQueueBlink) {
  StatusCall call;
  ASSERT_NO_FATAL_FAILURE(call.start(From::real_dropfiles, "mystic-demoscene-2026/DOOR.SYS"));
  call.line.send_xoff();
  call.wait_ms(100);
  door_comm_puts(serial_test::text_of_length(4095).c_str());
  door_comm_putc('X');
  ASSERT_EQ(serial_port.xoff_held, 1);
  ASSERT_NE(serial_port.tx_overflows, 0);

  status_rows.status_page = status_page_number::key_help;
  status_next_page();
  EXPECT_EQ(testing_support::row_text(call.screen(), 24).substr(66), "TQUEUE FULL");
  EXPECT_EQ(testing_support::row_text(call.screen(), 25).substr(66), "FLOW");
  EXPECT_EQ(testing_support::screen_attributes(call.screen(), 24, 25),
            attribute_row(24, {{2, 0x0B}, {64, 0x70}, {11, 0xF0}, {3, 0x70}}) +
                attribute_row(25, {{66, 0x70}, {4, 0xF0}, {10, 0x70}}));
}

}  // namespace
}  // namespace status_test
