// OMPAIR_CONSOLE: where the sysop's console is. `tty` the controlling terminal (/dev/tty),
// `none`, or a terminal device path; unset or empty, the controlling terminal when there is
// one, else none.
#pragma once

#include <string>

namespace host {

// OMPAIR_CONSOLE read: which terminal, and whether it was asked for by name (a console
// asked for that cannot be opened is reported; the default's absence is not).
struct ConsoleSetting {
  enum class Kind { none, terminal };
  Kind kind = Kind::none;
  std::string path;
  bool asked_for = false;
  friend bool operator==(const ConsoleSetting&, const ConsoleSetting&) = default;
};
ConsoleSetting parse_console_setting(const char* setting);

}  // namespace host
