// How often the machine looks at the world: its clock, once per run of boundaries when
// the clock lets a run share a reading and at every waiting entry point; timer ticks
// within one run; and the host's descriptors, left unread from a wait that nothing ended
// until the program makes progress again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace {

// A clock whose time only the test and the waits move; it counts its readings and lets
// `per_reading` boundaries share one.
class CountingClock final : public pc::Clock {
 public:
  explicit CountingClock(int per_reading) : per_reading_(per_reading) {}
  pc::Nanoseconds now() override {
    ++readings;
    return time;
  }
  pc::CalendarTime local_time() override { return {}; }
  bool wait_until(pc::Nanoseconds deadline, std::span<const pc::HostDescriptor>) override {
    ++waits;
    if (deadline > time) time = deadline;
    return false;  // nothing is ever ready: every wait runs to its deadline
  }
  int boundaries_per_reading() const override { return per_reading_; }

  pc::Nanoseconds time{1'000'000'000};
  int readings = 0;
  int waits = 0;

 private:
  int per_reading_;
};

// A port nothing answers: writing it is a boundary and progress, never a wait.
constexpr std::uint16_t unmapped_port = 0x3F8;

void write_nowhere(pc::Machine& m, int times) {
  for (int i = 0; i < times; ++i) m.outp(unmapped_port, 0);
}

// INT 16h 01h, a waiting entry point.
bool key_waiting(pc::Machine& m) {
  pc::Regs regs;
  regs.set_ah(0x01);
  m.int86(0x16, regs);
  return !regs.zero();
}

class ClockReadings : public testing::TestWithParam<int> {};

TEST_P(ClockReadings, ARunOfBoundariesSharesOneReading) {
  const int per_reading = GetParam();
  CountingClock clock{per_reading};
  pc::Machine m{clock};
  write_nowhere(m, 1);  // the first boundary reads, and starts a run
  clock.readings = 0;
  write_nowhere(m, 10 * per_reading);
  EXPECT_EQ(clock.readings, 10);
}

TEST_P(ClockReadings, EveryWaitingEntryPointReads) {
  CountingClock clock{GetParam()};
  pc::Machine m{clock};
  write_nowhere(m, 1);  // a reading starts a run
  clock.readings = 0;
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(key_waiting(m));
  // Each call is a boundary on its way in (read only on a virtual clock) and the key
  // check itself, which reads every time.
  EXPECT_EQ(clock.readings, GetParam() == 1 ? 10 : 5);
}

// A run of boundaries without a clock reading still looks at the interrupts: a request
// raised in the middle of a run, or a pending one the program unmasks or enables
// interrupts for, is taken at the very next boundary, and the run's readings stay as many.
int irq3_taken = 0;
void irq3_handler(pc::Regs&) { ++irq3_taken; }

TEST_P(ClockReadings, ARequestInTheMiddleOfARunIsTakenAtTheNextBoundary) {
  const int per_reading = GetParam();
  CountingClock clock{per_reading};
  pc::Machine m{clock};
  m.set_vector(0x0B, irq3_handler);
  pc::IrqLine irq3 = m.irq_line(3);
  const auto end_of_interrupt = [&] {
    irq3.set(false);
    m.outp(0x20, 0x20);
  };
  write_nowhere(m, 1);  // a reading starts a run
  clock.readings = 0;
  irq3_taken = 0;
  irq3.set(true);
  m.inp(unmapped_port);  // a boundary with no look of its own at the interrupts
  EXPECT_EQ(irq3_taken, 1);
  end_of_interrupt();

  m.outp(0x21, 0x08);  // IRQ 3 masked, then raised, then unmasked
  irq3.set(true);
  write_nowhere(m, 1);
  EXPECT_EQ(irq3_taken, 1);
  m.outp(0x21, 0x00);
  EXPECT_EQ(irq3_taken, 2);  // taken before the unmasking write returns
  end_of_interrupt();

  m.disable_interrupts();  // raised with interrupts off, taken once they are on again
  irq3.set(true);
  write_nowhere(m, 1);
  EXPECT_EQ(irq3_taken, 2);
  m.enable_interrupts();
  EXPECT_EQ(irq3_taken, 3);
  end_of_interrupt();

  // Twelve boundaries so far, each delivery counting as one (its return looks at the
  // clock when a reading is due): the run's readings are as many as without requests.
  write_nowhere(m, 20 * per_reading - 12);
  EXPECT_EQ(clock.readings, 20);
}

TEST_P(ClockReadings, ADueTickIsTakenWithinOneRun) {
  const int per_reading = GetParam();
  CountingClock clock{per_reading};
  pc::Machine m{clock};
  write_nowhere(m, 1);  // a reading: the tick falls due just after it
  ASSERT_EQ(m.bios_ticks(), 0u);
  clock.time += pc::Nanoseconds{pc::Pit::period_whole_ns + 1};
  int boundaries = 0;
  while (m.bios_ticks() == 0 && boundaries < 2 * per_reading) {
    write_nowhere(m, 1);
    ++boundaries;
  }
  EXPECT_EQ(m.bios_ticks(), 1u);
  EXPECT_LE(boundaries, per_reading);
}

// A drain's pattern after the program has been idle a while: delays of 55 ms, each
// followed by a key poll. Every delay ends at its deadline (the polls after it do not sleep
// on to the next tick), and every tick of the time that passed arrives, in order.
TEST_P(ClockReadings, DelaysAfterIdlePollsEndAtTheirDeadlines) {
  using namespace std::chrono_literals;
  CountingClock clock{GetParam()};
  pc::Machine m{clock};
  const pc::Nanoseconds start = clock.time;
  while (clock.waits < 3) ASSERT_FALSE(key_waiting(m));  // idle: each poll sleeps
  for (int step = 0; step < 40; ++step) {
    const pc::Nanoseconds before = clock.time;
    m.delay_ms(55);
    for (int poll = 0; poll < 4; ++poll) ASSERT_FALSE(key_waiting(m));
    EXPECT_EQ(clock.time - before, 55ms) << "step " << step;
  }
  // None lost: one BIOS tick for every whole period since the machine started.
  const std::int64_t elapsed_ns = (clock.time - start).count();
  EXPECT_EQ(m.bios_ticks(), static_cast<std::uint32_t>(elapsed_ns * pc::Pit::period_denominator /
                                                       pc::Pit::period_numerator));
  EXPECT_EQ(m.pit().ticks_dropped(), 0u);
  // Still idle when it spins again: past the threshold its polls sleep.
  const int waits = clock.waits;
  for (int poll = 0; poll <= pc::Machine::idle_threshold; ++poll) ASSERT_FALSE(key_waiting(m));
  EXPECT_GT(clock.waits, waits);
}

// A key check that has slept through several ticks has taken every one of them when it
// returns, also when a run of boundaries shares one reading of the clock: the timer raises
// each tick of the backlog as the one before it is taken.
TEST_P(ClockReadings, ALongIdleWaitsTicksAllArriveBeforeTheCheckReturns) {
  CountingClock clock{GetParam()};
  pc::Machine m{clock};
  const pc::Nanoseconds start = clock.time;
  for (int poll = 0; poll < 80; ++poll) {
    ASSERT_FALSE(key_waiting(m));
    // Tick k falls due at the whole nanosecond at or below k periods.
    const std::int64_t elapsed = (clock.time - start).count();
    const auto owed = static_cast<std::uint32_t>(((elapsed + 1) * pc::Pit::period_denominator - 1) /
                                                 pc::Pit::period_numerator);
    ASSERT_EQ(m.bios_ticks(), owed) << "poll " << poll;
  }
  EXPECT_GT(m.bios_ticks(), static_cast<std::uint32_t>(5 * pc::Machine::stretched_wait_ticks));
  EXPECT_EQ(m.pit().ticks_dropped(), 0u);
}

// "Per8": the clock lets eight boundaries share one reading.
std::string per_reading_name(const testing::TestParamInfo<int>& p) {
  std::string name = "Per";
  name += std::to_string(p.param);
  return name;
}

INSTANTIATE_TEST_SUITE_P(Machine, ClockReadings, testing::Values(1, 8, 64), per_reading_name);

// Records, at every pump, whether the machine said its descriptors were quiet.
class QuietProbe final : public pc::HostEndpoint {
 public:
  explicit QuietProbe(pc::Machine& machine) : machine_(machine) {}
  bool pump() override {
    seen.push_back(machine_.descriptors_quiet());
    const bool moved = moves > 0;
    if (moved) --moves;
    return moved;
  }
  void descriptors(std::vector<pc::HostDescriptor>& out) const override {
    out.push_back(pc::HostDescriptor{probe_fd, true, false});
  }
  std::vector<bool> seen;
  int moves = 0;  // the next pumps that move something

 private:
  static constexpr int probe_fd = 99;  // never polled: the counting clock ignores it
  pc::Machine& machine_;
};

TEST(DescriptorsQuiet, FromAWaitNothingEndedUntilProgress) {
  CountingClock clock{1};
  pc::Machine m{clock};
  QuietProbe probe{m};
  m.add_endpoint(probe);
  while (clock.waits == 0) ASSERT_FALSE(key_waiting(m));
  // Idle polls: each pumps as it starts, waits, and pumps again; nothing came in any wait.
  probe.seen.clear();
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(key_waiting(m));
  ASSERT_EQ(probe.seen.size(), 6u);
  EXPECT_EQ(probe.seen, std::vector<bool>(6, true));
  // Output is progress: the next poll reads the descriptors again.
  write_nowhere(m, 1);
  probe.seen.clear();
  ASSERT_FALSE(key_waiting(m));
  ASSERT_FALSE(probe.seen.empty());
  EXPECT_FALSE(probe.seen.front());
  m.remove_endpoint(probe);
}

// The polls a program spins through before it waits: once a pump moved nothing, the next
// pumps need not read until the program makes progress or something moved.
TEST(DescriptorsQuiet, FromAPumpThatMovedNothingUntilProgress) {
  CountingClock clock{1};
  pc::Machine m{clock};
  QuietProbe probe{m};
  m.add_endpoint(probe);
  write_nowhere(m, 1);
  probe.seen.clear();
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(key_waiting(m));
  EXPECT_EQ(probe.seen, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(clock.waits, 0);  // still spinning: the quiet did not come from a wait

  // A pump that moves something is progress: the one after it reads again, and finds
  // nothing, so the one after that need not.
  probe.moves = 1;
  probe.seen.clear();
  write_nowhere(m, 1);
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(key_waiting(m));
  EXPECT_EQ(probe.seen, (std::vector<bool>{false, false, true}));
  m.remove_endpoint(probe);
}

}  // namespace
