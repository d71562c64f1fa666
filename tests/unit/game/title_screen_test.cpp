// The title and help screens: the title picture against its golden text, its colours at
// cells of every square and of the letters, the two centred texts, and the wait for Enter.
#include "game/title_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/door_info.h"
#include "door/door_open.h"
#include "game/game_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/golden.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/game_call.h"

namespace {

class TitleScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset();
    h.keyboard.patience = std::chrono::seconds{30};
    ASSERT_NO_FATAL_FAILURE(game_testing::open_local_call(h));
    door_info.graphics = 1;
  }
  testing_support::DoorHarness h;
};

TEST_F(TitleScreen, PictureAndTextsMatchTheGolden) {
  h.keyboard.type("\r");
  EXPECT_EQ(game_testing::run_until_done([] {
              show_title_screen();
              return 0;
            }),
            0);

  const std::string shown = testing_support::screen_text(h.screen(), 1, 23);
  // The golden picture, written anew from the screen with OMPAIR_UPDATE_GOLDEN.
  EXPECT_EQ(shown, testing_support::golden("title_screen.txt", shown));
  // Enter was taken and its prompt wiped; the cursor is back at the start of row 23.
  EXPECT_EQ(h.screen().cursor_row(), 22);
  EXPECT_EQ(h.screen().cursor_column(), 0);
}

TEST_F(TitleScreen, WaitsForEnter) {
  h.keyboard.type("x");
  EXPECT_EQ(game_testing::run_until_done([] {
              show_title_screen();
              return 0;
            }),
            std::nullopt);
  EXPECT_EQ(testing_support::row_text(h.screen(), 23), " Press (Enter) to continue:");
}

struct Colour {
  const char* what;
  int row, column;  // on the screen, from 1
  std::uint8_t attribute;
};

// Each square: the top edge light cyan, the middle row (frame and number) cyan, the
// bottom edge blue; the letters light grey; the name white and the version yellow.
constexpr Colour title_colours[] = {
    {"square 1 top", 3, 4, 0x0B},       {"square 1 number", 4, 9, 0x03},
    {"square 1 bottom", 5, 15, 0x01},   {"square 3 top", 3, 45, 0x0B},
    {"square 3 side", 4, 34, 0x03},     {"square 3 bottom", 5, 34, 0x01},
    {"square 14 top", 6, 59, 0x0B},     {"square 14 number", 7, 65, 0x03},
    {"square 14 bottom", 8, 70, 0x01},  {"square 17 top", 9, 20, 0x0B},
    {"square 17 number", 10, 25, 0x03}, {"square 17 bottom", 11, 31, 0x01},
    {"square 19 top", 9, 52, 0x0B},     {"square 19 number", 10, 47, 0x03},
    {"square 19 bottom", 11, 41, 0x01}, {"letter O", 6, 14, 0x07},
    {"letter M", 4, 22, 0x07},          {"letter P", 6, 34, 0x07},
    {"letter A", 4, 49, 0x07},          {"letter I", 4, 51, 0x07},
    {"letter R", 9, 62, 0x07},          {"name", 14, 32, 0x0F},
    {"version", 15, 35, 0x0E},
};

TEST_F(TitleScreen, ColoursOfSquaresLettersAndTexts) {
  h.keyboard.type("\r");
  game_testing::run_until_done([] {
    show_title_screen();
    return 0;
  });
  for (const Colour& colour : title_colours) {
    SCOPED_TRACE(colour.what);
    const pc::Cell cell = h.screen().at(colour.row - 1, colour.column - 1);
    EXPECT_NE(cell.character, ' ');
    EXPECT_EQ(cell.attribute, colour.attribute);
  }
}

}  // namespace
