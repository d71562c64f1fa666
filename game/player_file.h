// The player file OmPair.USR: one record per caller who ever played (score, date of the
// last game, games started that day), shared by every node, and the score board built
// from it.
//
// So far the file itself is not read or written: the caller starts with an empty record
// (no game on record), and the score board shows OmPair.SCR as it was last written.
#pragma once

#include <cstdint>

// One record of the player file (41 bytes on disk, little-endian, no gaps, in this order).
struct PlayerRecord {
  std::int32_t score = 0;           // never below 0
  char name[26] = "";               // the caller's user_name, at most 25 characters
  char last_game_date[9] = "";      // MM/DD/YY of the last game played
  std::int16_t games_that_day = 0;  // games started on that date
};

struct PlayerFile {
  PlayerRecord record{};         // the caller's, held for the whole run
  std::int16_t player_slot = 0;  // 1-based position of the record in the file
};
extern PlayerFile player_file;
void player_file_reset();

void create_user_file();
void find_player_record();
void save_player_record();
void show_score_board();
