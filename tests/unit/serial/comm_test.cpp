// The communications driver's open and close: the port argument, the UART registers, the
// interrupt controller and the vectors after each, for both UART families, with and
// without carrier, and the modes that must leave every UART register alone.
#include <gtest/gtest.h>

#include <ostream>

#include "clock/call_clock.h"
#include "door/door_handlers.h"
#include "door/tick_handler.h"
#include "serial/modem.h"
#include "serial/queues.h"
#include "serial/sender.h"
#include "serial/uart_isr.h"
#include "sysop/sysop_keys.h"
#include "term/local_screen.h"
#include "tests/unit/serial/serial_call.h"

namespace serial_test {
namespace {

using pc::UartType;

// --- The port argument ---------------------------------------------------------------

struct ArgumentCase {
  const char* name;
  const char* second;
  const char* third;
  int result;
  std::uint16_t base;  // 0: no UART chosen
  std::uint16_t irq;
  std::uint8_t vector;
  std::uint8_t mask;
  friend void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }
};

class PortArgument : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(PortArgument, ChoosesTheUartOrFails) {
  const ArgumentCase& c = GetParam();
  Door door;
  EXPECT_EQ(apply_port_argument(c.third, c.second), c.result);
  EXPECT_EQ(serial_port.base, c.base);
  EXPECT_EQ(serial_port.custom_port, c.base != 0 ? 1 : 0);
  if (c.base != 0) {
    EXPECT_EQ(serial_port.irq, c.irq);
    EXPECT_EQ(serial_port.vector, c.vector);
    EXPECT_EQ(serial_port.irq_mask, c.mask);
  }
  EXPECT_EQ(serial_port.use_fossil, 0);
  EXPECT_EQ(serial_port.port_active, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortArgument,
    ::testing::Values(ArgumentCase{"AsSecond", "PORT:3F8:4", nullptr, 0, 0x3F8, 4, 0x0C, 0x10},
                      ArgumentCase{"AsThird", "NOTHING", "PORT:3F8:4", 0, 0x3F8, 4, 0x0C, 0x10},
                      ArgumentCase{"LowerCase", "port:2e8:3", nullptr, 0, 0x2E8, 3, 0x0B, 0x08},
                      ArgumentCase{"ThirdWins", "PORT:3F8:4", "PORT:2F8:3", 0, 0x2F8, 3, 0x0B,
                                   0x08},
                      ArgumentCase{"IrqZero", "PORT:100:0", nullptr, 0, 0x100, 0, 0x08, 0x01},
                      ArgumentCase{"IrqNine", "PORT:3F8:9", nullptr, 7, 0, 0, 0, 0},
                      ArgumentCase{"IrqTen", "PORT:3F8:10", nullptr, 7, 0, 0, 0, 0},
                      ArgumentCase{"OneColon", "PORT:3F8", nullptr, 7, 0, 0, 0, 0},
                      ArgumentCase{"ThreeColons", "PORT:3F8:4:1", nullptr, 7, 0, 0, 0, 0},
                      ArgumentCase{"NotHex", "PORT:3G8:4", nullptr, 7, 0, 0, 0, 0},
                      ArgumentCase{"NoIrq", "PORT:3F8:", nullptr, 7, 0, 0, 0, 0},
                      ArgumentCase{"NoPortWord", "COM1:3F8:4", nullptr, 0, 0, 0, 0, 0},
                      ArgumentCase{"Absent", nullptr, nullptr, 0, 0, 0, 0, 0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// PORT:F:2 asks the driver for its port 1; without one, 1Ch and 04h go unanswered, the
// result is 8 and nothing else is asked.
TEST(FossilArgument, WithoutADriverFailsWith8AfterAsking1ChAnd04h) {
  Door door;
  Int14Recorder recorder(door.h.machine);
  EXPECT_EQ(apply_port_argument(nullptr, "PORT:F:2"), 8);
  EXPECT_EQ(recorder.calls, (std::vector<Int14Call>{{0x1C, 0, 1}, {0x04, 0, 1}}));
  EXPECT_EQ(serial_port.use_fossil, 0);
  EXPECT_EQ(serial_port.port_active, 0);
}

struct FossilInitCase {
  const char* name;
  std::set<std::uint8_t> answers;
  std::uint16_t init_function;
  std::vector<std::uint8_t> at_open;
  std::vector<std::uint8_t> at_close;
  friend void PrintTo(const FossilInitCase& c, std::ostream* os) { *os << c.name; }
};

class FossilInit : public ::testing::TestWithParam<FossilInitCase> {};

// The function that answered is kept, and closing waits for the output (08h) and then
// de-initialises with the function after it.
TEST_P(FossilInit, ClosesWithTheMatchingCall) {
  const FossilInitCase& c = GetParam();
  Door door;
  PortProbe probe;
  door.h.machine.map_ports(com1_base, pc::uart_reg::count, probe);
  door.h.machine.map_ports(0x2F8, pc::uart_reg::count, probe);
  Int14Recorder recorder(door.h.machine, c.answers, true);
  ASSERT_EQ(apply_port_argument("PORT:F:2", "DOOR"), 0);
  EXPECT_EQ(door_info.port_number, 1);
  EXPECT_EQ(serial_port.use_fossil, 1);
  EXPECT_EQ(serial_port.port_active, 1);
  EXPECT_EQ(serial_port.fossil_init_function, c.init_function);
  door_comm_open(door_info.port_number);
  EXPECT_EQ(recorder.functions(), c.at_open);
  recorder.calls.clear();
  door_comm_close();
  EXPECT_EQ(recorder.functions(), c.at_close);
  for (const Int14Call& call : recorder.calls) EXPECT_EQ(call.port, 1);
  EXPECT_EQ(probe.accesses, 0) << "a FOSSIL call touches no UART register";
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, FossilInit,
    ::testing::Values(FossilInitCase{"Answers1Ch", {0x1C, 0x04}, 0x1C00, {0x1C}, {0x08, 0x1D}},
                      FossilInitCase{"AnswersOnly04h", {0x04}, 0x0400, {0x1C, 0x04}, {0x08, 0x05}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// --- Open and close on the UART ------------------------------------------------------

// Whether the door's four non-serial handlers are in their vectors.
bool door_handlers_installed() {
  return pc::get_vector(pc::vec::timer) == pc::InterruptVector(clock_tick_handler) &&
         pc::get_vector(pc::vec::video) == pc::InterruptVector(video_hook) &&
         pc::get_vector(pc::vec::dos) == pc::InterruptVector(dos_output_hook) &&
         pc::get_vector(pc::vec::ctrl_c) == pc::InterruptVector(break_handler);
}
bool no_door_handler_installed() {
  return pc::get_vector(pc::vec::timer) != pc::InterruptVector(clock_tick_handler) &&
         pc::get_vector(pc::vec::video) != pc::InterruptVector(video_hook) &&
         pc::get_vector(pc::vec::dos) != pc::InterruptVector(dos_output_hook) &&
         pc::get_vector(pc::vec::ctrl_c) != pc::InterruptVector(break_handler);
}

// The mask the BBS left: IRQ3, 4, 5 and 7 off, the timer and the keyboard on.
constexpr std::uint8_t bbs_mask = 0xB8;
// A line format the BBS set (7 data bits, even parity): the door must keep it.
constexpr std::uint8_t bbs_line_control = 0x1A;

struct RegisterCase {
  const char* name;
  UartType type;
  std::uint16_t burst;
  friend void PrintTo(const RegisterCase& c, std::ostream* os) { *os << c.name; }
};

class UartOpenClose : public ::testing::TestWithParam<RegisterCase> {};

// With carrier: the handler on 0Ch, IER 0Dh, MCR 0Bh, the line unmasked; after close IER
// 00h, MCR 0Bh, the FIFO off, the mask and the vector as found, the format never touched.
TEST_P(UartOpenClose, CarrierPresentLeavesTheUartAsFound) {
  const RegisterCase& c = GetParam();
  UartCall call(c.type);
  const pc::InterruptVector previous = pc::get_vector(com1_vector);
  call.h.machine.outp(pc::pic::data_port, bbs_mask);
  call.set_reg(pc::uart_reg::lcr, bbs_line_control);
  const std::size_t formats = call.line.formats().size();
  call.open();

  EXPECT_EQ(serial_port.port_active, 1);
  EXPECT_EQ(serial_port.tx_burst, c.burst);
  EXPECT_EQ(pc::get_vector(com1_vector), pc::InterruptVector(uart_isr));
  EXPECT_EQ(call.reg(pc::uart_reg::ier), 0x0D);
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), 0x0B);
  EXPECT_EQ(call.h.machine.pic().imr(), bbs_mask & ~com1_mask);
  EXPECT_TRUE(door_handlers_installed());
  EXPECT_EQ(door_info.exit_requested, 0);

  door_comm_puts("bye");
  door_comm_close();
  EXPECT_EQ(call.line.sent(), "bye");
  EXPECT_EQ(call.reg(pc::uart_reg::ier), 0x00);
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), 0x0B);
  EXPECT_EQ(call.reg(pc::uart_reg::lcr), bbs_line_control);
  EXPECT_EQ(call.reg(pc::uart_reg::iir) & pc::iir::fifos_enabled, 0) << "FIFO off";
  EXPECT_EQ(call.h.machine.pic().imr(), bbs_mask);
  EXPECT_EQ(pc::get_vector(com1_vector), previous);
  EXPECT_TRUE(no_door_handler_installed());
  EXPECT_EQ(call.line.formats().size(), formats) << "the speed and format are the BBS's";
  EXPECT_TRUE(call.line.dtr());
  EXPECT_TRUE(call.line.rts());
}

// The carrier lost during the call: MCR ends with DTR and OUT2 on, RTS off.
TEST_P(UartOpenClose, CarrierLostDropsRtsAtClose) {
  UartCall call(GetParam().type);
  call.open();
  call.line.set_carrier(false);
  serial_port.carrier_lost = 1;
  door_comm_close();
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), 0x09);
  EXPECT_TRUE(call.line.dtr());
  EXPECT_FALSE(call.line.rts());
}

// No carrier at open: the call is marked over, DTR, RTS and OUT2 are dropped, the UART
// handler is never installed, and closing gives back only the four other handlers.
TEST_P(UartOpenClose, NoCarrierNeverActivates) {
  UartCall call(GetParam().type, lines_with(false, true));
  const pc::InterruptVector previous = pc::get_vector(com1_vector);
  call.h.machine.outp(pc::pic::data_port, bbs_mask);
  call.open();
  EXPECT_EQ(serial_port.port_active, 0);
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_EQ(serial_port.carrier_lost, 1);
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), 0x00);
  EXPECT_FALSE(call.line.dtr());
  EXPECT_EQ(pc::get_vector(com1_vector), previous);
  EXPECT_EQ(call.h.machine.pic().imr(), bbs_mask);
  EXPECT_TRUE(door_handlers_installed());

  door_comm_puts("nobody hears this");
  door_comm_close();
  EXPECT_EQ(call.line.sent(), "");
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), 0x00);
  EXPECT_TRUE(no_door_handler_installed());
}

INSTANTIATE_TEST_SUITE_P(Uarts, UartOpenClose,
                         ::testing::Values(RegisterCase{"Uart8250", UartType::i8250, 1},
                                           RegisterCase{"Uart16450", UartType::ns16450, 1},
                                           RegisterCase{"Uart16550A", UartType::ns16550a, 15}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A port argument's base and IRQ replace the COM table: COM1 on the drop file, the UART
// at 2F8h on IRQ3.
TEST(UartOpen, PortArgumentReplacesTheComTable) {
  Door door;
  ScriptedLine line(door.h.clock);
  pc::Uart16550 uart(door.h.machine, 0x2F8, 3, line);
  door_info.port_number = 1;
  ASSERT_EQ(apply_port_argument(nullptr, "PORT:2F8:3"), 0);
  door_comm_open(door_info.port_number);
  EXPECT_EQ(pc::get_vector(0x0B), pc::InterruptVector(uart_isr));
  door_comm_puts("on 2F8");
  door_comm_close();
  EXPECT_EQ(line.sent(), "on 2F8");
}

// A local call and a COM number outside the table touch no UART register, yet install
// and remove the four other handlers; nothing is sent or received.
TEST(UartOpen, LocalCallAndUnknownComNumberTouchNoPort) {
  for (const auto& [local, number] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{0, 5}}) {
    Door door;
    PortProbe probe;
    for (const int base : {0x3F8, 0x2F8, 0x3E8, 0x2E8}) {
      door.h.machine.map_ports(static_cast<std::uint16_t>(base), pc::uart_reg::count, probe);
    }
    door_info.local_mode = static_cast<std::uint16_t>(local);
    door_info.port_number = static_cast<std::int16_t>(number);
    door_comm_open(door_info.port_number);
    EXPECT_TRUE(door_handlers_installed());
    door_comm_puts("text");
    door_comm_putc('x');
    EXPECT_EQ(door_comm_waiting(), 0);
    EXPECT_EQ(door_comm_getc(), 0);
    EXPECT_EQ(door_comm_drain(), 0);
    door_comm_close();
    EXPECT_TRUE(no_door_handler_installed());
    EXPECT_EQ(probe.accesses, 0) << "local " << local << ", COM" << number;
    EXPECT_EQ(door_info.exit_requested, 0);
  }
}

// A COM port with no UART behind it (its registers read FFh) is no port either: nothing
// waits for it and the call goes on.
TEST(UartOpen, NoUartBehindTheComPortIsNoPort) {
  Door door;
  door_info.port_number = 1;
  door_comm_open(door_info.port_number);
  EXPECT_EQ(serial_port.port_active, 0);
  EXPECT_EQ(door_info.exit_requested, 0);
  const std::string text = text_of_length(10000);
  door_comm_puts(text.c_str());
  EXPECT_EQ(door_comm_tx_count(), 0);
  EXPECT_EQ(door_comm_line_status(), 0);
  door_comm_close();
  EXPECT_TRUE(no_door_handler_installed());
}

// Back from the sysop's shell, the restart puts the registers back for sending.
TEST(UartOpen, RestartAfterAShellPutsTheRegistersBack) {
  UartCall call(UartType::ns16550a);
  call.open();
  call.set_reg(pc::uart_reg::ier, 0x00);
  call.set_reg(pc::uart_reg::mcr, 0x00);
  door_uart_restart();
  EXPECT_EQ(call.reg(pc::uart_reg::ier), 0x0D);
  EXPECT_EQ(call.reg(pc::uart_reg::mcr), 0x0B);
  door_comm_puts("back");
  EXPECT_EQ(call.line.sent(), "back");
}

}  // namespace
}  // namespace serial_test
