// Idle detection: a program spinning on empty polls sleeps in the host; a program that
// makes progress between its polls never does. Once idle for a few ticks, a key check
// sleeps through several ticks and takes every one of them before it returns; device polls
// keep sleeping one tick each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "host/real_clock.h"
#include "platform/machine.h"
#include "tests/support/at_time.h"
#include "tests/support/virtual_clock.h"

namespace {

bool key_waiting(pc::Machine& m) {
  pc::Regs regs;
  regs.set_ah(0x01);
  m.int86(0x16, regs);
  return !regs.zero();
}

// INT 21h 0Bh, the door's key check: DOS asks the BIOS.
bool dos_key_waiting(pc::Machine& m) {
  pc::Regs regs;
  regs.set_ah(0x0B);
  m.int86(0x21, regs);
  return regs.al() != 0;
}

TEST(Idle, EmptyKeyboardPollsBlockOnlyAfterTheThreshold) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  for (int i = 0; i < pc::Machine::idle_threshold; ++i) ASSERT_FALSE(key_waiting(m));
  EXPECT_EQ(clock.waits(), 0u);
  EXPECT_FALSE(key_waiting(m));
  EXPECT_EQ(clock.waits(), 1u);
  // Once idle, every further empty poll sleeps until the next event (here: the tick).
  for (int i = 0; i < 100; ++i) key_waiting(m);
  EXPECT_EQ(clock.waits(), 101u);
  EXPECT_GT(m.bios_ticks(), 90u);
}

TEST(Idle, RepeatedStatusReadsBlockButChangesDoNot) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  // An unmapped port reads FFh every time: a poll that finds nothing new.
  for (int i = 0; i <= pc::Machine::idle_threshold + 10; ++i) m.inp(0x3FD);
  EXPECT_GT(clock.waits(), 0u);
}

TEST(Idle, ProgramThatDrawsBetweenPollsNeverBlocks) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  for (int i = 0; i < 2000; ++i) {
    pc::Regs draw;
    draw.set_ah(0x0E);
    draw.set_al('x');
    m.int86(0x10, draw);
    ASSERT_FALSE(key_waiting(m));
  }
  EXPECT_EQ(clock.waits(), 0u);
}

TEST(Idle, DelayAlwaysSleepsForItsTime) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  const auto start = clock.now();
  m.delay_ms(250);
  EXPECT_EQ(clock.now() - start, std::chrono::milliseconds{250});
  EXPECT_GT(clock.waits(), 0u);
}

// A host endpoint that turns bytes on a pipe into keys, and lets a writer thread know
// when the machine is about to block.
class PipeKeys final : public pc::HostEndpoint {
 public:
  PipeKeys(pc::Machine& m, int fd) : machine_(m), fd_(fd) {}
  bool pump() override {
    char byte = 0;
    bool moved = false;
    while (read(fd_, &byte, 1) == 1) {
      machine_.keys().push(static_cast<std::uint16_t>(static_cast<unsigned char>(byte)));
      moved = true;
    }
    return moved;
  }
  void descriptors(std::vector<pc::HostDescriptor>& out) const override {
    out.push_back({fd_, true, false});
  }
  void before_wait() override {
    std::lock_guard lock(mutex);
    blocking = true;
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool blocking = false;

 private:
  pc::Machine& machine_;
  int fd_;
};

TEST(Idle, BlockedPollWakesOnAKeyFromAHostDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  host::RealClock clock;
  pc::Machine m{clock};
  PipeKeys keys{m, fds[0]};
  m.add_endpoint(keys);

  std::thread typist([&] {
    std::unique_lock lock(keys.mutex);
    keys.changed.wait(lock, [&] { return keys.blocking; });
    const char key = 'k';
    ASSERT_EQ(write(fds[1], &key, 1), 1);
  });
  while (!key_waiting(m)) {
  }
  typist.join();
  pc::Regs regs;
  regs.set_ah(0x00);
  m.int86(0x16, regs);
  EXPECT_EQ(regs.al(), 'k');
  EXPECT_GE(m.stats().woken_by_host, 1u);
  close(fds[0]);
  close(fds[1]);
}

TEST(Idle, RealWaitReturnsAtOnceForAReadyDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  host::RealClock clock;
  const pc::HostDescriptor ready{fds[0], true, false};
  // A deadline an hour away: the wait must end because of the descriptor.
  EXPECT_TRUE(clock.wait_until(clock.now() + std::chrono::hours{1}, {&ready, 1}));
  EXPECT_FALSE(clock.wait_until(clock.now(), {}));
  close(fds[0]);
  close(fds[1]);
}

// ---- Stretched waits ------------------------------------------------------------------------

using namespace std::chrono_literals;
using pc::Machine;

// A door-style timer hook: the BIOS count each tick finds, then the BIOS handler.
class TickLog {
 public:
  explicit TickLog(Machine& m) : machine_(m), bios_(m.get_vector(0x08)) {
    m.set_vector(0x08, pc::InterruptVector::bind<TickLog, &TickLog::tick>(*this));
  }
  void tick(pc::Regs& regs) {
    seen.push_back(machine_.bios_ticks());
    bios_(regs);
  }
  // Each tick once, in order, as an interrupt of its own.
  bool each_once_in_order() const {
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] != i) return false;
    }
    return true;
  }
  std::vector<std::uint32_t> seen;

 private:
  Machine& machine_;
  pc::InterruptVector bios_;
};

// When tick `k` after the machine's start falls due: the whole nanosecond at or below k
// periods.
pc::Nanoseconds tick_time(std::int64_t k) {
  return pc::Nanoseconds{k * pc::Pit::period_numerator / pc::Pit::period_denominator};
}

// The ticks owed after `elapsed` of machine time: each k with tick_time(k) <= elapsed.
std::uint32_t ticks_owed(pc::Nanoseconds elapsed) {
  return static_cast<std::uint32_t>(((elapsed.count() + 1) * pc::Pit::period_denominator - 1) /
                                    pc::Pit::period_numerator);
}

using KeyCheck = bool (*)(Machine&);
struct KeyCheckCase {
  const char* name;
  KeyCheck check;
  friend void PrintTo(const KeyCheckCase& c, std::ostream* os) { *os << c.name; }
};

class IdleKeyCheck : public testing::TestWithParam<KeyCheckCase> {};

// Per-tick waits after the threshold, then waits of `stretched_wait_ticks` ticks; after
// every check the ticks of all the time that passed have arrived, none lost or doubled.
TEST_P(IdleKeyCheck, SleepsThroughTicksOnceIdleAndTakesEachBeforeItReturns) {
  testing_support::VirtualClock clock;
  Machine m{clock};
  TickLog log{m};
  const pc::Nanoseconds start = clock.now();
  for (int i = 0; i < Machine::idle_threshold; ++i) ASSERT_FALSE(GetParam().check(m));
  ASSERT_EQ(clock.waits(), 0u);
  for (int poll = 0; poll < 40; ++poll) {
    SCOPED_TRACE(testing::Message() << "poll " << poll);
    const std::uint32_t before = m.bios_ticks();
    ASSERT_FALSE(GetParam().check(m));
    EXPECT_EQ(clock.waits(), static_cast<std::uint64_t>(poll) + 1);
    const std::uint32_t expected =
        poll < Machine::per_tick_waits ? 1 : Machine::stretched_wait_ticks;
    EXPECT_EQ(m.bios_ticks() - before, expected);
    EXPECT_EQ(m.bios_ticks(), ticks_owed(clock.now() - start));
  }
  EXPECT_TRUE(log.each_once_in_order());
  EXPECT_EQ(m.pit().ticks_dropped(), 0u);
  EXPECT_EQ(m.pic().isr(), 0);
}

// A key that comes in the middle of a long wait ends it then: the check finds it.
TEST_P(IdleKeyCheck, AKeyEndsALongWaitWhenItComes) {
  testing_support::VirtualClock clock;
  Machine m{clock};
  const pc::Nanoseconds origin = clock.now();
  for (int i = 0; i < Machine::idle_threshold + Machine::per_tick_waits + 2; ++i) {
    ASSERT_FALSE(GetParam().check(m));
  }
  const pc::Nanoseconds start = clock.now();
  const pc::Nanoseconds at = start + 100ms;
  testing_support::AtTime typist{m, at, [&] { m.keys().push(0x1E61); }};
  ASSERT_FALSE(GetParam().check(m));  // the check that slept
  EXPECT_EQ(clock.now(), at);
  EXPECT_EQ(m.bios_ticks(), ticks_owed(clock.now() - origin));
  EXPECT_TRUE(GetParam().check(m));
  EXPECT_EQ(clock.now(), at);
}

// What a program times by ticks right after progress keeps its time: a key, then polls
// until two ticks have passed (a lone ESC), end exactly as the second tick comes.
TEST_P(IdleKeyCheck, TickTimedPollsAfterProgressEndOnTheirTick) {
  testing_support::VirtualClock clock;
  Machine m{clock};
  const pc::Nanoseconds origin = clock.now();
  for (int i = 0; i < 60; ++i) ASSERT_FALSE(GetParam().check(m));  // long idle
  testing_support::AtTime typist{m, clock.now() + 3s + 7ms, [&] { m.keys().push(0x011B); }};
  while (!GetParam().check(m)) {
  }
  pc::Regs read;
  read.set_ah(0x00);
  m.int86(0x16, read);
  const std::uint32_t seen_at = m.bios_ticks();
  while (m.bios_ticks() - seen_at < 2) ASSERT_FALSE(GetParam().check(m));
  EXPECT_EQ(clock.now() - origin, tick_time(seen_at + 2));
  EXPECT_EQ(m.bios_ticks(), seen_at + 2);
}

INSTANTIATE_TEST_SUITE_P(Idle, IdleKeyCheck,
                         testing::Values(KeyCheckCase{"Bios", key_waiting},
                                         KeyCheckCase{"Dos", dos_key_waiting}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// An unmapped port reads FFh every time: a device poll that finds nothing.
constexpr std::uint16_t idle_port = 0x3FD;

// A device poll past the threshold sleeps one tick, however long it has been idle: a
// program that waits on a device for a count of polls waits that many ticks at most.
TEST(IdleDevicePoll, SleepsOneTickEachHoweverLongIdle) {
  testing_support::VirtualClock clock;
  Machine m{clock};
  for (int i = 0; i <= Machine::idle_threshold; ++i) m.inp(idle_port);
  for (int poll = 0; poll < 50; ++poll) {
    const std::uint32_t before = m.bios_ticks();
    m.inp(idle_port);
    ASSERT_EQ(m.bios_ticks() - before, 1u) << "poll " << poll;
  }
}

// The device polls of a round that starts with a key check (a FOSSIL status after the
// keyboard) pass without a sleep of their own once the check has slept long; past the
// threshold of them without another key check, they sleep one tick each again.
TEST(IdleDevicePoll, InTheRoundOfALongKeyWaitPassUpToTheThreshold) {
  testing_support::VirtualClock clock;
  Machine m{clock};
  m.inp(idle_port);  // read once: from now on each read finds what it found before
  m.inp(idle_port + 1);
  for (int i = 0; i < 60; ++i) ASSERT_FALSE(key_waiting(m));  // long idle
  for (int round = 0; round < 10; ++round) {
    const std::uint64_t waits = clock.waits();
    const std::uint32_t before = m.bios_ticks();
    ASSERT_FALSE(key_waiting(m));
    m.inp(idle_port);
    m.inp(idle_port + 1);
    EXPECT_EQ(clock.waits(), waits + 1) << "round " << round;
    EXPECT_EQ(m.bios_ticks() - before, static_cast<std::uint32_t>(Machine::stretched_wait_ticks));
  }
  ASSERT_FALSE(key_waiting(m));
  const std::uint64_t waits = clock.waits();
  for (int i = 0; i < Machine::idle_threshold + 5; ++i) m.inp(idle_port);
  EXPECT_EQ(clock.waits(), waits + 5);
}

// A delay after long waits ends at its deadline, with the ticks of its time.
TEST(IdleDelay, AfterLongWaitsEndsAtItsDeadline) {
  testing_support::VirtualClock clock;
  Machine m{clock};
  const pc::Nanoseconds origin = clock.now();
  for (int i = 0; i < 60; ++i) ASSERT_FALSE(key_waiting(m));
  for (const unsigned ms : {1u, 30u, 55u, 200u}) {
    const pc::Nanoseconds before = clock.now();
    m.delay_ms(ms);
    EXPECT_EQ(clock.now() - before, std::chrono::milliseconds{ms});
    EXPECT_EQ(m.bios_ticks(), ticks_owed(clock.now() - origin));
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(key_waiting(m));
  }
}

}  // namespace
