// What the board's tests share: a local call opened for a caller whose terminal takes
// colour, the screens that stood still while the door paused, and expected pictures
// painted cell by cell and compared with the sysop's screen as text and as attributes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_endpoint.h"
#include "platform/text_screen.h"
#include "tests/support/door_harness.h"

namespace board_testing {

// Code page 437 pieces of the board, as the tests paint them.
inline constexpr std::string_view box_top = " \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
inline constexpr std::string_view box_middle = " \xB3        \xB3";
inline constexpr std::string_view box_bottom = " \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";

// Every screen that stood unchanged for a second or more (a pause, or a wait for keys the
// sysop types later), in order.
class SteadyScreens final : public pc::HostEndpoint {
 public:
  explicit SteadyScreens(testing_support::DoorHarness& harness);
  ~SteadyScreens() override;
  SteadyScreens(const SteadyScreens&) = delete;
  SteadyScreens& operator=(const SteadyScreens&) = delete;
  bool pump() override;
  const std::vector<pc::TextScreen>& shots() const { return shots_; }
  // The first steady screen whose row (1-based) holds `text`, or null.
  const pc::TextScreen* first_showing(int row, const std::string& text) const;

 private:
  testing_support::DoorHarness& harness_;
  std::vector<pc::TextScreen> shots_;
  std::uint64_t generation_ = 0;
  std::chrono::nanoseconds since_{};
  bool taken_ = true;
};

// An expected screen, painted as the door should have drawn it.
class Picture {
 public:
  // A blank screen whose cells carry `attribute` (what a clear in that colour leaves).
  explicit Picture(std::uint8_t blank_attribute = 0x07);
  // Code page 437 text from a 1-based row and column, in one attribute.
  Picture& paint(int row, int column, std::string_view text, std::uint8_t attribute);
  // The board as it is drawn: 21 closed boxes from row 3 with their numbers.
  Picture& board();
  // Square n's number in its box, in white.
  Picture& number(int square);
  const pc::TextScreen& screen() const { return screen_; }

 private:
  pc::TextScreen screen_;
};

// Screen row and first interior column of square n (1-based).
int square_row(int square);
int interior_column(int square);

// Rows first..last of the sysop's screen equal the picture's, text and attributes.
void expect_rows(const pc::TextScreen& actual, const Picture& expected, int first, int last);

// A local call from GENERIC.SYS, opened with colour on, every game part reset.
class BoardCall : public ::testing::Test {
 protected:
  void SetUp() override;
  // Runs `body` until it returns (true) or waits for a key the test did not type (false);
  // the quit path's end of the program counts as returning.
  bool run(const std::function<void()>& body);

  testing_support::DoorHarness h;
  SteadyScreens steady{h};
};

}  // namespace board_testing
