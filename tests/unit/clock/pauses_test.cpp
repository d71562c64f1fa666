// The door's pauses: a pause for the caller to read lasts its time, unless the call is
// ending (exit_requested, or a Ctrl-Break from the host) when it ends within a step; the
// off-hook sequence's seconds end early only at a Ctrl-Break.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "tests/support/at_time.h"
#include "tests/support/door_harness.h"

namespace {

using namespace std::chrono_literals;

// How long one wait of the door's lasts when something happens a second into it.
struct PauseCase {
  const char* name;
  std::function<void()> wait;                   // a 3 s pause, or 3 s of door_sleep_seconds
  std::function<void(pc::Machine&)> meanwhile;  // a second in
  std::chrono::milliseconds lasts;              // at the least
  std::chrono::milliseconds at_most;
  friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
};

void pause_3s() { door_pause_ms(3000); }
void sleep_3s() { door_sleep_seconds(3); }
void nothing(pc::Machine&) {}
void host_break(pc::Machine& machine) { machine.ctrl_break(); }
void call_ends(pc::Machine&) { door_info.exit_requested = 1; }

class DoorWaits : public ::testing::TestWithParam<PauseCase> {};

TEST_P(DoorWaits, LastTheirTimeUnlessEnded) {
  testing_support::DoorHarness h;
  const PauseCase& c = GetParam();
  const auto start = h.clock.now();
  testing_support::AtTime event{h.machine, start + 1s, [&] { c.meanwhile(h.machine); }};
  c.wait();
  EXPECT_GE(h.clock.now() - start, c.lasts);
  EXPECT_LE(h.clock.now() - start, c.at_most);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorWaits,
    ::testing::Values(PauseCase{"PauseRunsItsTime", pause_3s, nothing, 3000ms, 3000ms},
                      PauseCase{"PauseEndsAtABreak", pause_3s, host_break, 1000ms, 1100ms},
                      PauseCase{"PauseEndsWhenTheCallEnds", pause_3s, call_ends, 1000ms, 1100ms},
                      PauseCase{"SleepRunsItsTime", sleep_3s, nothing, 3000ms, 3000ms},
                      PauseCase{"SleepEndsAtABreak", sleep_3s, host_break, 1000ms, 1100ms},
                      // The off-hook sequence runs while the call is ending: only the
                      // host's signal cuts it short.
                      PauseCase{"SleepGoesOnWhenTheCallEnds", sleep_3s, call_ends, 3000ms, 3000ms}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
