// The UART's registers as a driver sees them: interrupt identification sequences, the
// THR-empty interrupt's life cycle, OUT2, loopback, modem and line status, the 16550A's
// FIFOs, and back-pressure from the line.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/uart16550.h"
#include "tests/support/scripted_line.h"
#include "tests/support/uart_type_print.h"
#include "tests/support/virtual_clock.h"

namespace {

using pc::UartType;
namespace reg = pc::uart_reg;

// Drives one UART through its registers, with a virtual clock and a scripted line behind it, and
// checks what a driver would read back. Each test builds its own Rig, so no register state carries
// over. Reads of IIR, LSR, MSR and RBR can clear what they report, so their order is part of what
// is checked. Time stands still unless a test advances the clock, and pump() is called where the
// UART is to act on a line change before the next register access.
constexpr std::uint16_t com1 = 0x3F8;

// A machine with one UART at COM1 on IRQ4 and a scripted caller behind it. Registers are
// read and written on the device itself, so the machine's idle wait never moves the clock.
struct Rig {
  explicit Rig(UartType type) : uart(machine, com1, 4, line, {type, 1}) {}
  std::uint8_t rd(std::uint16_t offset) { return uart.read_port(com1 + offset); }
  void wr(std::uint16_t offset, std::uint8_t value) { uart.write_port(com1 + offset, value); }

  // Members are built in this order: the clock before the machine and the line that take it, and
  // both of those before the UART. Moving uart up would hand it objects that do not exist yet.
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  testing_support::ScriptedLine line{clock};
  pc::Uart16550 uart;
};

const std::vector<UartType> all_types{UartType::i8250, UartType::ns16450, UartType::ns16550a};

std::string type_name(const testing::TestParamInfo<UartType>& p) {
  std::string name = "u";
  name += pc::uart_type_name(p.param);
  return name;
}

// --- Event -> IIR sequences ---------------------------------------------------------

enum class Op { write, expect, deliver, cts, back_pressure };
// reg counts only for write and expect. value is the byte to write, expect or deliver, and for cts
// and back_pressure it is 1 for on and 0 for off.
struct Step {
  Op op;
  std::uint16_t reg = 0;
  std::uint8_t value = 0;
};
Step w(std::uint16_t r, std::uint8_t v) { return {Op::write, r, v}; }
Step expect(std::uint16_t r, std::uint8_t v) { return {Op::expect, r, v}; }
Step deliver(char c) { return {Op::deliver, 0, static_cast<std::uint8_t>(c)}; }
Step cts(bool on) { return {Op::cts, 0, on}; }
Step back_pressure(bool on) { return {Op::back_pressure, 0, on}; }

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};
// Lets a failure show the sequence's name in place of its list of steps.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

// With the FIFOs off every model answers the same.
const std::vector<Sequence> sequences{
    {"ThreOnIerRisingEdge",
     {w(reg::ier, 0x0D), expect(reg::iir, 0x01), w(reg::ier, 0x0B), expect(reg::iir, 0x02),
      expect(reg::iir, 0x01),
      // Rewriting 0Bh is no rising edge; 0Dh then 0Bh is.
      w(reg::ier, 0x0B), expect(reg::iir, 0x01), w(reg::ier, 0x0D), w(reg::ier, 0x0B),
      expect(reg::iir, 0x02)}},
    {"ThrWriteClearsThre",
     {back_pressure(true), w(reg::ier, 0x02),
      // The first byte moves on into the shift register and THR empties again...
      w(reg::thr, 'a'), expect(reg::lsr, 0x20),
      // ...the second stays in THR: the pending THR-empty is gone without an IIR read.
      w(reg::thr, 'b'), expect(reg::iir, 0x01), expect(reg::lsr, 0x00)}},
    {"ThreKeptOverLsrRead",
     {w(reg::ier, 0x07), w(reg::lsr, pc::lsr::overrun), expect(reg::iir, 0x06),
      expect(reg::iir, 0x06), expect(reg::lsr, 0x62), expect(reg::iir, 0x02),
      expect(reg::iir, 0x01)}},
    {"ReceivedDataBeforeThre",
     {w(reg::ier, 0x03), deliver('x'), expect(reg::iir, 0x04), expect(reg::iir, 0x04),
      expect(reg::rbr, 'x'), expect(reg::iir, 0x02), expect(reg::iir, 0x01)}},
    {"ModemStatusLast",
     {w(reg::ier, 0x0A), cts(false), expect(reg::iir, 0x02), expect(reg::iir, 0x00),
      expect(reg::msr, 0xA1), expect(reg::iir, 0x01)}},
    {"IerRewriteReevaluates",
     {deliver('y'), cts(false), expect(reg::iir, 0x01), w(reg::ier, 0x0F), expect(reg::iir, 0x04),
      expect(reg::rbr, 'y'), expect(reg::iir, 0x02), expect(reg::iir, 0x00), expect(reg::msr, 0xA1),
      expect(reg::iir, 0x01)}},
};

class IirSequence : public testing::TestWithParam<std::tuple<Sequence, UartType>> {};

// Plays one sequence on a fresh UART. In ModemStatusLast, IER 0x0A enables THR-empty and modem
// status, and CTS then falls. IIR gives 0x02 first, and that read clears THR-empty, so the next
// gives 0x00 for modem status. MSR reads 0xA1, which is DCD, DSR and the CTS delta, and with the
// delta gone IIR returns to 0x01.
TEST_P(IirSequence, ReadsAsExpected) {
  const auto& [sequence, type] = GetParam();
  Rig rig{type};
  for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
    const Step& s = sequence.steps[i];
    switch (s.op) {
      case Op::write:
        rig.wr(s.reg, s.value);
        break;
      case Op::expect:
        // An expect step is a real read with its side effects, so two equal steps in a row may
        // rightly want different values. The step number in the message tells them apart.
        EXPECT_EQ(rig.rd(s.reg), s.value) << "step " << i << ", register " << s.reg;
        break;
      case Op::deliver:
        rig.line.deliver(std::string(1, static_cast<char>(s.value)));
        break;
      case Op::cts:
        rig.line.set_cts(s.value != 0);
        break;
      case Op::back_pressure:
        rig.line.set_back_pressure(s.value != 0);
        break;
    }
  }
}

// Six sequences on three models give 18 tests; the model is part of the name because names within
// a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Uart, IirSequence,
                         testing::Combine(testing::ValuesIn(sequences),
                                          testing::ValuesIn(all_types)),
                         [](const auto& p) {
                           std::string name = std::get<0>(p.param).name;
                           name += "_u";
                           name += pc::uart_type_name(std::get<1>(p.param));
                           return name;
                         });

// --- Per model ------------------------------------------------------------------------

class UartModel : public testing::TestWithParam<UartType> {};

TEST_P(UartModel, StartsAsABbsLeavesThePort) {
  Rig rig{GetParam()};
  EXPECT_EQ(rig.rd(reg::ier), 0x00);
  EXPECT_EQ(rig.rd(reg::iir), 0x01);
  EXPECT_EQ(rig.rd(reg::lcr), 0x03);
  EXPECT_EQ(rig.rd(reg::mcr), 0x0B);
  // 0x60 is THR empty plus transmitter empty: an idle transmitter with no byte received.
  EXPECT_EQ(rig.rd(reg::lsr), 0x60);
  EXPECT_EQ(rig.rd(reg::msr), 0xB0);  // DCD, DSR, CTS; no deltas
  EXPECT_TRUE(rig.line.dtr());
  EXPECT_TRUE(rig.line.rts());
  // OUT2 is on and THR is empty, yet the line stays low because IER enables no cause.
  EXPECT_FALSE(rig.uart.irq_level());
  EXPECT_TRUE(rig.line.formats().empty());
}

TEST_P(UartModel, FifoControlC1hShowsOnlyOnA16550A) {
  Rig rig{GetParam()};
  const bool fifo = GetParam() == UartType::ns16550a;
  rig.wr(reg::fcr, pc::fcr::enable_trigger_14);
  // On the 16550A the top two bits report the FIFOs as on, and the low 01 still means nothing
  // pending. The other models ignore the FCR write.
  EXPECT_EQ(rig.rd(reg::iir), fifo ? 0xC1 : 0x01);
  // The door's close: 01h then 00h turns the FIFOs off.
  rig.wr(reg::fcr, 0x01);
  rig.wr(reg::fcr, 0x00);
  EXPECT_EQ(rig.rd(reg::iir), 0x01);
  // The scratch register tells an 8250 from a 16450.
  rig.wr(reg::scr, 0x5A);
  // The 8250 has no scratch register, so the written value is lost and the read gives 0xFF.
  EXPECT_EQ(rig.rd(reg::scr), GetParam() == UartType::i8250 ? 0xFF : 0x5A);
}

TEST_P(UartModel, BackPressureHoldsThreAndLosesNothing) {
  Rig rig{GetParam()};
  const bool fifo = GetParam() == UartType::ns16550a;
  if (fifo) rig.wr(reg::fcr, pc::fcr::enable_trigger_14);
  rig.line.set_back_pressure(true);
  // A driver writes a FIFO's worth each time THR is empty (one byte without a FIFO).
  const std::size_t burst = fifo ? pc::Uart16550::fifo_size : 1;
  std::string written;
  // Without a FIFO, the first byte moves to the shift register and THR reads empty again, so a
  // second byte is written and the loop ends at 2. With the FIFO, one burst of 16 leaves 15 bytes
  // behind the shift register, and the loop ends after that single pass.
  while ((rig.rd(reg::lsr) & pc::lsr::thr_empty) != 0) {
    for (std::size_t i = 0; i < burst; ++i) {
      written += static_cast<char>('a' + written.size());
      rig.wr(reg::thr, static_cast<std::uint8_t>(written.back()));
    }
  }
  // The shift register holds the first byte, THR (or the FIFO) the rest.
  EXPECT_EQ(written.size(), fifo ? 16u : 2u);
  // Pumping under back-pressure must move nothing: THR stays full and the line has seen no byte.
  rig.uart.pump();
  EXPECT_EQ(rig.rd(reg::lsr) & pc::lsr::thr_empty, 0);
  EXPECT_EQ(rig.line.sent(), "");

  rig.wr(reg::ier, pc::ier::thr_empty);
  // The mask drops the FIFO bits, so one expected value fits every model. Enabling the interrupt
  // while THR is full raises no cause.
  EXPECT_EQ(rig.rd(reg::iir) & pc::iir::cause_mask, 0x01);
  rig.line.set_back_pressure(false);
  rig.uart.pump();
  EXPECT_EQ(rig.line.sent(), written);
  // THR went from full to empty with its interrupt already enabled, which raises the cause without
  // another IER write.
  EXPECT_EQ(rig.rd(reg::iir) & pc::iir::cause_mask, 0x02);
  EXPECT_EQ(rig.rd(reg::lsr), 0x60);
}

TEST_P(UartModel, BytesTheReceiverCannotHoldWaitOnTheLine) {
  Rig rig{GetParam()};
  rig.line.deliver("abc");
  EXPECT_EQ(rig.rd(reg::lsr), 0x61);
  // The FIFOs are off on every model here, so the receiver holds one byte and the other two stay
  // on the line until RBR is read.
  EXPECT_EQ(rig.line.receivable(), 2u);
  std::string got;
  while ((rig.rd(reg::lsr) & pc::lsr::data_ready) != 0) got += static_cast<char>(rig.rd(reg::rbr));
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(rig.rd(reg::lsr), 0x60);  // no overrun
}

TEST_P(UartModel, LoopbackOverrunLosesNewByte) {
  Rig rig{GetParam()};
  rig.wr(reg::mcr, pc::mcr::loop | pc::mcr::dtr_rts_out2);
  rig.wr(reg::thr, 'A');
  // A is still unread when B loops round, so B is dropped, the overrun bit is set and RBR keeps A.
  rig.wr(reg::thr, 'B');
  EXPECT_EQ(rig.rd(reg::lsr), 0x63);  // DR, OE, THRE, TEMT
  EXPECT_EQ(rig.rd(reg::lsr), 0x61);  // OE cleared by the read
  EXPECT_EQ(rig.rd(reg::rbr), 'A');
  EXPECT_EQ(rig.rd(reg::lsr), 0x60);
  EXPECT_EQ(rig.line.sent(), "");
}

INSTANTIATE_TEST_SUITE_P(Uart, UartModel, testing::ValuesIn(all_types), type_name);

// --- Modem control and status ---------------------------------------------------------

TEST(Uart, Out2GatesTheInterruptOntoThePic) {
  Rig rig{UartType::ns16550a};
  rig.machine.outp(pc::pic::data_port, 0xFF);  // all masked: IRR shows the line's request
  rig.wr(reg::ier, pc::ier::thr_empty);
  EXPECT_TRUE(rig.uart.irq_level());
  // Bit 4 of IRR is IRQ4. With every line masked the request is never acknowledged, so the bit
  // follows the UART's output.
  EXPECT_EQ(rig.machine.pic().irr() & 0x10, 0x10);
  rig.wr(reg::mcr, pc::mcr::dtr | pc::mcr::rts);
  EXPECT_FALSE(rig.uart.irq_level());
  EXPECT_EQ(rig.machine.pic().irr() & 0x10, 0x00);
  // The cause is still pending inside the UART.
  EXPECT_EQ(rig.rd(reg::iir), 0x02);
  // The IIR read above consumed the THR-empty cause. Taking its enable bit from 0 to 1 again
  // raises it anew while OUT2 is still off, so the MCR write that follows has something to let
  // through.
  rig.wr(reg::ier, 0);
  rig.wr(reg::ier, pc::ier::thr_empty);
  rig.wr(reg::mcr, pc::mcr::dtr_rts_out2);
  EXPECT_TRUE(rig.uart.irq_level());
  EXPECT_EQ(rig.machine.pic().irr() & 0x10, 0x10);
}

struct LoopbackCase {
  const char* name;
  std::uint8_t outputs;
  std::uint8_t msr_lines;
  friend void PrintTo(const LoopbackCase& c, std::ostream* os) { *os << c.name; }
};

class LoopbackMap : public testing::TestWithParam<LoopbackCase> {};

// Each MCR output appears as one MSR input: DTR as DSR, RTS as CTS, OUT1 as RI and OUT2 as DCD.
// The mask removes the delta bits, which the change of lines may also set.
TEST_P(LoopbackMap, MsrReadsBackTheOutputs) {
  Rig rig{UartType::ns16550a};
  rig.wr(reg::mcr, static_cast<std::uint8_t>(pc::mcr::loop | GetParam().outputs));
  EXPECT_EQ(rig.rd(reg::msr) & pc::msr::lines, GetParam().msr_lines);
  // The line sees the outputs inactive, and no interrupt leaves the chip.
  EXPECT_FALSE(rig.line.dtr());
  EXPECT_FALSE(rig.line.rts());
  rig.wr(reg::ier, pc::ier::thr_empty);
  // This holds even in the cases that set OUT2, so in loopback that bit does not open the
  // interrupt gate.
  EXPECT_FALSE(rig.uart.irq_level());
}

INSTANTIATE_TEST_SUITE_P(Uart, LoopbackMap,
                         testing::Values(LoopbackCase{"None", 0x00, 0x00},
                                         LoopbackCase{"DtrToDsr", pc::mcr::dtr, pc::msr::dsr},
                                         LoopbackCase{"RtsToCts", pc::mcr::rts, pc::msr::cts},
                                         LoopbackCase{"Out1ToRi", pc::mcr::out1, pc::msr::ri},
                                         LoopbackCase{"Out2ToDcd", pc::mcr::out2, pc::msr::dcd},
                                         LoopbackCase{"All", 0x0F, pc::msr::lines}),
                         [](const auto& p) { return std::string{p.param.name}; });

TEST(Uart, LoopbackWiresTransmitterToReceiverAndLeavesTheLineAlone) {
  Rig rig{UartType::ns16550a};
  rig.line.deliver("L");
  rig.wr(reg::mcr, pc::mcr::loop);
  rig.wr(reg::thr, 'z');
  // Were the line's L already in the receiver, it would be read here ahead of z.
  EXPECT_EQ(rig.rd(reg::rbr), 'z');
  EXPECT_EQ(rig.line.sent(), "");
  // Back out of loopback: the line's byte was kept for the receiver.
  rig.wr(reg::mcr, pc::mcr::dtr_rts_out2);
  EXPECT_EQ(rig.rd(reg::rbr), 'L');
  EXPECT_TRUE(rig.line.dtr());
}

// The line goes from first to then, and msr is the full value wanted on the next read: line states
// in the upper four bits, deltas in the lower four.
struct DeltaCase {
  const char* name;
  pc::ModemLines first;
  pc::ModemLines then;
  std::uint8_t msr;
  friend void PrintTo(const DeltaCase& c, std::ostream* os) { *os << c.name; }
};

class MsrDeltas : public testing::TestWithParam<DeltaCase> {};

TEST_P(MsrDeltas, SetOnChangeClearedByRead) {
  Rig rig{UartType::ns16550a};
  rig.line.set_modem_lines(GetParam().first);
  // Needed where first differs from the connected start: CarrierBack begins with DCD off, and that
  // change would leave a delta of its own.
  rig.rd(reg::msr);  // the first state seen, its deltas read away
  rig.line.set_modem_lines(GetParam().then);
  // For CtsDrop, 0xA1 is DCD (0x80) and DSR (0x20) still on plus the CTS delta (0x01); the second
  // read gives 0xA0. RI differs from the other lines: only its fall sets a delta, so
  // RingStartsNoDelta wants a plain 0xF0.
  EXPECT_EQ(rig.rd(reg::msr), GetParam().msr);
  EXPECT_EQ(rig.rd(reg::msr), GetParam().msr & pc::msr::lines);
}

// Lines are {DCD, DSR, CTS, RI}; the call starts connected (DCD, DSR, CTS).
INSTANTIATE_TEST_SUITE_P(
    Uart, MsrDeltas,
    testing::Values(
        DeltaCase{"CtsDrop", {true, true, true, false}, {true, true, false, false}, 0xA1},
        DeltaCase{"DsrDrop", {true, true, true, false}, {true, false, true, false}, 0x92},
        DeltaCase{"CarrierDrop", {true, true, true, false}, {false, true, true, false}, 0x38},
        DeltaCase{"CarrierBack", {false, true, true, false}, {true, true, true, false}, 0xB8},
        DeltaCase{"RingStartsNoDelta", {true, true, true, false}, {true, true, true, true}, 0xF0},
        DeltaCase{
            "RingEndsTrailingEdge", {true, true, true, true}, {true, true, true, false}, 0xB4}),
    [](const auto& p) { return std::string{p.param.name}; });

TEST(Uart, ModemStatusInterruptFollowsADelta) {
  Rig rig{UartType::ns16550a};
  rig.wr(reg::ier, pc::ier::modem_status);
  rig.line.set_carrier(false);
  // Lets the UART notice the carrier change, since irq_level() is checked before any register is
  // read.
  rig.uart.pump();
  EXPECT_TRUE(rig.uart.irq_level());
  // 0x00 is the modem status cause, not an idle UART: bit 0 clear means an interrupt is pending.
  EXPECT_EQ(rig.rd(reg::iir), 0x00);
  rig.rd(reg::msr);
  EXPECT_FALSE(rig.uart.irq_level());
}

// --- Line status ----------------------------------------------------------------------

class LsrErrors : public testing::TestWithParam<std::uint8_t> {};

TEST_P(LsrErrors, ErrorBitClearedByRead) {
  Rig rig{UartType::ns16550a};
  // Only line status is enabled, so the empty THR cannot show up in IIR once the error is cleared.
  rig.wr(reg::ier, pc::ier::line_status);
  rig.wr(reg::lsr, GetParam());  // the factory-test write sets it
  EXPECT_EQ(rig.rd(reg::iir), 0x06);
  // 0x60 is the idle transmitter and the error bit adds to it. This read clears the error, so the
  // next gives 0x60 alone and IIR falls back to 0x01.
  EXPECT_EQ(rig.rd(reg::lsr), 0x60 | GetParam());
  EXPECT_EQ(rig.rd(reg::lsr), 0x60);
  EXPECT_EQ(rig.rd(reg::iir), 0x01);
}

INSTANTIATE_TEST_SUITE_P(Uart, LsrErrors,
                         testing::Values(pc::lsr::overrun, pc::lsr::parity_error,
                                         pc::lsr::framing_error, pc::lsr::break_interrupt),
                         [](const auto& p) -> std::string {
                           switch (p.param) {
                             case pc::lsr::overrun:
                               return "Overrun";
                             case pc::lsr::parity_error:
                               return "ParityError";
                             case pc::lsr::framing_error:
                               return "FramingError";
                             case pc::lsr::break_interrupt:
                               return "BreakInterrupt";
                           }
                           // A value without a case above still gets a valid name that is its own.
                           std::string name = "Bit";
                           name += std::to_string(p.param);
                           return name;
                         });

TEST(Uart, FifoOverrunInLoopbackAfterSixteenBytes) {
  Rig rig{UartType::ns16550a};
  rig.wr(reg::fcr, pc::fcr::enable_trigger_14);
  rig.wr(reg::mcr, pc::mcr::loop);
  // Sends a to q, 17 bytes. The FIFO takes 16, so q is the one lost.
  for (int i = 0; i < 17; ++i) rig.wr(reg::thr, static_cast<std::uint8_t>('a' + i));
  // This must be the first LSR read after the writes, because reading LSR clears the overrun bit;
  // the loop below would lose it.
  EXPECT_EQ(rig.rd(reg::lsr) & pc::lsr::overrun, pc::lsr::overrun);
  std::string got;
  while ((rig.rd(reg::lsr) & pc::lsr::data_ready) != 0) got += static_cast<char>(rig.rd(reg::rbr));
  EXPECT_EQ(got, "abcdefghijklmnop");
}

// --- The 16550A's FIFO ----------------------------------------------------------------

struct TriggerCase {
  std::uint8_t fcr;
  std::size_t level;
  friend void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << "trigger level " << c.level;
  }
};

class FifoTrigger : public testing::TestWithParam<TriggerCase> {};

TEST_P(FifoTrigger, ReceivedDataAtTheLevelAndNotBelow) {
  Rig rig{UartType::ns16550a};
  rig.wr(reg::fcr, static_cast<std::uint8_t>(pc::fcr::enable | GetParam().fcr));
  rig.wr(reg::ier, pc::ier::received_data);
  // For trigger level 1 this delivers an empty string, so the first check sees an empty FIFO.
  rig.line.deliver(std::string(GetParam().level - 1, 'x'));
  EXPECT_EQ(rig.rd(reg::iir), 0xC1);
  rig.line.deliver("y");
  // 0xC4 is received data with the FIFO bits set. Reading one byte drops the count below the level
  // and withdraws the cause. The clock never moves, so no character time-out can take its place.
  EXPECT_EQ(rig.rd(reg::iir), 0xC4);
  rig.rd(reg::rbr);
  EXPECT_EQ(rig.rd(reg::iir), 0xC1);
}

INSTANTIATE_TEST_SUITE_P(Uart, FifoTrigger,
                         testing::Values(TriggerCase{pc::fcr::trigger_1, 1},
                                         TriggerCase{pc::fcr::trigger_4, 4},
                                         TriggerCase{pc::fcr::trigger_8, 8},
                                         TriggerCase{pc::fcr::trigger_14, 14}),
                         [](const auto& p) {
                           std::string name = "Level";
                           name += std::to_string(p.param.level);
                           return name;
                         });

TEST(Uart, CharacterTimeOutAfterFourQuietCharacterTimes) {
  Rig rig{UartType::ns16550a};
  rig.wr(reg::fcr, pc::fcr::enable_trigger_14);
  rig.wr(reg::ier, pc::ier::received_data);
  rig.line.deliver("abc");
  EXPECT_EQ(rig.rd(reg::iir), 0xC1);
  const auto timeout = 4 * rig.uart.character_time();
  // The time-out is announced as an event so that an idle wait can stop at it. An assertion is
  // used because the steps below depend on this exact moment.
  ASSERT_EQ(rig.uart.next_event(), rig.clock.now() + timeout);
  // Stops one nanosecond short, so the two checks pin the time-out to its exact instant.
  rig.clock.advance(timeout - std::chrono::nanoseconds{1});
  EXPECT_EQ(rig.rd(reg::iir), 0xC1);
  rig.clock.advance(std::chrono::nanoseconds{1});
  EXPECT_EQ(rig.rd(reg::iir), 0xCC);
  // Once the time-out is pending there is nothing further to wait for.
  EXPECT_FALSE(rig.uart.next_event());
  // Reading RBR acknowledges it and starts the count again.
  EXPECT_EQ(rig.rd(reg::rbr), 'a');
  EXPECT_EQ(rig.rd(reg::iir), 0xC1);
  rig.clock.advance(timeout);
  EXPECT_EQ(rig.rd(reg::iir), 0xCC);
  EXPECT_EQ(rig.rd(reg::rbr), 'b');
  EXPECT_EQ(rig.rd(reg::rbr), 'c');
  rig.clock.advance(timeout);
  EXPECT_EQ(rig.rd(reg::iir), 0xC1);  // nothing left: no time-out
}

// On a host-paced line the time-out is due once no further byte waits on the host side;
// bytes still waiting there hold it to the four character times, as on a real device.
struct PacingCase {
  const char* name;
  bool host_paced;
  bool host_input_waiting;
  bool at_once;
  friend void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }
};

class TimeOutPacing : public testing::TestWithParam<PacingCase> {};

TEST_P(TimeOutPacing, DueAtOnceOnlyWhenNothingMoreWaitsOnAHostPacedLine) {
  Rig rig{UartType::ns16550a};
  rig.line.set_host_paced(GetParam().host_paced);
  rig.line.set_host_input_waiting(GetParam().host_input_waiting);
  rig.wr(reg::fcr, pc::fcr::enable_trigger_14);
  rig.wr(reg::ier, pc::ier::received_data);
  rig.line.deliver("ab");
  const auto timeout = 4 * rig.uart.character_time();
  if (GetParam().at_once) {
    EXPECT_EQ(rig.rd(reg::iir), 0xCC);
  } else {
    EXPECT_EQ(rig.rd(reg::iir), 0xC1);
    EXPECT_EQ(rig.uart.next_event(), rig.clock.now() + timeout);
    rig.clock.advance(timeout - std::chrono::nanoseconds{1});
    EXPECT_EQ(rig.rd(reg::iir), 0xC1);
    rig.clock.advance(std::chrono::nanoseconds{1});
    EXPECT_EQ(rig.rd(reg::iir), 0xCC);
  }
  // Reading a byte acknowledges it; the byte left behind times out as the first did.
  EXPECT_EQ(rig.rd(reg::rbr), 'a');
  if (GetParam().at_once) {
    EXPECT_EQ(rig.rd(reg::iir), 0xCC);
  } else {
    EXPECT_EQ(rig.rd(reg::iir), 0xC1);
    rig.clock.advance(timeout);
    EXPECT_EQ(rig.rd(reg::iir), 0xCC);
  }
  EXPECT_EQ(rig.rd(reg::rbr), 'b');
  EXPECT_EQ(rig.rd(reg::iir), 0xC1);
  EXPECT_FALSE(rig.uart.next_event());
}

INSTANTIATE_TEST_SUITE_P(Uart, TimeOutPacing,
                         testing::Values(PacingCase{"SerialDevice", false, false, false},
                                         PacingCase{"HostPaced", true, false, true},
                                         PacingCase{"HostPacedMoreWaiting", true, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Uart, HostPacedTimeOutComesOnceTheWaitingBytesHaveCome) {
  Rig rig{UartType::ns16550a};
  rig.line.set_host_paced(true);
  rig.line.set_host_input_waiting(true);
  rig.wr(reg::fcr, pc::fcr::enable_trigger_14);
  rig.wr(reg::ier, pc::ier::received_data);
  rig.line.deliver("a");
  EXPECT_EQ(rig.rd(reg::iir), 0xC1);
  rig.clock.advance(2 * rig.uart.character_time());
  // The rest arrives: nothing more waits, the time-out is due with no more time gone by.
  rig.line.deliver("bc");
  rig.line.set_host_input_waiting(false);
  EXPECT_EQ(rig.rd(reg::iir), 0xCC);
  EXPECT_EQ(rig.rd(reg::rbr), 'a');
  // At the trigger level it is received data, whatever the pacing; the time-out keeps its
  // character times there.
  rig.line.deliver(std::string(12, 'x'));
  EXPECT_EQ(rig.rd(reg::iir), 0xC4);
  rig.clock.advance(4 * rig.uart.character_time());
  EXPECT_EQ(rig.rd(reg::iir), 0xCC);
}

struct CharacterTimeCase {
  const char* name;
  std::uint16_t divisor;
  std::uint8_t lcr;
  std::int64_t ns;
  friend void PrintTo(const CharacterTimeCase& c, std::ostream* os) { *os << c.name; }
};

class CharacterTime : public testing::TestWithParam<CharacterTimeCase> {};

// A character lasts its frame bits times the divisor over 115200 baud, cut to whole nanoseconds.
// Ten bits at divisor 1 take 86805 ns, and divisor 12 makes that 1041666. LCR 0x1F is start, eight
// data, parity and two stop bits, 12 in all, for 104166. LCR 0x04 is start, five data and one and
// a half stop bits, 7.5 in all, for 65104.
TEST_P(CharacterTime, FollowsDivisorAndFrame) {
  Rig rig{UartType::ns16550a};
  // DLL and DLM share their addresses with the data register and IER, so DLAB must be set before
  // the divisor is written. The test's own LCR value then closes the latch.
  rig.wr(reg::lcr, pc::lcr::dlab);
  rig.wr(reg::dll, static_cast<std::uint8_t>(GetParam().divisor & 0xFF));
  rig.wr(reg::dlm, static_cast<std::uint8_t>(GetParam().divisor >> 8));
  rig.wr(reg::lcr, GetParam().lcr);
  EXPECT_EQ(rig.uart.character_time().count(), GetParam().ns);
}

INSTANTIATE_TEST_SUITE_P(Uart, CharacterTime,
                         testing::Values(CharacterTimeCase{"TenBits", 1, 0x03, 86805},
                                         CharacterTimeCase{"At9600", 12, 0x03, 1041666},
                                         CharacterTimeCase{"TwelveBits8E2", 1, 0x1F, 104166},
                                         CharacterTimeCase{"FiveBitsOneAndAHalfStop", 1, 0x04,
                                                           65104}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Line control, divisor, outputs ---------------------------------------------------

TEST(Uart, DivisorLatchReachesTheLineOnlyThroughSetFormat) {
  Rig rig{UartType::ns16550a};
  rig.wr(reg::lcr, pc::lcr::dlab | pc::lcr::eight_n_1);
  rig.wr(reg::dll, 0x0C);
  rig.wr(reg::dlm, 0x00);
  EXPECT_EQ(rig.rd(reg::dll), 0x0C);
  EXPECT_TRUE(rig.line.formats().empty());  // not while the latch is open
  // Closing the latch hands divisor 12 and frame 0x03 to the line together, so it never sees a
  // half-written divisor.
  rig.wr(reg::lcr, pc::lcr::eight_n_1);
  EXPECT_EQ(rig.rd(reg::ier), 0x00);     // the latch writes did not touch IER
  rig.wr(reg::lcr, pc::lcr::eight_n_1);  // no change: nothing more
  rig.wr(reg::lcr, 0x1B);                // 8E1
  using F = testing_support::ScriptedLine::Format;
  // Three LCR writes with the latch closed give two entries, since the repeated 8N1 changed
  // nothing.
  EXPECT_EQ(rig.line.formats(), (std::vector<F>{{12, 0x03}, {12, 0x1B}}));
  rig.wr(reg::lcr, 0x1B | pc::lcr::set_break);
  EXPECT_TRUE(rig.line.break_on());
  // Break reaches the line by its own route and is not part of the format, so no third entry
  // appears.
  EXPECT_EQ(rig.line.formats().size(), 2u);
}

// --- Output in spans -------------------------------------------------------------------

// The same driver's work against a line that takes its bytes one by one and against one
// that promises a budget (both draining at their pumps): every register read the same, the
// same bytes on the line in the same order, but handed over in spans. The work mixes bursts
// written while THR is empty, status reads, pumps and DTR drops; CTS and back-pressure come
// and go as a host line's do, in a pump.
TEST(UartSpans, RegistersAndBytesAsByteByByte) {
  for (const std::size_t budget : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    Rig alone{UartType::ns16550a};
    Rig spans{UartType::ns16550a};
    for (Rig* rig : {&alone, &spans}) {
      rig->line.set_drains_at_pump(true);
      rig->wr(reg::fcr, pc::fcr::enable_trigger_14);
      rig->wr(reg::ier, 0x0B);
    }
    spans.line.set_send_budget(budget);
    std::minstd_rand random{7};
    std::uint8_t next = 0;
    for (int step = 0; step < 4000; ++step) {
      const auto pick = random() % 100;
      for (Rig* rig : {&alone, &spans}) {
        if (pick < 55) {
          if ((rig->rd(reg::lsr) & pc::lsr::thr_empty) != 0) {
            for (int i = 0; i < 15; ++i) rig->wr(reg::thr, static_cast<std::uint8_t>(next + i));
          }
        } else if (pick < 85) {
          rig->machine.delay_ms(0);  // a pump
        } else if (pick < 90) {
          rig->wr(reg::mcr, (pick & 1) != 0 ? 0x0A : 0x0B);
        } else if (pick < 95) {
          rig->line.set_cts_at(rig->clock.now(), (pick & 1) != 0);
          rig->machine.delay_ms(0);
        } else {
          rig->line.set_back_pressure_at(rig->clock.now(), (pick & 1) != 0);
          rig->machine.delay_ms(0);
        }
      }
      if (pick < 55) next = static_cast<std::uint8_t>(next + 15);
      for (const std::uint16_t r : {reg::lsr, reg::iir, reg::msr, reg::mcr, reg::lsr}) {
        ASSERT_EQ(alone.rd(r), spans.rd(r))
            << "budget " << budget << ", step " << step << ", register " << r;
      }
    }
    for (Rig* rig : {&alone, &spans}) {
      rig->line.set_back_pressure_at(rig->clock.now(), false);
      rig->machine.delay_ms(0);
      rig->machine.delay_ms(0);
    }
    EXPECT_EQ(alone.line.sent(), spans.line.sent()) << "budget " << budget;
    EXPECT_GT(alone.line.sent().size(), 10000u);
    EXPECT_EQ(alone.line.largest_send(), 1u);
    EXPECT_EQ(spans.line.largest_send() > 1, budget > 1);
  }
}

TEST(UartSpans, CollectedBytesAreNotYetSentAndGoBeforeDtrFalls) {
  Rig rig{UartType::ns16550a};
  rig.line.set_send_budget(100);
  rig.wr(reg::thr, 'h');
  rig.wr(reg::thr, 'i');
  EXPECT_EQ(rig.rd(reg::lsr), 0x20);  // THR empty, the transmitter not: the line has them
  EXPECT_EQ(rig.line.sent(), "");
  rig.wr(reg::mcr, pc::mcr::rts | pc::mcr::out2);
  EXPECT_EQ(rig.line.sent(), "hi");
  EXPECT_FALSE(rig.line.dtr());
  EXPECT_EQ(rig.rd(reg::lsr), 0x60);
  rig.wr(reg::thr, '!');
  rig.machine.delay_ms(0);  // the machine's pump hands them over before the line moves
  EXPECT_EQ(rig.line.sent(), "hi!");
  EXPECT_EQ(rig.line.sends(), 2u);
}

TEST(Uart, McrDrivesDtrAndRts) {
  Rig rig{UartType::ns16550a};
  rig.wr(reg::mcr, pc::mcr::out2 | pc::mcr::rts);
  EXPECT_FALSE(rig.line.dtr());
  EXPECT_TRUE(rig.line.rts());
  rig.wr(reg::mcr, pc::mcr::out2);
  EXPECT_FALSE(rig.line.rts());
  rig.wr(reg::mcr, pc::mcr::dtr_rts_out2);
  EXPECT_TRUE(rig.line.dtr());
  EXPECT_TRUE(rig.line.rts());
  // The middle write left DTR off as it was and adds no entry, so only real changes are recorded.
  ASSERT_EQ(rig.line.dtr_changes().size(), 3u);  // on at start, off, on
}

}  // namespace
