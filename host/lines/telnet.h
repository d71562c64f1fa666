// The server side of the telnet protocol on a caller's connection (RFC 854, 855, 856
// BINARY, 857 ECHO, 858 SUPPRESS-GO-AHEAD), as a BBS speaks it. Pure: bytes in, bytes out,
// and no buffer that input can grow (a subnegotiation's bytes are dropped as they come).
//
//   FFh IAC   F0h SE   F1h NOP   F2h DM   F3h BRK   F4h IP   F5h AO   F6h AYT   F7h EC
//   F8h EL    F9h GA   FAh SB    FBh WILL FCh WONT  FDh DO   FEh DONT
//
// On a new connection the server offers WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY
// and DO BINARY. Negotiation is RFC 1143's Q method, per option and side: a request that
// does not change an option's state is not answered, so two peers cannot loop. The server
// asks only in its offers, so of the method's states only NO, YES and WANTYES arise (never
// WANTNO, and the queue of a changed mind stays empty):
//
//   received      NO                          YES               WANTYES
//   DO / WILL     agreed: YES, answer WILL/DO; YES, no answer   YES, no answer
//                 refused: WONT/DONT, once
//   DONT / WONT   no answer                   NO, answer WONT/DONT   NO, no answer
//
// An option the server does not do is refused once (WONT to a DO, DONT to a WILL) and
// never again. A client may turn an option back on only `max_turns_on` times; after that
// it is refused like the others, so that a peer that keeps toggling an option (DONT ECHO,
// DO ECHO, ...) gets a bounded number of answers, never one per request: a disable must
// always be granted (RFC 854), an enable may be refused. IAC is recognised in every
// state, inside SB ... SE too: IAC IAC is a data FFh (a subnegotiation's bytes are
// dropped, none is negotiated), IAC SE ends the subnegotiation, and any other command
// there ends it and is then taken as itself, so that a lost SE cannot swallow the call.
// The other commands (NOP, GA, DM, BRK, IP, AO, AYT, EC, EL) are dropped. CR NUL and CR LF
// from the client arrive as one CR. Going out, a data FFh is doubled, and while BINARY is
// not in effect towards the client a CR not followed by LF is sent as CR NUL (RFC 854).
#pragma once

#include <array>
#include <cstddef>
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
  // How often a client may turn an option on again after it was off.
  static constexpr int max_turns_on = 3;
  // Every answer one connection can bring, all options and both sides together: at most a
  // refusal, max_turns_on agreements and one more disable each, three bytes apiece.
  static constexpr std::size_t max_reply_bytes =
      std::size_t{3} * 2 * 256 * (2 * static_cast<std::size_t>(max_turns_on) + 2);

  // Starts a connection: the server's offers go to `replies`.
  void start(std::vector<std::uint8_t>& replies);
  // Takes bytes from the client: data for the door to `data`, answers to negotiation to
  // `replies`. A command split between two calls is completed by the next. Neither grows
  // by more than the input: at most one data byte per byte, and at most in.size() + 2
  // bytes of answers (one per three-byte command, which the call's bytes complete).
  void decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
              std::vector<std::uint8_t>& replies);
  // Bytes from the door, escaped for the client.
  void encode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

  // Whether an option is in effect on the server's side (WILL agreed) or the client's
  // (DO agreed).
  bool local_enabled(std::uint8_t option) const { return local_.state[option] == State::yes; }
  bool remote_enabled(std::uint8_t option) const { return remote_.state[option] == State::yes; }

 private:
  enum class State : std::uint8_t { no, yes, want_yes };
  enum class Parse : std::uint8_t { data, command, option, subnegotiation, subnegotiation_iac };

  // One side's options: the server's own (DO/DONT from the client, WILL/WONT answers) or
  // the client's (WILL/WONT from the client, DO/DONT answers).
  struct Side {
    std::array<State, 256> state{};
    std::array<bool, 256> refused{};
    std::array<std::uint8_t, 256> turned_on{};  // times the client turned it on again
  };

  // Handles the byte after an IAC (in data or ending a subnegotiation).
  void after_iac(std::uint8_t byte, std::vector<std::uint8_t>& data);
  // Handles WILL, WONT, DO or DONT for `option`.
  void negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies);

  Side local_;   // options on the server's side
  Side remote_;  // options on the client's side
  Parse parse_ = Parse::data;
  std::uint8_t verb_ = 0;
  CrFolder folder_;
  bool cr_pending_ = false;  // the last byte sent was a CR (NUL inserted if no LF follows)
};

}  // namespace host
