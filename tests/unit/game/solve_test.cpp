// Solving the puzzle: the points for a correct answer by turns taken and word length, the
// loss for a wrong one and its floor at 0, what counts as the same answer, the verdicts
// and the whole banner on the screen, and the prompt.
#include "game/solve.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "door/text.h"
#include "game/banner.h"
#include "game/board.h"
#include "game/config.h"
#include "game/player_file.h"
#include "term/output.h"
#include "term/terminal.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/board_call.h"

namespace {

using board_testing::Picture;

class Solve : public board_testing::BoardCall {
 protected:
  void prepare(const char* word) {
    copy_text(game_data.puzzle_word, word);
    build_banner();
    door_color(7);
    draw_board();
  }
};

struct Answer {
  const char* name;
  const char* word;
  int tries;
  std::int32_t score_before;
  const char* keys;
  std::int32_t score_after;
  const char* verdict;  // the centred verdict without its leading spaces; null when wrong
  friend void PrintTo(const Answer& value, std::ostream* out) { *out << value.name; }
};

class Answers : public Solve, public ::testing::WithParamInterface<Answer> {};

TEST_P(Answers, ScoreAndVerdict) {
  const Answer& answer = GetParam();
  prepare(answer.word);
  board.tries_this_game = static_cast<std::int16_t>(answer.tries);
  player_file.record.score = answer.score_before;
  h.keyboard.type(answer.keys);

  ASSERT_TRUE(run([] { solve_puzzle(); }));

  EXPECT_EQ(player_file.record.score, answer.score_after);
  EXPECT_EQ(term.command_line[0], '\0');
  const bool correct = answer.verdict != nullptr;
  EXPECT_EQ(board.game_over, correct ? 1 : 0);
  // The verdict stands on row 22, in white, through the three-second pause.
  const std::string shown =
      correct
          ? std::string(
                static_cast<std::size_t>((80 - static_cast<int>(std::strlen(answer.verdict))) / 2),
                ' ') +
                answer.verdict
          : "                           Wrong, You Lose 5 Points !";
  const pc::TextScreen* paused = steady.first_showing(22, correct ? "Correct" : "Wrong");
  ASSERT_NE(paused, nullptr);
  EXPECT_EQ(testing_support::row_text(*paused, 22), shown);
  for (std::size_t column = 0; column < shown.size(); ++column) {
    EXPECT_EQ(paused->at(21, static_cast<int>(column)).attribute, 0x0F) << column + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Answers,
    ::testing::Values(
        // 50 - 2 per turn, never below 0, plus the word's 6 letters.
        Answer{"NoTurnYet", "ORANGE", 0, 0, "ORANGE\r", 56, "Correct for 56 Points!"},
        Answer{"TenTurns", "ORANGE", 10, 0, "ORANGE\r", 36, "Correct for 36 Points!"},
        Answer{"TwentyFiveTurns", "ORANGE", 25, 0, "ORANGE\r", 6, "Correct for 6 Points!"},
        Answer{"FortyTurns", "ORANGE", 40, 0, "ORANGE\r", 6, "Correct for 6 Points!"},
        Answer{"AddsToTheScore", "FIG", 1, 100, "FIG\r", 151, "Correct for 51 Points!"},
        // Letters in either case; an empty line asks again.
        Answer{"SmallLetters", "ORANGE", 0, 0, "orange\r", 56, "Correct for 56 Points!"},
        Answer{"WordInSmallLetters", "orange", 0, 0, "ORANGE\r", 56, "Correct for 56 Points!"},
        Answer{"EmptyLineAsksAgain", "ORANGE", 0, 0, "\rORANGE\r", 56, "Correct for 56 Points!"},
        // Anything else costs 5 points, and the score stops at 0.
        Answer{"Wrong", "ORANGE", 0, 20, "LEMON\r", 15, nullptr},
        Answer{"TrailingSpace", "ORANGE", 0, 20, "ORANGE \r", 15, nullptr},
        Answer{"LeadingSpace", "ORANGE", 0, 20, " ORANGE\r", 15, nullptr},
        Answer{"Shorter", "ORANGE", 0, 20, "ORANG\r", 15, nullptr},
        Answer{"ScoreOfThreeFallsToZero", "ORANGE", 0, 3, "LEMON\r", 0, nullptr},
        Answer{"ScoreOfZeroStaysZero", "ORANGE", 0, 0, "LEMON\r", 0, nullptr},
        Answer{"ScoreOfFiveFallsToZero", "ORANGE", 0, 5, "LEMON\r", 0, nullptr},
        // A damaged record's score at the ends of 32 bits stops there instead of wrapping.
        Answer{"WinAtTheTopStaysAtTheTop", "ORANGE", 0, 2147483600, "ORANGE\r", 2147483647,
               "Correct for 56 Points!"},
        Answer{"PenaltyAtTheBottomStopsAtZero", "ORANGE", 0, -2147483647 - 1, "LEMON\r", 0,
               nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

// The answer is echoed as typed; the line editor turns it into capitals when it ends.
TEST_F(Solve, PromptsInYellowAndEchoesInWhite) {
  prepare("ORANGE");
  h.keyboard.type("ora");

  EXPECT_FALSE(run([] { solve_puzzle(); }));

  Picture expected(0x07);
  expected.paint(22, 1, std::string(78, ' '), 0x0F)
      .paint(22, 1, "Enter your Complete Answer : ", 0x0E)
      .paint(22, 30, "ora", 0x0F);
  board_testing::expect_rows(h.screen(), expected, 22, 22);
  EXPECT_EQ(h.screen().cursor_row(), 21);
  EXPECT_EQ(h.screen().cursor_column(), 32);
}

TEST_F(Solve, CorrectAnswerShowsTheWholeBanner) {
  prepare("ORANGE");
  h.keyboard.type("ORANGE\r");

  ASSERT_TRUE(run([] { solve_puzzle(); }));

  // Rows 3 and 4 are blanked over the board; the seven banner rows stand on rows 5-11
  // from column 2, in white. ORANGE is 47 columns wide: 16 blanks to its left.
  for (int row = 3; row <= 4; ++row) EXPECT_EQ(testing_support::row_text(h.screen(), row), "");
  for (int row = 0; row < 7; ++row) {
    std::string pieces;
    for (int column = 0; column < 7; ++column) pieces += banner.banner_piece[row][column];
    EXPECT_EQ(h.screen().row_text(4 + row).substr(1, 77), pieces) << "banner row " << row;
    for (int column = 1; column < 78; ++column) {
      EXPECT_EQ(h.screen().at(4 + row, column).attribute, 0x0F) << row << "," << column;
    }
  }
  EXPECT_EQ(testing_support::row_text(h.screen(), 5),
            std::string(17, ' ') + "╓─────┐╓──────┐╓──────┐╓────┐╓─┐╓──────┐╓─────┐");
  EXPECT_EQ(h.screen().cursor_row(), 11);
  EXPECT_EQ(h.screen().cursor_column(), 1);
}

}  // namespace
