// The line editor: spins on door_inkey, echoes what it stores, and ends on Enter, on an
// extended local key, or when the call must end. BS and DEL (the Backspace key of most
// terminals) erase the last character, from either keyboard.
#include "term/line_editor.h"

#include <cstring>

#include "door/door_info.h"
#include "term/control_bytes.h"
#include "term/key_input.h"
#include "term/output.h"
#include "term/terminal.h"

// Reads a line of at most `max_length` characters into `buffer` (max_length + 1 bytes),
// which holds the typed characters followed by zeros when it returns.
void door_input(char* buffer, int max_length) {
  if (max_length < 0) max_length = 0;
  term.word_scan_active = 0;
  std::memset(buffer, 0, static_cast<std::size_t>(max_length) + 1);
  int count = 0;
  while (door_info.exit_requested != 1) {
    std::uint16_t key = door_inkey();
    if (term.key_source == key_source_local && term.local_extended == 1) {
      // An extended local key ends the line; extended_key tells which it was.
      key = control::carriage_return;
      term.key_source = key_source_none;
    }
    if (key == control::carriage_return) return;
    const auto c = static_cast<std::uint8_t>(key & 0xFF);
    if (c == control::nul) continue;
    if (control::is_backspace(c)) {
      if (count > 0) {
        door_backspace(1);
        --count;
        buffer[count] = '\0';
      }
      continue;
    }
    if (c < control::space) continue;  // tab, line feed, escape and the rest never enter
    if (count >= max_length) {
      door_puts("\a");
      continue;
    }
    buffer[count] = static_cast<char>(c);
    ++count;
    const char echo[2] = {static_cast<char>(c), '\0'};
    door_puts(echo);
  }
}
