// The server side of the telnet protocol on a caller's connection (RFC 854, 855, 856
// BINARY, 857 ECHO, 858 SUPPRESS-GO-AHEAD), as a BBS speaks it. Pure: bytes in, bytes out.
//
//   FFh IAC   F0h SE   F1h NOP   F2h DM   F3h BRK   F4h IP   F5h AO   F6h AYT   F7h EC
//   F8h EL    F9h GA   FAh SB    FBh WILL FCh WONT  FDh DO   FEh DONT
//
// On a new connection the server offers WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY
// and DO BINARY. Negotiation follows RFC 1143's rule against loops: a request that would
// not change an option's state is not answered, and an option the server does not do is
// refused once (WONT to a DO, DONT to a WILL) and never again. IAC is recognised in every
// state, inside SB ... SE too: IAC IAC is a data FFh (a subnegotiation's bytes are
// dropped, none is negotiated), IAC SE ends the subnegotiation, and any other command
// there ends it and is then taken as itself, so that a lost SE cannot swallow the call.
// The other commands (NOP, GA, DM, BRK, IP, AO, AYT, EC, EL) are dropped. CR NUL and CR LF
// from the client arrive as one CR. Going out, a data FFh is doubled, and while BINARY is
// not in effect towards the client a CR not followed by LF is sent as CR NUL (RFC 854).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/lines/cr_fold.h"

namespace host {

namespace telnet {
inline constexpr std::uint8_t se = 0xF0;
inline constexpr std::uint8_t nop = 0xF1;
inline constexpr std::uint8_t ga = 0xF9;
inline constexpr std::uint8_t sb = 0xFA;
inline constexpr std::uint8_t will = 0xFB;
inline constexpr std::uint8_t wont = 0xFC;
inline constexpr std::uint8_t do_ = 0xFD;
inline constexpr std::uint8_t dont = 0xFE;
inline constexpr std::uint8_t iac = 0xFF;

// Option codes.
inline constexpr std::uint8_t binary = 0;             // RFC 856
inline constexpr std::uint8_t echo = 1;               // RFC 857
inline constexpr std::uint8_t suppress_go_ahead = 3;  // RFC 858
}  // namespace telnet

class TelnetCodec {
 public:
  // Starts a connection: the server's offers go to `replies`.
  void start(std::vector<std::uint8_t>& replies);
  // Takes bytes from the client: data for the door to `data`, answers to negotiation to
  // `replies`. A command split between two calls is completed by the next.
  void decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
              std::vector<std::uint8_t>& replies);
  // Bytes from the door, escaped for the client.
  void encode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

  // Whether an option is in effect on the server's side (WILL agreed) or the client's
  // (DO agreed).
  bool local_enabled(std::uint8_t option) const { return local_[option] == State::yes; }
  bool remote_enabled(std::uint8_t option) const { return remote_[option] == State::yes; }

 private:
  enum class State : std::uint8_t { no, yes, want_yes };
  enum class Parse : std::uint8_t { data, command, option, subnegotiation, subnegotiation_iac };

  // Handles the byte after an IAC (in data or ending a subnegotiation).
  void after_iac(std::uint8_t byte, std::vector<std::uint8_t>& data);
  // Handles WILL, WONT, DO or DONT for `option`.
  void negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies);

  std::array<State, 256> local_{};   // options on the server's side: WILL/WONT
  std::array<State, 256> remote_{};  // options on the client's side: DO/DONT
  std::array<bool, 256> refused_local_{};
  std::array<bool, 256> refused_remote_{};
  Parse parse_ = Parse::data;
  std::uint8_t verb_ = 0;
  CrFolder folder_;
  bool cr_pending_ = false;  // the last byte sent was a CR (NUL inserted if no LF follows)
};

}  // namespace host
