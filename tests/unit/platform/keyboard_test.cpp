// The BIOS keyboard service (INT 16h): which keys each function sees and removes, and
// the waiting read.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/machine.h"
#include "tests/support/at_time.h"
#include "tests/support/virtual_clock.h"

namespace {

// Drives INT 16h through a machine on a virtual clock and checks both the returned registers and
// the keys still buffered. Keys are 16-bit words with the scan code in the high byte and the
// character in the low byte. The table cases fill the buffer before the call, whereas the waiting
// test has a timed endpoint push its key during the call.
constexpr std::uint16_t f11 = 0x8500;
constexpr std::uint16_t shift_f12 = 0x8800;
constexpr std::uint16_t key_a = 0x1E61;
constexpr std::uint16_t grey_up = 0x48E0;

// Pops until the buffer reports nothing, so it empties the buffer and must come after the call
// under test.
std::vector<std::uint16_t> drain(pc::KeyBuffer& keys) {
  std::vector<std::uint16_t> left;
  while (const auto key = keys.pop()) left.push_back(*key);
  return left;
}

struct KeyCase {
  const char* name;
  std::uint8_t function;
  std::vector<std::uint16_t> buffer;
  std::optional<std::uint16_t> found;  // AX; nothing = ZF set (check functions only)
  std::vector<std::uint16_t> left;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyServices : public ::testing::TestWithParam<KeyCase> {};

// A read case needs a key its function accepts already in the buffer, since nothing here adds one
// during the call.
TEST_P(KeyServices, SeeAndRemove) {
  const KeyCase& c = GetParam();
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  for (const std::uint16_t key : c.buffer) m.keys().push(key);
  pc::Regs regs;
  regs.set_ah(c.function);
  m.int86(pc::vec::keyboard, regs);
  if (c.found) {
    EXPECT_FALSE(regs.zero());
    EXPECT_EQ(regs.ax, *c.found);
  } else {
    EXPECT_TRUE(regs.zero());
  }
  EXPECT_EQ(drain(m.keys()), c.left);
}

using pc::keyboard_fn::check;
using pc::keyboard_fn::enhanced_check;
using pc::keyboard_fn::enhanced_read;
using pc::keyboard_fn::read;

// In the first case the standard read discards F11 and Shift-F12, returns 1E61h and leaves the
// later F11. Grey Up, 48E0h, becomes 4800h, but 00E0h has a zero scan code and stays whole.
INSTANTIATE_TEST_SUITE_P(
    Int16, KeyServices,
    ::testing::Values(
        KeyCase{"ReadSkipsEnhancedOnly", read, {f11, shift_f12, key_a, f11}, key_a, {f11}},
        KeyCase{"CheckSkipsAndRemovesEnhancedOnly", check, {f11, key_a}, key_a, {key_a}},
        KeyCase{"CheckWithOnlyEnhancedFindsNone", check, {f11, shift_f12}, std::nullopt, {}},
        KeyCase{"CheckEmpty", check, {}, std::nullopt, {}},
        KeyCase{"EnhancedReadTakesF11", enhanced_read, {f11, key_a}, f11, {key_a}},
        KeyCase{"EnhancedCheckKeepsF11", enhanced_check, {f11, key_a}, f11, {f11, key_a}},
        KeyCase{"ReadTurnsGreyKeyIntoKeypadKey", read, {grey_up}, 0x4800, {}},
        KeyCase{"EnhancedReadKeepsGreyKey", enhanced_read, {grey_up}, grey_up, {}},
        KeyCase{"ReadKeepsCharacterE0hWithoutScan", read, {0x00E0}, 0x00E0, {}}),
    [](const auto& p) { return std::string{p.param.name}; });

TEST(Keyboard, ShiftFlagsAreZero) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  pc::Regs regs;
  // AH selects function 02h; AL starts as FFh so that a zero afterwards must come from the
  // service.
  regs.ax = 0x02FF;
  m.int86(pc::vec::keyboard, regs);
  EXPECT_EQ(regs.al(), 0);
}

TEST(Keyboard, ReadWaitsForAKeyWhileTicksGoOn) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  const auto start = clock.now();
  testing_support::AtTime typist{m, start + std::chrono::seconds{2}, [&] { m.keys().push(key_a); }};
  m.add_endpoint(typist);
  // An enhanced-only key typed first does not end the standard read.
  m.keys().push(f11);
  pc::Regs regs;
  regs.set_ah(read);
  m.int86(pc::vec::keyboard, regs);
  EXPECT_EQ(regs.ax, key_a);
  EXPECT_GE(clock.now() - start, std::chrono::seconds{2});
  // About 18.2 ticks a second were delivered during the wait.
  EXPECT_GE(m.bios_ticks(), 36u);
  // The typist is destroyed before the machine, so it is detached while both exist.
  m.remove_endpoint(typist);
}

}  // namespace
