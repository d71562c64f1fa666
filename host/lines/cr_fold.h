// A caller's Enter arrives as CR NUL or CR LF from telnet clients (RFC 854, "the sequence
// CR NUL", and the NVT end of line CR LF), also through hosts that strip telnet before the
// door. Folded into one CR, so that a NUL after a CR never starts an extended-key pair.
//
// Only the NUL or LF right after a CR is its pair: a terminal sends the two in one write,
// so they come in one read, or in the next a moment later when a slow line or a packet
// splits them. A NUL or LF that comes later than `pair_window` after the CR is a key of
// its own: a client that sends its Enter as a bare CR (in binary mode, say) and later a
// doorway key (NUL and a scan code) keeps that key's NUL.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace host {

class CrFolder {
 public:
  static constexpr std::uint8_t cr = 0x0D;
  static constexpr std::uint8_t lf = 0x0A;
  static constexpr std::uint8_t nul = 0x00;
  // How long after its CR a NUL or LF is still the CR's pair: more than a byte takes at
  // 110 bit/s, less than a hand takes from Enter to the next key.
  static constexpr pc::Nanoseconds pair_window = std::chrono::milliseconds{100};

  // Whether received `byte`, read at `now`, is kept; called for every byte in the order
  // they arrive, so that a pair split between two reads is still folded.
  bool keep(std::uint8_t byte, pc::Nanoseconds now) {
    const bool pair = after_cr_ && (byte == nul || byte == lf) && now - cr_at_ <= pair_window;
    after_cr_ = byte == cr;
    if (after_cr_) cr_at_ = now;
    return !pair;
  }
  // The same, read now by the steady clock (asked only for a CR and the byte after it).
  bool keep(std::uint8_t byte) {
    if (byte != cr && !(after_cr_ && (byte == nul || byte == lf))) {
      after_cr_ = false;
      return true;
    }
    return keep(byte, std::chrono::duration_cast<pc::Nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()));
  }

 private:
  bool after_cr_ = false;
  pc::Nanoseconds cr_at_{};
};

}  // namespace host
