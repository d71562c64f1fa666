// A call whose caller holds the output: how long its end takes in door time. The sysop's
// F8 leaves through door exit, whose drain gives up after its five tries; a Ctrl-Break
// from the host (SIGINT, SIGTERM) ends the call within a second wherever the door waits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "door/door_exit.h"
#include "serial/sender.h"
#include "sysop/sysop_keys.h"
#include "term/key_input.h"
#include "tests/support/at_time.h"
#include "tests/unit/serial/serial_call.h"

namespace serial_test {
namespace {

using namespace std::chrono_literals;

// What door exit's drain waits at most: five tries of one 55 ms step per byte queued when
// the driver closes (close_uart leaves that count in drain_wait).
constexpr int drain_tries = 5;
constexpr pc::Nanoseconds drain_step = 55ms;

// F8 while the caller holds output with XOFF: the call ends when the exit's drain gives up,
// at its bound in door time and no later; the held output is dropped, never sent.
TEST(HeldOutput, F8EndsTheCallWhenTheExitDrainGivesUp) {
  UartCall call;
  call.open();
  call.line.send_xoff();
  call.wait_ms(100);
  door_comm_puts(text_of_length(74).c_str());

  call.h.keyboard.press(sysop_key_code::f8);
  const pc::Nanoseconds start = call.now();
  while (door_info.exit_requested != 1 && call.now() - start < 5s) door_inkey();
  ASSERT_EQ(door_info.exit_reason, 3);
  door_close();

  const pc::Nanoseconds bound = drain_tries * serial_port.drain_wait * drain_step;
  ASSERT_GT(serial_port.drain_wait, 74);  // the queued text and the closing message
  EXPECT_EQ(serial_port.cts_blocked, 1);
  EXPECT_LE(call.now() - start, bound);
  EXPECT_GE(call.now() - start, bound - drain_step);
  EXPECT_EQ(call.line.sent(), "");
}

// Where the door is when the break comes, with the caller taking nothing.
enum class Driver { uart_xoff, fossil_full };
struct BreakCase {
  const char* name;
  Driver driver;
  // What the door does until it returns (the quit path then calls door exit).
  std::function<void()> door;
  // The break comes before door exit, whose close puts exit_requested back as it found it.
  bool before_exit;
  friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }
};

// A prompt: the key input polled until the call must end (at most a minute of door time).
void wait_at_prompt() {
  const pc::Nanoseconds start = pc::machine().clock().now();
  while (door_info.exit_requested != 1 && pc::machine().clock().now() - start < 60s) door_inkey();
}

// The door's output that the held line cannot take (more than the queues hold), then its
// next prompt.
void send_too_much() {
  door_comm_puts(text_of_length(20000).c_str());
  wait_at_prompt();
}

class HostBreak : public ::testing::TestWithParam<BreakCase> {};

// The break comes two seconds in; the door, then its exit, are done within a second of it,
// the break handler having asked for the end. A carrier that drops after two minutes keeps
// a door that never notices the break from waiting for ever.
TEST_P(HostBreak, EndsTheCallWithinASecond) {
  const BreakCase& c = GetParam();
  std::unique_ptr<UartCall> uart;
  std::unique_ptr<FossilCall> fossil;
  ScriptedLine* line = nullptr;
  if (c.driver == Driver::uart_xoff) {
    uart = std::make_unique<UartCall>();
    uart->open();
    line = &uart->line;
    line->send_xoff();
    uart->wait_ms(100);
  } else {
    fossil = std::make_unique<FossilCall>();
    fossil->open();
    line = &fossil->line;
    line->set_back_pressure(true);
  }
  pc::Machine& machine = pc::machine();
  const pc::Nanoseconds break_at = machine.clock().now() + 2s;
  line->set_carrier_at(break_at + 2min, false);
  // The host's interrupt signal, handed to the machine as the signal endpoint hands it.
  testing_support::AtTime host{machine, break_at, [&] { machine.ctrl_break(); }};
  door_comm_puts(text_of_length(300).c_str());

  c.door();
  door_close();

  EXPECT_TRUE(host.fired());
  EXPECT_EQ(serial_port.carrier_lost, 0);
  if (c.before_exit) {
    EXPECT_EQ(door_info.exit_requested, 1);
  }
  EXPECT_LE(machine.clock().now() - break_at, 1s);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, HostBreak,
    ::testing::Values(BreakCase{"UartAtAPrompt", Driver::uart_xoff, wait_at_prompt, true},
                      BreakCase{"UartWaitingForRoom", Driver::uart_xoff, send_too_much, true},
                      BreakCase{"UartInTheExitDrain", Driver::uart_xoff, [] {}, false},
                      BreakCase{"FossilAtAPrompt", Driver::fossil_full, wait_at_prompt, true},
                      BreakCase{"FossilWaitingForRoom", Driver::fossil_full, send_too_much, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace serial_test
