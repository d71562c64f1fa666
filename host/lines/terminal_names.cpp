/*
 * Maps a terminal name to a code page by scanning a fixed table from the top; the first pattern
 * that fits decides, and a name that fits none gives no value.
 */
#include "host/lines/terminal_names.h"

#include <array>
#include <cstddef>

namespace host {

namespace {

struct NamePattern {
  std::string_view name;
  bool prefix;  // any name that begins with it
  pc::CodePage code_page;
};

// Names here must be lower case: matches() lowers only the caller's name, so an upper-case letter
// in a pattern would never match.
constexpr auto patterns = std::to_array<NamePattern>({
    {"syncterm", true, pc::CodePage::cp437},
    {"netrunner", true, pc::CodePage::cp437},
    {"qodem", true, pc::CodePage::cp437},
    {"ansi", false, pc::CodePage::cp437},
    {"ansi-bbs", false, pc::CodePage::cp437},
    {"pcansi", true, pc::CodePage::cp437},
    {"scoansi", false, pc::CodePage::cp437},
    {"xterm", true, pc::CodePage::utf8},
    {"screen", true, pc::CodePage::utf8},
    {"tmux", true, pc::CodePage::utf8},
    {"vt", true, pc::CodePage::utf8},
    {"rxvt", true, pc::CodePage::utf8},
    {"putty", true, pc::CodePage::utf8},
    {"linux", false, pc::CodePage::utf8},
});
static_assert(patterns.size() == 14);

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `name` is `pattern` (or begins with it), ignoring the case of ASCII letters.
bool matches(std::string_view name, const NamePattern& pattern) {
  // Keeps name[i] in range in the loop below; an empty name fails here for every pattern.
  if (name.size() < pattern.name.size()) return false;
  // A whole-name pattern also needs equal length: "ansi-x" (6) fails "ansi" (4), while
  // "xterm-256color" passes the prefix "xterm".
  if (!pattern.prefix && name.size() != pattern.name.size()) return false;
  for (std::size_t i = 0; i < pattern.name.size(); ++i) {
    if (lower(name[i]) != pattern.name[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<pc::CodePage> code_page_of_terminal(std::string_view name) {
  for (const NamePattern& pattern : patterns) {
    if (matches(name, pattern)) return pattern.code_page;
  }
  return std::nullopt;
}

}  // namespace host
