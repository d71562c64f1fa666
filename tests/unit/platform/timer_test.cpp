// The timer on IRQ0 and the BIOS tick handler behind it, on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace std::chrono_literals;

// Whole ticks of 65536/1193182 s in a span of machine time.
std::uint64_t ticks_in(std::chrono::nanoseconds span) {
  return static_cast<std::uint64_t>(span.count() / pc::Pit::period_whole_ns);
}

TEST(Timer, TicksAt18Point2HzUnderTheVirtualClock) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  m.delay_ms(60'000);
  // 60 s x 1193182 / 65536 = 1092.39 ticks.
  EXPECT_EQ(m.bios_ticks(), 1092u);
  m.delay_ms(3'600'000 - 60'000);
  // One hour: 65543.3 ticks; the fraction of the period is carried exactly.
  EXPECT_EQ(m.bios_ticks(), 65543u);
}

TEST(Timer, NoBurstAfterALongStop) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  m.delay_ms(1'000);
  const auto before = m.bios_ticks();
  clock.advance(10min);  // the process was stopped (a shell, SIGSTOP)
  m.delay_ms(1);
  const auto burst = m.bios_ticks() - before;
  // At most about a second's worth arrives, not the ten thousand that fell due.
  EXPECT_LE(burst, static_cast<std::uint64_t>(pc::Pit::max_backlog) + 1);
  EXPECT_GE(burst, 1u);
  // And the timer goes on at its rate afterwards.
  const auto after_stop = m.bios_ticks();
  m.delay_ms(10'000);
  const auto expected = ticks_in(10s);
  EXPECT_NEAR(static_cast<double>(m.bios_ticks() - after_stop), static_cast<double>(expected), 1.0);
}

std::vector<std::uint32_t>* seen = nullptr;
pc::InterruptVector bios_tick;
pc::Machine* current = nullptr;

// A door-style tick hook: records the BIOS count it found, then chains to the BIOS
// handler, which counts and sends the EOI.
void recording_tick(pc::Regs& regs) {
  seen->push_back(current->bios_ticks());
  bios_tick(regs);
}

TEST(Timer, EachDueTickIsItsOwnInterruptInOrder) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  std::vector<std::uint32_t> log;
  seen = &log;
  current = &m;
  bios_tick = m.get_vector(0x08);
  m.set_vector(0x08, recording_tick);

  m.disable_interrupts();
  clock.advance(300ms);  // about five ticks fall due while interrupts are off
  m.inp(0x21);
  EXPECT_TRUE(log.empty());
  m.enable_interrupts();
  ASSERT_EQ(log.size(), ticks_in(300ms));
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i], i);
  EXPECT_EQ(m.pic().isr(), 0);
}

TEST(Timer, MaskedTimerLineHoldsOneRequest) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  m.outp(pc::pic::data_port, 0x01);
  m.delay_ms(1'000);
  EXPECT_EQ(m.bios_ticks(), 0u);
  EXPECT_EQ(m.pic().irr() & 0x01, 0x01);
  m.outp(pc::pic::data_port, 0x00);
  m.delay_ms(1);
  // The held request, then whatever of the backlog is still within the last second.
  EXPECT_GE(m.bios_ticks(), 1u);
  EXPECT_LE(m.bios_ticks(), static_cast<std::uint32_t>(pc::Pit::max_backlog) + 1);
}

TEST(Timer, BiosTickCallsUserTickVector) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  static int user_ticks = 0;
  user_ticks = 0;
  m.set_vector(
      0x1C, +[](pc::Regs&) { ++user_ticks; });
  m.delay_ms(1'000);
  EXPECT_EQ(static_cast<std::uint32_t>(user_ticks), m.bios_ticks());
  EXPECT_EQ(m.bios_ticks(), ticks_in(1s));
}

}  // namespace
