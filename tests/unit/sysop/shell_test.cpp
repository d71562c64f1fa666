// F5, the sysop's command interpreter: the caller told before and after, the clock
// suspended for the program's time, the local attribute and the UART put back, the status
// rows redrawn; a missing or failing program; a FOSSIL call, whose UART is left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "clock/call_clock.h"
#include "serial/sender.h"
#include "sysop/status.h"
#include "sysop/sysop_keys.h"
#include "term/caller_keys.h"
#include "term/key_input.h"
#include "term/prompts.h"
#include "tests/unit/serial/serial_call.h"
#include "tests/unit/sysop/sysop_call.h"

namespace sysop_test {
namespace {

const std::string standing_by =
    std::string("\r\n") + message_table(message_index::sysop_in_dos) + "\r\n";
const std::string welcome_back =
    std::string("\r\n") + message_table(message_index::sysop_back) + "\r\n";

constexpr std::uint8_t attribute_before = 0x1E;

// What the program saw of the door while it ran.
struct DuringTheProgram {
  std::string caller_had;
  std::uint16_t clock_suspended = 0;
};

// A caller on COM1 of a PCBOARD.SYS call.
struct ShellCall {
  ShellCall() {
    set_call(DropFileKind::pcboard);
    std::snprintf(door_info.user_name, sizeof door_info.user_name, "JOHN DOE");
    call.open();
    local_set_attribute(attribute_before);
  }
  serial_test::UartCall call;
  FakeInterpreter program;
};

// The program scrambles what a DOS program may leave behind: the UART's interrupt enable
// and modem control (OUT2 off takes its interrupt off the bus) and the local attribute.
TEST(Shell, CallerToldBeforeAndAfterClockSuspendedUartAndAttributePutBack) {
  ShellCall s;
  attach_interpreter(s.call.h.machine, s.program);
  DuringTheProgram seen;
  s.program.during = [&] {
    seen = {s.call.line.sent(), call_clock.clock_suspended};
    s.call.set_reg(pc::uart_reg::ier, 0x00);
    s.call.set_reg(pc::uart_reg::mcr, 0x00);
    local_set_attribute(0x4F);
  };
  s.call.h.keyboard.press(sysop_key_code::f5);

  EXPECT_EQ(door_inkey(), 0);

  EXPECT_EQ(s.program.runs, std::vector<std::string>{interpreter});
  EXPECT_EQ(s.program.arguments_seen, std::vector<std::size_t>{0});
  EXPECT_EQ(seen.caller_had, standing_by);
  EXPECT_EQ(seen.clock_suspended, 1);
  EXPECT_EQ(call_clock.clock_suspended, 0);
  EXPECT_EQ(local_get_attribute(), attribute_before);
  EXPECT_EQ(s.call.reg(pc::uart_reg::mcr), uart_value::mcr_on);
  // The restarted UART sends the welcome and receives again.
  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(s.call.line.sent(), standing_by + welcome_back);
  s.call.line.deliver("k");
  s.call.wait_ms(100);
  EXPECT_EQ(poll_remote_key(), 'k');
}

// The machine stands still while the program runs: the note must have left it before,
// also when the caller's line is slow to take it.
TEST(Shell, TheNoteHasReachedASlowCallerWhenTheProgramStarts) {
  ShellCall s;
  attach_interpreter(s.call.h.machine, s.program);
  std::string caller_had;
  s.program.during = [&] { caller_had = s.call.line.sent(); };
  s.call.line.set_back_pressure(true);
  s.call.line.set_back_pressure_at(s.call.now() + std::chrono::seconds{1}, false);
  s.call.h.keyboard.press(sysop_key_code::f5);

  EXPECT_EQ(door_inkey(), 0);

  EXPECT_EQ(caller_had, standing_by);
}

// Whatever becomes of the program, the door goes on the same way afterwards: no message of
// its own, the clock running, the status rows drawn again.
struct OutcomeCase {
  const char* name;
  bool comspec;
  std::optional<int> result;
  std::size_t runs;
  friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

class ShellOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ShellOutcome, RestOfTheStepsRun) {
  const OutcomeCase& c = GetParam();
  ShellCall s;
  attach_interpreter(s.call.h.machine, s.program, c.comspec);
  s.program.result = c.result;
  s.call.h.keyboard.press(sysop_key_code::f5);

  EXPECT_EQ(door_inkey(), 0);

  EXPECT_EQ(s.program.runs.size(), c.runs);
  EXPECT_EQ(call_clock.clock_suspended, 0);
  EXPECT_EQ(local_get_attribute(), attribute_before);
  EXPECT_TRUE(row_has(s.call.h.screen(), 24, "JOHN DOE"));
  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(s.call.line.sent(), standing_by + welcome_back);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ShellOutcome,
                         ::testing::Values(OutcomeCase{"ProgramEnds", true, 0, 1},
                                           OutcomeCase{"ProgramFails", true, 1, 1},
                                           OutcomeCase{"ProgramCannotStart", true, std::nullopt, 1},
                                           OutcomeCase{"NoComspec", false, 0, 0}),
                         CaseName{});

// With a FOSSIL driver the door never touches a UART: the driver owns the port. The timer
// counts again afterwards: the idle minutes and the once-a-minute status redraw.
TEST(Shell, FossilCallLeavesTheUartAloneAndTheClockRunsAgain) {
  serial_test::FossilCall call;
  set_call(DropFileKind::pcboard);
  call.open();
  FakeInterpreter program;
  attach_interpreter(call.h.machine, program);
  DuringTheProgram seen;
  program.during = [&] { seen = {call.line.sent(), call_clock.clock_suspended}; };
  const int accesses_before = call.probe.accesses;
  call.h.keyboard.press(sysop_key_code::f5);

  EXPECT_EQ(door_inkey(), 0);

  EXPECT_EQ(program.runs.size(), 1u);
  EXPECT_EQ(seen.caller_had, standing_by);
  EXPECT_EQ(seen.clock_suspended, 1);
  EXPECT_EQ(call_clock.clock_suspended, 0);
  EXPECT_EQ(call.probe.accesses, accesses_before);
  call.wait_ms(100);
  EXPECT_EQ(call.line.sent(), standing_by + welcome_back);
  call.wait_ms(70'000);
  EXPECT_EQ(call_clock.idle_minutes, 1);
  EXPECT_EQ(status_rows.status_redraw_pending, 1);
}

}  // namespace
}  // namespace sysop_test
