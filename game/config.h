// The sysop's data files beside the program, read line by line in text mode (a line ends
// with CR LF or LF; a Ctrl-Z ends the text; a last line without a line break still
// counts; a line longer than what is kept is one line, its rest passed over):
//   OmPair.CNF  lines 1 and 2 reserved; line 3 the games a caller may start in a day
//   OmPair.ITM  lines 1-10 the ten items hidden on the board, at most 10 characters each
//   OmPair.WRD  one puzzle word per line, one chosen for each game; a line that cannot be
//               played (empty, longer than 79 characters, not letters A-Z or a-z only
//               once the blanks around it are dropped, or a banner wider than 79 columns)
//               is passed over
#pragma once

#include <cstdint>

struct GameData {
  // Slots 0-9 from lines 1-10 of OmPair.ITM, slot 10 "WILDCARD"; at most 10 characters.
  char item_list[11][12] = {};
  // The hidden word of the current game, at most 79 characters.
  char puzzle_word[80] = "";
};
extern GameData game_data;
void game_data_reset();

void load_config();
void load_items();
void pick_puzzle_word();
