// A caller of the door over TCP, for the end-to-end tests and the serial benchmark: a raw
// TCP socket that speaks just enough telnet (RFC 854) to take part in the door's
// negotiation and read its data stream.
//
//   going in   IAC WILL/DO x  answered once: DO ECHO, DO SUPPRESS-GO-AHEAD, DO BINARY and
//                             WILL BINARY (RFC 856, so that a CR needs no NUL after it);
//                             WILL TERMINAL-TYPE and WILL NAWS when it has a terminal
//                             name or a window to tell; DONT/WONT to anything else
//              IAC SB TERMINAL-TYPE SEND IAC SE  answered with the name (RFC 1091)
//              IAC SB ... IAC SE, IAC NOP and the other commands  dropped
//              IAC IAC        one data FFh
//   going out  the caller sends plain ASCII keys: nothing needs escaping
//
// Everything decoded is appended to one transcript, which the benchmark searches.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace testing_support {

using Clock = std::chrono::steady_clock;

class TelnetCaller {
 public:
  TelnetCaller() = default;
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  // Connects to 127.0.0.1:port with TCP_NODELAY (a key leaves at once), Ethernet-sized
  // segments and, unless 0, a kernel receive buffer of `receive_buffer` bytes, fixed from
  // the start (so that the window a slow reader offers stays small); false on failure.
  bool connect(std::uint16_t port, int receive_buffer = 0);
  // Sets the kernel's receive buffer (larger, for a reader that takes all it gets).
  void set_receive_buffer(int bytes);
  // What the caller tells the server when asked: its terminal's name (none: TERMINAL-TYPE
  // refused) and its window (0 by 0: NAWS refused). Set before the first read.
  void tell_terminal(std::string name, std::uint16_t columns = 0, std::uint16_t rows = 0);
  // Sends the keys as they are; false when the connection is gone.
  bool send(std::string_view keys);
  // Sends what the socket takes of `bytes` now, waiting at most `wait` for room; how much
  // (for a caller who floods the door and reads nothing meanwhile).
  std::size_t send_some(std::string_view bytes, std::chrono::milliseconds wait);

  // Reads what is there, waiting at most until `deadline` for the first bytes; at most
  // `limit` bytes are taken from the socket. Returns the bytes taken (0 on time-out),
  // or nothing once the connection has ended.
  std::optional<std::size_t> read_some(Clock::time_point deadline, std::size_t limit = chunk);
  // Reads until the transcript holds `text` at or after `from`; its position, or nothing
  // when the deadline passed or the connection ended first.
  std::optional<std::size_t> wait_for(std::string_view text, std::size_t from,
                                      Clock::time_point deadline);

  const std::string& transcript() const { return transcript_; }
  // Bytes received on the socket, telnet commands included.
  std::uint64_t wire_bytes() const { return wire_bytes_; }

  static constexpr std::size_t chunk = 64 * 1024;

 private:
  enum class Parse : std::uint8_t { data, command, option, subnegotiation, subnegotiation_iac };
  void decode(std::span<const std::uint8_t> bytes);
  void answer(std::uint8_t verb, std::uint8_t option);
  // A subnegotiation from the server has ended.
  void subnegotiation_done();

  int socket_ = -1;
  Parse parse_ = Parse::data;
  std::uint8_t verb_ = 0;
  std::array<bool, 256> answered_will_{};
  std::array<bool, 256> answered_do_{};
  std::string terminal_name_;
  std::uint16_t columns_ = 0;
  std::uint16_t rows_ = 0;
  std::string subnegotiation_;
  std::string transcript_;
  std::uint64_t wire_bytes_ = 0;
  std::array<std::uint8_t, chunk> buffer_{};
};

}  // namespace testing_support
