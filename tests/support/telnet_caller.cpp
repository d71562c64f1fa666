/*
 * Runs the calling side of one TCP connection and takes telnet out of what arrives. read_some
 * brings bytes in: it polls, receives into a fixed buffer and passes them to decode, a byte-wise
 * state machine that appends data to the transcript and sends negotiation replies from within the
 * read. wait_for alternates between searching that transcript and calling read_some. The parser's
 * state lives in members, so a command split across two reads resumes where it stopped. Nothing is
 * answered unless the caller reads, and connect must come first.
 */
#include "tests/support/telnet_caller.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace testing_support {

namespace {

namespace telnet {
constexpr std::uint8_t se = 0xF0;
constexpr std::uint8_t sb = 0xFA;
constexpr std::uint8_t will = 0xFB;
constexpr std::uint8_t wont = 0xFC;
constexpr std::uint8_t do_ = 0xFD;
constexpr std::uint8_t dont = 0xFE;
constexpr std::uint8_t iac = 0xFF;
constexpr std::uint8_t binary = 0;
constexpr std::uint8_t echo = 1;
constexpr std::uint8_t suppress_go_ahead = 3;
constexpr std::uint8_t terminal_type = 24;
constexpr std::uint8_t naws = 31;
// IS and SEND have meaning inside a TERMINAL-TYPE subnegotiation, so sharing 0 and 1 with BINARY
// and ECHO is no clash.
constexpr std::uint8_t is = 0;
constexpr std::uint8_t send = 1;
}  // namespace telnet

// The largest TCP segment of an Ethernet link (1500-byte frames).
constexpr int ethernet_segment = 1460;

// Milliseconds from now until `deadline` for poll(), never negative.
int poll_timeout_ms(Clock::time_point deadline) {
  // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero time-outs. A past deadline
  // is clamped to 0, because a negative time-out makes poll() wait forever.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

TelnetCaller::~TelnetCaller() {
  if (socket_ >= 0) close(socket_);
}

bool TelnetCaller::connect(std::uint16_t port, int receive_buffer) {
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return false;
  // Set before the handshake, which fixes the window scaling from the buffer size.
  if (receive_buffer > 0) set_receive_buffer(receive_buffer);
  const int on = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Segments as on an Ethernet link, not the loopback's 64 kB: a small receive window then
  // still holds several of them, and the flow does not stall for window probes.
  setsockopt(socket_, IPPROTO_TCP, TCP_MAXSEG, &ethernet_segment, sizeof ethernet_segment);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

void TelnetCaller::set_receive_buffer(int bytes) {
  setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void TelnetCaller::tell_terminal(std::string name, std::uint16_t columns, std::uint16_t rows) {
  terminal_name_ = std::move(name);
  columns_ = columns;
  rows_ = rows;
}

bool TelnetCaller::send(std::string_view keys) {
  while (!keys.empty()) {
    // A partial send is normal: if 4 of 10 bytes go, the loop sends the other 6. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of a SIGPIPE that would kill the test.
    const ssize_t n = ::send(socket_, keys.data(), keys.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::size_t TelnetCaller::send_some(std::string_view bytes, std::chrono::milliseconds wait) {
  pollfd p{socket_, POLLOUT, 0};
  poll(&p, 1, static_cast<int>(wait.count()));
  // The poll result is not needed: without room this non-blocking send fails at once and 0 is
  // returned. A lost connection gives 0 too.
  const ssize_t n = ::send(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::optional<std::size_t> TelnetCaller::read_some(Clock::time_point deadline, std::size_t limit) {
  pollfd p{socket_, POLLIN, 0};
  const int ready = poll(&p, 1, poll_timeout_ms(deadline));
  // An interrupted wait counts as 0 bytes, not as the end, so a looping caller checks its deadline
  // again.
  if (ready < 0 && errno == EINTR) return std::size_t{0};
  if (ready <= 0) return ready == 0 ? std::optional<std::size_t>{0} : std::nullopt;
  // Bytes beyond `limit` stay in the kernel's buffer and keep the offered window small. `limit`
  // must be above 0, since a zero-length receive would look like the end of the connection.
  const ssize_t n = recv(socket_, buffer_.data(), std::min(limit, buffer_.size()), 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return std::size_t{0};
  if (n <= 0) return std::nullopt;
  wire_bytes_ += static_cast<std::uint64_t>(n);
  decode(std::span(buffer_).first(static_cast<std::size_t>(n)));
  return static_cast<std::size_t>(n);
}

std::optional<std::size_t> TelnetCaller::wait_for(std::string_view text, std::size_t from,
                                                  Clock::time_point deadline) {
  std::size_t searched = from;
  for (;;) {
    const std::size_t at = transcript_.find(text, searched);
    if (at != std::string::npos) return at;
    // Only the tail that could still begin a match is searched again.
    if (transcript_.size() >= text.size()) {
      // With 100 bytes held and a 5-byte text the next search starts at 96, as the last 4 bytes
      // may begin a match. The maximum keeps it from falling back before `from`.
      searched = std::max(searched, transcript_.size() - text.size() + 1);
    }
    if (Clock::now() >= deadline) return std::nullopt;
    // A time-out returns an engaged 0 and goes round once more, so bytes already held are searched
    // before the deadline ends the wait.
    if (!read_some(deadline)) return std::nullopt;
  }
}

// Telnet out of the stream: commands answered or dropped, IAC IAC as one FFh.
void TelnetCaller::decode(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    switch (parse_) {
      case Parse::data:
        if (byte == telnet::iac) {
          parse_ = Parse::command;
        } else {
          transcript_.push_back(static_cast<char>(byte));
        }
        break;
      case Parse::command:
        if (byte == telnet::iac) {
          transcript_.push_back(static_cast<char>(byte));
          parse_ = Parse::data;
        } else if (byte >= telnet::will) {
          verb_ = byte;
          parse_ = Parse::option;
        } else if (byte == telnet::sb) {
          parse_ = Parse::subnegotiation;
          subnegotiation_.clear();
        } else {
          parse_ = Parse::data;
        }
        break;
      case Parse::option:
        answer(verb_, byte);
        parse_ = Parse::data;
        break;
      case Parse::subnegotiation:
        if (byte == telnet::iac) {
          parse_ = Parse::subnegotiation_iac;
        } else if (subnegotiation_.size() < 64) {
          subnegotiation_.push_back(static_cast<char>(byte));
        }
        break;
      case Parse::subnegotiation_iac:
        parse_ = byte == telnet::se ? Parse::data : Parse::subnegotiation;
        if (byte == telnet::se) subnegotiation_done();
        break;
    }
  }
}

// Agrees to the server's ECHO, SUPPRESS-GO-AHEAD and BINARY, does BINARY itself, refuses
// the rest; each request is answered once, so no negotiation can loop.
void TelnetCaller::answer(std::uint8_t verb, std::uint8_t option) {
  std::uint8_t reply = 0;
  if (verb == telnet::will) {
    // WILL and DO have separate tables, so BINARY can be settled once in each direction.
    if (answered_will_[option]) return;
    answered_will_[option] = true;
    const bool agree =
        option == telnet::echo || option == telnet::suppress_go_ahead || option == telnet::binary;
    reply = agree ? telnet::do_ : telnet::dont;
  } else if (verb == telnet::do_) {
    if (answered_do_[option]) return;
    answered_do_[option] = true;
    const bool agree = option == telnet::binary ||
                       (option == telnet::terminal_type && !terminal_name_.empty()) ||
                       (option == telnet::naws && columns_ != 0);
    reply = agree ? telnet::will : telnet::wont;
  } else {
    return;  // WONT and DONT need no answer from a side that asked for nothing
  }
  const char command[3] = {static_cast<char>(telnet::iac), static_cast<char>(reply),
                           static_cast<char>(option)};
  send({command, sizeof command});
  if (option == telnet::naws && reply == telnet::will) {
    // The window, each value's bytes with an FFh doubled.
    std::string report = {static_cast<char>(telnet::iac), static_cast<char>(telnet::sb),
                          static_cast<char>(telnet::naws)};
    // High byte first: 80 by 25 goes out as 00 50 00 19, and a width of 255 as 00 FF FF.
    for (const std::uint16_t value : {columns_, rows_}) {
      for (const int shift : {8, 0}) {
        const auto byte = static_cast<char>((value >> shift) & 0xFF);
        report += byte;
        // Compared unsigned, because a signed char holding FFh is -1 and would never equal 255.
        if (static_cast<std::uint8_t>(byte) == telnet::iac) report += byte;
      }
    }
    report += {static_cast<char>(telnet::iac), static_cast<char>(telnet::se)};
    send(report);
  }
}

void TelnetCaller::subnegotiation_done() {
  const std::string send_request = {static_cast<char>(telnet::terminal_type),
                                    static_cast<char>(telnet::send)};
  // Checked here as well, since a server may ask for the name without negotiating the option
  // first.
  if (subnegotiation_ != send_request || terminal_name_.empty()) return;
  std::string answer = {static_cast<char>(telnet::iac), static_cast<char>(telnet::sb),
                        static_cast<char>(telnet::terminal_type), static_cast<char>(telnet::is)};
  // For "ansi" the whole reply is FF FA 18 00 61 6E 73 69 FF F0. The name is not escaped, so it
  // must hold no FFh.
  answer += terminal_name_;
  answer += {static_cast<char>(telnet::iac), static_cast<char>(telnet::se)};
  send(answer);
}

}  // namespace testing_support
