#include "game/solve.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "game/banner.h"
#include "game/board.h"
#include "game/centring.h"
#include "game/colours.h"
#include "game/config.h"
#include "game/player_file.h"
#include "game/saturating.h"
#include "term/command_line.h"
#include "term/output.h"
#include "term/terminal.h"

namespace {

constexpr std::int32_t base_points = 50;
constexpr std::int32_t points_per_turn = 2;
constexpr std::int32_t wrong_answer_loss = 5;
constexpr unsigned verdict_pause_ms = 3000;
constexpr unsigned banner_pause_ms = 5000;

constexpr int prompt_row = 22;
constexpr int prompt_width = 78;
constexpr int prompt_colour = colour::yellow;
constexpr int answer_colour = colour::white;
constexpr int verdict_colour = colour::white;
constexpr const char* answer_prompt = "Enter your Complete Answer : ";
// The leading spaces are part of the message.
constexpr const char* wrong_text = "                           Wrong, You Lose 5 Points !";

// Asks for the answer until a line comes (or an extended key ends one, or the call must
// end); the answer is then in command_line.
void read_answer() {
  for (;;) {
    door_gotoxy(prompt_row, 1);
    write_spaces(prompt_width);
    door_gotoxy(prompt_row, 1);
    door_color(prompt_colour);
    door_ansi_puts(answer_prompt);
    door_color(answer_colour);
    door_get_command();
    if (door_info.exit_requested == 1 || term.command_line[0] != '\0' || term.extended_key != 0)
      return;
  }
}

// The points a correct answer earns: fewer for each turn taken, but never below nothing,
// and one more for each letter of the word.
std::int32_t points_for_solution() {
  std::int32_t points = base_points - points_per_turn * board.tries_this_game;
  if (points <= 0) points = 0;
  return points + static_cast<std::int32_t>(std::strlen(game_data.puzzle_word));
}

}  // namespace

void solve_puzzle() {
  read_answer();
  std::int32_t& score = player_file.record.score;
  // With no word (OmPair.WRD unreadable from the first game on) nothing is a correct
  // answer: an empty line must not earn points.
  if (game_data.puzzle_word[0] != '\0' &&
      same_text_ignoring_case(term.command_line, game_data.puzzle_word)) {
    const std::int32_t points = points_for_solution();
    // A damaged record's score near the top of 32 bits stays at the top.
    score = saturating_add32(score, points);
    char verdict[40];
    std::snprintf(verdict, sizeof verdict, "Correct for %ld Points!", static_cast<long>(points));
    door_gotoxy(prompt_row, 1);
    door_color(verdict_colour);
    write_centred(verdict);
    door_pause_ms(verdict_pause_ms);
    show_whole_banner();
    door_pause_ms(banner_pause_ms);
    board.game_over = 1;
    term.command_line[0] = '\0';
    return;
  }
  score = saturating_add32(score, -wrong_answer_loss);
  door_gotoxy(prompt_row, 1);
  door_color(verdict_colour);
  door_ansi_puts(wrong_text);
  if (score <= 0) score = 0;
  door_pause_ms(verdict_pause_ms);
  term.command_line[0] = '\0';
}
