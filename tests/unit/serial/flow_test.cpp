// The interrupt-driven driver's flow of bytes, checked at the caller's end of the line:
// XOFF/XON both ways, the receive queue's limit, Ctrl-K, a full transmit queue, CTS, and a
// carrier lost while the door sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "door/door_handlers.h"
#include "serial/modem.h"
#include "serial/queues.h"
#include "serial/sender.h"
#include "term/prompts.h"
#include "tests/support/uart_type_print.h"
#include "tests/unit/serial/serial_call.h"

namespace serial_test {
namespace {

using namespace std::chrono_literals;
using pc::UartType;

constexpr char xoff = ScriptedLine::xoff;
constexpr char xon = ScriptedLine::xon;

// The bytes in the UART's transmitter when output stops: the burst written into the
// 16550A's FIFO, or THR and the shift register of an 8250.
constexpr std::size_t most_in_the_uart = 16;

class EachUart : public ::testing::TestWithParam<UartType> {
 protected:
  EachUart() : call(GetParam()) { call.open(); }
  UartCall call;
};

std::string uart_name(const ::testing::TestParamInfo<UartType>& info) {
  return std::string(info.param == UartType::i8250 ? "Uart8250" : "Uart16550A");
}

// Everything sent reaches the caller, in order; what the caller types is read back.
TEST_P(EachUart, BytesGoBothWays) {
  const std::string text = text_of_length(5000);
  door_comm_puts(text.c_str());
  door_comm_putc('!');
  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(call.line.sent(), text + "!");
  call.line.deliver("hello");
  call.wait_ms(100);
  std::string got;
  while (door_comm_waiting() != 0) got += static_cast<char>(door_comm_getc());
  EXPECT_EQ(got, "hello");
}

// XOFF holds the output at once (at most what is in the UART already goes out); the next
// byte, "A", lets it go and never reaches the door.
TEST_P(EachUart, XoffHoldsOutputUntilNextByte) {
  const std::string text = text_of_length(200);
  call.line.set_back_pressure(true);
  door_comm_puts(text.c_str());
  call.line.send_xoff();
  call.wait_ms(100);
  call.line.set_back_pressure(false);
  call.wait_ms(100);
  const std::size_t before_release = call.line.sent().size();
  EXPECT_LE(before_release, most_in_the_uart);
  EXPECT_EQ(serial_port.xoff_held, 1);

  call.line.deliver("A");
  call.wait_ms(100);
  EXPECT_EQ(call.line.sent(), text);
  EXPECT_EQ(door_comm_waiting(), 0);
  EXPECT_EQ(serial_port.xoff_held, 0);
}

// 96 bytes unread: XOFF to the caller ahead of the output still queued; reading down to
// 64 sends XON, and not before.
TEST_P(EachUart, XoffAt96UnreadXonAt64) {
  const std::string text = text_of_length(300);
  call.line.set_back_pressure(true);
  door_comm_puts(text.c_str());
  call.line.deliver(std::string(96, 'k'));
  call.wait_ms(200);
  EXPECT_EQ(door_comm_waiting(), 96);
  EXPECT_EQ(serial_port.rx_throttled, 1);
  call.line.set_back_pressure(false);
  call.wait_ms(100);

  std::string sent = call.line.take_sent();
  const std::size_t at = sent.find(xoff);
  ASSERT_NE(at, std::string::npos);
  EXPECT_LE(at, most_in_the_uart) << "only what was in the UART goes before XOFF";
  sent.erase(at, 1);
  EXPECT_EQ(sent, text);

  for (int i = 0; i < 31; ++i) EXPECT_EQ(door_comm_getc(), 'k');
  EXPECT_EQ(call.line.sent(), "") << "65 still waiting";
  EXPECT_EQ(door_comm_getc(), 'k');
  EXPECT_EQ(call.line.sent(), std::string(1, xon));
  EXPECT_EQ(serial_port.rx_throttled, 0);
}

// 130 bytes unread: the first 3 are lost, the last 127 wait.
TEST_P(EachUart, ReceiveQueueKeepsTheLast127) {
  std::string incoming;
  for (int i = 0; i < 130; ++i) incoming += static_cast<char>(0x20 + i % 90);
  call.line.deliver(incoming);
  call.wait_ms(500);
  std::string got;
  while (door_comm_waiting() != 0) got += static_cast<char>(door_comm_getc());
  EXPECT_EQ(got, incoming.substr(3));
}

INSTANTIATE_TEST_SUITE_P(Uarts, EachUart, ::testing::Values(UartType::i8250, UartType::ns16550a),
                         uart_name);

// --- Ctrl-K ---------------------------------------------------------------------------

struct CtrlKCase {
  const char* name;
  std::uint16_t checking;
  bool output_dropped;
  friend void PrintTo(const CtrlKCase& c, std::ostream* os) { *os << c.name; }
};

class CtrlK : public ::testing::TestWithParam<CtrlKCase> {};

// With checking on, Ctrl-K drops everything queued; with it off only abort_seen is set.
// The Ctrl-K is never read as a key.
TEST_P(CtrlK, DropsQueuedOutputOnlyWhileChecking) {
  const CtrlKCase& c = GetParam();
  UartCall call(UartType::ns16550a);
  call.open();
  serial_port.abort_checking = c.checking;
  const std::string text = text_of_length(500);
  call.line.set_back_pressure(true);
  door_comm_puts(text.c_str());
  call.line.deliver("\x0b");
  call.wait_ms(100);
  EXPECT_EQ(serial_port.abort_seen, 1);
  EXPECT_EQ(door_comm_waiting(), 0);
  EXPECT_EQ(door_comm_tx_count() == 0, c.output_dropped);
  call.line.set_back_pressure(false);
  call.wait_ms(100);
  if (c.output_dropped) {
    EXPECT_LE(call.line.sent().size(), most_in_the_uart);
    EXPECT_EQ(call.line.sent(), text.substr(0, call.line.sent().size()));
  } else {
    EXPECT_EQ(call.line.sent(), text);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CtrlK,
                         ::testing::Values(CtrlKCase{"CheckingOn", 1, true},
                                           CtrlKCase{"CheckingOff", 0, false}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// --- A full transmit queue -------------------------------------------------------------

// The caller holds output with XOFF while the queue fills: door_comm_putc drops the byte
// and counts it; door_comm_puts waits in 200 ms steps and, once "A" ends the hold, loses
// nothing.
TEST(FullQueue, PutcDropsAndPutsWaitsAndLosesNothing) {
  UartCall call(UartType::ns16550a);
  call.open();
  call.line.send_xoff();
  call.wait_ms(100);
  const std::string text = text_of_length(4095);
  door_comm_puts(text.c_str());
  EXPECT_EQ(door_comm_tx_count(), 4095);
  EXPECT_EQ(tx_free(), 0);

  door_comm_putc('X');
  EXPECT_EQ(door_comm_tx_count(), 4095);
  EXPECT_EQ(serial_port.tx_overflows, 1);

  const pc::Nanoseconds start = call.now();
  call.line.deliver_at(start + 2s, "A");
  door_comm_puts("YZ");
  EXPECT_GE(call.now() - start, 2s);
  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(call.line.sent(), text + "YZ");
  EXPECT_EQ(serial_port.tx_overflows, 0);
  EXPECT_EQ(serial_port.cts_blocked, 0);
  EXPECT_EQ(door_info.exit_requested, 0);
}

// --- CTS -----------------------------------------------------------------------------

// CTS held off: nothing is sent, the drain gives up after five tries of drain_wait x 55 ms
// and cts_blocked becomes 1; CTS back on sends what waited.
TEST(Cts, HeldOffMakesTheDrainGiveUpAfterFiveTries) {
  UartCall call(UartType::ns16550a, lines_with(true, false));
  call.open();
  door_comm_puts("waiting for CTS");
  call.wait_ms(100);
  EXPECT_EQ(call.line.sent(), "");

  const pc::Nanoseconds start = call.now();
  EXPECT_EQ(door_comm_drain(), 1);
  EXPECT_EQ(serial_port.cts_blocked, 1);
  EXPECT_EQ(serial_port.drain_tries, 5);
  EXPECT_GE(call.now() - start, 5 * 100 * 55ms);

  call.line.set_cts(true);
  call.wait_ms(100);
  EXPECT_EQ(call.line.sent(), "waiting for CTS");
}

// --- Carrier lost while sending --------------------------------------------------------

struct CarrierCase {
  const char* name;
  bool caller_holds_output;  // XOFF before the carrier drops; else the host takes nothing
  friend void PrintTo(const CarrierCase& c, std::ostream* os) { *os << c.name; }
};

class CarrierLostWhileSending : public ::testing::TestWithParam<CarrierCase> {};

// The carrier goes while the door has more to send than the queue holds: door_comm_puts
// returns with the call marked over, later output goes nowhere, and closing does not wait.
TEST_P(CarrierLostWhileSending, EndsTheCall) {
  UartCall call(UartType::ns16550a);
  call.open();
  if (GetParam().caller_holds_output) {
    call.line.send_xoff();
    call.wait_ms(100);
  } else {
    call.line.set_back_pressure(true);
  }
  call.line.set_carrier_at(call.now() + 1s, false);
  const std::string text = text_of_length(20000);
  door_comm_puts(text.c_str());
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_EQ(serial_port.carrier_lost, 1);
  EXPECT_LT(call.line.sent().size(), text.size());

  door_comm_puts(text.c_str());
  door_comm_putc('x');
  door_info.exit_requested = 0;  // as door exit clears it around the close
  const pc::Nanoseconds start = call.now();
  door_comm_close();
  EXPECT_LT(call.now() - start, 1s);
}

INSTANTIATE_TEST_SUITE_P(Cases, CarrierLostWhileSending,
                         ::testing::Values(CarrierCase{"HostTakesNothing", false},
                                           CarrierCase{"HeldByXoff", true}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace serial_test
