// The timer tick handler, tick by tick on the virtual clock: the inactivity bells and the
// end for inactivity, a caller's byte restarting the count, the carrier samples (their
// timing, the tenth one without carrier, flickers over an hour), the status redraw every
// 59 counted seconds, and nothing counted while suspended or once the carrier is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "clock/call_clock.h"
#include "door/door_handlers.h"
#include "door/door_info.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "sysop/status.h"
#include "tests/unit/serial/serial_call.h"

namespace {

using serial_test::Door;
using serial_test::FossilCall;
using serial_test::UartCall;

constexpr std::uint32_t ticks_per_second = 19;
constexpr std::uint32_t ticks_per_minute = 59 * ticks_per_second;  // a counted minute
constexpr std::uint32_t first_sample = 10;
constexpr std::uint32_t sample_every = 9;
// Idle minutes no test reaches: keeps the inactivity limit out of tests about other things.
constexpr int far_off_minutes = 250;

// Counts the timer ticks that reached the handlers since the door's handler went in, and
// lets the machine run to a given one. Every tick the door's handler sees it chains to
// the BIOS handler, whose tick count this reads.
class Ticks {
 public:
  explicit Ticks(pc::Machine& machine) : machine_(machine), installed_at_(machine.bios_ticks()) {}
  std::uint32_t since_installed() const { return machine_.bios_ticks() - installed_at_; }
  // Waits as an idle door does, one event at a time, until tick `tick` has been handled.
  void run_to(std::uint32_t tick) {
    while (since_installed() < tick) machine_.wait_for_event();
  }
  void run(std::uint32_t ticks) { run_to(since_installed() + ticks); }

 private:
  pc::Machine& machine_;
  std::uint32_t installed_at_;
};

// A local call: the handler installed, no port.
struct LocalCall : Door {
  LocalCall() {
    door_info.local_mode = 1;
    door_info.display_on = 1;
    door_comm_open(0);
  }
  ~LocalCall() { door_comm_close(); }
  Ticks ticks{h.machine};
};

// --- Inactivity -----------------------------------------------------------------------------

// With the game's settings (1, 3): a bell to both sides after one and two counted minutes,
// the end for inactivity after three with the local bell only.
TEST(Inactivity, BellsAtOneAndTwoMinutesThenTheEndAtThree) {
  UartCall call;
  door_set_inactivity(1, 3);
  door_info.display_on = 1;
  call.open();
  Ticks ticks(call.h.machine);
  call.line.take_sent();

  ticks.run_to(ticks_per_minute - 1);
  EXPECT_EQ(call.h.screen().bells(), 0u);
  EXPECT_EQ(call.line.sent(), "");
  ticks.run_to(ticks_per_minute);
  EXPECT_EQ(call.h.screen().bells(), 1u);
  EXPECT_EQ(call.line.sent(), "\a");
  ticks.run_to(2 * ticks_per_minute);
  EXPECT_EQ(call.h.screen().bells(), 2u);
  EXPECT_EQ(call.line.sent(), "\a\a");
  ticks.run_to(3 * ticks_per_minute - 1);
  EXPECT_EQ(door_info.exit_requested, 0);
  ticks.run_to(3 * ticks_per_minute);
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_EQ(door_info.exit_reason, exit_reason_code::inactivity);
  EXPECT_EQ(call_clock.keyboard_timed_out, 1);
  EXPECT_EQ(call.h.screen().bells(), 3u);
  EXPECT_EQ(call.line.sent(), "\a\a") << "the last bell is the local speaker's only";
}

// A byte from the caller late in the first minute starts the count again from zero.
TEST(Inactivity, CallersByteRestartsTheCount) {
  UartCall call;
  door_set_inactivity(1, 3);
  call.open();
  Ticks ticks(call.h.machine);
  call.line.take_sent();

  const std::uint32_t byte_at = ticks_per_minute - 21;
  ticks.run_to(byte_at);
  call.line.deliver("x");
  ticks.run_to(byte_at + 58 * ticks_per_second);
  EXPECT_EQ(serial_port.receive_queue.count, 1);
  EXPECT_EQ(call.line.sent(), "");
  EXPECT_EQ(call_clock.idle_minutes, 0);
  ticks.run_to(byte_at + 60 * ticks_per_second);
  EXPECT_EQ(call.line.sent(), "\a");
  EXPECT_EQ(call_clock.idle_minutes, 1);
}

// A warning minute past the limit: bells every counted minute from the warning on, and
// the limit is never reached.
TEST(Inactivity, WarningPastTheLimitNeverEnds) {
  LocalCall call;
  door_set_inactivity(3, 2);
  call.ticks.run_to(3 * ticks_per_minute - 1);
  EXPECT_EQ(call.h.screen().bells(), 0u);
  call.ticks.run_to(10 * ticks_per_minute);
  EXPECT_EQ(call.h.screen().bells(), 8u);
  EXPECT_EQ(door_info.exit_requested, 0);
  EXPECT_EQ(call_clock.keyboard_timed_out, 0);
}

struct BellCase {
  const char* name;
  std::uint16_t display_on;
  std::uint16_t tx_busy;
  bool carrier;  // at the bell
  std::uint64_t local_bells;
  const char* sent;
  std::uint16_t exit_requested;
  friend void PrintTo(const BellCase& c, std::ostream* os) { *os << c.name; }
};

class WarningBell : public ::testing::TestWithParam<BellCase> {};

// The first warning's bell: locally while the display is on; to the caller unless a burst
// is under way, and with the caller gone the call ends instead (no reason is set).
TEST_P(WarningBell, GoesWhereItMay) {
  const BellCase& c = GetParam();
  UartCall call;
  door_set_inactivity(1, 3);
  door_info.display_on = c.display_on;
  call.open();
  Ticks ticks(call.h.machine);
  call.line.take_sent();
  ticks.run_to(ticks_per_minute - 1);
  serial_port.tx_busy = c.tx_busy;
  call.line.set_carrier(c.carrier);
  ticks.run_to(ticks_per_minute);
  EXPECT_EQ(call.h.screen().bells(), c.local_bells);
  EXPECT_EQ(call.line.sent(), c.sent);
  EXPECT_EQ(door_info.exit_requested, c.exit_requested);
  EXPECT_EQ(door_info.exit_reason, 0);
  EXPECT_EQ(call_clock.no_carrier_samples, 0) << "no sample falls on this tick";
}

INSTANTIATE_TEST_SUITE_P(Table, WarningBell,
                         ::testing::Values(BellCase{"BothSides", 1, 0, true, 1, "\a", 0},
                                           BellCase{"DisplayOff", 0, 0, true, 0, "\a", 0},
                                           BellCase{"BurstUnderWay", 1, 1, true, 1, "", 0},
                                           BellCase{"CallerGone", 1, 0, false, 1, "", 1}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// --- Carrier samples ------------------------------------------------------------------------

// With the carrier gone for good: the first sample 10 ticks after installation, then one
// every 9, and the tenth without carrier ends the call (tick 91).
template <class Call>
void expect_samples_then_the_end(Call& call) {
  door_set_inactivity(far_off_minutes, far_off_minutes);
  call.open();
  Ticks ticks(call.h.machine);
  call.line.set_carrier(false);
  struct Step {
    std::uint32_t tick;
    std::uint16_t samples;
  };
  for (const Step step :
       {Step{first_sample - 1, 0}, Step{first_sample, 1}, Step{first_sample + sample_every - 1, 1},
        Step{first_sample + sample_every, 2}, Step{first_sample + 8 * sample_every, 9}}) {
    ticks.run_to(step.tick);
    EXPECT_EQ(call_clock.no_carrier_samples, step.samples) << "at tick " << step.tick;
  }
  ticks.run_to(first_sample + 9 * sample_every - 1);
  EXPECT_EQ(door_info.exit_requested, 0);
  EXPECT_EQ(serial_port.carrier_lost, 0);
  ticks.run_to(first_sample + 9 * sample_every);
  EXPECT_EQ(call_clock.no_carrier_samples, 10);
  EXPECT_EQ(serial_port.carrier_lost, 1);
  EXPECT_EQ(door_info.exit_reason, exit_reason_code::carrier_lost);
  EXPECT_EQ(door_info.exit_requested, 1);
}

TEST(CarrierSamples, OnTheUartsModemStatus) {
  UartCall call;
  expect_samples_then_the_end(call);
}

TEST(CarrierSamples, ThroughFossilFunction03) {
  FossilCall call;
  expect_samples_then_the_end(call);
  EXPECT_EQ(call.probe.accesses, 0);
  EXPECT_EQ(call.recorder->functions().back(), pc::fossil_fn::status);
}

// Ten single samples without carrier, spread over an hour of door time, end the call at
// the tenth; nine such flickers leave it running.
TEST(CarrierSamples, TenFlickersOverAnHourEndTheCall) {
  UartCall call;
  door_set_inactivity(far_off_minutes, far_off_minutes);
  call.h.keyboard.patience = std::chrono::hours{2};
  call.open();
  Ticks ticks(call.h.machine);
  const pc::Nanoseconds opened_at = call.now();
  // Every 730th sample, about every 6 minutes: the tenth comes an hour after the start.
  auto sample_tick = [](std::uint32_t n) { return first_sample + (n - 1) * sample_every; };
  for (std::uint32_t flicker = 1; flicker <= 10; ++flicker) {
    const std::uint32_t at = sample_tick(730 * flicker);
    ticks.run_to(at - 1);
    EXPECT_EQ(door_info.exit_requested, 0) << "before flicker " << flicker;
    call.line.set_carrier(false);
    ticks.run_to(at);
    call.line.set_carrier(true);
    EXPECT_EQ(call_clock.no_carrier_samples, flicker);
  }
  EXPECT_GE(call.now() - opened_at, std::chrono::hours{1});
  EXPECT_EQ(serial_port.carrier_lost, 1);
  EXPECT_EQ(door_info.exit_reason, exit_reason_code::carrier_lost);
  EXPECT_EQ(door_info.exit_requested, 1);
}

// A local call has no carrier to sample.
TEST(CarrierSamples, NoneInALocalCall) {
  LocalCall call;
  call.ticks.run_to(200);
  EXPECT_EQ(call_clock.carrier_countdown, first_sample);
  EXPECT_EQ(call_clock.no_carrier_samples, 0);
}

// --- The status redraw ----------------------------------------------------------------------

// The status rows are asked for again every 59 counted seconds.
TEST(StatusRedraw, AskedForEveryCountedMinute) {
  LocalCall call;
  door_set_inactivity(far_off_minutes, far_off_minutes);
  call.ticks.run_to(ticks_per_minute - 1);
  EXPECT_EQ(status_rows.status_redraw_pending, 0);
  call.ticks.run_to(ticks_per_minute);
  EXPECT_EQ(status_rows.status_redraw_pending, 1);
  status_rows.status_redraw_pending = 0;
  call.ticks.run_to(2 * ticks_per_minute - 1);
  EXPECT_EQ(status_rows.status_redraw_pending, 0);
  call.ticks.run_to(2 * ticks_per_minute);
  EXPECT_EQ(status_rows.status_redraw_pending, 1);
}

// --- When nothing is counted ----------------------------------------------------------------

// While the sysop's shell holds clock_suspended at 1 nothing is counted, and the flag is
// left as the shell set it; counting goes on once it is cleared.
TEST(NothingCounted, WhileSuspended) {
  UartCall call;
  door_set_inactivity(1, 3);
  call.open();
  Ticks ticks(call.h.machine);
  call.line.set_carrier(false);
  call_clock.clock_suspended = 1;
  ticks.run_to(4 * ticks_per_minute);
  EXPECT_EQ(call_clock.clock_suspended, 1);
  EXPECT_EQ(call_clock.tick_count, 0);
  EXPECT_EQ(call_clock.carrier_countdown, first_sample);
  EXPECT_EQ(call_clock.no_carrier_samples, 0);
  EXPECT_EQ(call_clock.idle_minutes, 0);
  EXPECT_EQ(call_clock.idle_seconds, 0);
  EXPECT_EQ(status_rows.status_redraw_pending, 0);
  EXPECT_EQ(door_info.exit_requested, 0);

  call_clock.clock_suspended = 0;
  ticks.run(first_sample);
  EXPECT_EQ(call_clock.no_carrier_samples, 1);
  EXPECT_EQ(call_clock.tick_count, first_sample);
}

// Once the carrier is lost the handler counts nothing for the rest of the call.
TEST(NothingCounted, OnceTheCarrierIsLost) {
  UartCall call;
  door_set_inactivity(1, 3);
  call.open();
  Ticks ticks(call.h.machine);
  ticks.run_to(5);
  serial_port.carrier_lost = 1;
  call.line.set_carrier(false);
  ticks.run_to(4 * ticks_per_minute);
  EXPECT_EQ(call_clock.tick_count, 5);
  EXPECT_EQ(call_clock.carrier_countdown, first_sample - 5);
  EXPECT_EQ(call_clock.no_carrier_samples, 0);
  EXPECT_EQ(call_clock.idle_minutes, 0);
  EXPECT_EQ(status_rows.status_redraw_pending, 0);
  EXPECT_EQ(call_clock.keyboard_timed_out, 0);
  EXPECT_EQ(call_clock.clock_suspended, 0);
}

}  // namespace
