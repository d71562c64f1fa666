/*
 * Sorts the setting's text into a kind and a path, without checking that the device exists.
 */
#include "host/console_setting.h"

#include <string_view>

namespace host {

namespace {
constexpr std::string_view controlling_terminal = "/dev/tty";
}

ConsoleSetting parse_console_setting(const char* setting) {
  // A string_view cannot be built from null, so null becomes empty.
  const std::string_view value = setting == nullptr ? std::string_view{} : setting;
  if (value.empty()) {
    return {ConsoleSetting::Kind::terminal, std::string(controlling_terminal), false};
  }
  if (value == "none") return {ConsoleSetting::Kind::none, {}, true};
  if (value == "tty") {
    return {ConsoleSetting::Kind::terminal, std::string(controlling_terminal), true};
  }
  // Case counts: TTY lands here as a path.
  return {ConsoleSetting::Kind::terminal, std::string(value), true};
}

}  // namespace host
