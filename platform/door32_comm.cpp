/*
 * Reads the connection type and handle out of DOOR32.SYS text, and decides whether a path names
 * such a file. The text is cut into lines, the line count is checked, and then the first two lines
 * are parsed; the first problem found ends the reading with a message. The lines are views into
 * the caller's text, while the result holds copies.
 */
#include "platform/door32_comm.h"

#include <array>
#include <vector>

namespace pc {

namespace {

constexpr char end_of_file = '\x1A';
constexpr int largest_handle = 0x7FFFFFFF;

// The lines of the text up to its first Ctrl-Z, each without its line end; a last line
// without one counts when it holds something.
std::vector<std::string_view> lines_of(std::string_view text) {
  // Without a Ctrl-Z, find returns npos and substr keeps the whole text.
  text = text.substr(0, text.find(end_of_file));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Leaving here is required: npos + 1 wraps to 0, so remove_prefix would remove nothing and the
    // loop would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// A decimal number of digits alone (blanks around it allowed), or nothing.
std::optional<int> whole_number(std::string_view line) {
  line = trimmed(line);
  if (line.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value stays far below the limit of long long however many
    // digits follow.
    if (value > largest_handle) return std::nullopt;
  }
  return static_cast<int>(value);
}

// The line as a message shows it: quoted, cut to 20 characters.
std::string quoted(std::string_view line) {
  constexpr std::size_t shown = 20;
  return "'" + std::string(line.substr(0, shown)) + (line.size() > shown ? "...'" : "'");
}

}  // namespace

Door32Reading read_door32_connection(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() < door32_line_count) {
    return {std::nullopt, "DOOR32.SYS holds " + std::to_string(lines.size()) + " of its " +
                              std::to_string(door32_line_count) + " lines"};
  }
  const std::optional<int> type = whole_number(lines[0]);
  // whole_number never yields a negative, so the upper bound alone makes the cast below valid.
  if (!type || *type > static_cast<int>(Door32Comm::telnet)) {
    return {std::nullopt, "DOOR32.SYS line 1: comm type " + quoted(lines[0]) +
                              " is not 0 (local), 1 (serial) or 2 (telnet)"};
  }
  const auto comm = static_cast<Door32Comm>(*type);
  const std::optional<int> handle = whole_number(lines[1]);
  // Decided before the handle check, because a local call is accepted with an unreadable handle
  // line.
  if (comm == Door32Comm::local) return {Door32Connection{comm, handle.value_or(-1)}, {}};
  if (!handle) {
    return {std::nullopt,
            "DOOR32.SYS line 2: handle " + quoted(lines[1]) + " is not a descriptor number"};
  }
  return {Door32Connection{comm, *handle}, {}};
}

bool names_door32_sys(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
  std::string name(path);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  constexpr auto found_first =
      std::to_array<std::string_view>({"PCBOARD", "CALLINFO.BBS", "DORINFO"});
  static_assert(found_first.size() == 3);
  // The directory is already cut off, so DORINFO/door32.sys still counts, while dorinfo_door32.sys
  // does not.
  for (const std::string_view earlier : found_first) {
    if (name.find(earlier) != std::string::npos) return false;
  }
  return name.find("DOOR32.SYS") != std::string::npos;
}

}  // namespace pc
