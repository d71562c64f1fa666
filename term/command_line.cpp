// The command line: one upper-cased line of input, and the word splitter that cuts it
// into words in place (separators space and ';', runs of them counting as one).
#include "term/command_line.h"

#include <cstring>
#include <string_view>

#include "door/text.h"
#include "term/line_editor.h"
#include "term/output.h"
#include "term/terminal.h"

namespace {

// Whether the byte separates two words of the command line.
bool is_separator(char c) { return c == ' ' || c == ';'; }

}  // namespace

// Reads command_line (at most 127 characters) and turns its letters into capitals.
void door_get_command() {
  door_input(term.command_line, static_cast<int>(sizeof term.command_line) - 1);
  if (term.command_line[0] == '\0') return;
  for (char& c : term.command_line) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// door_get_command, then erases the typed line and `extra` characters before it.
void door_get_command_erase(int extra) {
  door_get_command();
  door_backspace(static_cast<int>(std::strlen(term.command_line)) + extra);
}

// The next word of command_line into command_word: 1, or 0 when none is left. The first
// byte of command_line is then set to the result, so that once the words are used up
// every later call returns 0 at once.
int door_next_param() {
  char* const line = term.command_line;
  if (line[0] == '\0') return 0;
  std::size_t at = term.word_scan_active != 0 ? term.word_scan_position : 0;
  while (line[at] != '\0' && is_separator(line[at])) ++at;
  int result = 0;
  if (line[at] != '\0') {
    const std::size_t start = at;
    while (line[at] != '\0' && !is_separator(line[at])) ++at;
    if (line[at] != '\0') line[at++] = '\0';  // the word is cut out where it stands
    term.word_scan_position = static_cast<std::uint8_t>(at);
    term.word_scan_active = 1;
    copy_text(term.command_word, std::string_view{line + start});
    result = 1;
  } else {
    term.word_scan_active = 0;
    term.command_word[0] = '\0';
  }
  line[0] = static_cast<char>(result);
  return result;
}
