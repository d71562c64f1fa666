#include "platform/uart16550.h"

#include <algorithm>

#include "platform/machine.h"

namespace pc {

namespace {
// FCR bits 7-6 to the RX FIFO's trigger level.
constexpr auto trigger_levels = std::to_array<std::size_t>({1, 4, 8, 14});
static_assert(trigger_levels.size() == 4);

// A character on the line is sent as start bit, data, parity and stop bits: the time-out
// counts four of them.
constexpr int timeout_characters = 4;

// What a read finds where no register answers (the 8250's missing scratch register).
constexpr std::uint8_t open_bus = 0xFF;
}  // namespace

// Modem inputs to MSR bits 4-7.
std::uint8_t msr_lines(const ModemLines& lines) {
  return static_cast<std::uint8_t>((lines.cts ? msr::cts : 0) | (lines.dsr ? msr::dsr : 0) |
                                   (lines.ri ? msr::ri : 0) | (lines.dcd ? msr::dcd : 0));
}

Uart16550::Uart16550(Machine& machine, std::uint16_t base, int irq, Line& line, UartConfig config)
    : machine_(machine),
      line_(line),
      output_(line),
      irq_(machine.irq_line(irq)),
      type_(config.type),
      base_(base),
      divisor_(config.divisor),
      line_divisor_(config.divisor) {
  lines_ = line_.modem_lines();
  lines_msr_ = msr_lines(lines_);
  // The first access looks at the line again: bytes may wait there already.
  seen_changes_ = line_.changes() - 1;
  rx_activity_ = machine_.clock().now();
  // The BBS left DTR and RTS on: the line is told so once, then only of changes.
  line_dtr_ = line_rts_ = true;
  line_.set_dtr(true);
  line_.set_rts(true);
  machine_.map_ports(base_, uart_reg::count, *this);
  // The collected output ahead of the line, the line ahead of the UART.
  machine_.remove_endpoint(line_);
  machine_.add_endpoint(output_);
  machine_.add_endpoint(line_);
  machine_.add_endpoint(*this);
  machine_.name_serial_line(SerialAccess::uart, base_, &line_);
  recompute();
}

// Lowers the interrupt line and takes the UART and its line off the machine.
Uart16550::~Uart16550() {
  output_.flush();
  irq_.set(false);
  machine_.unmap_ports(base_, uart_reg::count);
  if (machine_.serial_line(SerialAccess::uart, base_) == &line_) {
    machine_.name_serial_line(SerialAccess::uart, base_, nullptr);
  }
  machine_.remove_endpoint(*this);
  machine_.remove_endpoint(line_);
  machine_.remove_endpoint(output_);
}

// A register read: the UART first catches up with the line when it may have moved, so the
// value is current. The read side effects recompute the interrupt state where they change
// it (IIR, LSR, MSR, RBR); a read touches neither the transmitter nor the line, which has
// not moved since the catch-up, so nothing else can come out differently after it.
std::uint8_t Uart16550::read_port(std::uint16_t port) {
  const auto offset = static_cast<std::uint16_t>(port - base_);
  std::uint8_t value = 0;
  if (read_at_once(offset, value)) return value;
  return step_and_read(offset);
}

std::uint8_t Uart16550::step_and_read(std::uint16_t offset) {
  if (step_due()) advance(true);
  return read_register(offset);
}

// MCR, LCR, and MSR with no delta to clear, while nothing needs a step: their reads have no
// side effect.
bool Uart16550::read_at_once(std::uint16_t offset, std::uint8_t& value) const {
  if (step_due()) return false;
  switch (offset) {
    case uart_reg::mcr:
      value = mcr_;
      return true;
    case uart_reg::lcr:
      value = lcr_;
      return true;
    case uart_reg::msr:
      value = lines_msr_;
      return msr_deltas_ == 0;
    default:
      return false;
  }
}

// A register write, then whatever it set moving; the interrupt state follows the write
// even when nothing moved.
void Uart16550::write_port(std::uint16_t port, std::uint8_t value) {
  const auto offset = static_cast<std::uint16_t>(port - base_);
  if (offset == uart_reg::thr && transmit_at_once(value)) return;
  write_and_advance(offset, value);
}

void Uart16550::write_and_advance(std::uint16_t offset, std::uint8_t value) {
  write_register(offset, value);
  if (!advance(true)) recompute();
}

// What writing THR and advancing would do when the transmitter is idle, the line has not
// changed, no time-out runs and the line's budget takes the byte: THR and the shift register
// pass it on at once, THR is empty again and its interrupt pending.
bool Uart16550::transmit_at_once(std::uint8_t byte) {
  if ((lcr_ & lcr::dlab) != 0 || shift_ || !tx_.empty() || loopback() || step_due() ||
      !output_.take_at_once(byte)) {
    return false;
  }
  thre_pending_ = true;
  thre_raised();
  machine_.note_progress();
  return true;
}

// The machine pumped the line: catch up with it (the machine notes the progress).
bool Uart16550::pump() { return advance(false); }

// While the FIFO holds bytes and no time-out has fired, the time-out's deadline.
std::optional<std::chrono::nanoseconds> Uart16550::next_event() const {
  if (!timeout_running() || (ier_ & ier::received_data) == 0) return std::nullopt;
  return timeout_due();
}

// Four character times after the last activity; at once (the last activity is past) when
// its condition is met already.
std::chrono::nanoseconds Uart16550::timeout_due() const {
  if (timeout_met_at_once()) return rx_activity_;
  return rx_activity_ + timeout_characters * character_time();
}

// On a host-paced line, bytes below the trigger level with none more waiting on the host
// side: no byte is coming that the time-out would wait for. At the trigger level and above
// received data is pending already, and the time-out keeps its character times there; so
// does loopback, whose bytes come from the transmitter, not the line.
bool Uart16550::timeout_met_at_once() const {
  return rx_.size() < rx_trigger_ && !loopback() && line_.host_paced() && !line_.input_waiting();
}

// Frame = start bit + 5 to 8 data bits + parity bit + 1, 1.5 (5-bit words) or 2 stop
// bits, each bit lasting divisor / 115200 s.
std::chrono::nanoseconds Uart16550::character_time() const {
  const int data_bits = 5 + (lcr_ & lcr::word_length_mask);
  int half_bits = 2 * (1 + data_bits);
  if ((lcr_ & lcr::parity) != 0) half_bits += 2;
  if ((lcr_ & lcr::two_stop_bits) == 0) {
    half_bits += 2;
  } else {
    half_bits += data_bits == 5 ? 3 : 4;
  }
  const std::int64_t divisor = divisor_ == 0 ? 1 : divisor_;
  return std::chrono::nanoseconds{half_bits * divisor * 1'000'000'000 / (2 * input_hz)};
}

// The read side of the register map, with the read side effects (IIR, LSR, MSR, RBR).
std::uint8_t Uart16550::read_register(std::uint16_t offset) {
  const bool dlab = (lcr_ & lcr::dlab) != 0;
  switch (offset) {
    case uart_reg::rbr:
      return dlab ? static_cast<std::uint8_t>(divisor_ & 0xFF) : read_rbr();
    case uart_reg::ier:
      return dlab ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_;
    case uart_reg::iir: {
      const auto value = static_cast<std::uint8_t>(static_cast<std::uint8_t>(cause_) |
                                                   (fifo_enabled_ ? iir::fifos_enabled : 0));
      // Only a read that reports THR empty acknowledges it; one that reports a cause of
      // higher priority leaves it pending.
      if (cause_ == IirCause::thr_empty) {
        thre_pending_ = false;
        recompute();
      }
      return value;
    }
    case uart_reg::lcr:
      return lcr_;
    case uart_reg::mcr:
      return mcr_;
    case uart_reg::lsr: {
      const std::uint8_t value = lsr_value();
      if (lsr_errors_ != 0) {
        lsr_errors_ = 0;
        recompute();
      }
      return value;
    }
    case uart_reg::msr: {
      const auto value = static_cast<std::uint8_t>(lines_msr_ | msr_deltas_);
      if (msr_deltas_ != 0) {
        msr_deltas_ = 0;
        recompute();
      }
      return value;
    }
    case uart_reg::scr:
      return type_ == UartType::i8250 ? open_bus : scr_;
    default:
      return open_bus;
  }
}

// The write side of the register map.
void Uart16550::write_register(std::uint16_t offset, std::uint8_t value) {
  const bool dlab = (lcr_ & lcr::dlab) != 0;
  switch (offset) {
    case uart_reg::thr:
      if (dlab) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
      } else {
        // Bytes written while the transmitter is full are kept too (a real part would
        // lose them): the caller gets every byte the door wrote.
        tx_.push(value);
        thre_pending_ = false;
      }
      break;
    case uart_reg::ier:
      if (dlab) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
      } else {
        write_ier(value);
      }
      break;
    case uart_reg::fcr:
      write_fcr(value);
      break;
    case uart_reg::lcr:
      write_lcr(value);
      break;
    case uart_reg::mcr:
      write_mcr(value);
      break;
    case uart_reg::lsr:
      // The factory-test write: the error bits it is given are set, with their interrupt.
      lsr_errors_ = static_cast<std::uint8_t>(lsr_errors_ | (value & lsr::errors));
      break;
    case uart_reg::scr:
      scr_ = value;
      break;
    default:
      break;
  }
}

// IER, with the THR-empty interrupt on ETBEI's rising edge.
void Uart16550::write_ier(std::uint8_t value) {
  const auto was = ier_;
  ier_ = static_cast<std::uint8_t>(value & ier::mask);
  // ETBEI from 0 to 1 while THR is empty raises the THR-empty interrupt at once: how a
  // driver starts sending (IER 0Dh to 0Bh).
  const bool rising = (was & ier::thr_empty) == 0 && (ier_ & ier::thr_empty) != 0;
  if (rising && tx_.empty()) thre_pending_ = true;
}

// FCR on a 16550A: FIFOs on or off (emptied by the change), clears, trigger level.
void Uart16550::write_fcr(std::uint8_t value) {
  if (!has_fifo()) return;
  const bool enable = (value & fcr::enable) != 0;
  if (enable != fifo_enabled_) {
    // Turning the FIFOs on or off empties both.
    rx_.clear();
    clear_tx_fifo();
    timeout_fired_ = false;
    fifo_enabled_ = enable;
  }
  if (!enable) return;
  if ((value & fcr::clear_rx) != 0) {
    rx_.clear();
    timeout_fired_ = false;
  }
  if ((value & fcr::clear_tx) != 0) clear_tx_fifo();
  rx_trigger_ = trigger_levels[(value & fcr::trigger_mask) >> 6];
}

// Empties THR or the TX FIFO; the shift register keeps its byte.
void Uart16550::clear_tx_fifo() {
  // Emptying THR is THR becoming empty: its interrupt is raised.
  if (!tx_.empty()) thre_pending_ = true;
  tx_.clear();
}

// LCR: break to the line at once, the format and divisor once DLAB is clear again.
void Uart16550::write_lcr(std::uint8_t value) {
  lcr_ = value;
  drive_outputs();
  // The divisor is given to the line once the latch is closed again, so a half-written
  // divisor never reaches it.
  if ((lcr_ & lcr::dlab) != 0) return;
  const auto format = static_cast<std::uint8_t>(lcr_ & lcr::format_mask);
  if (format != line_format_ || divisor_ != line_divisor_) {
    output_.flush();
    line_format_ = format;
    line_divisor_ = divisor_;
    line_.set_format(divisor_, format);
  }
}

// MCR: DTR and RTS to the line; OUT2 and LOOP take effect in the recompute that follows.
void Uart16550::write_mcr(std::uint8_t value) {
  mcr_ = static_cast<std::uint8_t>(value & mcr::mask);
  drive_outputs();
}

// DTR, RTS and break as the line sees them: all inactive in loopback. What the door sent
// before reaches the line first.
void Uart16550::drive_outputs() {
  const bool dtr = !loopback() && (mcr_ & mcr::dtr) != 0;
  const bool rts = !loopback() && (mcr_ & mcr::rts) != 0;
  const bool brk = !loopback() && (lcr_ & lcr::set_break) != 0;
  if (dtr != line_dtr_ || rts != line_rts_ || brk != line_break_) output_.flush();
  if (dtr != line_dtr_) line_.set_dtr(dtr);
  if (rts != line_rts_) line_.set_rts(rts);
  if (brk != line_break_) line_.set_break(brk);
  line_dtr_ = dtr;
  line_rts_ = rts;
  line_break_ = brk;
}

// Takes the next received byte; with nothing waiting RBR reads its last byte again.
std::uint8_t Uart16550::read_rbr() {
  if (rx_.empty()) return last_rbr_;
  last_rbr_ = rx_.pop();
  // Reading restarts the time-out and acknowledges one that fired.
  timeout_fired_ = false;
  rx_activity_ = machine_.clock().now();
  // The room it made is filled from the line at once.
  if (receive()) machine_.note_progress();
  recompute();
  return last_rbr_;
}

// LSR from the receiver, the transmitter and the line (TEMT: everything sent).
std::uint8_t Uart16550::lsr_value() const {
  std::uint8_t value = lsr_errors_;
  if (!rx_.empty()) value |= lsr::data_ready;
  if (tx_.empty()) {
    value |= lsr::thr_empty;
    // Collected bytes count as the line's, not yet sent.
    if (!shift_ && (loopback() || (!output_.waiting() && line_.send_drained()))) {
      value |= lsr::transmitter_empty;
    }
  }
  return value;
}

// One step of the chip: both directions, the modem lines, the time-out, then IIR.
bool Uart16550::advance(bool report) {
  seen_changes_ = line_.changes();
  // The cheap tests first: most steps find the transmitter empty and no time-out running.
  bool moved = (shift_ || !tx_.empty()) && transmit();
  moved = (!loopback() && line_.receivable() != 0 && receive()) || moved;
  const ModemLines lines = loopback() ? looped_modem_lines() : line_.modem_lines();
  if (lines != lines_) moved = take_modem_lines(lines) || moved;
  if (timeout_running()) moved = check_timeout() || moved;
  // Every other change of a source (a register write, a read side effect) recomputes as
  // it happens: with nothing moved here, IIR and the line are as they were.
  if (!moved) return false;
  recompute();
  if (report) machine_.note_progress();
  return true;
}

// THR (or the TX FIFO) feeds the shift register, which hands its byte to the line (into
// its budget, or alone), or in loopback to the receiver. A line that takes nothing holds the
// byte in the shift register, and so do collected bytes the line has not taken yet.
bool Uart16550::transmit() {
  bool moved = false;
  for (;;) {
    if (shift_) {
      if (loopback()) {
        take_into_receiver(*shift_);
      } else if (!output_.take(*shift_) &&
                 (output_.waiting() || !line_.can_send() || line_.send({&*shift_, 1}) != 1)) {
        return moved;
      }
      shift_.reset();
      moved = true;
    }
    if (tx_.empty()) return moved;
    shift_ = tx_.pop();
    if (tx_.empty()) thre_pending_ = true;
    moved = true;
  }
}

// A byte from the loopback transmitter into RBR or the RX FIFO.
void Uart16550::take_into_receiver(std::uint8_t byte) {
  if (rx_.size() >= rx_capacity()) {
    // The receiver is full: the new byte is lost.
    lsr_errors_ |= lsr::overrun;
    return;
  }
  rx_.push(byte);
  rx_activity_ = machine_.clock().now();
}

// Takes from the line what the receiver has room for; the rest waits on the line. The
// clock is read only when a byte came (sending reads none).
bool Uart16550::receive() {
  if (loopback()) return false;
  const std::size_t room = rx_capacity() - std::min(rx_capacity(), rx_.size());
  if (room == 0 || line_.receivable() == 0) return false;
  std::array<std::uint8_t, fifo_size> bytes{};
  const std::size_t got = line_.receive({bytes.data(), room});
  rx_.push(std::span(bytes).first(got));
  if (got > 0) rx_activity_ = machine_.clock().now();
  return got > 0;
}

// The modem inputs in loopback: DTR reads back as DSR, RTS as CTS, OUT1 as RI, OUT2 as DCD.
ModemLines Uart16550::looped_modem_lines() const {
  ModemLines now;
  now.dsr = (mcr_ & mcr::dtr) != 0;
  now.cts = (mcr_ & mcr::rts) != 0;
  now.ri = (mcr_ & mcr::out1) != 0;
  now.dcd = (mcr_ & mcr::out2) != 0;
  return now;
}

// A new sample of the modem inputs: each change sets its delta bit, RI only on its
// trailing edge.
bool Uart16550::take_modem_lines(const ModemLines& now) {
  if (now == lines_) return false;
  if (now.cts != lines_.cts) msr_deltas_ |= msr::delta_cts;
  if (now.dsr != lines_.dsr) msr_deltas_ |= msr::delta_dsr;
  if (lines_.ri && !now.ri) msr_deltas_ |= msr::trailing_edge_ri;
  if (now.dcd != lines_.dcd) msr_deltas_ |= msr::delta_dcd;
  lines_ = now;
  lines_msr_ = msr_lines(lines_);
  return true;
}

// Fires the character time-out once it is due with bytes waiting: at once on a host-paced
// line with nothing more to come below the trigger level, else after four quiet character
// times.
bool Uart16550::check_timeout() {
  if (!timeout_running()) return false;
  if (!timeout_met_at_once() && machine_.clock().now() < timeout_due()) return false;
  timeout_fired_ = true;
  return true;
}

// The enabled cause of highest priority: line status, time-out, data, THR empty, modem.
IirCause Uart16550::pending_cause() const {
  if ((ier_ & ier::line_status) != 0 && lsr_errors_ != 0) return IirCause::line_status;
  if ((ier_ & ier::received_data) != 0) {
    if (timeout_fired_) return IirCause::char_timeout;
    if (!rx_.empty() && (!fifo_enabled_ || rx_.size() >= rx_trigger_)) {
      return IirCause::received_data;
    }
  }
  if ((ier_ & ier::thr_empty) != 0 && thre_pending_) return IirCause::thr_empty;
  if ((ier_ & ier::modem_status) != 0 && msr_deltas_ != 0) return IirCause::modem_status;
  return IirCause::none;
}

// THR-empty ranks below every cause but modem status: it shows when nothing above it is
// pending and ETBEI lets it; the line was already up for any other cause.
void Uart16550::thre_raised() {
  if ((ier_ & ier::thr_empty) == 0) return;
  if (cause_ != IirCause::none && cause_ != IirCause::modem_status) return;
  cause_ = IirCause::thr_empty;
  irq_.set((mcr_ & mcr::out2) != 0 && !loopback());
}

// Derives the interrupt state from scratch: the pending cause from IER and the sources, and
// the IRQ line from it through the OUT2 gate.
void Uart16550::recompute() {
  cause_ = pending_cause();
  const bool gate = (mcr_ & mcr::out2) != 0 && !loopback();
  irq_.set(cause_ != IirCause::none && gate);
}

}  // namespace pc
