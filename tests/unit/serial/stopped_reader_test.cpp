// A caller who stays connected and stops reading: the host line takes nothing more and
// shows CTS off, as a modem with a full buffer does. While the door waits to send, the
// sysop's keys and the idle limit stay live; F8 and the idle limit end the call with the
// carrier still there; once the caller reads again, every byte arrives in order.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "clock/call_clock.h"
#include "door/door_exit.h"
#include "serial/sender.h"
#include "sysop/sysop_keys.h"
#include "tests/support/at_time.h"
#include "tests/unit/serial/serial_call.h"

namespace serial_test {
namespace {

using namespace std::chrono_literals;

using testing_support::AtTime;

enum class Driver { uart_16550, uart_8250, fossil };

// A call on either driver whose caller reads until told to stop.
struct ReaderCall {
  explicit ReaderCall(Driver driver) {
    if (driver == Driver::fossil) {
      fossil = std::make_unique<FossilCall>();
      fossil->open();
      line = &fossil->line;
      harness = &fossil->h;
    } else {
      uart = std::make_unique<UartCall>(driver == Driver::uart_8250 ? pc::UartType::i8250
                                                                    : pc::UartType::ns16550a);
      uart->open();
      line = &uart->line;
      harness = &uart->h;
    }
  }
  // The caller stops reading now.
  void stop_reading() {
    line->set_back_pressure(true);
    line->set_cts(false);
  }
  // The caller stops reading (true) or reads again (false), at a door time.
  void stop_reading_at(pc::Nanoseconds at, bool stopped) {
    line->set_back_pressure_at(at, stopped);
    line->set_cts_at(at, !stopped);
  }
  pc::Nanoseconds now() { return harness->clock.now(); }

  std::unique_ptr<UartCall> uart;
  std::unique_ptr<FossilCall> fossil;
  ScriptedLine* line = nullptr;
  testing_support::DoorHarness* harness = nullptr;
};

struct DriverCase {
  const char* name;
  Driver driver;
  friend void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }
};

const auto drivers = ::testing::Values(DriverCase{"Uart16550", Driver::uart_16550},
                                       DriverCase{"Uart8250", Driver::uart_8250},
                                       DriverCase{"Fossil", Driver::fossil});

std::string case_name(const ::testing::TestParamInfo<DriverCase>& info) { return info.param.name; }

class StoppedReader : public ::testing::TestWithParam<DriverCase> {};

// The door sends more than the queues and the line hold while the caller reads nothing for
// half a minute; F9 pressed meanwhile is acted on before the text is done, and when the
// caller reads again the whole text arrives, nothing lost and nothing doubled.
TEST_P(StoppedReader, SysopKeysStayLiveAndEveryByteArrives) {
  ReaderCall call(GetParam().driver);
  const pc::Nanoseconds start = call.now();
  call.stop_reading();
  call.stop_reading_at(start + 30s, false);
  const std::uint16_t display = door_info.display_on;
  AtTime sysop{call.harness->machine, start + 5s,
               [&] { call.harness->keyboard.press(sysop_key_code::f9); }};
  const std::string text = text_of_length(20000);

  door_comm_puts(text.c_str());

  EXPECT_NE(door_info.display_on, display);
  EXPECT_GE(call.now() - start, 30s);
  EXPECT_EQ(door_info.exit_requested, 0);
  door_info.exit_requested = 0;
  door_comm_drain();
  pc::delay_ms(500);
  EXPECT_EQ(call.line->sent(), text);
}

// F8 while the door waits to send: the call ends with the carrier still there (a carrier
// that drops after two hours only keeps a door that misses the key from waiting for ever).
// Door exit's drain then gives up within its bound and the node is free.
TEST_P(StoppedReader, F8EndsTheCallAndTheExitGivesUpItsDrain) {
  ReaderCall call(GetParam().driver);
  const pc::Nanoseconds start = call.now();
  call.stop_reading();
  call.line->set_carrier_at(start + 2h, false);
  AtTime sysop{call.harness->machine, start + 5s,
               [&] { call.harness->keyboard.press(sysop_key_code::f8); }};

  door_comm_puts(text_of_length(20000).c_str());
  const pc::Nanoseconds ended = call.now();
  EXPECT_EQ(door_info.exit_reason, 3);
  EXPECT_LT(ended - start, 6s);
  door_close();

  EXPECT_EQ(serial_port.carrier_lost, 0);
  // The UART: the held output is dropped (CTS was off), and the drain of the closing
  // message gives up after five tries of one 55 ms step per byte queued at the close. The
  // FOSSIL: the driver's wait while CTS stays off, after the closing message's bytes have
  // each been offered and dropped (a status poll apiece, which the machine paces).
  pc::Nanoseconds bound = pc::FossilDriver::cts_wait_limit + 2s;
  if (GetParam().driver != Driver::fossil) {
    EXPECT_LT(serial_port.drain_wait, 100);
    bound = 5 * serial_port.drain_wait * 55ms;
  }
  EXPECT_LE(call.now() - ended, bound);
}

// A caller who never reads again and types nothing is ended by the idle limit.
TEST_P(StoppedReader, TheIdleLimitEndsTheCall) {
  ReaderCall call(GetParam().driver);
  const pc::Nanoseconds start = call.now();
  call.stop_reading();
  call.line->set_carrier_at(start + 2h, false);

  door_comm_puts(text_of_length(20000).c_str());

  EXPECT_EQ(call_clock.keyboard_timed_out, 1);
  EXPECT_EQ(serial_port.carrier_lost, 0);
  EXPECT_LT(call.now() - start, std::chrono::minutes{call_clock.timeout_minutes + 1});
}

INSTANTIATE_TEST_SUITE_P(Drivers, StoppedReader, drivers, case_name);

}  // namespace
}  // namespace serial_test
