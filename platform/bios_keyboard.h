// The BIOS keyboard service (INT 16h) over the key buffer:
//   00h wait for a key and remove it -> AX key code; keys only an enhanced keyboard has
//       (F11, F12 and their shifted forms, scan codes above 84h, and F0h markers) are
//       discarded, and a grey key's E0h character reads as 00h
//   01h is a key waiting?            -> ZF set when none; else ZF clear and AX the key,
//       not removed (enhanced-only keys are removed and skipped)
//   02h shift flags                  -> AL 0 (the host terminal reports no shift state)
//   10h, 11h as 00h and 01h for every key, as they are
// Every call pumps the host first (the keyboard services are waiting entry points). A
// check that finds nothing is an idle poll for the machine; a wait blocks in the
// machine's idle wait, with interrupts delivered, until a key arrives. A key found is
// progress.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/regs.h"

namespace pc {

class Machine;
class KeyBuffer;

// INT 16h function numbers (AH).
namespace keyboard_fn {
inline constexpr std::uint8_t read = 0x00;
inline constexpr std::uint8_t check = 0x01;
inline constexpr std::uint8_t shift_flags = 0x02;
inline constexpr std::uint8_t enhanced_read = 0x10;
inline constexpr std::uint8_t enhanced_check = 0x11;
}  // namespace keyboard_fn

class BiosKeyboard {
 public:
  BiosKeyboard(Machine& machine, KeyBuffer& keys) : machine_(machine), keys_(keys) {}
  // The INT 16h handler the machine installs at reset.
  void service(Regs& regs);

 private:
  // The next key as the function sees it, leaving it in the buffer; enhanced-only keys
  // ahead of it are removed when `enhanced` is false. Nothing when the buffer is empty.
  std::optional<std::uint16_t> next_key(bool enhanced);
  Machine& machine_;
  KeyBuffer& keys_;
};

}  // namespace pc
