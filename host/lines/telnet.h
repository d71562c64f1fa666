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
//
// Asking for the caller's terminal (start with `ask_terminal`): the offers add DO
// TERMINAL-TYPE (RFC 1091) and DO NAWS (RFC 1073), and those two are agreed on the client's
// side. Once TERMINAL-TYPE is in effect the server sends SB TERMINAL-TYPE SEND; a name the
// table of terminal_names.h knows settles the question; another name is asked past (a
// client may cycle through several) until a name comes again (the last of the list, or
// the first once more) or `max_terminal_asks` requests have gone, and then a terminal that
// named itself but is not known is taken for UTF-8; a WONT settles it with no name. A
// subnegotiation's bytes are kept only up to its first `max_terminal_name` bytes (a longer name is
// cut), so input still grows no buffer. SB NAWS with its four bytes (an FFh among them doubled)
// gives the window's columns and rows, each time the client sends it. Without `ask_terminal` both
// options are refused like any other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/lines/cr_fold.h"
#include "platform/line.h"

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
inline constexpr std::uint8_t terminal_type = 24;     // RFC 1091
inline constexpr std::uint8_t naws = 31;              // RFC 1073, window size
// TERMINAL-TYPE's subnegotiation: IS (the client's name), SEND (the server's request).
inline constexpr std::uint8_t is = 0;
inline constexpr std::uint8_t send = 1;
}  // namespace telnet

class TelnetCodec {
 public:
  // How often a client may turn an option on again after it was off.
  static constexpr int max_turns_on = 3;
  // How many SB TERMINAL-TYPE SEND one connection sends at most, six bytes each.
  static constexpr int max_terminal_asks = 8;
  static constexpr std::size_t terminal_ask_bytes = 6;
  // The longest terminal name kept (RFC 1091 allows 40 characters).
  static constexpr std::size_t max_terminal_name = 40;
  // Every answer one connection can bring, all options and both sides together: at most a
  // refusal, max_turns_on agreements and one more disable each, three bytes apiece; and
  // the terminal-type requests.
  static constexpr std::size_t max_reply_bytes =
      std::size_t{3} * 2 * 256 * (2 * static_cast<std::size_t>(max_turns_on) + 2) +
      terminal_ask_bytes * max_terminal_asks;

  // Starts a connection: the server's offers go to `replies`; with `ask_terminal` they ask
  // for the terminal's type and window size too.
  void start(std::vector<std::uint8_t>& replies, bool ask_terminal = false);
  // Takes bytes from the client: data for the door to `data`, answers to negotiation to
  // `replies`. A command split between two calls is completed by the next. Neither grows
  // by more than the input, but for the terminal-type requests: at most one data byte per
  // byte, and at most in.size() + 2 bytes of answers (one per three-byte command, which
  // the call's bytes complete) plus terminal_ask_bytes for each request the call sent
  // (terminal_asks() counts them).
  void decode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
              std::vector<std::uint8_t>& replies);
  // Bytes from the door, escaped for the client.
  void encode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

  // Whether an option is in effect on the server's side (WILL agreed) or the client's
  // (DO agreed).
  bool local_enabled(std::uint8_t option) const { return local_.state[option] == State::yes; }
  bool remote_enabled(std::uint8_t option) const { return remote_.state[option] == State::yes; }

  // The caller's terminal. Settled: nothing more will be asked (never asked; a known name,
  // a name given again, the requests used up, or TERMINAL-TYPE refused).
  bool terminal_settled() const { return !asking_ || query_ == Query::settled; }
  // The code page of the name that settled it, when the table knows it.
  std::optional<pc::CodePage> terminal_code_page() const { return code_page_; }
  // The name that settled it, else the first one given (empty while none came).
  std::string_view terminal_name() const { return name_; }
  int terminal_asks() const { return asks_; }
  // The window as SB NAWS last gave it (0 while none came).
  std::uint16_t columns() const { return columns_; }
  std::uint16_t rows() const { return rows_; }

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
  // The client's side of an option changed state.
  void client_option_changed(std::uint8_t option, std::vector<std::uint8_t>& replies);
  // A subnegotiation ended with IAC SE.
  void subnegotiation_done(std::vector<std::uint8_t>& replies);
  // A name the client gave for its terminal.
  void terminal_named(std::string_view name, std::vector<std::uint8_t>& replies);
  void ask_terminal_type(std::vector<std::uint8_t>& replies);
  // A byte of a subnegotiation: the first is its option, the next few are kept.
  void keep_subnegotiation_byte(std::uint8_t byte);

  Side local_;   // options on the server's side
  Side remote_;  // options on the client's side
  Parse parse_ = Parse::data;
  std::uint8_t verb_ = 0;
  CrFolder folder_;
  bool cr_pending_ = false;  // the last byte sent was a CR (NUL inserted if no LF follows)

  // The caller's terminal.
  enum class Query : std::uint8_t { waiting, asked, settled };
  bool asking_ = false;  // started with ask_terminal
  Query query_ = Query::waiting;
  int asks_ = 0;
  std::string name_;  // the first name, or the one that settled it
  std::string last_name_;
  std::optional<pc::CodePage> code_page_;
  std::uint16_t columns_ = 0;
  std::uint16_t rows_ = 0;
  // The subnegotiation under way: its option (none yet while `sb_started_` is false) and
  // its first bytes.
  bool sb_started_ = false;
  std::uint8_t sb_option_ = 0;
  std::string sb_data_;
};

}  // namespace host
