#include "platform/bios_keyboard.h"

#include "platform/key_buffer.h"
#include "platform/machine.h"

namespace pc {

namespace {
// The highest scan code a standard (84-key) keyboard's BIOS reports: Ctrl-PgUp.
constexpr std::uint8_t last_standard_scan = 0x84;
// Character bytes an enhanced keyboard's BIOS stores with a scan code: F0h marks a key
// that has no standard code, E0h a grey (non-keypad) key.
constexpr std::uint8_t enhanced_marker = 0xF0;
constexpr std::uint8_t grey_key = 0xE0;

// Whether only the enhanced functions 10h and 11h may return the key.
bool enhanced_only(std::uint16_t key) {
  const std::uint8_t scan = Regs::high(key);
  return scan > last_standard_scan || (scan != 0 && Regs::low(key) == enhanced_marker);
}

// The code the standard functions return for a key: a grey key reads as its keypad twin.
std::uint16_t standard_form(std::uint16_t key) {
  if (Regs::high(key) != 0 && Regs::low(key) == grey_key) return Regs::with_low(key, 0);
  return key;
}
}  // namespace

// Dispatches one INT 16h call on AH.
void BiosKeyboard::service(Regs& regs) {
  machine_.boundary(true);
  const std::uint8_t function = regs.ah();
  switch (function) {
    case keyboard_fn::read:
    case keyboard_fn::enhanced_read: {
      const bool enhanced = function == keyboard_fn::enhanced_read;
      auto key = next_key(enhanced);
      while (!key) {
        machine_.wait_for_event();
        key = next_key(enhanced);
      }
      keys_.pop();
      regs.ax = enhanced ? *key : standard_form(*key);
      machine_.note_progress();
      break;
    }
    case keyboard_fn::check:
    case keyboard_fn::enhanced_check: {
      const bool enhanced = function == keyboard_fn::enhanced_check;
      if (const auto key = next_key(enhanced)) {
        regs.ax = enhanced ? *key : standard_form(*key);
        regs.set_zero(false);
        machine_.note_progress();
      } else {
        regs.set_zero(true);
        machine_.note_empty_poll();
      }
      break;
    }
    case keyboard_fn::shift_flags:
      regs.set_al(0);
      break;
    default:
      break;
  }
}

// Peeks past (and drops) the keys the function may not return.
std::optional<std::uint16_t> BiosKeyboard::next_key(bool enhanced) {
  while (const auto key = keys_.peek()) {
    if (enhanced || !enhanced_only(*key)) return key;
    keys_.pop();
  }
  return std::nullopt;
}

}  // namespace pc
