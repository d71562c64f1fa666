#include "game/game_state.h"

#include "game/player_file.h"

GameState game_state;

// Back to the values at program start.
void game_state_reset() { game_state = GameState{}; }

void game_reset() {
  game_state_reset();
  player_file_reset();
}
