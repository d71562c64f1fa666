// What stands behind a serial port, written as an address with options after commas:
//   /dev/ttyS0, ./ttyX        a device path (starts with '/' or '.'): a real serial line
//   PTY                       a new pseudo-terminal
//   TCP-LISTEN:port           waits for one connection on 127.0.0.1
//   TCP-LISTEN:host:port      ... on the given host ([::1] for an IPv6 address)
//   TCP:host:port             connects out
//   STDIO                     standard input and output
//   FD:n                      an inherited descriptor
// Options: telnet (the telnet protocol on the line), utf8 (the caller's terminal is UTF-8),
// cp437 (the caller's terminal shows code page 437), clocal (a device's DCD is ignored;
// devices only). Without utf8 or cp437 a telnet line asks the caller's terminal for its
// type and follows it; any other line passes code page 437 as it is. utf8 and cp437
// exclude each other. Keywords and options are matched without regard to case. Pure: no
// system calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

enum class LineKind { device, pty, tcp_listen, tcp_connect, stdio, fd };

struct LineOptions {
  bool telnet = false;
  bool utf8 = false;
  bool clocal = false;
  bool cp437 = false;
  friend bool operator==(const LineOptions&, const LineOptions&) = default;
};

struct LineAddress {
  LineKind kind = LineKind::stdio;
  std::string path;        // device
  std::string host;        // tcp_listen, tcp_connect (brackets of an IPv6 address removed)
  std::uint16_t port = 0;  // tcp_listen (0: any free port), tcp_connect
  int fd = -1;             // fd
  LineOptions options;
  friend bool operator==(const LineAddress&, const LineAddress&) = default;
};

// A parsed address, or why the text is not one.
struct ParsedAddress {
  std::optional<LineAddress> address;
  std::string error;  // empty when `address` holds a value
};

// The host a TCP-LISTEN address without one listens on.
inline constexpr std::string_view default_listen_host = "127.0.0.1";

// Parses a line address with its options.
ParsedAddress parse_line_address(std::string_view text);

}  // namespace host
