// The game's one fatal error: a player file that cannot be opened.
#include "clock/call_clock.h"
#include "door/door_exit.h"
#include "game/centring.h"
#include "game/player_file.h"
#include "game/quit_path.h"
#include "term/output.h"

namespace {
constexpr int lines_before = 5;
constexpr int lines_after = 4;
constexpr unsigned message_pause_ms = 3000;
}  // namespace

void fatal_file_error() {
  door_clear_screen();
  for (int i = 0; i < lines_before; ++i) door_newline();
  // The message's own line feed counts in its length when it is centred.
  write_centred(player_file.error_text);
  door_pause_ms(message_pause_ms);
  for (int i = 0; i < lines_after; ++i) door_newline();
  door_close();
  end_program(0, CallEnd::file_error);
}
