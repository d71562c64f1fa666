// The door's timer tick handler (INT 08h, 18.2 times a second) and the warning bell it
// rings: the caller's silence counted in seconds of 19 ticks and minutes of 59 seconds,
// the carrier sampled every 9 ticks, the status redraw asked for once a counted minute.
#include "door/tick_handler.h"

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "platform/pc.h"
#include "platform/uart16550.h"
#include "serial/comm.h"
#include "serial/fossil.h"
#include "serial/modem.h"
#include "sysop/status.h"
#include "term/screen_services.h"

namespace {

// The modem status byte: FOSSIL function 03h's AL, or the UART's MSR.
std::uint8_t modem_status() {
  if (serial_port.use_fossil == 1) return pc::Regs::low(fossil_status());
  return pc::inp(uart_port(pc::uart_reg::msr));
}

// One carrier sample when its countdown runs out; true when the tenth sample without
// carrier detect has ended the call.
bool sample_carrier() {
  if (--call_clock.carrier_countdown != 0) return false;
  call_clock.carrier_countdown = clock_count::carrier_sample_ticks;
  if ((modem_status() & pc::msr::dcd) != 0) return false;
  if (++call_clock.no_carrier_samples <= clock_count::no_carrier_allowed) return false;
  serial_port.carrier_lost = 1;
  door_info.exit_reason = exit_reason_code::carrier_lost;
  door_info.exit_requested = 1;
  return true;
}

// A counted minute of silence: from the warning minute on, a bell each minute, and at the
// limit the end of the call (the limit is only looked at from the warning minute on).
void count_idle_minute() {
  ++call_clock.idle_minutes;
  if (call_clock.idle_minutes < call_clock.warn_minutes) return;
  if (call_clock.idle_minutes != call_clock.timeout_minutes) {
    alarm_bell(clock_count::bell);
    return;
  }
  call_clock.keyboard_timed_out = 1;
  door_info.exit_reason = exit_reason_code::inactivity;
  alarm_bell(clock_count::bell);
  door_info.exit_requested = 1;
}

// A counted second: the status redraw once a counted minute, and the silence counted.
void count_second() {
  call_clock.tick_count = 0;
  if (++call_clock.minute_ticker == clock_count::seconds_in_minute) {
    call_clock.minute_ticker = 0;
    status_rows.status_redraw_pending = 1;
  }
  if (++call_clock.idle_seconds == clock_count::seconds_in_minute) {
    call_clock.idle_seconds = 0;
    count_idle_minute();
  }
}

// The handler's work for one tick, with interrupts enabled; nothing once the carrier is
// gone. Carrier samples are taken only in a remote call with a port chosen.
void count_tick() {
  if (serial_port.carrier_lost == 1) return;
  ++call_clock.tick_count;
  if (comm_port_chosen() && sample_carrier()) return;
  if (call_clock.tick_count > clock_count::ticks_in_second) count_second();
}

}  // namespace

// The local bell while the display is on; then the caller's, past the queue, unless the
// call is local, a transmit burst is under way, or the caller is gone or timed out (which
// ends the call instead).
void alarm_bell(std::uint8_t byte) {
  if (door_info.display_on == 1) screen_services::teletype(byte);
  if (door_info.local_mode == 1 || !comm_port_chosen() || serial_port.tx_busy == 1) return;
  if (door_carrier() == 0 || call_clock.keyboard_timed_out == 1) {
    door_info.exit_requested = 1;
    return;
  }
  wait_transmitter_empty();
  send_direct(byte);
}

// Counts unless suspended (the sysop's shell, or a tick still working), then chains to
// the handler that was in the vector before the door's (the BIOS's, which sends the end
// of interrupt).
void clock_tick_handler(pc::Regs& regs) {
  pc::disable_interrupts();
  if (call_clock.clock_suspended != 1) {
    call_clock.clock_suspended = 1;
    pc::enable_interrupts();
    count_tick();
    call_clock.clock_suspended = 0;
  }
  pc::enable_interrupts();
  serial_port.saved_timer(regs);
}
