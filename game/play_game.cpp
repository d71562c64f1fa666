#include "game/play_game.h"

#include "clock/call_clock.h"
#include "game/banner.h"
#include "game/board.h"
#include "game/centring.h"
#include "game/colours.h"
#include "game/config.h"
#include "game/game_state.h"
#include "game/player_file.h"
#include "term/terminal.h"

namespace {
constexpr unsigned refusal_pause_ms = 2000;
}  // namespace

// Counts the request; refuses it with a message and a pause once the day's games are used
// up, otherwise starts a game.
void play_game() {
  ++game_state.games_today;
  if (game_state.games_today > game_state.games_per_day) {
    // Refused: the raised count stays in memory only; the player file is not touched.
    door_color(colour::light_cyan);
    door_newline();
    door_newline();
    door_color(colour::white);
    write_centred("Thats All Try Again Tommorrow", 1);
    door_pause_ms(refusal_pause_ms);
    return;
  }
  door_color(colour::white);
  door_newline();
  write_centred("Selecting Word, Please Wait", 1);
  shuffle_squares();
  deal_items();
  pick_puzzle_word();
  build_banner();
  draw_board();
  play_turns();
  save_player_record();
  // A game leaves no words of the menu line behind, so the menu is drawn anew after it.
  term.command_line[0] = '\0';
}
