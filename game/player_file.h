// The player file OmPair.USR: one record per caller who ever played (score, date of the
// last game, games started that day), shared by every node; the caller's record, held
// for the whole run; the score board built from the file; and the game's one fatal error.
//
//   player_file.cpp   create_user_file, find_player_record, save_player_record
//   record_update.h   what a save writes: this call's changes on the record as stored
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
  // What the file held when this call last read or wrote the record: the score, and
  // the date and count of games, from which this call's changes are told.
  PlayerRecord stored{};
  std::int16_t games_unsaved = 0;  // games started since the record was last written
};
extern PlayerFile player_file;
void player_file_reset();

// Creates OmPair.USR with its header record when it is missing.
void create_user_file();
// Loads the caller's record, or appends a new one, and sets player_slot.
void find_player_record();
// Counts a game the caller starts, for the next save.
void count_started_game();
// Writes the caller's record back: this call's changes since the last save (points, games
// started) applied under the record's lock to the record as stored now, dated today. The
// record in memory, and games_today, then hold what was written.
void save_player_record();
// Whether the record holds changes not yet written (a game started since the last save).
bool player_record_unsaved();
// The S command: the score board, highest score first.
void show_score_board();
// Negative when `first` has the higher score, positive when `second` has, 0 when equal.
int compare_scores(const PlayerRecord& first, const PlayerRecord& second);
// Shows error_text centred, waits 3 seconds and closes the door; the program ends with
// exit status 0.
[[noreturn]] void fatal_file_error();
