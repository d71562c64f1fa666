// The communications driver: the port to the caller, driven through a FOSSIL driver
// (INT 14h) or by the door's own interrupt-driven driver for the 8250/16450/16550A UART,
// opened once after the drop file is read and closed as the last step of door exit (by
// door_comm_open and door_comm_close, door/door_handlers.h, which also put the door's
// other handlers in their vectors). A local call uses no port. The driver never programs
// the line speed or format: it keeps what the BBS set.
//
// UART registers, by offset from the base:
//   0 RBR (read) / THR (write)   1 IER   2 IIR (read) / FCR (write)   3 LCR   4 MCR
//   5 LSR   6 MSR
// Values the driver writes:
//   IER 00h all off; 0Bh received data, THR empty, modem status (sending);
//       0Dh received data, receiver line status, modem status (transmit interrupt off)
//   MCR 0Bh DTR, RTS and OUT2 (OUT2 gates the UART's interrupt onto the bus)
//   FCR C1h FIFO on, receive trigger at 14 bytes; 01h then 00h FIFO off at close
// 8259 interrupt controller: 20h command (20h non-specific EOI), 21h interrupt mask.
//
// COM numbers: 1 3F8h IRQ4, 2 2F8h IRQ3, 3 3E8h IRQ4, 4 2E8h IRQ3 (vector IRQ + 8). Any
// other number, or a base where no UART answers, is no port: nothing is sent or received.
#pragma once

#include <cstdint>

#include "platform/regs.h"
#include "platform/uart16550.h"
#include "serial/queues.h"

// The values the driver writes to the UART, named from the register bits.
namespace uart_value {
inline constexpr std::uint8_t ier_off = 0x00;
inline constexpr std::uint8_t ier_sending =
    pc::ier::received_data | pc::ier::thr_empty | pc::ier::modem_status;
inline constexpr std::uint8_t ier_not_sending =
    pc::ier::received_data | pc::ier::line_status | pc::ier::modem_status;
inline constexpr std::uint8_t mcr_on = pc::mcr::dtr_rts_out2;
// DTR, RTS and OUT2 off, the other bits kept.
inline constexpr std::uint8_t mcr_lower_dtr = static_cast<std::uint8_t>(~pc::mcr::dtr_rts_out2);
// At close after a lost carrier: DTR and OUT2 kept, RTS dropped.
inline constexpr std::uint8_t mcr_close_no_carrier = pc::mcr::dtr | pc::mcr::out2;
inline constexpr std::uint8_t fcr_on = pc::fcr::enable_trigger_14;
inline constexpr std::uint8_t fcr_off_first = pc::fcr::enable;
inline constexpr std::uint8_t fcr_off = 0x00;
inline constexpr std::uint8_t iir_nothing_pending = static_cast<std::uint8_t>(pc::IirCause::none);
// Bit 7 of IIR, the upper of the two the 16550A sets while its FIFOs are on.
inline constexpr std::uint8_t iir_fifo_working = 0x80;
static_assert((pc::iir::fifos_enabled & iir_fifo_working) != 0);
inline constexpr std::uint8_t iir_always_zero = 0x30;  // bits 5-4: no UART sets them
}  // namespace uart_value
static_assert(uart_value::ier_sending == 0x0B && uart_value::ier_not_sending == 0x0D);
static_assert(uart_value::mcr_on == 0x0B && uart_value::mcr_lower_dtr == 0xF4);
static_assert(uart_value::mcr_close_no_carrier == 0x09 && uart_value::fcr_on == 0xC1);

// Bytes written per transmit interrupt.
inline constexpr std::uint16_t burst_with_fifo = 15;
inline constexpr std::uint16_t burst_without_fifo = 1;
// The length of a drain try in 55 ms steps, normally.
inline constexpr std::uint16_t drain_wait_normal = 100;

// The driver's state. The port number is door_info.port_number (one field, set by the
// drop file or by a FOSSIL port argument): a COM number 1 to 4 for the direct driver, the
// driver's port index (0 for COM1) for a FOSSIL.
struct SerialPort {
  std::uint16_t use_fossil = 0;            // the FOSSIL driver carries the call
  std::uint16_t fossil_init_function = 0;  // 1C00h or 0400h: what initialised the driver
  std::uint16_t base = 0;                  // the UART's I/O base; 0 while no port is chosen
  std::uint16_t irq = 0;                   // 0 to 7, master controller only
  std::uint8_t vector = 0;                 // irq + 8
  std::uint8_t irq_mask = 0;               // 1 << irq in the controller's mask
  std::uint16_t custom_port = 0;           // base and irq came from the port argument
  std::uint8_t port_active = 0;            // bit 0: the port carries the call
  std::uint8_t handlers_installed = 0;     // bit 0: the door holds the interrupt vectors
  std::uint8_t ier_shadow = 0;             // IER as last chosen: 0Bh or 0Dh
  std::uint16_t tx_burst = burst_without_fifo;
  std::uint16_t carrier_check = 1;  // a missing carrier counts (0 while a modem command runs)
  // Flow control.
  std::uint8_t xoff_held = 0;       // the caller sent XOFF: output is held
  std::uint8_t resume_pending = 0;  // the hold has just been released
  std::uint8_t rx_throttled = 0;    // the door has sent XOFF
  std::uint16_t tx_busy = 0;        // a burst was written and its transmit interrupt awaited
  std::uint16_t tx_overflows = 0;   // bytes the TransmitQueue refused ("TQUEUE FULL")
  std::uint8_t fossil_full = 0;     // the FOSSIL's last answer showed no room for output
  // The Ctrl-K stop: the display under way may be stopped, and the caller has stopped it.
  std::uint16_t abort_checking = 0;  // 1 while a display may be stopped with Ctrl-K
  std::uint16_t abort_seen = 0;      // 1 once a Ctrl-K stop was seen
  // Line indicators of the last line-status query, for the sysop's port status page.
  std::uint16_t cts_blocked = 0;  // CTS off (or the last drain gave up)
  std::uint16_t dsr = 0;
  std::uint16_t dtr = 0;
  std::uint16_t dcd = 0;
  std::uint16_t drain_wait = drain_wait_normal;
  std::uint16_t drain_tries = 0;
  // The carrier was found missing: nothing more goes to the caller (a door-wide flag).
  std::uint16_t carrier_lost = 0;
  ReceiveQueue receive_queue;
  TransmitQueue transmit_queue;
  // What the door replaced: the UART's vector, put back by comm_close_port, and the
  // vectors door_comm_open takes over, put back by door_comm_close.
  pc::InterruptVector saved_uart{};
  pc::InterruptVector saved_timer{};
  pc::InterruptVector saved_video{};
  pc::InterruptVector saved_dos{};
  pc::InterruptVector saved_break{};
  std::uint8_t saved_lcr = 0;
  std::uint8_t saved_mcr = 0;
  std::uint8_t saved_pic_mask = 0;
};
extern SerialPort serial_port;
void comm_reset();

// Reads the optional port argument (PORT:base:irq or PORT:F:port) from the third and then
// the second command-line argument; 0, or 7 for a malformed argument, 8 when the FOSSIL
// driver asked for does not answer.
int apply_port_argument(const char* third, const char* second);
// Opens the chosen port: the UART's handler in its vector, the UART re-initialised, its
// line unmasked (a FOSSIL port was opened by the port argument already); the flow control
// starts afresh in every mode.
void comm_open_port(int port);
// Drains the output and gives the port back as it was found.
void comm_close_port();
void door_uart_restart();
void select_port(int port);
void detect_fifo();

// The I/O address of a UART register of the chosen port.
inline std::uint16_t uart_port(std::uint16_t offset) {
  return static_cast<std::uint16_t>(serial_port.base + offset);
}
// A port is chosen: FOSSIL, or a UART base from the COM table or the port argument (not a
// local call).
bool comm_port_chosen();
// Bytes go to the caller: not a local call, and the port is active.
bool comm_sending();
