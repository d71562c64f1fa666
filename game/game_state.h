// The game's own program-wide counters: how many games a caller may start in a day, and
// how many this caller has started today.
#pragma once

#include <cstdint>

struct GameState {
  std::int16_t games_per_day = 0;  // line 3 of OmPair.CNF; 0 when that file cannot be read
  std::int16_t games_today = 0;    // raised by every request to play, refused ones included
};
extern GameState game_state;
void game_state_reset();

// Puts every part of the game back to its state at program start, as the door library's
// reset does for the door (for tests; the program itself never needs it).
void game_reset();
