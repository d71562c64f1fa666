/*
 * Collects copies of the sysop's screen once it has stood still, and paints the screens that tests
 * expect to compare with it. The watcher joins the harness's machine for its own lifetime, gathers
 * its copies as it is pumped, and is searched by row text afterwards. Expected pictures are built
 * by chained paints, later ones overwriting earlier cells; their 1-based positions become 0-based
 * as each cell is written.
 */
#include "tests/unit/game/board_call.h"

#include "door/door_info.h"
#include "door/door_open.h"
#include "game/banner.h"
#include "game/game_state.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/game_call.h"

namespace board_testing {

namespace {
constexpr auto steady_after = std::chrono::seconds{1};
constexpr std::uint8_t top_attribute = 0x0B;     // light cyan
constexpr std::uint8_t middle_attribute = 0x03;  // cyan
constexpr std::uint8_t bottom_attribute = 0x01;  // blue
constexpr std::uint8_t number_attribute = 0x0F;  // white
}  // namespace

SteadyScreens::SteadyScreens(testing_support::DoorHarness& harness) : harness_(harness) {
  harness_.machine.add_endpoint(*this);
}

SteadyScreens::~SteadyScreens() { harness_.machine.remove_endpoint(*this); }

// A new generation restarts the wait, so a shot needs a later pump at least a second after the one
// that noticed the change. The taken_ flag limits each unchanged stretch to one shot.
bool SteadyScreens::pump() {
  const pc::TextScreen& screen = harness_.screen();
  const auto now = harness_.clock.now();
  if (screen.generation() != generation_) {
    generation_ = screen.generation();
    since_ = now;
    taken_ = false;
  } else if (!taken_ && now - since_ >= steady_after) {
    shots_.push_back(screen);
    taken_ = true;
  }
  return false;
}

// The pointer refers into shots_, so a later shot that makes the vector grow invalidates it.
const pc::TextScreen* SteadyScreens::first_showing(int row, const std::string& text) const {
  for (const pc::TextScreen& shot : shots_) {
    if (testing_support::row_text(shot, row).find(text) != std::string::npos) return &shot;
  }
  return nullptr;
}

Picture::Picture(std::uint8_t blank_attribute) {
  for (int row = 0; row < pc::TextScreen::rows; ++row) {
    for (int column = 0; column < pc::TextScreen::columns; ++column) {
      screen_.put(row, column, pc::Cell{' ', blank_attribute});
    }
  }
}

Picture& Picture::paint(int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen_.put(row - 1, column - 1 + static_cast<int>(i),
                pc::Cell{static_cast<std::uint8_t>(text[i]), attribute});
  }
  return *this;
}

Picture& Picture::board() {
  for (int board_row = 0; board_row < 3; ++board_row) {
    for (int unit = 0; unit < 7; ++unit) {
      // Each piece is 11 columns wide with its leading blank, so the seven units start at columns
      // 1, 12 and so on to 67.
      const int column = 1 + 11 * unit;
      paint(3 + 3 * board_row, column, box_top, top_attribute);
      paint(4 + 3 * board_row, column, box_middle, middle_attribute);
      paint(5 + 3 * board_row, column, box_bottom, bottom_attribute);
    }
  }
  for (int square = 1; square <= 21; ++square) number(square);
  return *this;
}

Picture& Picture::number(int square) {
  return paint(square_row(square), interior_column(square) + 3, std::to_string(square),
               number_attribute);
}

// Squares run seven to a row: 7 gives row 4, 8 gives row 7 and 21 gives row 10.
int square_row(int square) { return 4 + 3 * ((square - 1) / 7); }

int interior_column(int square) {
  // Square 9 is second in its row, so its interior starts at 11 * 2 - 8 = 14, after the blank at
  // 12 and the edge at 13.
  const int board_column = square - 7 * ((square - 1) / 7);
  return 11 * board_column - 8;
}

void expect_rows(const pc::TextScreen& actual, const Picture& expected, int first, int last) {
  EXPECT_EQ(testing_support::screen_text(actual, first, last),
            testing_support::screen_text(expected.screen(), first, last));
  EXPECT_EQ(testing_support::screen_attributes(actual, first, last),
            testing_support::screen_attributes(expected.screen(), first, last));
}

void BoardCall::SetUp() {
  game_reset();
  h.keyboard.patience = std::chrono::seconds{10};
  ASSERT_NO_FATAL_FAILURE(game_testing::open_local_call(h));
  door_info.graphics = 1;
  init_font_table();
}

bool BoardCall::run(const std::function<void()>& body) {
  // The 0 is a placeholder: whether a result came back at all is what counts.
  return game_testing::run_until_done([&] {
           body();
           return 0;
         })
      .has_value();
}

}  // namespace board_testing
