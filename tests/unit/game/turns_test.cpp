// The turn loop: which words select which squares, when a turn counts, the prompts that
// tell the two selections apart, the status line and the minutes cell by cell, solving
// and quitting from the prompt, and a call that ends at the prompt.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "door/text.h"
#include "game/banner.h"
#include "game/board.h"
#include "game/config.h"
#include "game/game_state.h"
#include "game/player_file.h"
#include "game/solve.h"
#include "term/output.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/board_call.h"
#include "tests/unit/game/game_call.h"

namespace {

using board_testing::Picture;

constexpr const char* opening_prompt = "Command: S)olve, Q)uit, (Selection #1):";
constexpr const char* first_prompt = "Command S)olve,Q)uit, (Selection #1):";
constexpr const char* second_prompt = "Command S)olve,Q)uit, (Selection #2):";

// The minutes part of the prompt row, as the door shows them now.
std::string minutes_text() {
  std::string text = "(";
  text += std::to_string(door_minutes_used() + door_info.minutes_used_before);
  text += " used, ";
  text += std::to_string(door_minutes_left() + door_info.credit_minutes);
  text += " left) ";
  return text;
}

// A board with no deal: squares 1 and 2 hold different items, 3 and 4 the same one, 21
// the wildcard; the rest hold items of their own. The word is ORANGE.
class Turns : public board_testing::BoardCall {
 protected:
  void SetUp() override {
    BoardCall::SetUp();
    for (int square = 1; square <= 21; ++square) {
      copy_text(board.square_item[square], "ITEM" + std::to_string(square));
    }
    copy_text(board.square_item[1], "PEAR");
    copy_text(board.square_item[2], "PLUM");
    copy_text(board.square_item[3], "FIG");
    copy_text(board.square_item[4], "Fig");
    copy_text(board.square_item[21], "WILDCARD");
    copy_text(game_data.puzzle_word, "ORANGE");
    build_banner();
    door_color(7);
    draw_board();
  }

  std::vector<int> open_squares() const {
    std::vector<int> open;
    for (int square = 1; square <= 21; ++square) {
      if (board.square_open[square] != 0) open.push_back(square);
    }
    return open;
  }
};

struct Selections {
  const char* name;
  const char* keys;
  std::int32_t score_before;
  std::vector<int> open;  // the squares open afterwards
  int tries;
  const char* prompt;  // the prompt shown last, or null when play_turns returned
  std::int32_t score_after;
  friend void PrintTo(const Selections& value, std::ostream* out) { *out << value.name; }
};

class SelectsSquares : public Turns, public ::testing::WithParamInterface<Selections> {};

TEST_P(SelectsSquares, OpensCountsAndPrompts) {
  const Selections& line = GetParam();
  player_file.record.score = line.score_before;
  h.keyboard.type(line.keys);

  const bool returned = run([] { play_turns(); });

  EXPECT_EQ(returned, line.prompt == nullptr);
  EXPECT_EQ(open_squares(), line.open);
  EXPECT_EQ(board.tries_this_game, line.tries);
  EXPECT_EQ(player_file.record.score, line.score_after);
  EXPECT_EQ(board.game_over, line.prompt == nullptr ? 1 : 0);
  if (line.prompt != nullptr) {
    EXPECT_EQ(testing_support::row_text(h.screen(), 22), minutes_text() + line.prompt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SelectsSquares,
    ::testing::Values(
        // A square already open is ignored, the pending first selection included.
        Selections{"SameSquareTwice", "5\r5\r", 0, {5}, 0, second_prompt, 0},
        // Off the board, or not a number: ignored.
        Selections{"ZeroTwentyTwoAndAWord", "0\r22\rABC\r", 0, {}, 0, opening_prompt, 0},
        Selections{"EmptyLine", "\r", 0, {}, 0, opening_prompt, 0},
        // The leading digits of a word name the square.
        Selections{"LeadingDigits", "7X\r", 0, {7}, 0, second_prompt, 0},
        Selections{"OnlyTheFirstWord", "1 2\r", 0, {1}, 0, second_prompt, 0},
        // A pair that does not match is covered again and can be chosen again.
        Selections{"NoMatchCoversBoth", "1\r2\r", 0, {}, 1, first_prompt, 0},
        Selections{"ChosenAgainAfterNoMatch", "1\r2\r1\r", 0, {1}, 1, second_prompt, 0},
        Selections{"MatchStaysOpen", "3\r4\r3\r", 0, {3, 4}, 1, first_prompt, 0},
        Selections{"WildcardMatchesAny", "21\r9\r", 0, {9, 21}, 1, first_prompt, 0},
        // A turn is counted at the second selection only.
        Selections{"TurnCountsAtTheSecond", "1\r2\r3\r", 0, {3}, 1, second_prompt, 0},
        Selections{"TwoTurns", "1\r2\r2\r1\r", 0, {}, 2, first_prompt, 0},
        // A wrong answer between the selections leaves the first one pending.
        Selections{"WrongAnswerKeepsSelection", "1\rS\rLEMON\r", 12, {1}, 0, second_prompt, 7},
        // Solving or quitting ends the loop; any word beginning with Q or S will do.
        Selections{"Quit", "5\rq\r", 0, {5}, 0, nullptr, 0},
        Selections{"QuitWord", "QUIT\r", 0, {}, 0, nullptr, 0},
        Selections{"Solved", "solve\rorange\r", 0, {}, 0, nullptr, 56},
        // -5, -5, then 50 - 2 x 1 turn + 6 letters.
        Selections{
            "TwoWrongThenSolved", "s\rLIME\rs\rPEACH\r1\r2\rs\rORANGE\r", 20, {}, 1, nullptr, 64}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Turns, StatusLineAndPromptInTheirColours) {
  player_file.record.score = 1234;
  game_state.games_today = 2;
  game_state.games_per_day = 5;
  door_info.minutes_used_before = 7;
  door_info.credit_minutes = 3;
  h.keyboard.type("1\r2\r");

  EXPECT_FALSE(run([] { play_turns(); }));

  Picture expected(0x07);
  expected.paint(18, 5, "(", 0x0E)
      .paint(18, 6, "Tries this Game = ", 0x0A)
      .paint(18, 24, "1", 0x0C)
      .paint(18, 25, ")", 0x0E)
      .paint(18, 26, "     ", 0x0E)  // blanks after a value, so a shorter one leaves nothing
      .paint(18, 31, "(", 0x0E)
      .paint(18, 32, "Current Score = ", 0x0A)
      .paint(18, 48, "1234", 0x0C)
      .paint(18, 52, ")", 0x0E)
      .paint(18, 53, "  ", 0x0E)
      .paint(18, 55, "(", 0x0E)
      .paint(18, 56, "Game ", 0x0A)
      .paint(18, 61, "2", 0x0C)
      .paint(18, 62, " of ", 0x0A)
      .paint(18, 66, "5", 0x0C)
      .paint(18, 67, ")", 0x0E);
  board_testing::expect_rows(h.screen(), expected, 18, 18);

  // Row 22: blanked in yellow (the colour the status line left), then the minutes in light
  // grey and the prompt in white; the cursor waits after the prompt.
  const std::string minutes = minutes_text();
  EXPECT_EQ(minutes, "(7 used, 63 left) ");
  Picture prompt_row(0x07);
  prompt_row.paint(22, 1, std::string(78, ' '), 0x0E)
      .paint(22, 1, minutes, 0x07)
      .paint(22, 1 + static_cast<int>(minutes.size()), std::string(first_prompt) + " ", 0x0F);
  board_testing::expect_rows(h.screen(), prompt_row, 22, 22);
  EXPECT_EQ(h.screen().cursor_row(), 21);
  EXPECT_EQ(h.screen().cursor_column(), static_cast<int>(minutes.size() + 38));
}

TEST_F(Turns, StartsEachGameAfresh) {
  board.tries_this_game = 9;
  board.game_over = 1;
  for (auto& open : board.square_open) open = 1;
  EXPECT_FALSE(run([] { play_turns(); }));
  EXPECT_EQ(board.tries_this_game, 0);
  EXPECT_EQ(board.game_over, 0);
  EXPECT_EQ(open_squares(), std::vector<int>{});
}

TEST_F(Turns, CallEndingAtThePromptLeavesThroughTheQuitPath) {
  game_testing::CarrierDropsWhenIdle line(h);
  h.keyboard.type("1\r");
  const std::optional<int> status = game_testing::run_until_done([] {
    play_turns();
    return -1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(open_squares(), std::vector<int>{1});
}

}  // namespace

namespace {

// A score that loses a digit is drawn whole: nothing of the longer value stays behind.
TEST_F(Turns, ShorterScoreLeavesNothingOfTheLongerOne) {
  player_file.record.score = 10;
  h.keyboard.type("s\rLIME\rq\r");
  EXPECT_TRUE(run([] { play_turns(); }));
  EXPECT_EQ(player_file.record.score, 5);
  const std::string status = testing_support::row_text(h.screen(), 18);
  EXPECT_NE(status.find("(Current Score = 5)     (Game"), std::string::npos) << status;
}

// Without a puzzle word (no word file) no answer is correct: the empty line judged when
// the call ends at the answer prompt earns nothing.
TEST_F(Turns, EmptyWordIsNeverSolved) {
  game_data.puzzle_word[0] = '\0';
  player_file.record.score = 20;
  door_info.exit_requested = 1;
  EXPECT_TRUE(run([] { solve_puzzle(); }));
  EXPECT_EQ(player_file.record.score, 15);
  EXPECT_EQ(board.game_over, 0);
}

}  // namespace
