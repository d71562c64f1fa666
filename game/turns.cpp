// The turn loop of a game: the status line and the prompt, two selections per turn, and
// the commands to solve the puzzle or quit the game.
#include <cstdint>
#include <cstdio>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "game/board.h"
#include "game/centring.h"
#include "game/colours.h"
#include "game/game_state.h"
#include "game/player_file.h"
#include "game/quit_path.h"
#include "game/solve.h"
#include "term/command_line.h"
#include "term/output.h"
#include "term/terminal.h"

namespace {

constexpr int status_row = 18;
constexpr int tries_column = 5;
constexpr int score_column = 31;
constexpr int games_column = 55;
constexpr int prompt_row = 22;
constexpr int prompt_width = 78;  // the prompt row is blanked this far before each prompt

constexpr int bracket_colour = colour::yellow;
constexpr int label_colour = colour::light_green;
constexpr int value_colour = colour::light_red;
constexpr int minutes_colour = colour::light_grey;
constexpr int prompt_colour = colour::white;

// The prompt tells which selection is awaited. The first prompt of a game is worded a
// little differently from the one after each turn.
constexpr const char* opening_prompt = "Command: S)olve, Q)uit, (Selection #1): ";
constexpr const char* first_selection_prompt = "Command S)olve,Q)uit, (Selection #1): ";
constexpr const char* second_selection_prompt = "Command S)olve,Q)uit, (Selection #2): ";

constexpr char quit_key = 'Q';
constexpr char solve_key = 'S';
constexpr int largest_parsed = 9999;  // more digits cannot name a square anyway

// Writes a text in a colour.
void put(int colour_number, const char* text) {
  door_color(colour_number);
  door_ansi_puts(text);
}

// Writes a number in decimal in the values' colour; returns how many digits it took.
int put_value(long value) {
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%ld", value);
  put(value_colour, digits);
  return length;
}

// The widest a value of the status line is drawn: a part is padded with blanks to this,
// so that a value that got shorter (a score of 10 that fell to 5) leaves nothing of the
// longer one behind.
constexpr int status_value_width = 6;

// Blanks after a value that took `length` characters, up to status_value_width.
void pad_value(int length) {
  if (length < status_value_width) write_spaces(status_value_width - length);
}

// The status line: the turns of this game, the caller's score, and today's game count
// against the day's limit, each in brackets.
void draw_status_line() {
  door_gotoxy(status_row, tries_column);
  put(bracket_colour, "(");
  put(label_colour, "Tries this Game = ");
  const int tries_length = put_value(board.tries_this_game);
  put(bracket_colour, ")");
  pad_value(tries_length);

  door_gotoxy(status_row, score_column);
  put(bracket_colour, "(");
  put(label_colour, "Current Score = ");
  const int score_length = put_value(player_file.record.score);
  put(bracket_colour, ")");
  pad_value(score_length);

  door_gotoxy(status_row, games_column);
  put(bracket_colour, "(");
  put(label_colour, "Game ");
  put_value(game_state.games_today);
  put(label_colour, " of ");
  put_value(game_state.games_per_day);
  put(bracket_colour, ")");
}

// Blanks the prompt row, shows the call's minutes used and left, and asks for a command.
void prompt_for_command(const char* prompt) {
  door_gotoxy(prompt_row, 1);
  write_spaces(prompt_width);
  door_gotoxy(prompt_row, 1);
  door_color(minutes_colour);
  game_printf("(%d used, %d left) ", door_minutes_used() + door_info.minutes_used_before,
              door_minutes_left() + door_info.credit_minutes);
  door_color(prompt_colour);
  door_ansi_puts(prompt);
  door_get_command();
}

// The square a word names: the value of its leading decimal digits, 0 when it has none.
int square_named(const char* word) {
  int value = 0;
  for (; *word >= '0' && *word <= '9'; ++word) {
    value = value * 10 + (*word - '0');
    if (value > largest_parsed) value = largest_parsed;
  }
  return value;
}

}  // namespace

// Runs the game's turns until the caller quits it or solves the puzzle, or the call must
// end. Only the first word of each line is used; the others are dropped.
void play_turns() {
  int first_selection = 0;
  const char* prompt = opening_prompt;
  board.tries_this_game = 0;
  board.game_over = 0;
  for (std::uint16_t& open : board.square_open) open = 0;

  while (door_info.exit_requested != 1) {
    term.command_line[0] = '\0';
    draw_status_line();
    prompt_for_command(prompt);
    if (door_info.exit_requested != 1 && term.command_line[0] == '\0' && term.extended_key == 0)
      continue;
    door_gotoxy(prompt_row, 1);
    if (door_info.exit_requested == 1) quit_to_bbs();
    if (door_next_param() == 0) continue;
    door_newline();

    const char key = term.command_word[0];
    if (key == quit_key) {
      board.game_over = 1;
      return;
    }
    if (key == solve_key) {
      solve_puzzle();
      if (board.game_over == 1) return;
      continue;
    }
    // A number off the board, or a square already open (the pending first selection, a
    // matched pair), is ignored without a word.
    const int square = square_named(term.command_word);
    if (square < 1 || square > square_count || board.square_open[square] != 0) continue;
    board.square_open[square] = 1;
    show_square_item(square);
    if (first_selection == 0) {
      first_selection = square;
      prompt = second_selection_prompt;
      continue;
    }
    check_match(first_selection, square);
    prompt = first_selection_prompt;
    first_selection = 0;
    ++board.tries_this_game;
  }
}
