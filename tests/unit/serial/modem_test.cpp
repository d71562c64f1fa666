// Modem control: the line-status query's table on the UART and through the FOSSIL driver,
// DTR, and the off-hook sequence door exit runs after a lost carrier.
#include "serial/modem.h"

#include <gtest/gtest.h>

#include <ostream>

#include "door/door_exit.h"
#include "serial/sender.h"
#include "tests/unit/serial/serial_call.h"

namespace serial_test {
namespace {

using namespace std::chrono_literals;
using pc::UartType;

struct StatusCase {
  const char* name;
  bool cts;
  bool dcd;
  std::uint16_t carrier_check;
  int result;
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

constexpr StatusCase status_cases[] = {
    {"AllOn", true, true, 1, 0},
    {"CarrierGoneNotChecked", true, false, 0, 0},
    {"CarrierGone", true, false, 1, 3},
    {"CtsOff", false, true, 1, 1},
    {"CtsOffNotChecked", false, true, 0, 1},
    {"BothOff", false, false, 1, 3},
    {"BothOffNotChecked", false, false, 0, 3},
};

// The indicators follow the lines; the result follows the table.
void expect_status(const StatusCase& c) {
  serial_port.carrier_check = c.carrier_check;
  EXPECT_EQ(door_comm_line_status(), c.result);
  EXPECT_EQ(serial_port.cts_blocked, c.cts ? 0 : 1);
  EXPECT_EQ(serial_port.dcd, c.dcd ? 1 : 0);
  EXPECT_EQ(serial_port.dsr, 1);
}

class LineStatus : public ::testing::TestWithParam<StatusCase> {};

// On the UART each query also puts DTR, RTS and OUT2 back on.
TEST_P(LineStatus, OnTheUart) {
  const StatusCase& c = GetParam();
  UartCall call(UartType::ns16550a);
  call.open();
  call.line.set_modem_lines(lines_with(c.dcd, c.cts));
  call.set_reg(pc::uart_reg::mcr, 0x00);
  serial_port.dtr = 0;
  expect_status(c);
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), 0x0B);
  EXPECT_EQ(serial_port.dtr, 1);
}

TEST_P(LineStatus, ThroughTheFossilDriver) {
  const StatusCase& c = GetParam();
  FossilCall call;
  call.open();
  call.line.set_modem_lines(lines_with(c.dcd, c.cts));
  expect_status(c);
  EXPECT_EQ(call.recorder->functions().back(), 0x03);
  EXPECT_EQ(call.probe.accesses, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LineStatus, ::testing::ValuesIn(status_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// With no port (local call) the query and the carrier test touch nothing and answer 0.
TEST(LineStatus, NoPortAnswersZeroAndKeepsTheIndicators) {
  Door door;
  PortProbe probe;
  door.h.machine.map_ports(com1_base, pc::uart_reg::count, probe);
  door_info.local_mode = 1;
  serial_port.cts_blocked = 1;
  EXPECT_EQ(door_comm_line_status(), 0);
  EXPECT_EQ(door_carrier(), 0);
  EXPECT_EQ(serial_port.cts_blocked, 1);
  EXPECT_EQ(probe.accesses, 0);
}

// Lowering DTR on the UART clears DTR, RTS and OUT2 and keeps OUT1; raising it restarts
// the UART, which ends with MCR 0Bh.
TEST(Dtr, OnTheUartLowerKeepsTheOtherBits) {
  UartCall call(UartType::i8250);
  call.open();
  call.set_reg(pc::uart_reg::mcr, pc::mcr::dtr_rts_out2 | pc::mcr::out1);
  door_lower_dtr();
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), pc::mcr::out1);
  EXPECT_EQ(serial_port.dtr, 0);
  EXPECT_FALSE(call.line.dtr());
  door_raise_dtr();
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), 0x0B);
  EXPECT_EQ(call.reg(pc::uart_reg::ier), 0x0D);
  EXPECT_EQ(serial_port.dtr, 1);
  EXPECT_TRUE(call.line.dtr());
}

// Through the FOSSIL driver DTR is function 06h alone: no I/O port is touched.
TEST(Dtr, ThroughTheFossilDriverIsFunction06hOnly) {
  FossilCall call;
  call.open();
  call.recorder->calls.clear();
  door_lower_dtr();
  EXPECT_FALSE(call.line.dtr());
  door_raise_dtr();
  EXPECT_TRUE(call.line.dtr());
  EXPECT_EQ(call.recorder->calls, (std::vector<Int14Call>{{0x06, 0, 0}, {0x06, 1, 0}}));
  EXPECT_EQ(call.probe.accesses, 0);
}

// --- Off hook ------------------------------------------------------------------------

// DTR off for 2 s, on again, 1 s, then ATH1 past the queue, each byte drained, while the
// call is already ending; what waited in the queue is dropped.
TEST(Offhook, DropsDtrTwoSecondsThenSendsAth1) {
  UartCall call(UartType::ns16550a);
  call.open();
  call.line.send_xoff();
  call.wait_ms(100);
  door_comm_puts("never sent");
  door_info.exit_requested = 1;
  const pc::Nanoseconds start = call.now();
  const std::size_t changes_before = call.line.dtr_changes().size();

  door_modem_offhook();

  const auto& changes = call.line.dtr_changes();
  ASSERT_EQ(changes.size(), changes_before + 2);
  const auto& off = changes[changes_before];
  const auto& on = changes[changes_before + 1];
  EXPECT_FALSE(off.on);
  EXPECT_TRUE(on.on);
  EXPECT_GE(on.at - off.at, 2s);
  EXPECT_LT(on.at - off.at, 2s + 55ms);
  EXPECT_EQ(call.line.sent(), "ATH1\r");
  EXPECT_EQ(door_comm_tx_count(), 0);
  EXPECT_GE(call.now() - start, 3s + 5 * 55ms) << "each of the five bytes is drained";
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_EQ(serial_port.carrier_check, 1);
}

// Through the FOSSIL driver the same sequence is 06h 0, 06h 1 and 01h for each byte.
TEST(Offhook, ThroughTheFossilDriver) {
  FossilCall call;
  call.open();
  call.recorder->calls.clear();
  door_modem_offhook();
  // The tick handler's carrier sampling (03h) may run during the waits.
  std::erase_if(call.recorder->calls, [](const Int14Call& c) { return c.function == 0x03; });
  EXPECT_EQ(call.recorder->calls, (std::vector<Int14Call>{{0x06, 0, 0},
                                                          {0x06, 1, 0},
                                                          {0x01, 'A', 0},
                                                          {0x01, 'T', 0},
                                                          {0x01, 'H', 0},
                                                          {0x01, '1', 0},
                                                          {0x01, '\r', 0}}));
  EXPECT_EQ(call.line.sent(), "ATH1\r");
  EXPECT_EQ(call.probe.accesses, 0);
}

// A port never activated (no carrier at open) is left alone.
TEST(Offhook, NothingWhenThePortIsNotActive) {
  UartCall call(UartType::ns16550a, lines_with(false, true));
  call.open();
  const std::size_t changes = call.line.dtr_changes().size();
  const pc::Nanoseconds start = call.now();
  door_modem_offhook();
  EXPECT_EQ(call.line.dtr_changes().size(), changes);
  EXPECT_EQ(call.now(), start);
}

// --- Door exit over the UART ---------------------------------------------------------

// A normal quit: the caller receives the closing message, drained before the port closes.
TEST(DoorExit, CallerReceivesTheClosingMessage) {
  UartCall call(UartType::ns16550a);
  call.open();
  door_close();
  EXPECT_EQ(call.line.sent(), "\r\nReturning to system, Please wait...      \r\n");
  EXPECT_EQ(call.reg(pc::uart_reg::ier), 0x00);
}

// A lost carrier with the off-hook setting: DTR drops for 2 s and ATH1 goes to the modem
// (the line without carrier takes it and drops it); the caller gets no message.
TEST(DoorExit, LostCarrierTakesTheModemOffHook) {
  UartCall call(UartType::ns16550a);
  call.open();
  door_info.offhook_on_carrier_loss = 1;
  call.line.set_carrier(false);
  serial_port.carrier_lost = 1;
  door_info.exit_requested = 1;
  const std::size_t changes = call.line.dtr_changes().size();
  door_close();
  ASSERT_EQ(call.line.dtr_changes().size(), changes + 2);
  EXPECT_EQ(call.line.dropped(), std::string("ATH1\r").size());
  EXPECT_EQ(call.line.sent(), "");
  EXPECT_EQ(door_info.exit_reason, 1);
}

}  // namespace
}  // namespace serial_test
