// Idle detection: a program spinning on empty polls sleeps in the host; a program that
// makes progress between its polls never does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/real_clock.h"
#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

bool key_waiting(pc::Machine& m) {
  pc::Regs regs;
  regs.set_ah(0x01);
  m.int86(0x16, regs);
  return !regs.zero();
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

}  // namespace
