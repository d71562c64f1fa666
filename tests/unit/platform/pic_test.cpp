// The interrupt controller and the machine's delivery of hardware interrupts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

// Records the order in which IRQ handlers run; each handler can be told to send its EOI
// or not, and to re-enable interrupts first.
struct Recorder {
  std::vector<std::string> log;
  bool send_eoi = true;
};
Recorder* recorder = nullptr;
pc::Machine* machine = nullptr;

template <int Irq>
void handler(pc::Regs&) {
  recorder->log.push_back("irq" + std::to_string(Irq));
  if (recorder->send_eoi) machine->outp(pc::pic::command_port, pc::pic::non_specific_eoi);
}

class PicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = &rec;
    machine = &m;
    m.set_vector(0x08, pc::InterruptVector{});  // keep the timer out of these tests
    m.outp(pc::pic::data_port, 0x01);           // IRQ0 masked
    m.set_vector(0x0B, handler<3>);
    m.set_vector(0x0C, handler<4>);
    m.set_vector(0x09, handler<1>);
    line3 = m.irq_line(3);
    line4 = m.irq_line(4);
    line1 = m.irq_line(1);
  }
  void pulse(pc::IrqLine& line) {
    line.set(true);
    line.set(false);
  }
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  Recorder rec;
  pc::IrqLine line1, line3, line4;
};

TEST_F(PicTest, LowerLineWaitsWhileHigherIsInServiceAndRunsAfterEoi) {
  rec.send_eoi = false;
  m.disable_interrupts();
  line3.set(true);
  line4.set(true);
  m.enable_interrupts();
  // IRQ3 taken, no EOI yet: IRQ4 must wait even though interrupts are enabled again.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"irq3"}));
  EXPECT_EQ(m.pic().isr(), 0x08);
  m.inp(0x21);
  EXPECT_EQ(rec.log.size(), 1u);
  rec.send_eoi = true;
  m.outp(pc::pic::command_port, pc::pic::non_specific_eoi);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"irq3", "irq4"}));
  EXPECT_EQ(m.pic().isr(), 0x00);
}

TEST_F(PicTest, HigherLineNestsInsideLowerHandlerThatReenables) {
  // IRQ4's handler enables interrupts before its EOI: IRQ1 (higher) may nest, IRQ4's
  // own line may not re-enter.
  static pc::IrqLine* nested_line = nullptr;
  nested_line = &line1;
  m.set_vector(
      0x0C, +[](pc::Regs&) {
        recorder->log.push_back("irq4 start");
        nested_line->set(true);
        machine->enable_interrupts();
        recorder->log.push_back("irq4 end");
        machine->outp(pc::pic::command_port, pc::pic::non_specific_eoi);
      });
  m.disable_interrupts();
  line4.set(true);
  m.enable_interrupts();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"irq4 start", "irq1", "irq4 end"}));
}

TEST_F(PicTest, MaskedLineWaitsUntilUnmasked) {
  m.outp(pc::pic::data_port, 0x09);  // IRQ0 and IRQ3 masked
  line3.set(true);
  m.inp(0x21);
  EXPECT_TRUE(rec.log.empty());
  EXPECT_EQ(m.pic().irr() & 0x08, 0x08);
  m.outp(pc::pic::data_port, 0x01);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"irq3"}));
}

TEST_F(PicTest, PendingInterruptIsDeliveredWhenTheFlagIsSetAgain) {
  m.disable_interrupts();
  line4.set(true);
  m.inp(0x21);
  m.outp(0x21, 0x01);
  EXPECT_TRUE(rec.log.empty());
  m.enable_interrupts();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"irq4"}));
}

TEST_F(PicTest, HighestPriorityFirstAndRequestWithdrawnWhenLineFalls) {
  m.disable_interrupts();
  line4.set(true);
  line3.set(true);
  line1.set(true);
  line1.set(false);  // fell before acknowledge: no interrupt for it
  m.enable_interrupts();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"irq3", "irq4"}));
}

TEST_F(PicTest, EdgeTriggeredLineStayingHighGivesOneInterrupt) {
  line3.set(true);
  m.inp(0x21);
  m.inp(0x21);
  EXPECT_EQ(rec.log.size(), 1u);
  line3.set(false);
  line3.set(true);
  m.inp(0x21);
  EXPECT_EQ(rec.log.size(), 2u);
}

TEST_F(PicTest, RegistersReadBackThroughPorts) {
  rec.send_eoi = false;
  m.outp(pc::pic::data_port, 0x21);
  EXPECT_EQ(m.inp(pc::pic::data_port), 0x21);
  line3.set(true);
  m.inp(0x21);
  m.outp(pc::pic::command_port, pc::pic::ocw3_read_isr);
  EXPECT_EQ(m.inp(pc::pic::command_port), 0x08);
  m.outp(pc::pic::command_port, pc::pic::ocw3_read_irr);
  EXPECT_EQ(m.inp(pc::pic::command_port), 0x00);
  // A specific EOI names its line; an EOI with nothing in service is ignored.
  m.outp(pc::pic::command_port, static_cast<std::uint8_t>(pc::pic::specific_eoi + 3));
  EXPECT_EQ(m.pic().isr(), 0x00);
  m.outp(pc::pic::command_port, pc::pic::non_specific_eoi);
  EXPECT_EQ(m.pic().isr(), 0x00);
}

}  // namespace
