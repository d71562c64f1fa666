/*
 * Turns the text of a serial line's address into a LineAddress, or into a message saying why it
 * cannot. The text up to the first comma is parsed as the endpoint, then the options follow one at
 * a time, left to right. The parsing steps fill one shared address and return an empty string for
 * success, so the first message stops the work and the partly filled address is dropped. The
 * endpoint must come first, because an option may depend on the kind it sets.
 */
#include "host/line_address.h"

#include <charconv>

namespace host {

namespace {

// Larger than any descriptor a process may have open.
constexpr unsigned max_descriptor = 1U << 20;

// Whether `text` equals `word`, ignoring the case of ASCII letters.
bool same_word(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != lower(word[i])) return false;
  }
  return true;
}

// Whether `text` begins with `prefix`, ignoring case; removes it when it does.
bool take_prefix(std::string_view& text, std::string_view prefix) {
  // On a mismatch `text` stays untouched, so the caller can try one prefix after another on the
  // same view.
  if (text.size() < prefix.size() || !same_word(text.substr(0, prefix.size()), prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

// A decimal number in [0, max], all of `text`.
std::optional<unsigned> parse_number(std::string_view text, unsigned max) {
  unsigned value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading space or sign for an unsigned value and reports overflow as an
  // error. It stops at the first non-digit, so "80x" fails because `stop` is short of `end`.
  if (text.empty() || error != std::errc{} || stop != end || value > max) return std::nullopt;
  return value;
}

// "host:port" or "[IPv6 host]:port"; a listening address may leave out the host ("port").
std::string parse_host_port(std::string_view text, bool listen, LineAddress& address) {
  std::string_view host;
  std::string_view port = text;
  bool has_host = false;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    // The length test comes before the index, so "[::1]" with nothing after the bracket is refused
    // without reading past the end. In "[::1]:23" `close` is 4, giving host "::1" and port "23".
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return "an IPv6 host is written [address]:port";
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    has_host = true;
  } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    has_host = true;
  }
  if (!has_host && !listen) return "expected host:port";
  // `has_host` keeps "23" apart from ":23": the first may listen on the default host, the second
  // is an error even when listening.
  if (has_host && host.empty()) return "the host is empty";
  const unsigned min_port = listen ? 0 : 1;  // port 0 listens on any free port
  const auto number = parse_number(port, 65535);
  if (!number || *number < min_port) {
    return "the port is not a number from " + std::to_string(min_port) + " to 65535";
  }
  address.host = has_host ? std::string(host) : std::string(default_listen_host);
  address.port = static_cast<std::uint16_t>(*number);
  return {};
}

// The endpoint part of an address (before the first comma).
std::string parse_endpoint(std::string_view text, LineAddress& address) {
  if (text.empty()) return "the address is empty";
  if (text.front() == '/' || text.front() == '.') {
    address.kind = LineKind::device;
    address.path = std::string(text);
    return {};
  }
  if (same_word(text, "PTY")) {
    address.kind = LineKind::pty;
    return {};
  }
  if (same_word(text, "STDIO")) {
    address.kind = LineKind::stdio;
    return {};
  }
  std::string_view rest = text;
  if (take_prefix(rest, "TCP-LISTEN:")) {
    address.kind = LineKind::tcp_listen;
    return parse_host_port(rest, true, address);
  }
  if (take_prefix(rest, "TCP:")) {
    address.kind = LineKind::tcp_connect;
    return parse_host_port(rest, false, address);
  }
  if (take_prefix(rest, "FD:")) {
    const auto number = parse_number(rest, max_descriptor);
    if (!number) return "FD: needs a descriptor number";
    address.kind = LineKind::fd;
    address.fd = static_cast<int>(*number);
    return {};
  }
  return "not a device path, PTY, TCP-LISTEN:, TCP:, STDIO or FD:";
}

// One option after a comma.
std::string parse_option(std::string_view option, LineAddress& address) {
  if (same_word(option, "telnet")) {
    address.options.telnet = true;
  } else if (same_word(option, "utf8")) {
    // Each of the two options checks for the other, so the pair is refused in either order, while
    // repeating one changes nothing.
    if (address.options.cp437) return "utf8 and cp437 exclude each other";
    address.options.utf8 = true;
  } else if (same_word(option, "cp437")) {
    if (address.options.utf8) return "utf8 and cp437 exclude each other";
    address.options.cp437 = true;
  } else if (same_word(option, "clocal")) {
    if (address.kind != LineKind::device) return "clocal applies to a device only";
    address.options.clocal = true;
  } else {
    return "unknown option \"" + std::string(option) + "\" (telnet, utf8, cp437, clocal)";
  }
  return {};
}

}  // namespace

ParsedAddress parse_line_address(std::string_view text) {
  LineAddress address;
  const auto comma = text.find(',');
  std::string error = parse_endpoint(text.substr(0, comma), address);
  std::string_view options =
      comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  // A flag rather than a test for empty `options`, so that a trailing comma counts: "PTY," yields
  // one empty option, which is refused as unknown.
  bool more = comma != std::string_view::npos;
  while (error.empty() && more) {
    const auto next = options.find(',');
    error = parse_option(options.substr(0, next), address);
    more = next != std::string_view::npos;
    if (more) options.remove_prefix(next + 1);
  }
  if (!error.empty()) return {std::nullopt, std::move(error)};
  return {std::move(address), {}};
}

}  // namespace host
