// The UART interrupt handler and the byte moves it makes: one entry serves every pending
// cause that IIR reports, in a loop, and ends with the EOI and an IER rewrite (00h, then
// the value last chosen) so that a cause still pending raises a fresh edge at the 8259.
//
//   IIR bits 2-1   cause                         served by
//   00             modem status (MSR)            CTS on: sending on, an XOFF hold ends
//                                                CTS off: transmit interrupt off
//   11             receiver line status (LSR)    read and ignored
//   10             received data, FIFO time-out  receive_byte
//   01             THR empty                     send_burst
#include "serial/uart_isr.h"

#include <cstdint>

#include "clock/call_clock.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "serial/modem.h"
#include "serial/queues.h"

namespace {

// IIR bits 2-1, the cause of highest priority. Bit 3 is not looked at: the 16550A's
// character time-out (0Ch) reads as received data, as on the older UARTs.
constexpr std::uint8_t iir_cause_bits = 0x06;
constexpr std::uint8_t cause_bits(pc::IirCause cause) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(cause) & iir_cause_bits);
}
constexpr std::uint8_t cause_modem_status = cause_bits(pc::IirCause::modem_status);
constexpr std::uint8_t cause_thr_empty = cause_bits(pc::IirCause::thr_empty);
constexpr std::uint8_t cause_received_data = cause_bits(pc::IirCause::received_data);
constexpr std::uint8_t cause_line_status = cause_bits(pc::IirCause::line_status);
static_assert(cause_bits(pc::IirCause::char_timeout) == cause_received_data);

// LSR reads tx_priority makes at most while its byte leaves. THR takes the byte within a
// character time; a line whose far end takes nothing holds it there, and the byte then
// goes first once the line moves. The foreground calls this with interrupts
// disabled, where a long poll could never be woken.
constexpr int transmitter_polls = 16;

// The steps of the service loop.
enum class Step { modem_status, line_status, transmit, cts_off, receive, next };

// Where a cause in IIR leads.
Step step_for(std::uint8_t iir) {
  switch (iir & iir_cause_bits) {
    case cause_modem_status:
      return Step::modem_status;
    case cause_line_status:
      return Step::line_status;
    case cause_received_data:
      return Step::receive;
    case cause_thr_empty:
    default:
      return Step::transmit;
  }
}

// The transmit interrupt on again: IER 00h then 0Bh, so that an empty THR raises it.
void arm_transmit() {
  serial_port.ier_shadow = uart_value::ier_sending;
  pc::outp(uart_port(pc::uart_reg::ier), uart_value::ier_off);
  pc::outp(uart_port(pc::uart_reg::ier), uart_value::ier_sending);
}

// The same from the foreground, with interrupts disabled around the two writes.
void arm_transmit_now() {
  pc::disable_interrupts();
  arm_transmit();
  pc::enable_interrupts();
}

// The transmit interrupt off.
void disarm_transmit() {
  serial_port.ier_shadow = uart_value::ier_not_sending;
  pc::outp(uart_port(pc::uart_reg::ier), uart_value::ier_not_sending);
}

// IER has the transmit interrupt on and THR still holds bytes: the interrupt comes when
// they have gone.
bool transmit_interrupt_coming() {
  if ((pc::inp(uart_port(pc::uart_reg::ier)) & pc::ier::thr_empty) == 0) return false;
  return (pc::inp(uart_port(pc::uart_reg::lsr)) & pc::lsr::thr_empty) == 0;
}

}  // namespace

// Runs with interrupts disabled throughout and never enables them.
void uart_isr(pc::Regs&) {
  std::uint8_t iir = pc::inp(uart_port(pc::uart_reg::iir));
  if ((iir & uart_value::iir_nothing_pending) == 0) {
    std::uint8_t lsr = pc::inp(uart_port(pc::uart_reg::lsr));
    Step step = step_for(iir);
    bool serving = true;
    while (serving) {
      switch (step) {
        case Step::modem_status:
          if (uart_cts_on()) {
            arm_transmit();
            if (serial_port.xoff_held != 0) {
              serial_port.xoff_held = 0;
              serial_port.resume_pending = 1;
            }
            step = Step::transmit;
          } else {
            step = Step::cts_off;
          }
          break;
        case Step::line_status:
          if ((pc::inp(uart_port(pc::uart_reg::lsr)) & pc::lsr::errors) != 0) {
            pc::inp(uart_port(pc::uart_reg::msr));
          }
          step = Step::next;
          break;
        case Step::cts_off:
          disarm_transmit();
          step = Step::receive;
          break;
        case Step::receive:
          receive_byte();
          if (serial_port.resume_pending != 0) {
            serial_port.resume_pending = 0;
            arm_transmit();
            step = Step::transmit;
          } else {
            step = Step::next;
          }
          break;
        case Step::transmit:
          if ((lsr & pc::lsr::thr_empty) == 0 ||
              serial_port.ier_shadow != uart_value::ier_sending) {
            step = Step::receive;
          } else if (!uart_cts_on()) {
            step = Step::cts_off;
          } else {
            send_burst();
            step = serial_port.xoff_held != 0 ? Step::cts_off : Step::receive;
          }
          break;
        case Step::next:
          lsr = pc::inp(uart_port(pc::uart_reg::lsr));
          iir = pc::inp(uart_port(pc::uart_reg::iir));
          if ((iir & uart_value::iir_nothing_pending) != 0) {
            serving = false;
          } else {
            step = step_for(iir);
          }
          break;
      }
    }
  }
  pc::outp(pc::pic::command_port, pc::pic::non_specific_eoi);
  pc::outp(uart_port(pc::uart_reg::ier), uart_value::ier_off);
  pc::outp(uart_port(pc::uart_reg::ier), serial_port.ier_shadow);
}

// Takes one received byte: Ctrl-K and XOFF act and are not queued, the byte after an XOFF
// only ends the hold, any other byte waits for the foreground; 96 waiting throttle the
// caller with XOFF.
void receive_byte() {
  if ((pc::inp(uart_port(pc::uart_reg::lsr)) & pc::lsr::data_ready) == 0) return;
  const std::uint8_t byte = pc::inp(uart_port(pc::uart_reg::rbr));
  call_clock.idle_seconds = 0;
  call_clock.idle_minutes = 0;
  if (byte == flow_byte::ctrl_k) {
    serial_port.abort_seen = 1;
    if (output_aborted() == 1) {
      disarm_transmit();
      tx_flush();
    }
    return;
  }
  serial_port.abort_seen = 0;
  if (byte == flow_byte::xoff) {
    serial_port.xoff_held = 1;
    return;
  }
  if (serial_port.xoff_held != 0) {
    serial_port.xoff_held = 0;
    serial_port.resume_pending = 1;
    return;
  }
  ReceiveQueue& queue = serial_port.receive_queue;
  if (queue.count >= ReceiveQueue::limit) ring_pop(queue);
  ring_push(queue, byte);
  if (queue.count >= ReceiveQueue::throttle_at && serial_port.rx_throttled == 0) {
    serial_port.rx_throttled = 1;
    tx_priority(flow_byte::xoff);
  }
}

// Writes up to tx_burst bytes while the line lets it; leaves the transmit interrupt on
// only when the whole allowance went out (more may follow).
void send_burst() {
  TransmitQueue& queue = serial_port.transmit_queue;
  if (serial_port.xoff_held == 0 && queue.count != 0) {
    std::uint16_t written = 0;
    while (written < serial_port.tx_burst && queue.count != 0) {
      if ((door_comm_line_status() & line_status::hold) != 0) break;
      pc::outp(uart_port(pc::uart_reg::thr), ring_pop(queue));
      ++written;
    }
    serial_port.tx_busy = 1;
    if (written == serial_port.tx_burst) return;
  }
  disarm_transmit();
  serial_port.tx_busy = 0;
}

// Queues the byte at head, or refuses it when 4095 wait; either way the transmit
// interrupt is re-armed (IER 00h, then 0Bh: the UART raises it at once when THR is empty)
// unless the caller or CTS holds output. A refused byte re-arms only when no transmit
// interrupt is on its way already: a sender that retries then reads registers that do
// not change, and the machine lets it sleep until the line moves.
void tx_enqueue(std::uint8_t byte) {
  TransmitQueue& queue = serial_port.transmit_queue;
  if (queue.count >= TransmitQueue::data_limit) {
    ++serial_port.tx_overflows;
    if (serial_port.xoff_held != 0 || serial_port.cts_blocked != 0) return;
    if (!transmit_interrupt_coming()) arm_transmit_now();
    return;
  }
  pc::disable_interrupts();
  ring_push(queue, byte);
  pc::enable_interrupts();
  tx_start();
}

// IER 00h, then 0Bh, when DTR is up or the transmit interrupt is off: the UART raises it
// at once when THR is empty, which starts send_burst.
void tx_start() {
  if (serial_port.dtr == 1 || (pc::inp(uart_port(pc::uart_reg::ier)) & pc::ier::thr_empty) == 0) {
    arm_transmit_now();
  }
}

// In front of the queue at tail - 1. With no burst under way it goes out at once; else
// first on the next transmit interrupt. A queue already holding an unsent flow-control
// byte in its last slot gets the new one in that byte's place.
void tx_priority(std::uint8_t byte) {
  TransmitQueue& queue = serial_port.transmit_queue;
  if (queue.count >= TransmitQueue::size) {
    queue.buffer[queue.tail] = byte;
  } else {
    ring_push_front(queue, byte);
  }
  if (serial_port.tx_busy != 0) return;
  serial_port.tx_busy = 1;
  send_burst();
  for (int i = 0; i < transmitter_polls; ++i) {
    if ((pc::inp(uart_port(pc::uart_reg::lsr)) & pc::lsr::thr_empty) != 0) break;
  }
  serial_port.tx_busy = 0;
}

// Count, head and tail to 0; no burst is awaited any more.
void tx_flush() {
  ring_clear(serial_port.transmit_queue);
  serial_port.tx_busy = 0;
}
