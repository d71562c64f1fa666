// F5: the sysop's command interpreter (the program COMSPEC names in the DOS environment),
// run with wait (INT 21h 4B00h) while the caller is told to stand by. The call clock is
// suspended for its time: no idle count, no carrier sampling, no status redraw request.
// The serial interrupt handler stays installed and keeps receiving; what the caller
// types meanwhile is read afterwards.
#include "clock/call_clock.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "serial/fossil.h"
#include "serial/sender.h"
#include "sysop/status.h"
#include "sysop/sysop_keys.h"
#include "term/local_screen.h"
#include "term/output.h"
#include "term/prompts.h"

namespace {

// How long the note to the caller may take to leave the transmitter, in 55 ms steps.
constexpr unsigned transmitter_step_ms = 55;
constexpr int transmitter_steps = 36;  // about two seconds

// The clock's work stopped or resumed; the tick handler reads the flag, so it changes
// with interrupts disabled.
void set_clock_suspended(std::uint16_t suspended) {
  pc::disable_interrupts();
  call_clock.clock_suspended = suspended;
  pc::enable_interrupts();
}

// Waits until the caller's output has left the machine (FOSSIL 08h; the door's queue,
// then LSR's transmitter-empty bit). The PC stands still while the program runs, so what
// is still queued would only reach the caller after it: on a real PC the serial interrupt
// would have sent it meanwhile. A line that takes nothing is given up on, as at door exit.
void send_output_now() {
  if (!comm_sending()) return;
  if (serial_port.use_fossil == 1) {
    fossil_wait_sent();
    return;
  }
  if (door_comm_drain() != 0) return;
  for (int step = 0; step < transmitter_steps; ++step) {
    if ((pc::inp(uart_port(pc::uart_reg::lsr)) & pc::lsr::transmitter_empty) != 0) return;
    pc::delay_ms(transmitter_step_ms);
  }
}

// Runs the command interpreter and waits for it; a missing COMSPEC or a program that
// cannot run ends at once, without a message. Its exit code is not looked at.
void run_command_interpreter() {
  const auto interpreter = pc::environment("COMSPEC");
  if (!interpreter || interpreter->empty()) return;
  pc::machine().dos().exec(*interpreter, {});
}

}  // namespace

// Tells the caller, hands the whole screen to the program, and afterwards puts back the
// attribute, the UART (a program may have left it in any state), the clock and the
// status rows before welcoming the caller back.
void sysop_shell() {
  door_newline();
  door_puts(message_table(message_index::sysop_in_dos));
  door_newline();
  send_output_now();
  set_clock_suspended(1);
  window_release();

  const std::uint8_t attribute = local_get_attribute();
  run_command_interpreter();
  local_set_attribute(attribute);

  pc::disable_interrupts();
  if ((serial_port.port_active & 1) != 0 && serial_port.use_fossil == 0) door_uart_restart();
  call_clock.clock_suspended = 0;
  pc::enable_interrupts();

  status_erase();
  status_show();
  door_newline();
  door_puts(message_table(message_index::sysop_back));
  door_newline();
}
