// The sysop's data files beside the program: OmPair.CNF (the games a caller may start in
// a day, on its third line) and OmPair.ITM (the ten items hidden on the board).
//
// So far neither is read: games_per_day stays 0 (every request to play is refused) and
// the items stay empty.
#pragma once

void load_config();
void load_items();
