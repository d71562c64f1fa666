// The foreground's side of the serial link: what the terminal layer and door exit call to
// send and receive. With the FOSSIL driver each passes straight to INT 14h; with the
// door's own driver the bytes go through the two queues; in a local call, or with no
// active port, nothing is sent and nothing is received.
//
// The waits keep polling the door's key input (comm_wait_hook, serial/wait_hook.h), so
// that the sysop's keys and the time check stay live while output is held:
//   door_comm_puts   when the queue refuses a byte: while the caller holds output with
//                    XOFF or the line holds CTS off (a caller who stops reading), 200 ms
//                    steps (at most one per queued byte), then the carrier test; then
//                    until the transmitter has finished its burst, back to the steps
//                    whenever CTS goes off again. With a FOSSIL, while its output buffer
//                    has no room, the same steps before the next byte
//   door_comm_drain  until the queue is empty, in tries of drain_wait 55 ms steps; five
//                    tries without progress give up (CTS held off)
// The call ending (exit_requested, the keyboard time-out) ends each of these waits.
// A Ctrl-Break (the BIOS break flag: the local keyboard's, or the host's interrupt
// signal) ends every one of these waits at once, the exit's drain included: the program
// has been told to stop, and nobody waits any longer for a caller who takes nothing.
#include "serial/sender.h"

#include <cstdint>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "serial/fossil.h"
#include "serial/modem.h"
#include "serial/queues.h"
#include "serial/uart_isr.h"
#include "serial/wait_hook.h"

namespace {

constexpr unsigned xoff_step_ms = 200;
// XOFF wait steps when nothing is queued that could measure the wait.
constexpr std::uint16_t xoff_steps_when_empty = 200;
constexpr unsigned drain_step_ms = 55;
constexpr std::uint16_t drain_try_limit = 5;
// Bytes of a text queued in one go with interrupts disabled: the handler then sends them in
// full bursts instead of one interrupt per byte, and a Ctrl-K or XOFF from the caller waits
// at most this long to be seen.
constexpr std::size_t queue_run_limit = 512;

// A Ctrl-Break has come: the call is ending and no wait for the caller goes on.
bool break_seen() { return pc::ctrl_break_flag(); }

// The caller gone: the call ends and nothing more is sent.
void mark_carrier_lost() {
  door_info.exit_requested = 1;
  serial_port.carrier_lost = 1;
}

// The transmit interrupt is on its way while a burst is under way: a modem-status
// interrupt that would have turned it on again when CTS came back can be taken by a
// foreground read of MSR before it is raised, and then nothing would ever send again.
void keep_transmitter_armed() {
  if (serial_port.tx_busy != 0 && serial_port.ier_shadow != uart_value::ier_sending) tx_start();
}

// Output held on the caller's side: by XOFF, or by CTS off (asked through the line-status
// query, so that cts_blocked tells door exit that what is queued cannot leave).
bool output_held() {
  return serial_port.xoff_held != 0 || (door_comm_line_status() & line_status::hold) != 0;
}

// After the queue refused a byte: waits out a hold (XOFF or CTS off, at most `steps`
// steps of 200 ms each time), then for the transmitter to settle. False when the text is
// to be given up (the call ends, the output was stopped, or the carrier is gone).
bool wait_for_room(std::uint16_t steps) {
  for (;;) {
    for (;;) {
      if (door_info.exit_requested == 1 || call_clock.keyboard_timed_out == 1 || break_seen()) {
        return false;
      }
      if (output_aborted() == 1 || !output_held()) break;
      pc::delay_ms(xoff_step_ms);
      comm_wait_hook();
      if (--steps == 0) {
        if (door_comm_line_status() == line_status::carrier_gone) {
          serial_port.cts_blocked = 1;
          mark_carrier_lost();
          return false;
        }
        break;
      }
    }
    serial_port.tx_overflows = 0;
    serial_port.cts_blocked = 0;
    if (output_aborted() == 1) return false;
    for (;;) {
      if (call_clock.keyboard_timed_out == 1 || door_info.exit_requested == 1 || break_seen()) {
        return false;
      }
      const int status = door_comm_line_status();
      if (status == line_status::carrier_gone) {
        mark_carrier_lost();
        return false;
      }
      if (serial_port.tx_busy == 0 || serial_port.abort_seen != 0) return true;
      if ((status & line_status::hold) != 0) break;  // CTS off again: back to the steps
      keep_transmitter_armed();
    }
    const std::uint16_t queued = door_comm_tx_count();
    steps = queued != 0 ? queued : xoff_steps_when_empty;
  }
}

// While the FOSSIL's output buffer has no room (the caller takes nothing), waits in the
// same 200 ms steps; false when the text is to be given up.
bool wait_for_fossil_room() {
  while (serial_port.fossil_full != 0) {
    if (door_info.exit_requested == 1 || call_clock.keyboard_timed_out == 1 || break_seen()) {
      return false;
    }
    if (output_aborted() == 1) return false;
    const std::uint16_t status = fossil_status();
    if ((pc::Regs::high(status) & pc::fossil::output_room) != 0) {
      serial_port.fossil_full = 0;
      break;
    }
    pc::delay_ms(xoff_step_ms);
    comm_wait_hook();
  }
  return true;
}

// One byte to the FOSSIL, whose answer tells whether the next one has room.
void send_to_fossil(std::uint8_t byte) {
  const std::uint16_t status = fossil_send(byte);
  serial_port.fossil_full = (pc::Regs::high(status) & pc::fossil::output_room) != 0 ? 0 : 1;
}

// Queues a run of the text while the queue has room, with interrupts disabled, and then
// starts the transmitter once; true when it queued anything. The handler cannot run in
// between, so a Ctrl-K stop is seen between runs as it would be between bytes.
bool queue_run(const char*& next) {
  TransmitQueue& queue = serial_port.transmit_queue;
  std::size_t queued = 0;
  pc::disable_interrupts();
  while (*next != '\0' && queue.count < TransmitQueue::data_limit && queued < queue_run_limit) {
    ring_push(queue, static_cast<std::uint8_t>(*next));
    ++next;
    ++queued;
  }
  pc::enable_interrupts();
  if (queued == 0) return false;
  tx_start();
  return true;
}

// Queues the text; a byte the full queue refuses is sent again after the wait, so that a
// full queue loses nothing.
void puts_direct(const char* text) {
  const char* next = text;
  if (*next != '\0' && tx_free() == 0 && !wait_for_room(door_comm_tx_count())) return;
  while (*next != '\0') {
    if (output_aborted() == 1) return;
    if (queue_run(next)) continue;
    const std::uint16_t overflows = serial_port.tx_overflows;
    tx_enqueue(static_cast<std::uint8_t>(*next));
    if (serial_port.tx_overflows == overflows) {
      ++next;
      continue;
    }
    const std::uint16_t queued = door_comm_tx_count();
    if (!wait_for_room(queued != 0 ? queued : xoff_steps_when_empty)) return;
  }
}

// The steps of the drain.
enum class DrainStep { check, try_wait, transmitter };

// Waits until the queue is empty and THR has taken the last byte; 1 when five tries
// made no progress.
int drain_uart() {
  const TransmitQueue& queue = serial_port.transmit_queue;
  serial_port.drain_tries = 0;
  DrainStep step = DrainStep::check;
  for (;;) {
    switch (step) {
      case DrainStep::check:
        if (serial_port.carrier_check == 1 && serial_port.carrier_lost == 1) return 0;
        comm_wait_hook();
        if (door_info.exit_requested == 1 || break_seen()) return 0;
        if (serial_port.tx_busy != 0) {
          if (queue.count == 0) {
            step = DrainStep::transmitter;
            break;
          }
          if (uart_cts_on()) {
            // The transmitter is working: no try is counted.
            serial_port.drain_tries = 0;
            keep_transmitter_armed();
            break;
          }
        }
        step = DrainStep::try_wait;
        break;
      case DrainStep::try_wait:
        comm_wait_hook();
        ++serial_port.drain_tries;
        step = DrainStep::check;
        for (std::uint16_t i = 0; i < serial_port.drain_wait; ++i) {
          pc::delay_ms(drain_step_ms);
          comm_wait_hook();
          if (door_info.exit_requested == 1 || break_seen()) return 0;
          if (queue.count == 0) {
            step = DrainStep::transmitter;
            break;
          }
        }
        if (step == DrainStep::check && serial_port.drain_tries >= drain_try_limit) return 1;
        break;
      case DrainStep::transmitter:
        if ((pc::inp(uart_port(pc::uart_reg::lsr)) & pc::lsr::thr_empty) != 0) return 0;
        // A line whose far end takes nothing keeps THR full: that too ends after five tries.
        if (serial_port.drain_tries >= drain_try_limit) return 1;
        step = DrainStep::try_wait;
        break;
    }
  }
}

}  // namespace

// Queues the text (UART) or hands it byte by byte to the FOSSIL driver; a Ctrl-K stop is
// forgotten at the end unless Ctrl-K checking is on.
void door_comm_puts(const char* text) {
  if (comm_sending()) {
    if (serial_port.use_fossil == 1) {
      for (const char* c = text; *c != '\0' && output_aborted() == 0; ++c) {
        if (!wait_for_fossil_room()) break;
        send_to_fossil(static_cast<std::uint8_t>(*c));
      }
    } else {
      puts_direct(text);
    }
  }
  serial_port.abort_seen =
      static_cast<std::uint16_t>(serial_port.abort_checking & serial_port.abort_seen);
}

// One byte; a full queue drops it (counted in tx_overflows), and so does a FOSSIL whose
// output buffer has no room.
void door_comm_putc(std::uint8_t byte) {
  if (!comm_sending()) return;
  if (serial_port.use_fossil == 1) {
    if (serial_port.fossil_full != 0 &&
        (pc::Regs::high(fossil_status()) & pc::fossil::output_room) == 0) {
      return;
    }
    send_to_fossil(byte);
  } else {
    tx_enqueue(byte);
  }
}

// Non-zero when a byte from the caller waits: the queue's count, or FOSSIL 0Ch plus 1.
int door_comm_waiting() {
  if (!comm_sending()) return 0;
  if (serial_port.use_fossil == 1) {
    const std::uint16_t next = fossil_peek();
    return next == pc::fossil::nothing ? 0 : next + 1;
  }
  return serial_port.receive_queue.count;
}

// The next byte from the caller, 0 when none; reading down to 64 ends a throttle with XON.
std::uint8_t door_comm_getc() {
  if (!comm_sending()) return 0;
  if (serial_port.use_fossil == 1) {
    const std::uint16_t answer = fossil_receive();
    if (answer == pc::fossil::nothing) return 0;
    pc::disable_interrupts();
    call_clock.idle_seconds = 0;
    call_clock.idle_minutes = 0;
    pc::enable_interrupts();
    return pc::Regs::low(answer);
  }
  ReceiveQueue& queue = serial_port.receive_queue;
  pc::disable_interrupts();
  if (queue.count == 0) {
    pc::enable_interrupts();
    return 0;
  }
  const std::uint8_t byte = ring_pop(queue);
  if (serial_port.rx_throttled != 0 && queue.count <= ReceiveQueue::release_at) {
    serial_port.rx_throttled = 0;
    tx_priority(flow_byte::xon);
  }
  pc::enable_interrupts();
  return byte;
}

// Bytes still in the TransmitQueue (0 with a FOSSIL, which does not use it).
std::uint16_t door_comm_tx_count() {
  if (!comm_sending() || serial_port.use_fossil == 1) return 0;
  return serial_port.transmit_queue.count;
}

// Waits for the output to leave; 1 when it gave up. The result is kept in cts_blocked.
int door_comm_drain() {
  if (!comm_sending()) return 0;
  if (serial_port.use_fossil == 1) {
    serial_port.cts_blocked = 0;
    return 0;
  }
  const int result = drain_uart();
  serial_port.cts_blocked = static_cast<std::uint16_t>(result);
  return result;
}
