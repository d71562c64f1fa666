// The board: the deal from a known order, the shuffle's order and its independence from one
// board to the next within a second, the board drawn cell by cell, an item shown in its box
// and covered again, and the verdict on a pair.
#include "game/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "door/text.h"
#include "game/banner.h"
#include "game/config.h"
#include "game/random.h"
#include "term/output.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/board_call.h"

namespace {

using board_testing::interior_column;
using board_testing::Picture;
using board_testing::square_row;

class Board : public board_testing::BoardCall {};

// ---- The deal ----

void name_items() {
  for (int i = 0; i < 10; ++i) {
    copy_text(game_data.item_list[i], "ITEM" + std::to_string(i));
  }
  copy_text(game_data.item_list[10], "WILDCARD");
}

TEST_F(Board, DealsEachItemOnTwoSquaresAndTheWildcardOnOne) {
  name_items();
  constexpr std::array<std::int16_t, 21> order = {4,  0,  20, 1,  2,  3,  5,  6,  7,  8, 9,
                                                  10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  std::copy(order.begin(), order.end(), board.deal_order);

  deal_items();

  // The first three places of the order: squares 5, 1 and 21 get items 0, 1 and 2.
  EXPECT_STREQ(board.square_item[5], "ITEM0");
  EXPECT_STREQ(board.square_item[1], "ITEM1");
  EXPECT_STREQ(board.square_item[21], "ITEM2");
  // Places 10-19 (squares 10-19 here) hold the items again; the last place the wildcard.
  EXPECT_STREQ(board.square_item[10], "ITEM0");
  EXPECT_STREQ(board.square_item[11], "ITEM1");
  EXPECT_STREQ(board.square_item[20], "WILDCARD");
  for (int i = 0; i < 10; ++i) {
    const std::string item = "ITEM" + std::to_string(i);
    int squares = 0;
    for (int square = 1; square <= 21; ++square) squares += item == board.square_item[square];
    EXPECT_EQ(squares, 2) << item;
  }
}

// The order the shuffle must deal from a seed: each draw x scaled to 0..20 as
// (x * 21) / 32768, drawn again while already taken.
std::vector<int> order_from_seed(std::uint32_t seed) {
  game_srand(seed);
  std::vector<int> order;
  while (order.size() < 21) {
    const int r = static_cast<int>((static_cast<std::int32_t>(game_rand()) * 21) / 32768);
    if (std::find(order.begin(), order.end(), r) == order.end()) order.push_back(r);
  }
  return order;
}

TEST_F(Board, ShuffleSeedsAfreshAndOrdersAllSquares) {
  const std::vector<int> expected = order_from_seed(fresh_seed());
  shuffle_squares();
  EXPECT_EQ(std::vector<int>(board.deal_order, board.deal_order + 21), expected);
  std::vector<int> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 21; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);

  // Another second, another order.
  h.clock.set_local_time({2027, 3, 4, 4, 18, 5, 9, 0});
  const std::vector<int> later = order_from_seed(fresh_seed());
  shuffle_squares();
  EXPECT_EQ(std::vector<int>(board.deal_order, board.deal_order + 21), later);
  EXPECT_NE(later, expected);
}

// Boards dealt within one second are independent of each other: over 1000 shuffles at
// moments 997 us apart, all in the same second of the clock, the wildcard's place falls
// on each of the 21 squares about equally often, within the mean +- 5 standard
// deviations of the binomial (1000, 1/21).
TEST_F(Board, BoardsInOneSecondAreDealtIndependently) {
  h.clock.set_local_time({2026, 12, 22, 2, 10, 0, 0, 0});
  const std::uint32_t second = clock_seconds();
  constexpr int shuffles = 1000;
  std::array<int, 21> wildcard_at{};
  for (int i = 0; i < shuffles; ++i) {
    h.clock.advance(std::chrono::microseconds{997});
    shuffle_squares();
    ++wildcard_at[static_cast<std::size_t>(board.deal_order[20])];
  }
  ASSERT_EQ(clock_seconds(), second) << "every shuffle within the same second";
  const double mean = shuffles / 21.0;                                  // 47.6
  const double sigma = std::sqrt(shuffles * (1 / 21.0) * (20 / 21.0));  // 6.74
  for (int square = 0; square < 21; ++square) {
    const int count = wildcard_at[static_cast<std::size_t>(square)];
    EXPECT_GE(count, mean - 5 * sigma) << "square " << square + 1;
    EXPECT_LE(count, mean + 5 * sigma) << "square " << square + 1;
  }
}

// ---- The board on the screen ----

TEST_F(Board, DrawsTwentyOneNumberedBoxesInTheirColours) {
  door_color(7);
  draw_board();
  board_testing::expect_rows(h.screen(), Picture{}.board(), 1, 23);
}

struct ShownItem {
  const char* name;
  int square;
  const char* item;
  int offset;  // the item's first column, counted from the first interior column
  friend void PrintTo(const ShownItem& value, std::ostream* out) { *out << value.name; }
};

class ShowsItem : public Board, public ::testing::WithParamInterface<ShownItem> {};

TEST_P(ShowsItem, InBoxThenCovered) {
  const ShownItem& shown = GetParam();
  copy_text(board.square_item[shown.square], shown.item);
  door_color(7);
  draw_board();

  show_square_item(shown.square);

  Picture expected;
  expected.board()
      .paint(square_row(shown.square), interior_column(shown.square), "        ", 0x0F)
      .paint(square_row(shown.square), interior_column(shown.square) + shown.offset, shown.item,
             0x0E);
  board_testing::expect_rows(h.screen(), expected, 1, 23);

  // Covering writes the blanks in the colour in use (white after the item) and the number;
  // where an item longer than the interior ran over the box's edge, the board is whole again.
  cover_square(shown.square);
  Picture covered;
  covered.board()
      .paint(square_row(shown.square), interior_column(shown.square), "        ", 0x0F)
      .number(shown.square);
  board_testing::expect_rows(h.screen(), covered, 1, 23);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ShowsItem,
    ::testing::Values(ShownItem{"FourLettersTwoIn", 1, "PEAR", 2},
                      ShownItem{"FiveLettersOneIn", 9, "APPLE", 1},
                      ShownItem{"SixLettersOneIn", 10, "BANANA", 1},
                      ShownItem{"EightLettersFirstColumn", 21, "ELEPHANT", 0},
                      // Longer items run over the box's right edge and the gap after it.
                      ShownItem{"TenLettersOverTheEdge", 14, "WATERMELON", 0},
                      ShownItem{"NineLettersOverTheEdge", 8, "PINEAPPLE", 0},
                      ShownItem{"OneLetter", 7, "X", 3}, ShownItem{"EmptyItem", 15, "", 4}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- The verdict on a pair ----

struct Pair {
  const char* name;
  const char* first_item;
  const char* second_item;
  bool match;
  friend void PrintTo(const Pair& value, std::ostream* out) { *out << value.name; }
};

class JudgesPair : public Board, public ::testing::WithParamInterface<Pair> {};

TEST_P(JudgesPair, ShowsTheVerdict) {
  const Pair& pair = GetParam();
  constexpr int first = 2;
  constexpr int second = 17;
  copy_text(board.square_item[first], pair.first_item);
  copy_text(board.square_item[second], pair.second_item);
  copy_text(game_data.puzzle_word, "ORANGE");
  build_banner();
  door_color(7);
  draw_board();
  board.square_open[first] = 1;
  show_square_item(first);
  board.square_open[second] = 1;
  show_square_item(second);

  ASSERT_TRUE(run([&] { check_match(first, second); }));

  // During the two-second pause the verdict stands centred on row 16.
  const std::string verdict = pair.match ? "Match!" : "Sorry, No Match";
  const pc::TextScreen* paused = steady.first_showing(16, verdict);
  ASSERT_NE(paused, nullptr);
  const int lead = (80 - static_cast<int>(verdict.size())) / 2;
  const std::uint8_t colour = pair.match ? 0x0F : 0x0C;
  EXPECT_EQ(testing_support::row_text(*paused, 16),
            std::string(static_cast<std::size_t>(lead), ' ') + verdict);
  for (int column = 0; column < lead + static_cast<int>(verdict.size()); ++column) {
    EXPECT_EQ(paused->at(15, column).attribute, colour) << "column " << column + 1;
  }
  // Then it is wiped, in the same colour.
  EXPECT_EQ(testing_support::row_text(h.screen(), 16), "");
  for (int column = 0; column < lead + static_cast<int>(verdict.size()); ++column) {
    EXPECT_EQ(h.screen().at(15, column).attribute, colour) << "column " << column + 1;
  }

  EXPECT_EQ(board.square_open[first], pair.match ? 1 : 0);
  EXPECT_EQ(board.square_open[second], pair.match ? 1 : 0);
  if (pair.match) {
    // The banner's slices stand in place of both boxes (square 2: banner row 0 on screen
    // row 5; square 17: banner rows 4 and 5 on rows 9 and 10).
    EXPECT_EQ(h.screen().row_text(4).substr(12, 11), banner.banner_piece[0][1]);
    EXPECT_EQ(h.screen().row_text(8).substr(23, 11), banner.banner_piece[4][2]);
    EXPECT_EQ(h.screen().row_text(9).substr(23, 11), banner.banner_piece[5][2]);
  } else {
    // Both show their numbers again: the first on an interior blanked in the verdict's
    // colour, the second in the white that covering the first left.
    Picture covered;
    covered.board()
        .paint(square_row(first), interior_column(first), "        ", 0x0C)
        .paint(square_row(second), interior_column(second), "        ", 0x0F)
        .number(first)
        .number(second);
    board_testing::expect_rows(h.screen(), covered, 3, 11);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Items, JudgesPair,
    ::testing::Values(Pair{"SameItem", "APPLE", "APPLE", true},
                      Pair{"CaseIgnored", "Apple", "APPLE", true},
                      Pair{"WildcardFirst", "WILDCARD", "PEAR", true},
                      Pair{"WildcardSecondInSmallLetters", "PEAR", "wildcard", true},
                      Pair{"EmptyItems", "", "", true},
                      Pair{"DifferentItems", "PEAR", "PEACH", false},
                      Pair{"OnlyLettersFoldCase", "\x84PFEL", "\x8EPFEL", false},
                      Pair{"TrailingBlankCounts", "PEAR", "PEAR ", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
