#include "platform/fossil_driver.h"

#include <algorithm>
#include <array>

#include "platform/machine.h"
#include "platform/uart16550.h"

namespace pc {

namespace {
// 00h's AL bits 7-5 to bit/s.
constexpr auto rates =
    std::to_array<std::uint32_t>({19200, 38400, 300, 600, 1200, 2400, 4800, 9600});
static_assert(rates.size() == 8);

constexpr std::uint8_t parity_odd = 0x08;   // AL bits 4-3 = 01
constexpr std::uint8_t parity_even = 0x18;  // AL bits 4-3 = 11
constexpr std::uint8_t stop_bits = 0x04;
constexpr std::uint8_t data_bits = 0x03;

// The screen 1Bh reports: the local text screen.
constexpr std::uint8_t screen_columns = 80;
constexpr std::uint8_t screen_rows = 25;

// Stores a little-endian word, as the 8086 does.
void put_word(std::array<std::uint8_t, fossil::info_size>& out, std::size_t at, std::size_t w) {
  out[at] = static_cast<std::uint8_t>(w & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((w >> 8) & 0xFF);
}
}  // namespace

// Keeps the handler on vector 14h and puts the driver there.
FossilDriver::FossilDriver(Machine& machine)
    : machine_(machine),
      previous_(machine.get_vector(vec::serial)),
      own_(InterruptVector::bind<FossilDriver, &FossilDriver::service>(*this)) {
  machine_.set_vector(vec::serial, own_);
  machine_.add_endpoint(*this);
}

// Gives vector 14h back and takes the driver and its lines off the machine.
FossilDriver::~FossilDriver() {
  if (machine_.get_vector(vec::serial) == own_) machine_.set_vector(vec::serial, previous_);
  machine_.remove_endpoint(*this);
  for (Port& port : ports_) {
    port.staged->flush();
    machine_.remove_endpoint(*port.staged);
    machine_.remove_endpoint(*port.line);
    machine_.name_serial_line(SerialAccess::fossil, port.number, nullptr);
  }
}

// Serves `port` over `line` from now on.
void FossilDriver::attach(std::uint16_t port, Line& line) {
  Port* served = find(port);
  if (served != nullptr) {
    served->staged->flush();
    machine_.remove_endpoint(*served->staged);
  } else {
    ports_.push_back({});
    served = &ports_.back();
    served->number = port;
  }
  served->line = &line;
  served->staged = std::make_unique<LineOutput>(line);
  served->input_seen = line.changes() - 1;
  look_again(*served);
  attach_endpoints(*served);
  machine_.name_serial_line(SerialAccess::fossil, port, &line);
}

// The collected output is pumped before its line, so that the line has it before it writes;
// the line before the driver, so that the driver sees in the same pump what the line
// brought.
void FossilDriver::attach_endpoints(Port& port) {
  machine_.remove_endpoint(*this);
  machine_.remove_endpoint(*port.line);
  machine_.add_endpoint(*port.staged);
  machine_.add_endpoint(*port.line);
  machine_.add_endpoint(*this);
}

// The port the driver serves under that number, if any.
FossilDriver::Port* FossilDriver::find(std::uint16_t number) {
  for (Port& port : ports_) {
    if (port.number == number) return &port;
  }
  return nullptr;
}

// After the lines were pumped: move bytes between them and the buffers.
bool FossilDriver::pump() {
  bool moved = false;
  for (Port& port : ports_) moved = move(port) || moved;
  return moved;
}

// Output to the line as far as it takes it (unless held), after what was collected for it;
// input from the line as far as the input buffer has room, taking out ^C and ^K while they
// are checked for. The line is asked for input only when it has changed since the last
// look or had more than the buffer took.
bool FossilDriver::move_bytes(Port& port) {
  Line& line = *port.line;
  bool moved = false;
  if (!port.output.empty() && !port.held) {
    port.staged->flush();
    constexpr std::size_t chunk = 256;
    while (!port.staged->waiting() && !port.output.empty() && line.can_send()) {
      const auto waiting = port.output.waiting();
      const std::size_t taken = line.send(waiting.first(std::min(chunk, waiting.size())));
      look_again(port);
      if (taken == 0) break;
      port.output.drop(taken);
      moved = true;
    }
  }
  if (line.changes() == port.input_seen && !port.input_left) return moved;
  port.input_seen = line.changes();
  port.input_left = false;
  while (line.receivable() > 0) {
    if (port.input.size() >= input_buffer_size) {
      port.input_left = true;
      break;
    }
    std::array<std::uint8_t, 256> chunk{};
    const std::size_t room = std::min(chunk.size(), input_buffer_size - port.input.size());
    const std::size_t got = line.receive({chunk.data(), room});
    look_again(port);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const std::uint8_t byte = chunk[i];
      if (port.check_ctrl_c_k && (byte == fossil::ctrl_c || byte == fossil::ctrl_k)) {
        port.ctrl_c_k_seen = true;
      } else {
        port.input.push(byte);
      }
    }
    moved = true;
  }
  return moved;
}

const ModemLines& FossilDriver::modem_lines(Port& port) {
  if (port.lines_seen != port.line->changes()) {
    port.lines = port.line->modem_lines();
    port.lines_msr = msr_lines(port.lines);
    port.lines_seen = port.line->changes();
  }
  return port.lines;
}

// The status word of functions 00h, 01h and 03h. Collected bytes count as the line's, not
// yet sent.
std::uint16_t FossilDriver::status(Port& port) {
  std::uint8_t ah = 0;
  if (!port.input.empty()) ah |= fossil::input_waiting;
  if (port.output.size() < output_buffer_size) ah |= fossil::output_room;
  if (port.output.empty() && !port.staged->waiting() && port.line->send_drained()) {
    ah |= fossil::output_empty;
  }
  modem_lines(port);
  const auto al = static_cast<std::uint8_t>(port.lines_msr | fossil::always_set);
  return static_cast<std::uint16_t>((ah << 8) | al);
}

// Dispatches one INT 14h call on AH; a port the driver does not serve goes to the
// previous handler.
void FossilDriver::service(Regs& regs) {
  Port* found = find(regs.dx);
  if (found == nullptr) {
    previous_(regs);
    return;
  }
  Port& port = *found;
  if (move(port)) machine_.note_progress();
  switch (regs.ah()) {
    case fossil_fn::set_rate:
      set_rate(port, regs.al());
      regs.ax = status(port);
      break;
    case fossil_fn::send:
      send(port, regs.al());
      regs.ax = status(port);
      break;
    case fossil_fn::receive:
      regs.ax = receive(port);
      break;
    case fossil_fn::status: {
      auto value = status(port);
      if (value == port.last_status) {
        // The same answer as last time: a poll that found nothing.
        machine_.note_empty_poll();
        move(port);
        value = status(port);
      } else {
        machine_.note_progress();
      }
      port.last_status = value;
      regs.ax = value;
      break;
    }
    case fossil_fn::initialise:
    case fossil_fn::activate:
      port.check_ctrl_c_k = false;
      port.ctrl_c_k_seen = false;
      port.held = false;
      port.staged->flush();
      port.line->set_dtr(true);
      look_again(port);
      regs.ax = fossil::signature;
      regs.set_bh(fossil::revision);
      regs.set_bl(fossil_fn::highest);
      break;
    case fossil_fn::deinitialise:
    case fossil_fn::deactivate:
      break;
    case fossil_fn::dtr:
      port.staged->flush();
      port.line->set_dtr(regs.al() != 0);
      look_again(port);
      break;
    case fossil_fn::drain:
      drain(port);
      break;
    case fossil_fn::peek:
      regs.ax = peek(port);
      break;
    case fossil_fn::break_check:
      port.check_ctrl_c_k = (regs.al() & fossil::check_ctrl_c_k) != 0;
      port.held = (regs.al() & fossil::hold_transmitter) != 0;
      regs.ax = port.ctrl_c_k_seen ? 1 : 0;
      port.ctrl_c_k_seen = false;
      if (move(port)) machine_.note_progress();
      break;
    case fossil_fn::driver_info:
      regs.ax = driver_info(port, regs);
      break;
    default:
      break;
  }
}

// Rate and format in the form of 00h's AL, given to the line as a UART divisor and LCR.
void FossilDriver::set_rate(Port& port, std::uint8_t code) {
  port.format = code;
  const auto divisor = static_cast<std::uint16_t>(Uart16550::input_hz / rates[code >> 5]);
  std::uint8_t line_control = code & data_bits;
  if ((code & stop_bits) != 0) line_control |= lcr::two_stop_bits;
  if ((code & parity_even) == parity_odd) line_control |= lcr::parity;
  if ((code & parity_even) == parity_even) line_control |= lcr::parity | lcr::even_parity;
  port.staged->flush();
  port.line->set_format(divisor, line_control);
}

// Queues the byte, waiting for room first; with the carrier gone nobody takes it. A
// Ctrl-Break ends the wait (the byte is dropped): the program is being stopped, and a
// caller who takes nothing must not keep it here; so does CTS held off for the limit.
void FossilDriver::send(Port& port, std::uint8_t byte) {
  // The common case first: the buffer empty and the line's budget taking the byte at once
  // (nothing else can move then: the line is as the call found it).
  if (port.output.empty() && !port.held && port.staged->take_at_once(byte)) {
    cts_deadline_.reset();
    machine_.note_progress();
    return;
  }
  send_queued(port, byte);
}

void FossilDriver::send_queued(Port& port, std::uint8_t byte) {
  std::optional<Nanoseconds> cts_off_since;
  while (port.output.size() >= output_buffer_size && carrier(port) && !machine_.ctrl_break_flag() &&
         !cts_stalled(port, cts_off_since)) {
    wait();
    move(port);
  }
  cts_deadline_.reset();
  // With the buffer empty the byte goes to the line's budget at once (nothing else can move
  // then: the line is as the call found it); else it queues.
  if (port.output.empty() && !port.held && port.staged->take(byte)) {
    machine_.note_progress();
    return;
  }
  if (port.output.size() < output_buffer_size) port.output.push(byte);
  move(port);
  machine_.note_progress();
}

// The next input byte, waiting for one; FFFFh once the carrier is gone with nothing left,
// or when a Ctrl-Break ends the wait.
std::uint16_t FossilDriver::receive(Port& port) {
  while (port.input.empty()) {
    if (!carrier(port) || machine_.ctrl_break_flag()) return fossil::nothing;
    wait();
    move(port);
  }
  const std::uint8_t byte = port.input.pop();
  move(port);
  machine_.note_progress();
  return byte;
}

// The next input byte without taking it; FFFFh when none (a poll that found nothing).
std::uint16_t FossilDriver::peek(Port& port) {
  if (port.input.empty()) {
    machine_.note_empty_poll();
    move(port);
    if (port.input.empty()) return fossil::nothing;
  }
  machine_.note_progress();
  return port.input.front();
}

// Waits until the output buffer and the line have sent everything; a lost carrier or a
// held transmitter ends the wait, since nothing would move, and so do a Ctrl-Break and CTS
// held off for the limit.
void FossilDriver::drain(Port& port) {
  port.staged->flush();
  std::optional<Nanoseconds> cts_off_since;
  while ((!port.output.empty() || port.staged->waiting() || !port.line->send_drained()) &&
         carrier(port) && !port.held && !machine_.ctrl_break_flag() &&
         !cts_stalled(port, cts_off_since)) {
    wait();
    move(port);
  }
  cts_deadline_.reset();
}

bool FossilDriver::cts_stalled(Port& port, std::optional<Nanoseconds>& since) {
  if (modem_lines(port).cts) {
    since.reset();
    cts_deadline_.reset();
    return false;
  }
  const Nanoseconds now = machine_.clock().now();
  if (!since) since = now;
  cts_deadline_ = *since + cts_wait_limit;
  if (now < *cts_deadline_) return false;
  cts_deadline_.reset();
  return true;
}

// Fills the caller's buffer with as much of the information structure as it holds.
std::uint16_t FossilDriver::driver_info(const Port& port, Regs& regs) const {
  std::array<std::uint8_t, fossil::info_size> info{};
  put_word(info, 0, fossil::info_size);
  info[2] = fossil::revision;
  info[3] = fossil::driver_version;
  // Bytes 4-7: the far pointer to an identification string; this machine has no segmented
  // memory to put one in, so it is 0:0.
  put_word(info, 8, input_buffer_size);
  put_word(info, 10, input_buffer_size - port.input.size());
  put_word(info, 12, output_buffer_size);
  put_word(info, 14, output_buffer_size - std::min(output_buffer_size, port.output.size()));
  info[16] = screen_columns;
  info[17] = screen_rows;
  info[18] = port.format;
  const std::size_t n = std::min<std::size_t>(regs.cx, info.size());
  if (regs.buffer == nullptr) return 0;
  // ES:DI is the caller's writable buffer; the register block carries it as its one
  // buffer pointer.
  auto* out = static_cast<std::uint8_t*>(const_cast<void*>(regs.buffer));
  std::copy_n(info.begin(), n, out);
  return static_cast<std::uint16_t>(n);
}

// Sleeps until the next event with interrupts enabled, as a driver waits after STI.
void FossilDriver::wait() {
  const bool was_enabled = machine_.interrupts_enabled();
  if (!was_enabled) machine_.enable_interrupts();
  machine_.wait_for_event();
  if (!was_enabled) machine_.disable_interrupts();
}

}  // namespace pc
