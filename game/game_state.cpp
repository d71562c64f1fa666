#include "game/game_state.h"

#include "game/banner.h"
#include "game/board.h"
#include "game/config.h"
#include "game/player_file.h"

GameState game_state;

// Back to the values at program start.
void game_state_reset() { game_state = GameState{}; }

void game_reset() {
  game_state_reset();
  game_data_reset();
  banner_reset();
  board_reset();
  player_file_reset();
}
