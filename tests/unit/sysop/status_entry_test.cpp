// The status rows' entry operations: the blank page over all 160 cells without a scroll,
// the cursor, attribute and window given back after every drawing, no drawing inside a
// drawing, and nothing drawn while the display is off (but the node field on Alt-N/X).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "door/door_info.h"
#include "door/pcboard_sys.h"
#include "sysop/status.h"
#include "term/local_screen.h"
#include "tests/unit/sysop/status_call.h"

namespace status_test {
namespace {

// A local PCBOARD.SYS call (node 1) with the caller's rows 1-23 full of text.
class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(call.start(From::examples, "PCBOARD.SYS"));
    fill_rows(call.screen(), 1, 23, 'm', 0x1E);
  }
  std::string caller_rows() { return testing_support::screen_text(call.screen(), 1, 23); }
  StatusCall call;
};

struct Operation {
  const char* name;
  std::function<void()> run;
};

const Operation operations[] = {
    {"status_show", [] { status_show(); }},
    {"status_erase", [] { status_erase(); }},
    {"status_next_page", [] { status_next_page(); }},
    {"status_sysop_next", [] { status_sysop_next(sysop_next::request_n); }},
};

TEST_F(Entry, EraseBlanksAll160CellsWithoutScrolling) {
  const std::string caller = caller_rows();
  local_set_cursor(12, 40);
  status_rows.status_redraw_pending = 1;
  status_erase();
  EXPECT_EQ(caller_rows(), caller);
  EXPECT_EQ(call.picture(),
            "24|\n25|\n" + attribute_row(24, {{80, 0x70}}) + attribute_row(25, {{80, 0x70}}));
  // The page shown stays named, so Alt-H goes on from it.
  EXPECT_EQ(status_rows.status_page, status_page_number::normal);
  EXPECT_EQ(status_rows.status_redraw_pending, 0);
  EXPECT_EQ(call.screen().cursor_row(), 11);
  EXPECT_EQ(call.screen().cursor_column(), 39);
}

// Each drawing leaves the cursor, the attribute and the window as it found them.
TEST_F(Entry, CursorAttributeAndWindowComeBack) {
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    local_set_cursor(7, 33);
    local_set_attribute(0x1E);
    operation.run();
    EXPECT_EQ(local_cursor_row(), 7);
    EXPECT_EQ(local_cursor_column(), 33);
    EXPECT_EQ(local_get_attribute(), 0x1E);
    EXPECT_EQ(local_screen.screen_window.bottom, window_bottom_normal);
    EXPECT_EQ(local_screen.status_drawing, 0);
    EXPECT_EQ(testing_support::row_text(call.screen(), 23), std::string(80, 'm'));
  }
}

// While a drawing is under way no operation starts another: the rows stay as they are,
// though the request is recorded and the pending redraw settled.
TEST_F(Entry, NoDrawingInsideADrawing) {
  const std::string before = call.picture();
  local_screen.status_drawing = 1;
  status_rows.status_redraw_pending = 1;
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    operation.run();
    EXPECT_EQ(call.picture(), before);
    EXPECT_EQ(status_rows.status_page, status_page_number::normal);
    EXPECT_EQ(local_screen.status_drawing, 1);
  }
  EXPECT_EQ(status_rows.status_redraw_pending, 0);
  EXPECT_EQ(status_rows.sysop_next_request, sysop_next::request_n);
  EXPECT_EQ(pcboard_image[pcboard_offset::sysop_next], ' ');
}

// With the display off nothing is drawn, except that Alt-N and Alt-X write the node field.
TEST_F(Entry, DisplayOffDrawsOnlyTheNodeFieldOfARequest) {
  door_info.display_on = 0;
  fill_rows(call.screen(), 24, 25, 'z', 0x07);
  const std::string untouched = call.picture();
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    operation.run();
    if (std::string(operation.name) != "status_sysop_next") {
      EXPECT_EQ(call.picture(), untouched);
    }
  }
  EXPECT_EQ(call.picture(), "24|1 " + std::string(78, 'z') + "\n25|" + std::string(80, 'z') + "\n" +
                                attribute_row(24, {{2, 0x0B}, {78, 0x07}}) +
                                attribute_row(25, {{80, 0x07}}));
  EXPECT_EQ(pcboard_image[pcboard_offset::sysop_next], ' ');
}

}  // namespace
}  // namespace status_test
