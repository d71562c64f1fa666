// The player file OmPair.USR: one record per caller who ever played (score, date of the
// last game, games started that day), shared by every node; the caller's record, held
// for the whole run; the score board built from the file; and the game's one fatal error.
//
//   player_file.cpp   create_user_file, find_player_record, save_player_record
//   player_record.h   the record's 41 bytes on disk and the header's marker
//   user_file.h       the file's opens, reads, appends and locked writes
//   score_board.cpp   compare_scores, show_score_board (through OmPair.SCR)
//   fatal_error.cpp   fatal_file_error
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
  std::int16_t player_slot = 0;  // 1-based position of the record in the file; 0: none
  char error_text[81] = "";      // the message fatal_file_error shows
};
extern PlayerFile player_file;
void player_file_reset();

// Creates OmPair.USR with its header record when it is missing.
void create_user_file();
// Loads the caller's record, or appends a new one, and sets player_slot.
void find_player_record();
// Writes the caller's record back, with today's date and games_today.
void save_player_record();
// The S command: the score board, highest score first.
void show_score_board();
// Negative when `first` has the higher score, positive when `second` has, 0 when equal.
int compare_scores(const PlayerRecord& first, const PlayerRecord& second);
// Shows error_text centred, waits 3 seconds and closes the door; the program ends with
// exit status 0.
[[noreturn]] void fatal_file_error();
