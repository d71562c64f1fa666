// A caller's Enter arrives as CR NUL or CR LF from telnet clients (RFC 854, "the sequence
// CR NUL", and the NVT end of line CR LF), also through hosts that strip telnet before the
// door. Folded into one CR, so that a NUL after a CR never starts an extended-key pair.
#pragma once

#include <cstdint>

namespace host {

class CrFolder {
 public:
  static constexpr std::uint8_t cr = 0x0D;
  static constexpr std::uint8_t lf = 0x0A;
  static constexpr std::uint8_t nul = 0x00;

  // Whether received `byte` is kept; called for every byte in the order they arrive, so
  // that a pair split between two reads is still folded.
  bool keep(std::uint8_t byte) {
    const bool after_cr = after_cr_;
    after_cr_ = byte == cr;
    return !(after_cr && (byte == nul || byte == lf));
  }

 private:
  bool after_cr_ = false;
};

}  // namespace host
