#include "serial/modem.h"

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "platform/pc.h"
#include "serial/fossil.h"
#include "serial/sender.h"
#include "serial/uart_isr.h"

void modem_reset() {
  serial_port.cts_blocked = 0;
  serial_port.dsr = 0;
  serial_port.dtr = 0;
  serial_port.dcd = 0;
  serial_port.carrier_check = 1;
}

namespace {

constexpr char offhook_command[] = "ATH1\r";  // Hayes H1: off hook
constexpr int dtr_low_seconds = 2;
constexpr int settle_seconds = 1;
// A drain try of five 55 ms steps for each byte of a modem command.
constexpr std::uint16_t command_drain_wait = 5;
// LSR reads before wait_transmitter_empty stops: a UART empties THR within a character
// time, but a line whose far end takes nothing holds it there, and the bell of the tick
// handler must not hang on that.
constexpr int transmitter_polls = 1000;

// The modem status byte: FOSSIL 03h's AL, or the UART's MSR.
std::uint8_t modem_status() {
  if (serial_port.use_fossil == 1) return pc::Regs::low(fossil_status());
  return pc::inp(uart_port(pc::uart_reg::msr));
}

}  // namespace

// DTR off: FOSSIL 06h with 0, or MCR bits 0, 1 and 3 cleared.
void door_lower_dtr() {
  if (comm_port_chosen()) {
    if (serial_port.use_fossil == 1) {
      fossil_set_dtr(0);
    } else {
      const std::uint8_t mcr = pc::inp(uart_port(pc::uart_reg::mcr));
      pc::outp(uart_port(pc::uart_reg::mcr),
               static_cast<std::uint8_t>(mcr & uart_value::mcr_lower_dtr));
    }
  }
  serial_port.dtr = 0;
}

// DTR on: FOSSIL 06h with 1, or the full UART restart.
void door_raise_dtr() {
  if (comm_port_chosen()) {
    if (serial_port.use_fossil == 1) {
      fossil_set_dtr(1);
    } else {
      door_uart_restart();
    }
  }
  serial_port.dtr = 1;
}

// The status byte (FOSSIL: the whole answer) while carrier detect is on.
std::uint16_t door_carrier() {
  if (!comm_port_chosen()) return 0;
  if (serial_port.use_fossil == 1) {
    const std::uint16_t status = fossil_status();
    return (pc::Regs::low(status) & pc::msr::dcd) != 0 ? status : 0;
  }
  const std::uint8_t msr = pc::inp(uart_port(pc::uart_reg::msr));
  return (msr & pc::msr::dcd) != 0 ? msr : 0;
}

bool uart_cts_on() { return (pc::inp(uart_port(pc::uart_reg::msr)) & pc::msr::cts) != 0; }

// Reads the modem lines into the indicators. On the UART, DTR, RTS and OUT2 go back on
// first; MCR is rewritten only when it differs, so that a sender polling the line while
// it waits reads the same registers each time and the machine can let it sleep.
int door_comm_line_status() {
  if (!comm_port_chosen()) return line_status::ready;
  if (serial_port.use_fossil == 0) {
    const std::uint16_t mcr_port = uart_port(pc::uart_reg::mcr);
    if (pc::inp(mcr_port) != uart_value::mcr_on) pc::outp(mcr_port, uart_value::mcr_on);
    serial_port.dtr = 1;
  }
  const std::uint8_t status = modem_status();
  serial_port.dsr = (status & pc::msr::dsr) != 0 ? 1 : 0;
  serial_port.cts_blocked = (status & pc::msr::cts) != 0 ? 0 : 1;
  serial_port.dcd = (status & pc::msr::dcd) != 0 ? 1 : 0;
  if (serial_port.dcd == 0 && (serial_port.carrier_check == 1 || serial_port.cts_blocked == 1)) {
    return line_status::carrier_gone;
  }
  return serial_port.cts_blocked == 1 ? line_status::hold : line_status::ready;
}

// One byte past the queue: FOSSIL 01h, or straight into THR.
void send_direct(std::uint8_t byte) {
  if (!comm_port_chosen()) return;
  if (serial_port.use_fossil == 1) {
    fossil_send(byte);
    return;
  }
  pc::disable_interrupts();
  pc::outp(uart_port(pc::uart_reg::thr), byte);
  pc::enable_interrupts();
}

// Polls LSR until THR is empty or the keyboard timed out (the UART only).
void wait_transmitter_empty() {
  if (!comm_port_chosen() || serial_port.use_fossil == 1) return;
  for (int i = 0; i < transmitter_polls; ++i) {
    if ((pc::inp(uart_port(pc::uart_reg::lsr)) & pc::lsr::thr_empty) != 0) return;
    if (call_clock.keyboard_timed_out == 1) return;
  }
}

// The queue is dropped, the carrier not checked, and each byte drained in short tries;
// the drain runs to its end even when the call is already ending.
void door_modem_command(const char* text) {
  pc::disable_interrupts();
  tx_flush();
  pc::enable_interrupts();
  serial_port.carrier_check = 0;
  serial_port.drain_wait = command_drain_wait;
  for (const char* c = text; *c != '\0'; ++c) {
    send_direct(static_cast<std::uint8_t>(*c));
    const std::uint16_t requested = door_info.exit_requested;
    door_info.exit_requested = 0;
    door_comm_drain();
    door_info.exit_requested = requested != 0 ? requested : door_info.exit_requested;
  }
  serial_port.carrier_check = 1;
  serial_port.drain_wait = drain_wait_normal;
}

// DTR down for 2 s, up again, 1 s, then ATH1: the line is left off hook for the BBS.
void door_modem_offhook() {
  if ((serial_port.port_active & 1) == 0) return;
  door_lower_dtr();
  door_sleep_seconds(dtr_low_seconds);
  door_raise_dtr();
  door_sleep_seconds(settle_seconds);
  door_modem_command(offhook_command);
}
