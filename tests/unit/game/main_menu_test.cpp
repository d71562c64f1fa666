// The main menu: its screen cell by cell and colour by colour, the prompt's handling of
// empty lines and extended keys, dispatch by the first character of each word of a line,
// and the daily limit's refusal. The menu runs on a local call set up by door start-up,
// for a caller whose terminal takes colour.
#include "game/main_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "door/door_info.h"
#include "door/door_open.h"
#include "game/game_state.h"
#include "game/player_record.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/game_call.h"

namespace {

using game_testing::ScreenHistory;
using game_testing::shows;

// A text file of 30 lines: longer than a page, so that a paged display pauses once.
std::string long_text(const std::string& name) {
  std::string text;
  for (int line = 1; line < 30; ++line) text += name + " LINE " + std::to_string(line) + "\r\n";
  return text + name + " END\r\n";
}

// One row as screen_text shows it: its number, `spaces` blanks, then the text.
std::string row(int number, int spaces, const std::string& text) {
  return (number < 10 ? "0" : "") + std::to_string(number) + "|" +
         std::string(static_cast<std::size_t>(spaces), ' ') + text + "\n";
}

// A player file whose score board is longer than a page: the header and 30 callers.
std::string long_player_file() {
  std::string bytes;
  auto add = [&](const PlayerRecord& record) {
    const auto encoded = player_disk::encode(record);
    bytes.append(encoded.begin(), encoded.end());
  };
  add(player_disk::header_record());
  for (int i = 1; i <= 30; ++i) {
    PlayerRecord record = player_disk::new_record(("CALLER " + std::to_string(i)).c_str());
    record.score = 100 + i;
    add(record);
  }
  return bytes;
}

class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset();
    h.keyboard.patience = std::chrono::seconds{30};
    h.write_file("OmPair.HLP", long_text("HELP"));
    h.write_file("OmPair.USR", long_player_file());
    h.write_file("OmPair.WRD", "ORANGE\r\n");
    h.write_file(
        "OmPair.ITM",
        "APPLE\r\nPEAR\r\nPLUM\r\nFIG\r\nKIWI\r\nLIME\r\nDATE\r\nLEMON\r\nMANGO\r\nGRAPE\r\n");
    ASSERT_NO_FATAL_FAILURE(game_testing::open_local_call(h));
    door_info.graphics = 1;
    history.forget();
  }

  // Runs the menu until it quits (the exit status) or waits for a key (nothing).
  std::optional<int> run_menu() {
    return game_testing::run_until_done([] {
      run_main_menu();
      return -1;
    });
  }

  testing_support::DoorHarness h;
  ScreenHistory history{h};
};

// ---- The menu's screen ----

TEST_F(MainMenu, DrawsTitleCommandsAndPromptInTheirColours) {
  EXPECT_EQ(run_menu(), std::nullopt);

  EXPECT_EQ(testing_support::screen_text(h.screen(), 1, 16),
            "01|\n02|\n03|\n04|\n05|\n06|\n07|\n" + row(8, 27, "Ombrel Pairquest Main Menu") +
                "09|\n" + row(10, 30, "(P) Play OmPair") + row(11, 30, "(H) Display help/rules") +
                row(12, 30, "(S) Show score board") + row(13, 30, "(Q) Return to Board") + "14|\n" +
                row(15, 30, "Enter Command?") + "16|\n");
  struct Run {
    int row, column, length;
    std::uint8_t attribute;
  };
  for (const Run run : {Run{8, 28, 26, 0x0F}, Run{10, 31, 15, 0x0A}, Run{11, 31, 22, 0x0B},
                        Run{12, 31, 20, 0x0C}, Run{13, 31, 19, 0x0D}, Run{15, 31, 14, 0x0E}}) {
    for (int column = run.column; column < run.column + run.length; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << run.row << " column " << column);
      EXPECT_EQ(h.screen().at(run.row - 1, column - 1).attribute, run.attribute);
    }
  }
  // The prompt waits right after "Enter Command? ".
  EXPECT_EQ(h.screen().cursor_row(), 14);
  EXPECT_EQ(h.screen().cursor_column(), 45);
}

// ---- What a line at the prompt does ----

// What a screen shows, in a few words: the menu, the refusal or the start of a game below
// it, the help text, the score board, the missing-file message, a blank screen.
std::string shown(const pc::TextScreen& screen) {
  std::string what;
  auto add = [&](const char* tag) { what += (what.empty() ? "" : "+") + std::string(tag); };
  if (shows(screen, "Ombrel Pairquest Main Menu")) add("menu");
  if (shows(screen, "Thats All Try Again Tommorrow")) add("refused");
  if (shows(screen, "Selecting Word, Please Wait")) add("selecting");
  if (shows(screen, "HELP END")) add("help");
  if (shows(screen, "S)olve")) add("board");
  if (shows(screen, "CALLER 1")) add("scores");
  if (shows(screen, "ERROR: Unable to open file!")) add("no file");
  if (shows(screen, "Returning to system, Please wait...")) add("closing");
  if (testing_support::screen_text(screen, 1, 23) ==
      testing_support::screen_text(pc::TextScreen{}, 1, 23)) {
    add("blank");
  }
  return what.empty() ? "other" : what;
}

struct MenuLine {
  const char* name;
  std::vector<std::string> keys;  // each typed when the door asks for more
  std::uint16_t extended_key;     // pressed after the keys, when not 0
  std::int16_t games_per_day;
  bool help_file;
  std::vector<std::string> screens;  // every screen cleared away, then the last one
  std::optional<int> status;         // the menu quit with it, or waits at its prompt
  friend void PrintTo(const MenuLine& c, std::ostream* os) { *os << c.name; }
};

class MenuCommands : public MainMenu, public ::testing::WithParamInterface<MenuLine> {};

TEST_P(MenuCommands, RunInOrder) {
  const MenuLine& line = GetParam();
  game_state.games_per_day = line.games_per_day;
  if (!line.help_file) std::remove((h.folder() + "/OmPair.HLP").c_str());
  if (line.extended_key != 0) h.keyboard.press(line.extended_key);
  game_testing::TypesWhenAsked sysop(h, line.keys);

  EXPECT_EQ(run_menu(), line.status);
  EXPECT_TRUE(sysop.done()) << "not every line was asked for";

  std::vector<std::string> screens;
  for (std::size_t i = 1; i < history.shots().size(); ++i) {
    screens.push_back(shown(history.shots()[i].screen));
  }
  screens.push_back(shown(h.screen()));
  EXPECT_EQ(screens, line.screens) << testing_support::screen_text(h.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MenuCommands,
    ::testing::Values(
        // Q quits through the quit path: a clear screen, and the program ends with 0.
        MenuLine{"Q", {"q\r"}, 0, 0, true, {"menu", "closing"}, 0},
        MenuLine{"QuitByItsFirstLetter", {"QUIT\r"}, 0, 0, true, {"menu", "closing"}, 0},
        // An empty line asks again without drawing the menu; an arrow key redraws it, and
        // so does a line of blanks (it holds no word).
        MenuLine{"EmptyLine", {"\r"}, 0, 0, true, {"menu"}, std::nullopt},
        MenuLine{"ArrowKey", {}, 0x4800, 0, true, {"menu", "menu"}, std::nullopt},
        MenuLine{"BlankLine", {"   \r"}, 0, 0, true, {"menu", "menu"}, std::nullopt},
        // The word after S or H is the display's option: NS shows it without a pause...
        MenuLine{"ScoresNonStop",
                 {"s ns\r", "\r"},
                 0,
                 0,
                 true,
                 {"menu", "scores", "menu"},
                 std::nullopt},
        MenuLine{
            "HelpNonStop", {"h ns\r", "\r"}, 0, 0, true, {"menu", "help", "menu"}, std::nullopt},
        // ...any other word is used up as the option too: H after S is no command.
        MenuLine{"ScoresThenH",
                 {"s h\r", "\r", "\r"},
                 0,
                 0,
                 true,
                 {"menu", "scores", "menu"},
                 std::nullopt},
        MenuLine{"HelpPaged",
                 {"HELP\r", "\r", "\r"},
                 0,
                 0,
                 true,
                 {"menu", "help", "menu"},
                 std::nullopt},
        MenuLine{"HelpFileMissing",
                 {"h\r", "\r"},
                 0,
                 0,
                 false,
                 {"menu", "no file", "menu"},
                 std::nullopt},
        // An unknown word drops the rest of the line: P is not run.
        MenuLine{
            "UnknownWordDropsTheLine", {"x 1 p\r"}, 0, 0, true, {"menu", "menu"}, std::nullopt},
        // With the day's games used up P is refused under the menu, and the next word of
        // the line is the next command, with no menu in between.
        MenuLine{"PlayRefused", {"PLAY\r"}, 0, 0, true, {"menu+refused", "menu"}, std::nullopt},
        MenuLine{"RefusedThenScores",
                 {"p s\r", "\r", "\r"},
                 0,
                 0,
                 true,
                 {"menu+refused", "scores", "menu"},
                 std::nullopt},
        // An allowed P starts a game: the board waits for the first selection.
        MenuLine{"PlayAllowed", {"p\r"}, 0, 1, true, {"menu+selecting", "board"}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- The refusal ----

TEST_F(MainMenu, RefusalIsCentredBelowThePromptAndPausesTwoSeconds) {
  h.keyboard.type("p\r");
  EXPECT_EQ(run_menu(), std::nullopt);

  const auto& shots = history.shots();
  ASSERT_EQ(shots.size(), 2u);  // the menu drawn, and drawn again after the refusal
  const pc::TextScreen& refused = shots[1].screen;
  EXPECT_EQ(testing_support::screen_text(refused, 15, 19),
            row(15, 30, "Enter Command? p") + "16|\n17|\n" +
                row(18, 26, "Thats All Try Again Tommorrow") + "19|\n");
  for (int column = 27; column < 27 + 29; ++column) {
    EXPECT_EQ(refused.at(17, column - 1).attribute, 0x0F) << "column " << column;
  }
  EXPECT_GE(shots[1].at - shots[0].at, std::chrono::milliseconds{2000});
  EXPECT_EQ(game_state.games_today, 1);
}

TEST_F(MainMenu, AllowedGameStartsWithCentredMessage) {
  game_state.games_per_day = 1;
  h.keyboard.type("p\r");
  EXPECT_EQ(run_menu(), std::nullopt);

  ASSERT_EQ(history.shots().size(), 2u);
  const pc::TextScreen& started = history.shots()[1].screen;
  EXPECT_EQ(testing_support::row_text(started, 17),
            std::string(27, ' ') + "Selecting Word, Please Wait");
  EXPECT_EQ(started.at(16, 27).attribute, 0x0F);
  EXPECT_EQ(game_state.games_today, 1);
}

}  // namespace
