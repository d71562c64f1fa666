#include "game/play_game.h"

#include "clock/call_clock.h"
#include "game/banner.h"
#include "game/board.h"
#include "game/centring.h"
#include "game/colours.h"
#include "game/config.h"
#include "game/game_state.h"
#include "game/player_file.h"
#include "game/saturating.h"
#include "term/output.h"
#include "term/terminal.h"

namespace {
constexpr unsigned refusal_pause_ms = 2000;
}  // namespace

// Counts the request; refuses it with a message and a pause once the day's games are used
// up, otherwise starts a game. The game counts from its start: a call that ends during it
// still saves it (quit_to_bbs).
void play_game() {
  // Compared before the count is stored: a count at the top of its 16 bits stays there
  // and still exceeds every limit, where a raised one would wrap round below it.
  const bool refused = game_state.games_today + 1 > game_state.games_per_day;
  game_state.games_today = saturating_add16(game_state.games_today, 1);
  if (refused) {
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
  count_started_game();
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
