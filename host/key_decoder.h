// The bytes a terminal sends for its keys, as BIOS key codes (INT 16h AX: scan code in
// the high byte, character in the low byte). What is decoded:
//   20h-7Eh          the character with its US keyboard scan code ('a' 1E61h, '1' 0231h)
//   01h-1Ah          Ctrl-letter (Ctrl-C 2E03h, Ctrl-K 250Bh); but 08h and 7Fh are
//                    Backspace 0E08h, 09h Tab 0F09h, 0Dh Enter 1C0Dh, 0Ah Ctrl-Enter 1C0Ah
//   00h, 1Ch-1Fh     Ctrl-2 0300h, Ctrl-\ 2B1Ch, Ctrl-] 1B1Dh, Ctrl-6 071Eh, Ctrl-- 0C1Fh
//   80h-FFh          UTF-8: the code page 437 character, scan code 00h (unmapped: dropped)
//   ESC x            Alt-x: AL 00h, AH the key's scan code (Alt-H 2300h, Alt-1 7800h)
//   ESC alone        Esc 011Bh, once nothing has followed it for `escape_timeout`
//   ESC [ ... final  CSI: cursor, editing and function keys (xterm, VT220, rxvt, Linux
//   ESC O final      console forms) and SS3: F1-F4 and the cursor keys in application
//                    mode, the keypad in application mode
// Function and cursor keys carry xterm's modifier parameter (ESC [ 1;5P, ESC [ 15;2~):
// parameter - 1 is a bit set of Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as Alt); as on the
// PC, Alt wins over Ctrl and Ctrl over Shift. The terminal cannot tell Ctrl-H from
// Backspace, nor the keypad's grey keys from the others: the INT 16h 00h forms are used.
// An unknown or malformed sequence is dropped whole, never passed on as text.
//
// Pure: bytes and the machine's time in, key codes out. A sequence may arrive in pieces
// over several reads; it is held until it is complete or the timeout passes.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.h"

namespace host {

class KeyDecoder {
 public:
  // How long an ESC, or an unfinished sequence, waits for its next byte.
  static constexpr pc::Nanoseconds escape_timeout = std::chrono::milliseconds{50};
  // Longest sequence kept; a longer one is garbage and dropped.
  static constexpr std::size_t max_sequence = 32;

  // Decodes `bytes`, read at time `now`, appending the keys they complete to `keys`.
  // A sequence held from earlier whose timeout passed before `now` is settled first.
  void feed(std::span<const std::uint8_t> bytes, pc::Nanoseconds now,
            std::vector<std::uint16_t>& keys);
  // Settles a held sequence whose timeout has passed by `now`: a lone ESC is the Esc key.
  void expire(pc::Nanoseconds now, std::vector<std::uint16_t>& keys);
  // When `expire` will settle the sequence held now; nothing when none is held.
  std::optional<pc::Nanoseconds> deadline() const;
  // Forgets a held sequence (the terminal was handed to another program).
  void reset() {
    held_ = 0;
    skipping_ = false;
  }

 private:
  void decode(bool timed_out, std::vector<std::uint16_t>& keys);

  std::array<std::uint8_t, max_sequence> pending_{};
  std::size_t held_ = 0;
  pc::Nanoseconds last_byte_{};
  bool skipping_ = false;  // inside an overlong sequence, dropping up to its final byte
};

}  // namespace host
