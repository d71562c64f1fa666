// A whole game on a local call in colour, from the program's start through the menu to the solved
// word and back to the BBS, played by a caller who types when the door asks. The test
// fixes the time at which the game starts; the caller reads the deal and the word from the
// game once it is dealt (both are drawn afresh at that moment); the board, the status
// line and the banner are checked on the sysop's screen, and the caller's record in
// OmPair.USR afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "game/banner.h"
#include "game/board.h"
#include "game/config.h"
#include "game/game_state.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/board_call.h"
#include "tests/unit/game/game_call.h"

namespace {

using board_testing::Picture;
using board_testing::square_row;
using game_testing::shows;

// The caller: each step's keys go out once every earlier key was taken and the door has
// since waited 3 seconds (longer than any pause of the game); a step may first act, as
// fixing the clock just before the game starts or reading the deal, and its keys may be
// worked out only then.
class Caller final : public pc::HostEndpoint {
 public:
  struct Step {
    Step(std::string text, std::function<void()> act)
        : keys([text] { return text; }), before(std::move(act)) {}
    explicit Step(std::function<std::string()> later) : keys(std::move(later)) {}
    std::function<std::string()> keys;
    std::function<void()> before;
  };
  Caller(testing_support::DoorHarness& harness, std::vector<Step> steps)
      : harness_(harness), steps_(std::move(steps)), idle_since_(harness.clock.now()) {
    harness_.machine.add_endpoint(*this);
  }
  ~Caller() override { harness_.machine.remove_endpoint(*this); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  bool pump() override {
    const auto now = harness_.clock.now();
    if (!harness_.keyboard.empty() || !harness_.machine.keys().empty()) {
      idle_since_ = now;
    } else if (next_ < steps_.size() && now - idle_since_ >= std::chrono::seconds{3}) {
      const Step& step = steps_[next_++];
      if (step.before) step.before();
      harness_.keyboard.type(step.keys());
      idle_since_ = now;
    }
    return false;
  }
  bool done() const { return next_ == steps_.size(); }

 private:
  testing_support::DoorHarness& harness_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::chrono::nanoseconds idle_since_;
};

constexpr std::array<const char*, 10> items = {"APPLE", "PEAR", "PLUM", "FIG",  "KIWI",
                                               "LIME",  "DATE", "SLOE", "YUZU", "CHERRY"};
constexpr std::array<const char*, 3> words = {"ORANGE", "LEMON", "MELON"};
static_assert(items.size() == 10 && words.size() == 3);

// The top row of each word's banner as it stands on screen row 5 (from column 1).
const std::map<std::string, std::string> banner_tops = {
    {"ORANGE", std::string(17, ' ') + "╓─────┐╓──────┐╓──────┐╓────┐╓─┐╓──────┐╓─────┐"},
    {"LEMON", std::string(21, ' ') + "╓─┐   ╓─────┐╓───────┐╓─────┐╓────┐╓─┐"},
    {"MELON", std::string(21, ' ') + "╓───────┐╓─────┐╓─┐   ╓─────┐╓────┐╓─┐"},
};

// The deal and the word of the game in play.
struct Game {
  std::array<int, 21> order{};
  std::string word;
  // The squares holding item i (0-9), and the wildcard's square.
  int first_square(int item) const { return order[static_cast<std::size_t>(item)] + 1; }
  int second_square(int item) const { return order[static_cast<std::size_t>(item) + 10] + 1; }
  int wildcard_square() const { return order[20] + 1; }
};

Game game_in_play() {
  Game game;
  std::copy(board.deal_order, board.deal_order + 21, game.order.begin());
  game.word = game_data.puzzle_word;
  return game;
}

// DOOR.SYS of a local call (port 0) for JOHN DOE, in colour, with 60 minutes left.
const std::vector<std::string> local_door_sys = {
    // Lines 1 to 31.
    "COM0:", "0", "8", "1", "38400", "Y", "N", "N", "N", "JOHN DOE", "SPRINGFIELD, IL",
    "217-555-0100", "217-555-0199", "SECRET", "110", "42", "12/20/26", "3600", "60", "GR", "24",
    "N", "1", "1", "12/31/27", "77", "Z", "0", "0", "0", "9999",
    // Lines 32 to 52.
    "01/01/80", "C:\\BBS\\FILES\\", "C:\\BBS\\GEN\\", "SYSOP NAME", "JD", "23:45", "N", "Y", "Y",
    "7", "0", "12/20/26", "14:25", "09:10", "999", "0", "0", "0", "NOTHING TO SAY", "0", "0"};

std::string lines(const std::vector<std::string>& texts) {
  std::string file;
  for (const std::string& text : texts) file += text + "\r\n";
  return file;
}

std::string square_keys(int square) { return std::to_string(square) + "\r"; }

// A 32-bit or 16-bit little-endian number from the file's bytes.
std::int64_t little_endian(const std::string& bytes, std::size_t offset, std::size_t size) {
  std::int64_t value = 0;
  for (std::size_t i = size; i-- > 0;)
    value = value * 256 + static_cast<unsigned char>(bytes[offset + i]);
  if (value >= (std::int64_t{1} << (8 * size - 1))) value -= std::int64_t{1} << (8 * size);
  return value;
}

// The banner's slice behind square n on its box's rows, as uncovering shows it: blanks
// above the banner and in place of its seventh row.
std::string slice_on_row(int square, int screen_row) {
  const int board_column = square - 7 * ((square - 1) / 7);
  const int r = screen_row - 5;
  return r >= 0 && r < 6 ? banner.banner_piece[r][board_column - 1] : std::string(11, ' ');
}

class WholeGame : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset();
    h.keyboard.patience = std::chrono::seconds{30};
    h.write_file("DOOR.SYS", lines(local_door_sys));
    h.write_file("OmPair.CNF", lines({"reserved", "reserved", "3"}));
    h.write_file("OmPair.ITM", lines({items.begin(), items.end()}));
    h.write_file("OmPair.WRD", lines({words.begin(), words.end()}));
    h.write_file("OmPair.HLP", lines({"RULES"}));
  }

  testing_support::DoorHarness h;
  game_testing::ScreenHistory history{h};
  board_testing::SteadyScreens steady{h};
};

TEST_F(WholeGame, FromTheMenuToTheSolvedWordAndTheRecordSaved) {
  // The game starts at 02:20:00 on the day of the call.
  const pc::CalendarTime start_of_game{2026, 12, 22, 2, 2, 20, 0, 0};
  h.clock.set_local_time({2026, 12, 22, 2, 2, 14, 30, 0});

  // Three turns: item 0's pair matches, items 1 and 2 do not, the wildcard takes item 3;
  // then a wrong answer (the score of 0 stays 0), the right one, and Q at the menu.
  Game game;
  const auto keys_for = [&](int (Game::*which)(int) const, int item) {
    return Caller::Step([&game, which, item] { return square_keys((game.*which)(item)); });
  };
  Caller caller(h, {{"\r", {}},  // the title
                    {"p\r", [&] { h.clock.set_local_time(start_of_game); }},
                    Caller::Step([&] {
                      game = game_in_play();
                      return square_keys(game.first_square(0));
                    }),
                    keys_for(&Game::second_square, 0),
                    keys_for(&Game::first_square, 1),
                    keys_for(&Game::first_square, 2),
                    Caller::Step([&] { return square_keys(game.wildcard_square()); }),
                    keys_for(&Game::second_square, 3),
                    {"s\r", {}},
                    {"GRAPE\r", {}},
                    {"s\r", {}},
                    Caller::Step([&] { return game.word + "\r"; }),
                    {"q\r", {}}});

  EXPECT_EQ(game_testing::run_program({"DOOR.SYS"}), 0);
  EXPECT_TRUE(caller.done());

  // A word of the file, and a deal of every square that lays each item on two of them.
  EXPECT_STREQ(game_data.puzzle_word, game.word.c_str());
  EXPECT_NE(std::find(words.begin(), words.end(), game.word), words.end()) << game.word;
  std::array<int, 21> order = game.order;
  std::sort(order.begin(), order.end());
  for (int i = 0; i < 21; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  for (int item = 0; item < 10; ++item) {
    EXPECT_STREQ(board.square_item[game.first_square(item)], items[static_cast<std::size_t>(item)]);
    EXPECT_STREQ(board.square_item[game.second_square(item)],
                 items[static_cast<std::size_t>(item)]);
  }
  EXPECT_STREQ(board.square_item[game.wildcard_square()], "WILDCARD");

  // The board at the first prompt: 21 closed boxes on a screen cleared in white, the
  // status line, and the prompt with the call's minutes.
  const pc::TextScreen* first_prompt =
      steady.first_showing(22, "Command: S)olve, Q)uit, (Selection #1):");
  ASSERT_NE(first_prompt, nullptr);
  // The door started at 02:14:30 and the game at 02:20:00: six minutes of the call used.
  const std::string minutes = "(6 used, 54 left) ";
  Picture board_screen(0x0F);
  board_screen.board()
      .paint(18, 5, "(", 0x0E)
      .paint(18, 6, "Tries this Game = ", 0x0A)
      .paint(18, 24, "0", 0x0C)
      .paint(18, 25, ")", 0x0E)
      .paint(18, 26, "     ", 0x0E)
      .paint(18, 31, "(", 0x0E)
      .paint(18, 32, "Current Score = ", 0x0A)
      .paint(18, 48, "0", 0x0C)
      .paint(18, 49, ")", 0x0E)
      .paint(18, 50, "     ", 0x0E)
      .paint(18, 55, "(", 0x0E)
      .paint(18, 56, "Game ", 0x0A)
      .paint(18, 61, "1", 0x0C)
      .paint(18, 62, " of ", 0x0A)
      .paint(18, 66, "3", 0x0C)
      .paint(18, 67, ")", 0x0E)
      .paint(22, 1, std::string(78, ' '), 0x0E)
      .paint(22, 1, minutes, 0x07)
      .paint(22, 19, "Command: S)olve, Q)uit, (Selection #1): ", 0x0F);
  board_testing::expect_rows(*first_prompt, board_screen, 1, 23);

  // At the answer prompt: three turns counted, the matched squares showing the banner
  // behind them in light green, the others closed.
  const pc::TextScreen* answering = steady.first_showing(22, "Enter your Complete Answer :");
  ASSERT_NE(answering, nullptr);
  EXPECT_EQ(testing_support::row_text(*answering, 18),
            "    (Tries this Game = 3)     (Current Score = 0)     (Game 1 of 3)");
  for (const int square : {game.first_square(0), game.second_square(0), game.wildcard_square(),
                           game.second_square(3)}) {
    const int left = 11 * (square - 7 * ((square - 1) / 7)) - 10;  // 0-based left edge
    for (int row = square_row(square) - 1; row <= square_row(square) + 1; ++row) {
      SCOPED_TRACE(testing::Message() << "square " << square << " row " << row);
      EXPECT_EQ(answering->row_text(row - 1).substr(static_cast<std::size_t>(left), 11),
                slice_on_row(square, row));
      EXPECT_EQ(answering->at(row - 1, left).attribute, 0x0A);
    }
  }
  for (const int square : {game.first_square(1), game.first_square(2)}) {
    const int number_column = 11 * (square - 7 * ((square - 1) / 7)) - 6;  // 0-based
    EXPECT_EQ(answering->row_text(square_row(square) - 1)
                  .substr(static_cast<std::size_t>(number_column), 2)
                  .find(std::to_string(square)),
              0u)
        << "square " << square << " shows its number again";
  }

  // The wrong answer, then the right one: 50 - 2 x 3 turns + the word's letters.
  const int points = 44 + static_cast<int>(game.word.size());
  EXPECT_NE(steady.first_showing(22, "Wrong, You Lose 5 Points !"), nullptr);
  const std::string verdict = "Correct for " + std::to_string(points) + " Points!";
  EXPECT_NE(steady.first_showing(22, verdict), nullptr);

  // The whole banner over the board, in white, before the menu comes back.
  const auto& cleared = history.shots();
  const auto solved = std::find_if(cleared.begin(), cleared.end(),
                                   [&](const auto& shot) { return shows(shot.screen, verdict); });
  ASSERT_NE(solved, cleared.end());
  EXPECT_EQ(testing_support::row_text(solved->screen, 5), banner_tops.at(game.word));
  EXPECT_EQ(testing_support::row_text(solved->screen, 3), "");
  EXPECT_EQ(testing_support::row_text(solved->screen, 4), "");
  for (int row = 5; row <= 11; ++row) {
    for (int column = 1; column < 78; ++column) {
      EXPECT_EQ(solved->screen.at(row - 1, column).attribute, 0x0F) << row << "," << column;
    }
  }
  ASSERT_NE(solved + 1, cleared.end());
  EXPECT_TRUE(shows((solved + 1)->screen, "Ombrel Pairquest Main Menu"));

  // The caller's record, after the header: the score and today's one game.
  const std::string file = h.read_file("OmPair.USR");
  ASSERT_EQ(file.size(), 82u);
  EXPECT_EQ(std::string(file.c_str() + 41 + 4), "JOHN DOE");
  EXPECT_EQ(little_endian(file, 41 + 0, 4), points);
  EXPECT_EQ(std::string(file.c_str() + 41 + 30), "12/22/26");
  EXPECT_EQ(little_endian(file, 41 + 39, 2), 1);
}

}  // namespace
