/*
 * Turns a line address into an open line: the text is parsed, the parsed kind picks the class that
 * opens it, and the result is widened to HostLine. A failure travels as a null line with its
 * reason beside it. try_open_line hands that pair on, while open_line prints the reason and
 * substitutes a line, so its caller need not test for null. waits_for_caller opens nothing and
 * judges by the text alone.
 */
#include "host/open_line.h"

#include <string>

#include "host/line_address.h"
#include "host/lines/dead_line.h"
#include "host/lines/handed_line.h"
#include "host/lines/pty_line.h"
#include "host/lines/tcp_line.h"
#include "host/lines/tty_line.h"

namespace host {

namespace {

// Any kind's opening result as a host line.
template <class T>
Opened<HostLine> widen(Opened<T> opened) {
  // A null line stays null through the pointer conversion, so the reason must move along with it.
  return {std::move(opened.line), std::move(opened.error)};
}

// Opens the line a parsed address names.
Opened<HostLine> open_address(const LineAddress& a, pc::Clock& clock, const std::string& name,
                              std::FILE* messages) {
  switch (a.kind) {
    case LineKind::device:
      return widen(TtyLine::open(a.path, a.options, clock));
    case LineKind::pty:
      return widen(PtyLine::open(a.options, name, messages, &clock));
    case LineKind::tcp_listen: {
      auto opened = TcpLine::listen(a.host, a.port, a.options, clock);
      if (opened.line) {
        // A colon in the host marks an IPv6 literal, bracketed to keep its colons apart from the
        // port's: "::1" with port 2323 prints as [::1]:2323.
        const bool v6 = a.host.find(':') != std::string::npos;
        std::fprintf(messages, "ompair: %s waits for a caller on %s%s%s:%u\n", name.c_str(),
                     v6 ? "[" : "", a.host.c_str(), v6 ? "]" : "",
                     static_cast<unsigned>(opened.line->local_port()));
        // A buffered stream could otherwise hold the notice back while the line already waits for
        // its caller.
        std::fflush(messages);
      }
      return widen(std::move(opened));
    }
    case LineKind::tcp_connect:
      return widen(TcpLine::connect(a.host, a.port, a.options, clock));
    case LineKind::stdio:
      return widen(HandedLine::open_stdio(a.options, clock));
    case LineKind::fd:
      return widen(HandedLine::open_fd(a.fd, a.options, clock));
  }
  return {nullptr, "unknown kind of line"};
}

// Whether `text` begins with `word`, ignoring the case of ASCII letters.
bool starts_with_word(std::string_view text, std::string_view word) {
  // Keeps the loop below from indexing past the end of a shorter text.
  if (text.size() < word.size()) return false;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(text[i]) != lower(word[i])) return false;
  }
  return true;
}

}  // namespace

Opened<HostLine> try_open_line(std::string_view address, pc::Clock& clock, std::string_view name,
                               std::FILE* messages) {
  const ParsedAddress parsed = parse_line_address(address);
  if (!parsed.address) {
    return {nullptr, "bad line address \"" + std::string(address) + "\": " + parsed.error};
  }
  // The name is copied because a string_view need not end in a null, which the %s output relies
  // on.
  return open_address(*parsed.address, clock, std::string(name), messages);
}

std::unique_ptr<HostLine> open_line(std::string_view address, pc::Clock& clock,
                                    std::string_view name, std::FILE* messages) {
  Opened<HostLine> opened = try_open_line(address, clock, name, messages);
  if (opened.line) return std::move(opened.line);
  std::fprintf(messages, "ompair: %s: %s; the port has no carrier\n", std::string(name).c_str(),
               opened.error.c_str());
  std::fflush(messages);
  return std::make_unique<DeadLine>();
}

bool waits_for_caller(std::string_view address) {
  const ParsedAddress parsed = parse_line_address(address);
  if (parsed.address) {
    return parsed.address->kind == LineKind::tcp_listen || parsed.address->kind == LineKind::pty;
  }
  // Without a comma, find gives npos and substr keeps the whole address; "PTY,clocal" is cut to
  // "PTY".
  const std::string_view endpoint = address.substr(0, address.find(','));
  // The listener is matched as a prefix, since a host or port follows its colon; PTY must be the
  // whole endpoint, so "PTYX" does not count.
  return starts_with_word(endpoint, "TCP-LISTEN:") ||
         (endpoint.size() == 3 && starts_with_word(endpoint, "PTY"));
}

}  // namespace host
