// The board: 21 numbered squares hiding ten items twice each and one WILDCARD, the turns
// of two selections, and the judging of each pair.
//
// Screen places (rows and columns from 1), for square n in board row r = (n - 1) / 7 and
// board column c = n - 7r:
//   box of the square    rows 3 + 3r to 5 + 3r, columns 11c - 9 to 11c
//   interior             row 4 + 3r, columns 11c - 8 to 11c - 1
//   square number        row 4 + 3r, from column 11c - 5
//   verdict on a pair    row 16
//   status line          row 18
//   prompt               row 22
//
// board.cpp       the deal, the judging of a pair, game_printf
// board_screen.cpp the board's drawing and the showing and covering of a square
// turns.cpp       the turn loop and its status line
#pragma once

#include <cstdint>

inline constexpr int square_count = 21;
inline constexpr int squares_per_row = 7;

struct BoardState {
  std::int16_t deal_order[square_count] = {};        // a permutation of 0..20, one per game
  char square_item[square_count + 1][20] = {};       // 1-based: square_item[1] .. square_item[21]
  std::uint16_t square_open[square_count + 1] = {};  // 1-based; 1 while shown or matched
  std::int16_t tries_this_game = 0;                  // completed turns (pairs of selections)
  std::uint16_t game_over = 0;  // 1 once the caller quits the game or solves it
};
extern BoardState board;
void board_reset();

void shuffle_squares();
void deal_items();
void draw_board();
void show_square_item(int square);
void cover_square(int square);
void check_match(int first, int second);
void play_turns();
// Formats a line of at most 81 characters and sends it with door_puts.
[[gnu::format(printf, 1, 2)]] void game_printf(const char* format, ...);

// Whether two items are the same, the letters a to z counting as A to Z and every other
// character compared exactly (the rule for pairs and for the puzzle's answer).
bool same_text_ignoring_case(const char* a, const char* b);
