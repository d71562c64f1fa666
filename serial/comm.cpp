#include "serial/comm.h"

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "platform/pc.h"
#include "platform/port_argument.h"
#include "platform/serial_config.h"
#include "serial/dos_vectors.h"
#include "serial/fossil.h"
#include "serial/modem.h"
#include "serial/sender.h"
#include "serial/uart_isr.h"

SerialPort serial_port;

void comm_reset() { serial_port = SerialPort{}; }

namespace {

// Results of the port argument.
constexpr int argument_ok = 0;
constexpr int argument_malformed = 7;
constexpr int argument_no_fossil = 8;

// PORT:F:n: the driver initialises FOSSIL port n - 1, or the argument fails with 8.
int apply_fossil_argument(std::uint8_t port) {
  door_info.port_number = static_cast<std::int16_t>(port);
  const std::uint16_t answered = fossil_initialise();
  if (answered == 0) return argument_no_fossil;
  serial_port.fossil_init_function = answered;
  serial_port.use_fossil = 1;
  serial_port.port_active = 1;
  return argument_ok;
}

// The UART at `base` on the master controller's line `irq`: its vector and mask bit follow.
void choose_uart(std::uint16_t base, int irq) {
  serial_port.base = base;
  serial_port.irq = static_cast<std::uint16_t>(irq);
  serial_port.vector = static_cast<std::uint8_t>(pc::pic::vector_base + irq);
  serial_port.irq_mask = static_cast<std::uint8_t>(1u << irq);
}

// PORT:base:irq: a UART at that base on that line, in place of the COM table.
int apply_uart_argument(std::uint16_t base, std::uint8_t irq) {
  choose_uart(base, irq);
  serial_port.custom_port = 1;
  door_info.local_mode = 0;
  return argument_ok;
}

// Whether a UART answers at the chosen base: IIR bits 5-4 read 0 on the 8250, 16450 and
// 16550A, while an I/O address with no device behind it reads FFh.
bool uart_present() {
  return (pc::inp(uart_port(pc::uart_reg::iir)) & uart_value::iir_always_zero) == 0;
}

// Puts the vector's saved handler back and the mask bit as it was at open.
void release_uart() {
  const auto mask = pc::inp(pc::pic::data_port);
  const auto restored = static_cast<std::uint8_t>(
      (mask & ~serial_port.irq_mask) | (serial_port.saved_pic_mask & serial_port.irq_mask));
  pc::outp(pc::pic::data_port, restored);
  dos_set_vector(serial_port.vector, serial_port.saved_uart);
}

// The direct driver's close: drain, switch the UART off and give it back as it was found.
void close_uart() {
  const std::uint16_t queued = door_comm_tx_count();
  serial_port.drain_wait = queued != 0 ? queued : 1;
  serial_port.carrier_check = 1;
  call_clock.clock_suspended = 0;
  door_comm_drain();

  pc::disable_interrupts();
  pc::outp(uart_port(pc::uart_reg::ier), uart_value::ier_off);
  pc::inp(uart_port(pc::uart_reg::rbr));
  pc::outp(uart_port(pc::uart_reg::lcr), serial_port.saved_lcr);
  const std::uint8_t mcr =
      serial_port.carrier_lost == 1
          ? static_cast<std::uint8_t>(serial_port.saved_mcr & uart_value::mcr_close_no_carrier)
          : serial_port.saved_mcr;
  pc::outp(uart_port(pc::uart_reg::mcr), mcr);
  if (serial_port.tx_burst != burst_without_fifo) {
    pc::outp(uart_port(pc::uart_reg::fcr), uart_value::fcr_off_first);
    pc::outp(uart_port(pc::uart_reg::fcr), uart_value::fcr_off);
  }
  release_uart();
}

}  // namespace

// A FOSSIL port, or a UART base, outside a local call.
bool comm_port_chosen() {
  if (door_info.local_mode == 1) return false;
  return serial_port.use_fossil == 1 || serial_port.base != 0;
}

// Not local and the port active.
bool comm_sending() { return door_info.local_mode == 0 && (serial_port.port_active & 1) != 0; }

// The third argument wins over the second; the first of them that names PORT is read.
int apply_port_argument(const char* third, const char* second) {
  const pc::PortArgument argument = pc::read_port_argument(third, second);
  switch (argument.kind) {
    case pc::PortArgument::Kind::none:
      return argument_ok;
    case pc::PortArgument::Kind::malformed:
      return argument_malformed;
    case pc::PortArgument::Kind::fossil:
      return apply_fossil_argument(argument.fossil_port);
    case pc::PortArgument::Kind::uart:
      return apply_uart_argument(argument.base, argument.irq);
  }
  return argument_malformed;
}

// Opens the direct driver's port (when there is one) and starts the flow control afresh.
void comm_open_port(int port) {
  if (door_info.local_mode == 0 && serial_port.use_fossil == 0) {
    select_port(port);
    if ((serial_port.port_active & 1) != 0) {
      serial_port.saved_uart = dos_get_vector(serial_port.vector);
      dos_set_vector(serial_port.vector, uart_isr);
      serial_port.saved_lcr = pc::inp(uart_port(pc::uart_reg::lcr));
      serial_port.saved_mcr = pc::inp(uart_port(pc::uart_reg::mcr));
      serial_port.saved_pic_mask = pc::inp(pc::pic::data_port);
      door_uart_restart();
      // The handler is in place and the UART re-initialised before its line is unmasked;
      // the EOI ends whatever the line raised before the handler was there.
      pc::outp(pc::pic::data_port,
               static_cast<std::uint8_t>(serial_port.saved_pic_mask & ~serial_port.irq_mask));
      pc::outp(pc::pic::command_port, pc::pic::non_specific_eoi);
    }
  }
  serial_port.rx_throttled = 0;
  serial_port.xoff_held = 0;
  serial_port.tx_overflows = 0;
  serial_port.fossil_full = 0;
  serial_port.abort_seen = 0;
  serial_port.carrier_check = 1;
}

// Base and IRQ from the port argument or the COM table, DTR up, and the carrier test.
void select_port(int port) {
  if (serial_port.custom_port != 1) {
    if (port < 1 || port > static_cast<int>(pc::com_ports.size())) {
      serial_port.port_active = 0;
      return;
    }
    const pc::ComPort com = pc::com_ports[static_cast<std::size_t>(port - 1)];
    choose_uart(com.base, com.irq);
  }
  if (!uart_present()) {
    // An I/O address with nothing behind it is no port, as a number outside the table.
    serial_port.base = 0;
    serial_port.port_active = 0;
    return;
  }
  door_raise_dtr();
  if (door_carrier() != 0) {
    serial_port.port_active = 1;
    return;
  }
  door_info.exit_requested = 1;
  serial_port.carrier_lost = 1;
  serial_port.port_active = 0;
  door_lower_dtr();
}

// IER off, pending conditions read away, the FIFO tried, then receive and status
// interrupts on and DTR, RTS and OUT2 up.
void door_uart_restart() {
  pc::outp(uart_port(pc::uart_reg::ier), uart_value::ier_off);
  pc::inp(uart_port(pc::uart_reg::rbr));
  pc::inp(uart_port(pc::uart_reg::msr));
  pc::inp(uart_port(pc::uart_reg::lsr));
  detect_fifo();
  serial_port.ier_shadow = uart_value::ier_not_sending;
  pc::outp(uart_port(pc::uart_reg::ier), uart_value::ier_not_sending);
  pc::outp(uart_port(pc::uart_reg::mcr), uart_value::mcr_on);
}

// FCR C1h; a 16550A then shows its working FIFO in IIR bit 7, an 8250 or 16450 does not.
void detect_fifo() {
  pc::outp(uart_port(pc::uart_reg::fcr), uart_value::fcr_on);
  const std::uint8_t iir = pc::inp(uart_port(pc::uart_reg::iir));
  serial_port.tx_burst =
      (iir & uart_value::iir_fifo_working) != 0 ? burst_with_fifo : burst_without_fifo;
}

// Drains and releases the port (FOSSIL or UART).
void comm_close_port() {
  if (door_info.local_mode != 1 && (serial_port.port_active & 1) != 0) {
    if (serial_port.use_fossil == 1) {
      fossil_wait_sent();
      fossil_deinitialise(serial_port.fossil_init_function);
    } else {
      close_uart();
    }
  }
  serial_port.port_active = 0;
}
