// The sysop-next flag cell: Alt-N and Alt-X on both PCBOARD.SYS layouts, the flag handed
// back in the file, a pending request applied exactly once (also when it was made with
// the display off), and the text drop files, where the requests change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/pcboard_sys.h"
#include "sysop/status.h"
#include "term/local_screen.h"
#include "tests/unit/sysop/status_call.h"

namespace status_test {
namespace {

constexpr int flag_row = 24;
constexpr int flag_column = 74;

// What the flag cell shows and what offset 8 holds.
struct Flag {
  char shown;
  std::uint8_t attribute;
  char stored;
  friend bool operator==(const Flag&, const Flag&) = default;
  friend void PrintTo(const Flag& f, std::ostream* out) {
    *out << "shown '" << f.shown << "' in " << std::hex << int{f.attribute} << ", stored '"
         << f.stored << "'";
  }
};

// The cell at row 24, column 74 and offset 8 of the image.
Flag flag_of(const pc::TextScreen& screen) {
  const pc::Cell cell = screen.at(flag_row - 1, flag_column - 1);
  return {static_cast<char>(cell.character), cell.attribute,
          static_cast<char>(pcboard_image[pcboard_offset::sysop_next])};
}

constexpr Flag flag_n{'N', 0xF0, 'N'};
constexpr Flag flag_x{'X', 0xF0, 'X'};
constexpr Flag no_flag{' ', 0x70, ' '};

struct Layout {
  const char* name;
  const char* path;        // under examples/
  const char* node_field;  // trailing blanks stripped
  std::string node_field_attributes;
  friend void PrintTo(const Layout& l, std::ostream* out) { *out << l.path; }
};

class FlagCell : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(call.start(From::examples, GetParam().path)); }
  Flag flag() { return flag_of(call.screen()); }
  StatusCall call;
};

// N blinks, X replaces it, X again takes it off; the file gets the flag back at exit.
// Nothing of the rows but the cell changes.
TEST_P(FlagCell, AltNThenAltXTwice) {
  ASSERT_EQ(flag(), no_flag);
  const std::string before = call.picture();

  status_sysop_next(sysop_next::request_n);
  EXPECT_EQ(flag(), flag_n);
  status_sysop_next(sysop_next::request_x);
  EXPECT_EQ(flag(), flag_x);
  status_sysop_next(sysop_next::request_x);
  EXPECT_EQ(flag(), no_flag);
  EXPECT_EQ(call.picture(), before);

  status_sysop_next(sysop_next::request_n);
  door_close();
  EXPECT_EQ(call.h.read_file(call.name).at(pcboard_offset::sysop_next), 'N');
}

// The minute's redraw while Alt-N or Alt-X is still the last key shows the flag as the
// request left it: it neither clears a fresh letter nor puts back one taken off.
TEST_P(FlagCell, RedrawKeepsWhatTheRequestDid) {
  status_sysop_next(sysop_next::request_n);
  status_show();
  EXPECT_EQ(flag(), flag_n);
  status_sysop_next(sysop_next::request_n);
  EXPECT_EQ(flag(), no_flag);
  status_show();
  status_erase();
  status_show();
  EXPECT_EQ(flag(), no_flag);
  // Another key ends the request; the cell goes on showing offset 8.
  status_rows.sysop_next_request = sysop_next::none;
  status_show();
  EXPECT_EQ(flag(), no_flag);
}

// Made while the display is off, the request draws only the node field; the first
// drawing after the display is back applies it, once.
TEST_P(FlagCell, RequestWaitsForTheDisplay) {
  door_info.display_on = 0;
  local_blank_screen();
  status_sysop_next(sysop_next::request_x);
  EXPECT_EQ(pcboard_image[pcboard_offset::sysop_next], ' ');
  EXPECT_EQ(testing_support::screen_text(call.screen(), 24, 25),
            std::string("24|") + GetParam().node_field + "\n25|\n");
  EXPECT_EQ(testing_support::screen_attributes(call.screen(), 24, 25),
            GetParam().node_field_attributes + "25|\n");

  door_info.display_on = 1;
  status_erase();
  status_show();
  EXPECT_EQ(flag(), flag_x);
  status_show();
  EXPECT_EQ(flag(), flag_x);
}

// The current layout's node 1 in 0Bh; the older layout has no node, "  " in 70h.
INSTANTIATE_TEST_SUITE_P(Layouts, FlagCell,
                         ::testing::Values(Layout{"Current", "PCBOARD.SYS", "1",
                                                  attribute_row(24, {{2, 0x0B}})},
                                           Layout{"Older", "older-pcboard/PCBOARD.SYS", "",
                                                  attribute_row(24, {{3, 0x70}})}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A flag already in the file shows from the start, and Alt-X on an N puts X there.
TEST(FlagFromTheFile, ShowsAndIsReplaced) {
  StatusCall call;
  std::string contents = read_whole(drop_file_path(From::examples, "PCBOARD.SYS"));
  contents[pcboard_offset::sysop_next] = 'N';
  call.h.write_file("PCBOARD.SYS", contents);
  ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  EXPECT_EQ(flag_of(call.screen()), flag_n);
  status_sysop_next(sysop_next::request_x);
  EXPECT_EQ(flag_of(call.screen()), flag_x);
}

// With a text drop file the requests change neither the rows nor any file.
TEST(TextDropFile, RequestsChangeNothing) {
  for (const char* path : {"DORINFO1.DEF", "GENERIC.SYS"}) {
    SCOPED_TRACE(path);
    StatusCall call;
    ASSERT_NO_FATAL_FAILURE(call.start(From::examples, path));
    const std::string before = call.picture();
    status_sysop_next(sysop_next::request_n);
    status_sysop_next(sysop_next::request_x);
    status_show();
    EXPECT_EQ(call.picture(), before);
    EXPECT_TRUE(std::all_of(pcboard_image.begin(), pcboard_image.end(),
                            [](std::uint8_t b) { return b == 0; }));
    door_close();
    EXPECT_EQ(call.h.read_file(call.name), call.contents);
  }
}

}  // namespace
}  // namespace status_test
