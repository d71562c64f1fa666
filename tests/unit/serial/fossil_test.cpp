// The foreground operations through a FOSSIL driver: every byte passes through INT 14h,
// nothing touches a UART register, and the waits of the direct driver do not apply.
#include <gtest/gtest.h>

#include "clock/call_clock.h"
#include "serial/modem.h"
#include "serial/sender.h"
#include "term/prompts.h"
#include "tests/unit/serial/serial_call.h"

namespace serial_test {
namespace {

// Output is function 01h byte by byte; input is 0Ch (waiting) and 02h (taking), and a
// byte taken restarts the inactivity count.
TEST(FossilForms, BytesGoBothWaysThroughInt14h) {
  FossilCall call;
  call.open();
  call.recorder->calls.clear();
  door_comm_puts("hi");
  door_comm_putc('!');
  EXPECT_EQ(call.line.sent(), "hi!");
  EXPECT_EQ(call.recorder->calls,
            (std::vector<Int14Call>{{0x01, 'h', 0}, {0x01, 'i', 0}, {0x01, '!', 0}}));

  EXPECT_EQ(door_comm_waiting(), 0) << "0Ch answers FFFFh";
  call.line.deliver("x");
  call.wait_ms(10);
  call_clock.idle_seconds = 30;
  call_clock.idle_minutes = 2;
  EXPECT_NE(door_comm_waiting(), 0);
  EXPECT_EQ(door_comm_getc(), 'x');
  EXPECT_EQ(call_clock.idle_seconds, 0);
  EXPECT_EQ(call_clock.idle_minutes, 0);
  EXPECT_EQ(door_comm_waiting(), 0);
  EXPECT_EQ(call.probe.accesses, 0);
}

// The queue is not used: nothing counts as queued and the drain returns 0 at once, with
// cts_blocked cleared; the carrier test is function 03h.
TEST(FossilForms, DrainReturnsAtOnce) {
  FossilCall call;
  call.open();
  door_comm_puts("queued in the driver");
  serial_port.cts_blocked = 1;
  const pc::Nanoseconds start = call.now();
  EXPECT_EQ(door_comm_tx_count(), 0);
  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(call.now(), start);
  EXPECT_EQ(serial_port.cts_blocked, 0);
  EXPECT_NE(door_carrier(), 0);
  call.line.set_carrier(false);
  EXPECT_EQ(door_carrier(), 0);
  EXPECT_EQ(call.probe.accesses, 0);
}

// A stopped display sends nothing more: with Ctrl-K checking on and a Ctrl-K seen, the
// rest of the text is not handed to the driver (whose transmitter may be held).
TEST(FossilForms, StoppedOutputIsNotHandedOver) {
  FossilCall call;
  call.open();
  serial_port.abort_checking = 1;
  serial_port.abort_seen = 1;
  call.recorder->calls.clear();
  door_comm_puts("stopped");
  EXPECT_TRUE(call.recorder->calls.empty());
  EXPECT_EQ(serial_port.abort_seen, 1);
  serial_port.abort_checking = 0;
  door_comm_puts("");
  EXPECT_EQ(serial_port.abort_seen, 0) << "forgotten once checking is off";
}

}  // namespace
}  // namespace serial_test
