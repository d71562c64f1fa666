// Whole local calls through the program that the clock ends: the caller leaves the door
// at its menu and it hangs up for inactivity after the game's three idle minutes; the
// time left runs out while the door waits there.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "game/game_state.h"
#include "tests/support/door_harness.h"
#include "tests/unit/game/game_call.h"

namespace {

using game_testing::run_program;
using game_testing::shows;

class WholeCall : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset();
    h.keyboard.patience = std::chrono::hours{1};
    h.keyboard.type("john doe\r\r");  // the name GENERIC.SYS asks for, the title's Enter
  }
  testing_support::DoorHarness h;
};

// Bells after one and two idle minutes, then the keyboard time-out's message and the
// quit path's exit status 0, all within four minutes.
TEST_F(WholeCall, IdleAtTheMenuEndsForInactivity) {
  h.write_file("GENERIC.SYS", game_testing::local_generic_sys);
  const pc::Nanoseconds start = h.clock.now();
  EXPECT_EQ(run_program({"GENERIC.SYS"}), 0);
  EXPECT_EQ(door_info.exit_reason, exit_reason_code::inactivity);
  EXPECT_TRUE(shows(h.screen(), "Automatic disconnect, Keyboard Timeout!"));
  EXPECT_GE(h.screen().bells(), 3u);
  EXPECT_LT(h.clock.now() - start, std::chrono::minutes{4});
}

// A call with one minute left: the first poll once the second minute has begun, before
// the inactivity limit, ends the call with reason 4 and the time-expired message.
TEST_F(WholeCall, TimeRunsOutAtTheMenu) {
  h.write_file("GENERIC.SYS", "SYSOP\r\nCOM0:\r\n1\r\n");
  EXPECT_EQ(run_program({"GENERIC.SYS"}), 0);
  EXPECT_EQ(door_info.exit_reason, exit_reason_code::time_used_up);
  EXPECT_TRUE(shows(h.screen(), "Returning to system, time Expired!"));
}

}  // namespace
