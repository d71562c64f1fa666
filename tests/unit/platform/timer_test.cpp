// The timer on IRQ0 and the BIOS tick handler behind it, and channel 0's count read back
// through its ports, on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// When tick `k` after the start falls due: the whole nanosecond at or below k periods (in
// two parts, so that a day of ticks stays within 64 bits).
std::chrono::nanoseconds tick_time(std::int64_t k) {
  return std::chrono::nanoseconds{k * pc::Pit::period_whole_ns +
                                  k * pc::Pit::period_remainder / pc::Pit::period_denominator};
}

TEST(TimerDue, TheKthTickFromNowIsExactOverLongRuns) {
  pc::Pic8259 pic;
  pc::Pit pit;
  pit.connect(pc::IrqLine{pic, 0});
  pit.start(0ns);
  for (const std::int64_t k : {1, 2, 10, 19, 1000, 65543, 1'573'040}) {
    EXPECT_EQ(pit.due_in(k), tick_time(k)) << k;
  }
  pit.advance(tick_time(7));  // tick 1 raised, not yet taken: the timer waits for that
  EXPECT_EQ(pit.due_in(3), std::chrono::nanoseconds::max());
  pic.acknowledge(0);
  pit.acknowledged();  // tick 2 raised at once
  pic.acknowledge(0);
  pit.acknowledged();
  EXPECT_EQ(pit.due_in(1), std::chrono::nanoseconds::max()) << "tick 3 is due as well";
}

// A backlog is raised tick by tick, each as soon as the one before it has been taken,
// without waiting for the next reading of the clock.
TEST(TimerDue, ABacklogIsRaisedAsEachTickIsTaken) {
  pc::Pic8259 pic;
  pc::Pit pit;
  pit.connect(pc::IrqLine{pic, 0});
  pit.start(0ns);
  pit.advance(tick_time(4));
  for (std::uint64_t k = 1; k <= 4; ++k) {
    EXPECT_EQ(pit.ticks_raised(), k);
    EXPECT_EQ(pic.irr() & 0x01, 0x01) << "tick " << k;
    pic.acknowledge(0);
    pit.acknowledged();
  }
  EXPECT_EQ(pit.ticks_raised(), 4u);
  EXPECT_EQ(pic.irr() & 0x01, 0);
  EXPECT_EQ(pit.next_due(), tick_time(5));
}

// ---- Channel 0's count, latched (00h to port 43h) and read from port 40h ----

std::uint16_t latched_count(pc::Machine& m) {
  m.outp(0x43, 0x00);
  const std::uint8_t low = m.inp(0x40);
  const std::uint8_t high = m.inp(0x40);
  return static_cast<std::uint16_t>(high << 8 | low);
}

// Moves the virtual clock to `at`.
void run_to(testing_support::VirtualClock& clock, std::chrono::nanoseconds at) {
  clock.advance(at - clock.now());
}

TEST(TimerCount, StepsDownByTwoTwicePerTickAndReloadsAsTheTickComes) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  EXPECT_EQ(latched_count(m), 0x0000);  // 65536, just loaded
  for (int tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(testing::Message() << "tick " << tick);
    const auto due = m.pit().next_due();
    // Through the period in 50 steps: always even, going down but for one reload halfway.
    const auto from = clock.now();
    std::uint16_t last = latched_count(m);
    int reloads = 0;
    for (int step = 1; step < 50; ++step) {
      run_to(clock, from + (due - from) * step / 50);
      const std::uint16_t count = latched_count(m);
      EXPECT_EQ(count % 2, 0) << count;
      if (count > last || last == 0) ++reloads;
      last = count;
    }
    EXPECT_EQ(reloads, tick == 1 ? 2 : 1) << "the first period starts at 0000h as well";
    // Around the moment the tick falls due.
    run_to(clock, due - 1us);
    EXPECT_EQ(latched_count(m), 0x0002);
    const auto ticks_before = m.bios_ticks();
    run_to(clock, due);
    EXPECT_EQ(latched_count(m), 0x0000);
    EXPECT_EQ(m.bios_ticks(), ticks_before + 1) << "the tick came with the reload";
    run_to(clock, due + 1us);
    EXPECT_EQ(latched_count(m), 0xFFFC);  // 1.19 input clocks, counted by twos
  }
}

TEST(TimerCount, HalfwayThroughTheTickItReloadsAgain) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  const auto start = clock.now();
  // 32768 input clocks of 1/1193182 s end at 27.4625 ms.
  run_to(clock, start + 27'461'500ns);
  EXPECT_EQ(latched_count(m), 0x0002);
  run_to(clock, start + 27'462us);
  EXPECT_EQ(latched_count(m), 0x0000);
  run_to(clock, start + 27'463us);
  EXPECT_EQ(latched_count(m), 0xFFFE);
  // 10 ms into the next period: 11932 clocks, counted by twos.
  run_to(clock, start + pc::Nanoseconds{pc::Pit::period_whole_ns} + 10ms);
  EXPECT_EQ(latched_count(m), 0x10000 - 2 * 11932);
}

TEST(TimerCount, LatchHoldsUntilBothBytesAreRead) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  clock.advance(5ms);
  m.outp(0x43, 0x00);
  const std::uint16_t at_latch = m.pit().count();
  clock.advance(3ms);
  m.outp(0x43, 0x00);  // ignored: the first latch is still unread
  EXPECT_EQ(m.inp(0x40), at_latch & 0xFF);
  clock.advance(3ms);
  EXPECT_EQ(m.inp(0x40), at_latch >> 8);
  // Read out, the latch lets go: the next reads follow the running count.
  const std::uint16_t running = m.pit().count();
  EXPECT_NE(running, at_latch);
  EXPECT_EQ(m.inp(0x40), running & 0xFF);
  // A control word for channel 0 starts the byte order again: low byte first.
  m.outp(0x43, 0x36);
  EXPECT_EQ(m.inp(0x40), running & 0xFF);
  EXPECT_EQ(m.inp(0x40), running >> 8);
  EXPECT_EQ(latched_count(m), running);
}

}  // namespace
