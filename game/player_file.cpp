#include "game/player_file.h"

#include "game/colours.h"
#include "term/prompts.h"
#include "term/terminal.h"

PlayerFile player_file;

// Back to the state at program start: no record, no slot.
void player_file_reset() { player_file = PlayerFile{}; }

// Creates OmPair.USR with its header record when it is missing (not yet: nothing is done).
void create_user_file() {}

// Loads the caller's record (not yet: the record stays empty, with no game on record).
void find_player_record() {}

// Writes the caller's record back (not yet: nothing is written).
void save_player_record() {}

// Shows the score board: OmPair.SCR as it was last written (rebuilding it from the player
// file comes with the file itself). The word after S on the menu line is the display's
// option, as for every paged display.
void show_score_board() {
  door_clear_screen();
  door_color(colour::white);
  door_show_file("OmPair.SCR");
  door_gotoxy(23, 1);
  door_press_enter();
}
