// F10: the sysop chats with the caller. Both sides see everything either side types, on
// both screens; only the sysop's ESC ends it. The keys of the local keyboard stay sysop
// keys meanwhile (F10 again opens a chat inside the chat). The caller's time is not
// checked here; carrier loss and the idle limit still end it through exit_requested.
#include <cstdint>

#include "door/door_info.h"
#include "sysop/sysop_keys.h"
#include "term/caller_keys.h"
#include "term/control_bytes.h"
#include "term/key_input.h"
#include "term/output.h"
#include "term/prompts.h"
#include "term/terminal.h"

namespace {

// One typed key on both screens and to the caller; Enter becomes CR LF, and DEL (the
// Backspace key of most terminals) moves back as BS does.
void echo(std::uint16_t key) {
  if (key == control::del) key = control::backspace;
  door_putc(key);
  if (key == control::carriage_return) door_putc(control::line_feed);
}

// The character code of a key; 0 for nothing or an extended key.
std::uint8_t character_of(std::uint16_t key) { return static_cast<std::uint8_t>(key & 0xFF); }

}  // namespace

// Clears both screens, shows the chat note, echoes both sides' keys until the sysop's
// ESC (or the end of the call), then clears again and says the chat has ended.
void sysop_chat() {
  door_clear_screen();
  door_puts(message_table(message_index::chat_started));
  door_newline();
  while (door_info.exit_requested != 1) {
    const std::uint16_t from_caller = poll_remote_key();
    if (from_caller != 0) echo(from_caller);
    if (!poll_local_key()) continue;
    term.key_source = key_source_local;
    const std::uint16_t from_sysop = term.last_local_key;
    if (character_of(from_sysop) == 0) continue;
    if (from_sysop == control::escape) break;
    echo(from_sysop);
  }
  door_clear_screen();
  door_puts(message_table(message_index::chat_ended));
}
