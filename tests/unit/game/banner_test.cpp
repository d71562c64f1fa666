// The puzzle banner: every glyph A to Z rendered through the banner and compared with the
// golden pictures of the font, the centring and cutting into pieces (AB, small letters, a
// word of 79 columns, words that cannot be drawn), and on the sysop's screen the pieces a
// matched square uncovers and the whole banner.
#include "game/banner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "door/door_info.h"
#include "door/door_open.h"
#include "door/text.h"
#include "game/config.h"
#include "game/font.h"
#include "game/game_state.h"
#include "platform/cp437.h"
#include "term/output.h"
#include "tests/support/door_harness.h"
#include "tests/support/golden.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/game_call.h"

namespace {

std::string utf8_of(std::string_view cp437) {
  std::string text;
  for (const char byte : cp437) {
    pc::cp437::append_utf8(text, pc::cp437::to_unicode(static_cast<std::uint8_t>(byte)));
  }
  return text;
}

void build_for(const char* word) {
  copy_text(game_data.puzzle_word, word);
  build_banner();
}

// Banner row r as the seven pieces show it: padded columns 0 to 76, code page 437.
std::string shown_row(int r) {
  std::string row;
  for (const auto& piece : banner.banner_piece[r]) row += text_of(piece);
  return row;
}

std::string rstrip(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class Banner : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset();
    init_font_table();
  }
};

// Each glyph is cut out of the banner of its letter alone (centred by its width) and set
// out as the font's pictures show them: a line of the letters over their glyphs, the
// glyphs one blank column apart, seven rows. The golden is the font's own pictures as the
// banner draws them, written by this test with OMPAIR_UPDATE_GOLDEN: the font's source is
// game/font.cpp alone, and the golden shows a change to it (or to the drawing) as a diff.
TEST_F(Banner, EveryGlyphMatchesTheGoldenPictures) {
  const std::string_view blocks[] = {"ABCDEFG", "HIJKLMN", "OPQRSTU", "VWXYZ"};
  std::string shown;
  for (const std::string_view letters : blocks) {
    std::string heading;
    std::string rows[7];
    for (const char letter : letters) {
      const std::size_t width = banner.glyph_table[letter - 'A'].width;
      const char word[2] = {letter, '\0'};
      build_for(word);
      const std::size_t left = (79 - width) / 2;
      heading += letter;
      heading.append(width, ' ');
      for (int r = 0; r < 7; ++r) rows[r] += shown_row(r).substr(left, width) + " ";
    }
    shown += rstrip(heading) + "\n";
    for (const std::string& row : rows) shown += utf8_of(rstrip(row)) + "\n";
  }
  EXPECT_EQ(shown, testing_support::golden("font.txt", shown));
}

TEST_F(Banner, ABIsCentredAndCutIntoPieces) {
  build_for("AB");
  // L = 16: 31 blanks, A and B, 32 blanks (of which the last two lie past the pieces).
  for (int r = 0; r < 6; ++r) {
    const std::string row = shown_row(r);
    ASSERT_EQ(row.size(), 77u);
    EXPECT_EQ(row.find_first_not_of(' '), 31u) << "row " << r;
    EXPECT_EQ(row.find_last_not_of(' '), 46u) << "row " << r;
  }
  EXPECT_EQ(shown_row(6), std::string(77, ' '));
  EXPECT_STREQ(banner.banner_piece[0][2], "         \xD6\xC4");  // 9 blanks, then ╓─
  EXPECT_STREQ(banner.banner_piece[0][3], "\xC4\xC4\xC4\xC4\xC4\xBF\xD6\xC4\xC4\xC4\xC4");
}

TEST_F(Banner, SmallLettersDrawTheirCapitals) {
  build_for("AB");
  const BannerState capitals = banner;
  build_for("ab");
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) {
      EXPECT_STREQ(banner.banner_piece[r][c], capitals.banner_piece[r][c]) << r << "," << c;
    }
  }
}

TEST_F(Banner, WordOf79ColumnsFillsTheRowsAndHidesItsLastTwo) {
  build_for("VVVVVVVM");  // 7 x 10 + 9
  // Row 0: seven tops of V, then M's top but for its last two columns.
  std::string expected;
  for (int v = 0; v < 7; ++v) expected += "\xD6\xC4\xBF    \xD6\xC4\xBF";
  expected += "\xD6\xC4\xC4\xC4\xC4\xC4\xC4";
  EXPECT_EQ(shown_row(0), expected);
  EXPECT_EQ(shown_row(5).front(), ' ');  // V's bottom starts three columns in
}

struct UndrawableWord {
  const char* name;
  const char* word;
  friend void PrintTo(const UndrawableWord& c, std::ostream* os) { *os << c.name; }
};

class Undrawable : public Banner, public ::testing::WithParamInterface<UndrawableWord> {};

// A word the font cannot draw leaves the banner blank rather than partly drawn.
TEST_P(Undrawable, LeavesTheBannerBlank) {
  build_for("AB");
  build_for(GetParam().word);
  for (int r = 0; r < 7; ++r) EXPECT_EQ(shown_row(r), std::string(77, ' ')) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Words, Undrawable,
                         ::testing::Values(UndrawableWord{"Empty", ""},
                                           UndrawableWord{"Hyphen", "A-B"},
                                           UndrawableWord{"Digit", "AB1"},
                                           UndrawableWord{"TwoWords", "TWO WORDS"},
                                           UndrawableWord{"WiderThanTheRow", "VVVVVVVV"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- On the sysop's screen ----

class BannerOnScreen : public Banner {
 protected:
  void SetUp() override {
    Banner::SetUp();
    h.keyboard.patience = std::chrono::seconds{30};
    ASSERT_NO_FATAL_FAILURE(game_testing::open_local_call(h));
    door_info.graphics = 1;
    door_clear_screen();
    // Rows 3 to 11 filled with dots in white, where the board would stand.
    door_color(15);
    for (int row = 3; row <= 11; ++row) {
      door_gotoxy(row, 1);
      door_puts(std::string(80, '.').c_str());
    }
  }
  std::string cells(int row, int first, int last) {  // 1-based, inclusive, as UTF-8
    std::string text;
    for (int column = first; column <= last; ++column) {
      text += static_cast<char>(h.screen().at(row - 1, column - 1).character);
    }
    return utf8_of(text);
  }
  int attribute(int row, int column) { return h.screen().at(row - 1, column - 1).attribute; }

  testing_support::DoorHarness h;
};

TEST_F(BannerOnScreen, Squares1And15UncoverTheirPieces) {
  build_for("VVVVVVVM");
  uncover_banner_piece(1);
  uncover_banner_piece(15);
  // Square 1: rows 3 to 5, columns 2 to 12; square 15: rows 9 to 11, the same columns.
  const char* expected[] = {
      "           ",                                // row 3
      "           ",                                // row 4
      "╓─┐    ╓─┐╓",                                // row 5: banner row 0
      "...........", "...........", "...........",  // rows 6 to 8: square 8, covered
      "  ╙╖└╜┌┘   ",                                // row 9: banner row 4
      "   ╙──┘    ",                                // row 10: banner row 5
      "           ",                                // row 11: banner row 6 is not shown
  };
  for (int row = 3; row <= 11; ++row) {
    EXPECT_EQ(cells(row, 2, 12), expected[row - 3]) << "row " << row;
    EXPECT_EQ(cells(row, 1, 1), ".") << "row " << row;
    EXPECT_EQ(cells(row, 13, 13), ".") << "row " << row;
    const bool uncovered = row <= 5 || row >= 9;
    for (int column = 2; column <= 12; ++column) {
      EXPECT_EQ(attribute(row, column), uncovered ? 0x0A : 0x0F) << row << "," << column;
    }
  }
}

TEST_F(BannerOnScreen, WholeBannerShowsTheTailOfQ) {
  build_for("Q");
  for (int square = 1; square <= 21; ++square) uncover_banner_piece(square);
  EXPECT_EQ(cells(11, 1, 80), std::string(1, '.') + std::string(77, ' ') + "..");

  door_color(14);
  show_whole_banner();
  // Q (8 columns) stands at padded columns 35 to 42, screen columns 37 to 44.
  EXPECT_EQ(cells(3, 2, 80), std::string(79, ' '));
  EXPECT_EQ(cells(4, 2, 80), std::string(79, ' '));
  EXPECT_EQ(cells(5, 37, 44), "╓──────┐");
  EXPECT_EQ(cells(10, 37, 44), "╙──╖ ┌─┘");
  EXPECT_EQ(cells(11, 37, 44), "   ╙─┘  ");
  EXPECT_EQ(cells(11, 2, 36), std::string(35, ' '));
  EXPECT_EQ(cells(11, 79, 80), "..") << "padded columns 77 and 78 are never shown";
  EXPECT_EQ(attribute(11, 40), 0x0E);
  EXPECT_EQ(h.screen().cursor_row(), 11);
  EXPECT_EQ(h.screen().cursor_column(), 1);
}

}  // namespace
