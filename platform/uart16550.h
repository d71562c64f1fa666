// The PC serial port: an 8250, 16450 or 16550A UART at a base address, its interrupt
// output wired through the serial board's OUT2 gate to one input of the 8259.
//
// Registers (offset from the base)
//   off  DLAB=0 read   DLAB=0 write          DLAB=1 (read and write)
//   0    RBR           THR                   DLL divisor latch, low byte
//   1    IER           IER                   DLM divisor latch, high byte
//   2    IIR           FCR (16550A; ignored on the 8250 and 16450)
//   3    LCR           LCR
//   4    MCR           MCR
//   5    LSR           factory test: sets the error bits OE PE FE BI it is given
//   6    MSR           ignored
//   7    SCR           SCR                   (no scratch register on the 8250: reads FFh)
//
//   IER  0 ERBFI received data (and the FIFO's character time-out)  1 ETBEI THR empty
//        2 ELSI receiver line status  3 EDSSI modem status  (bits 7-4 read 0)
//   FCR  0 FIFO enable (a change empties both FIFOs)  1 clear RX FIFO  2 clear TX FIFO
//        3 DMA mode (ignored)  7-6 RX trigger level 1, 4, 8, 14 bytes
//   LCR  1-0 word length 5-8  2 two stop bits  3 parity  4 even parity  5 stick parity
//        6 set break  7 DLAB
//   MCR  0 DTR  1 RTS  2 OUT1  3 OUT2 (lets the interrupt onto the IRQ line)  4 LOOP
//   LSR  0 DR  1 OE  2 PE  3 FE  4 BI  5 THRE  6 TEMT  7 RX FIFO error
//   MSR  0 DCTS  1 DDSR  2 TERI  3 DDCD  4 CTS  5 DSR  6 RI  7 DCD
//
// IIR: bit 0 set when nothing is pending, else bits 3-1 give the cause of highest priority:
//   06h  receiver line status: OE, PE, FE or BI in LSR       cleared by reading LSR
//   0Ch  character time-out (FIFO mode): bytes in the RX FIFO and nothing in or out for
//        four character times                                 cleared by reading RBR
//   04h  received data (FIFO mode: at the trigger level)     reading RBR (below the trigger)
//   02h  THR empty                                           writing THR, or reading IIR
//                                                            when it returned 02h
//   00h  modem status: a delta bit in MSR                    reading MSR
//   bits 7-6 read 11b while the 16550A's FIFOs are enabled, 00b otherwise.
// The THR-empty interrupt is raised when THR (the TX FIFO) empties and when IER's ETBEI is
// written from 0 to 1 while THR is empty; an IIR read that reports another cause leaves it
// pending. The interrupt output is the OR of every enabled cause; it reaches the IRQ line
// only while MCR's OUT2 is set (the PC serial board's gate).
//
// Loopback (MCR bit 4): the transmitter feeds the receiver, the line sees DTR, RTS and
// break inactive, OUT2 is forced inactive (no interrupt reaches the PIC), and MSR reads
// back DTR as DSR, RTS as CTS, OUT1 as RI, OUT2 as DCD.
//
// The line side is a `Line`. There is no baud-rate pacing: bytes written to THR leave
// through the line as fast as it takes them; while it takes nothing (back-pressure) they
// wait in the transmitter and THR-empty does not come back: no byte is dropped. While the
// line's send budget covers them, bytes written to THR are collected (LineOutput) and
// handed to the line in spans, before the line next moves anything: the registers read as
// if each had gone alone. Received bytes move from the line only as far as the receiver
// has room (one byte with the FIFO off), so bytes the door has not read yet wait on the
// line, as in a host buffer; the overrun error arises only in loopback, where nothing can
// wait. The divisor latch is kept here and passed to the line only through
// `Line::set_format`, with the line control, when the door changes either.
//
// The character time-out: the character time comes from the divisor and the frame, and the
// time-out is due four of them after the last byte went into the RX FIFO or was read from
// it. On a host-paced line (Line::host_paced: TCP, a pseudo-terminal, a pipe) the wire's
// pacing is the host's, and once no further byte waits on the host side (input_waiting()
// false) the time-out's condition is already met for bytes below the trigger level: it is
// due at once, and raised at the next boundary. Bytes still waiting there keep it back (to
// four character times at most), and so does a FIFO at its trigger level (received data is
// pending there already). A real serial device keeps the four character times.
//
// The UART advances (moves bytes, samples the modem lines, checks the time-out) each time
// the machine pumps its line, at every register write but THR's, and at the other register
// accesses only when the line has changed since it last looked (Line::changes) or a
// time-out is running: otherwise nothing can have moved, and an access costs what the
// access itself does. It then recomputes IIR and the interrupt line, and reports progress
// to the machine when anything moved or changed. It reads the clock only while received
// bytes wait (for the time-out): sending reads none.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/byte_fifo.h"
#include "platform/host_endpoint.h"
#include "platform/line.h"
#include "platform/line_output.h"
#include "platform/port_device.h"
#include "platform/serial_config.h"

namespace pc {

class Machine;

namespace uart_reg {
inline constexpr std::uint16_t rbr = 0;  // read, DLAB=0
inline constexpr std::uint16_t thr = 0;  // write, DLAB=0
inline constexpr std::uint16_t dll = 0;  // DLAB=1
inline constexpr std::uint16_t ier = 1;
inline constexpr std::uint16_t dlm = 1;  // DLAB=1
inline constexpr std::uint16_t iir = 2;  // read
inline constexpr std::uint16_t fcr = 2;  // write
inline constexpr std::uint16_t lcr = 3;
inline constexpr std::uint16_t mcr = 4;
inline constexpr std::uint16_t lsr = 5;
inline constexpr std::uint16_t msr = 6;
inline constexpr std::uint16_t scr = 7;
inline constexpr std::uint16_t count = 8;
}  // namespace uart_reg

namespace ier {
inline constexpr std::uint8_t received_data = 0x01;  // ERBFI
inline constexpr std::uint8_t thr_empty = 0x02;      // ETBEI
inline constexpr std::uint8_t line_status = 0x04;    // ELSI
inline constexpr std::uint8_t modem_status = 0x08;   // EDSSI
inline constexpr std::uint8_t mask = 0x0F;
}  // namespace ier

// The causes IIR bits 3-0 report.
enum class IirCause : std::uint8_t {
  modem_status = 0x00,
  none = 0x01,
  thr_empty = 0x02,
  received_data = 0x04,
  line_status = 0x06,
  char_timeout = 0x0C,
};

namespace iir {
inline constexpr std::uint8_t cause_mask = 0x0F;
inline constexpr std::uint8_t fifos_enabled = 0xC0;  // bits 7-6 on a 16550A with FCR bit 0 set
}  // namespace iir

namespace fcr {
inline constexpr std::uint8_t enable = 0x01;
inline constexpr std::uint8_t clear_rx = 0x02;
inline constexpr std::uint8_t clear_tx = 0x04;
inline constexpr std::uint8_t dma_mode = 0x08;
inline constexpr std::uint8_t trigger_mask = 0xC0;
inline constexpr std::uint8_t trigger_1 = 0x00;
inline constexpr std::uint8_t trigger_4 = 0x40;
inline constexpr std::uint8_t trigger_8 = 0x80;
inline constexpr std::uint8_t trigger_14 = 0xC0;
// FIFO on, trigger at 14 bytes: what a driver writes to find and use a 16550A.
inline constexpr std::uint8_t enable_trigger_14 = enable | trigger_14;
}  // namespace fcr

namespace lcr {
inline constexpr std::uint8_t word_length_mask = 0x03;  // 00 5 bits ... 11 8 bits
inline constexpr std::uint8_t two_stop_bits = 0x04;
inline constexpr std::uint8_t parity = 0x08;
inline constexpr std::uint8_t even_parity = 0x10;
inline constexpr std::uint8_t stick_parity = 0x20;
inline constexpr std::uint8_t set_break = 0x40;
inline constexpr std::uint8_t dlab = 0x80;
inline constexpr std::uint8_t format_mask = 0x3F;  // what `Line::set_format` is given
inline constexpr std::uint8_t eight_n_1 = 0x03;    // 8 data bits, no parity, 1 stop bit
}  // namespace lcr

namespace mcr {
inline constexpr std::uint8_t dtr = 0x01;
inline constexpr std::uint8_t rts = 0x02;
inline constexpr std::uint8_t out1 = 0x04;
inline constexpr std::uint8_t out2 = 0x08;
inline constexpr std::uint8_t loop = 0x10;
inline constexpr std::uint8_t mask = 0x1F;
// DTR, RTS and OUT2: how a BBS leaves the port, and what a door's driver writes.
inline constexpr std::uint8_t dtr_rts_out2 = dtr | rts | out2;
}  // namespace mcr

namespace lsr {
inline constexpr std::uint8_t data_ready = 0x01;
inline constexpr std::uint8_t overrun = 0x02;
inline constexpr std::uint8_t parity_error = 0x04;
inline constexpr std::uint8_t framing_error = 0x08;
inline constexpr std::uint8_t break_interrupt = 0x10;
inline constexpr std::uint8_t thr_empty = 0x20;
inline constexpr std::uint8_t transmitter_empty = 0x40;
inline constexpr std::uint8_t rx_fifo_error = 0x80;
inline constexpr std::uint8_t errors = overrun | parity_error | framing_error | break_interrupt;
}  // namespace lsr

namespace msr {
inline constexpr std::uint8_t delta_cts = 0x01;
inline constexpr std::uint8_t delta_dsr = 0x02;
inline constexpr std::uint8_t trailing_edge_ri = 0x04;
inline constexpr std::uint8_t delta_dcd = 0x08;
inline constexpr std::uint8_t cts = 0x10;
inline constexpr std::uint8_t dsr = 0x20;
inline constexpr std::uint8_t ri = 0x40;
inline constexpr std::uint8_t dcd = 0x80;
inline constexpr std::uint8_t deltas = delta_cts | delta_dsr | trailing_edge_ri | delta_dcd;
inline constexpr std::uint8_t lines = cts | dsr | ri | dcd;
}  // namespace msr

// The MSR's upper four bits for a set of modem lines.
std::uint8_t msr_lines(const ModemLines& lines);

struct UartConfig {
  UartType type = default_uart_type;
  // The divisor the BBS left in the latch: 115200 / divisor bit/s.
  std::uint16_t divisor = 1;
};

class Uart16550 final : public PortDevice, public HostEndpoint {
 public:
  static constexpr std::size_t fifo_size = 16;
  static constexpr std::int64_t input_hz = 115200;  // 1.8432 MHz / 16: divisor 1

  // Maps the eight registers at `base`, wires the interrupt output to `irq` of the PIC,
  // and attaches `line` and this UART to the machine's pump (the line first, so that what
  // it takes from the host moves into the UART in the same pump). Starts as a BBS leaves
  // the port: MCR 0Bh (DTR and RTS given to the line), LCR 03h, LSR 60h, MSR from the line
  // with its deltas clear, interrupts off.
  Uart16550(Machine& machine, std::uint16_t base, int irq, Line& line, UartConfig config = {});
  ~Uart16550() override;
  Uart16550(const Uart16550&) = delete;
  Uart16550& operator=(const Uart16550&) = delete;

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;

  // The machine pumped the line: move what it brought and what it can take now.
  bool pump() override;
  // The character time-out's deadline while one is running, so that an idle wait ends then.
  std::optional<std::chrono::nanoseconds> next_event() const override;

  UartType type() const { return type_; }
  std::uint16_t base() const { return base_; }
  std::uint16_t divisor() const { return divisor_; }
  // The level of the IRQ line as the PIC sees it (after the OUT2 gate).
  bool irq_level() const { return irq_.level(); }
  // What one character takes on the line at the current divisor and frame.
  std::chrono::nanoseconds character_time() const;

 private:
  bool has_fifo() const { return type_ == UartType::ns16550a; }
  bool loopback() const { return (mcr_ & mcr::loop) != 0; }
  std::size_t rx_capacity() const { return fifo_enabled_ ? fifo_size : 1; }
  std::uint8_t read_register(std::uint16_t offset);
  void write_register(std::uint16_t offset, std::uint8_t value);
  void write_ier(std::uint8_t value);
  void write_fcr(std::uint8_t value);
  void write_lcr(std::uint8_t value);
  void write_mcr(std::uint8_t value);
  std::uint8_t read_rbr();
  std::uint8_t lsr_value() const;
  // Whether an access must advance first: the line changed since the last look, or a
  // time-out is running.
  bool step_due() const { return line_.changes() != seen_changes_ || timeout_running(); }
  bool timeout_running() const { return fifo_enabled_ && !timeout_fired_ && !rx_.empty(); }
  // The accesses that need no step and change nothing but what they touch: answered from
  // the registers' state (false when the access must take the full way).
  bool read_at_once(std::uint16_t offset, std::uint8_t& value) const;
  // THR written with the transmitter idle and nothing to catch up with: the byte passes THR
  // and the shift register at once into the line's budget.
  bool transmit_at_once(std::uint8_t byte);
  // The full way of an access: advance when due, then the register with its side effects.
  [[gnu::noinline]] std::uint8_t step_and_read(std::uint16_t offset);
  [[gnu::noinline]] void write_and_advance(std::uint16_t offset, std::uint8_t value);
  // Moves bytes both ways, samples the modem lines and the time-out; when anything moved,
  // recomputes IIR and the interrupt line and reports progress to the machine (`report`).
  // Out of line: the accesses that need no step stay small.
  [[gnu::noinline]] bool advance(bool report);
  bool transmit();
  bool receive();
  void take_into_receiver(std::uint8_t byte);
  ModemLines looped_modem_lines() const;
  bool take_modem_lines(const ModemLines& now);
  bool check_timeout();
  // When the running time-out is due, and whether its condition is met at once.
  std::chrono::nanoseconds timeout_due() const;
  bool timeout_met_at_once() const;
  void drive_outputs();
  void clear_tx_fifo();
  IirCause pending_cause() const;
  void recompute();
  // THR-empty became pending and nothing else changed: what recompute() would make of it.
  void thre_raised();

  Machine& machine_;
  Line& line_;
  LineOutput output_;  // THR's bytes on their way to the line, in spans
  IrqLine irq_;
  const UartType type_;
  const std::uint16_t base_;

  ByteFifo rx_;                        // the RBR, or the RX FIFO
  ByteFifo tx_;                        // the THR, or the TX FIFO
  std::optional<std::uint8_t> shift_;  // the transmitter shift register
  std::uint8_t last_rbr_ = 0;          // what RBR reads when nothing is waiting

  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = lcr::eight_n_1;
  std::uint8_t mcr_ = mcr::dtr_rts_out2;
  std::uint8_t scr_ = 0;
  std::uint8_t lsr_errors_ = 0;  // OE PE FE BI, until LSR is read
  std::uint8_t msr_deltas_ = 0;  // until MSR is read
  ModemLines lines_;             // the modem inputs as last sampled
  std::uint8_t lines_msr_ = 0;   // and as MSR's upper four bits
  std::uint16_t divisor_;
  bool fifo_enabled_ = false;
  std::size_t rx_trigger_ = 1;

  bool thre_pending_ = false;               // the THR-empty interrupt's source
  bool timeout_fired_ = false;              // the character time-out's source
  std::chrono::nanoseconds rx_activity_{};  // last byte into the RX FIFO or read from it
  IirCause cause_ = IirCause::none;         // what IIR reports, as last recomputed
  std::uint64_t seen_changes_ = 0;          // the line's count at the last advance

  // What the line was last given, so that only changes are passed on.
  bool line_dtr_ = false;
  bool line_rts_ = false;
  bool line_break_ = false;
  std::uint16_t line_divisor_;
  std::uint8_t line_format_ = lcr::eight_n_1;
};

}  // namespace pc
