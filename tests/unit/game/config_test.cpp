// The data files: the games-per-day line of OmPair.CNF, the ten items of OmPair.ITM, the
// choice of a word from OmPair.WRD at moments whose random number is known, words drawn
// independently by games within one second, the messages and what survives each missing
// file, and the sample files shipped in data/. The random generator's sequence and the
// DOS clock's seconds.
#include "game/config.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/door_info.h"
#include "door/door_open.h"
#include "door/text.h"
#include "game/font.h"
#include "game/game_state.h"
#include "game/random.h"
#include "term/output.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/game_call.h"

namespace {

std::string source_file(const std::string& path) {
  const char* source = std::getenv("OMPAIR_SOURCE_DIR");
  std::ifstream in(std::string(source != nullptr ? source : ".") + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a text with CR LF line ends (the last one ended too).
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset();
    h.keyboard.patience = std::chrono::seconds{30};
    ASSERT_NO_FATAL_FAILURE(game_testing::open_local_call(h));
    door_clear_screen();
    door_gotoxy(10, 5);
  }
  // Row 10 as the messages leave it, from column 5.
  std::string message_row() {
    const std::string row = testing_support::row_text(h.screen(), 10);
    return row.size() > 4 ? row.substr(4) : "";
  }

  testing_support::DoorHarness h;
};

// ---- OmPair.CNF ----

struct ConfigCase {
  const char* name;
  std::string contents;
  int games;
  friend void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }
};

class ConfigLine : public DataFiles, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigLine, GamesPerDayFromLine3) {
  h.write_file("OmPair.CNF", GetParam().contents);
  load_config();
  EXPECT_EQ(game_state.games_per_day, GetParam().games);
  EXPECT_EQ(message_row(), "");
}

const std::string long_line(200, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigLine,
    ::testing::Values(ConfigCase{"Five", "a\r\nb\r\n5\r\n", 5},
                      ConfigCase{"Three", "a\r\nb\r\n3\r\n", 3},
                      ConfigCase{"Zero", "a\r\nb\r\n0\r\n", 0},
                      ConfigCase{"TextGivesZero", "a\r\nb\r\nnone\r\n", 0},
                      ConfigCase{"EmptyLineGivesZero", "a\r\nb\r\n\r\n", 0},
                      ConfigCase{"SignAloneGivesZero", "a\r\nb\r\n-x\r\n", 0},
                      ConfigCase{"BlanksAndSign", "a\r\nb\r\n  -3 games\r\n", -3},
                      ConfigCase{"PlusSign", "a\r\nb\r\n+7x\r\n", 7},
                      // Beyond 16 bits the nearest number that fits stands (no wrapping).
                      ConfigCase{"Largest", "a\r\nb\r\n32767\r\n", 32767},
                      ConfigCase{"OneBeyondLargest", "a\r\nb\r\n32768\r\n", 32767},
                      ConfigCase{"FortyThousand", "a\r\nb\r\n40000\r\n", 32767},
                      ConfigCase{"SeventyThousand", "a\r\nb\r\n70000\r\n", 32767},
                      ConfigCase{"AllNines", "a\r\nb\r\n99999\r\n", 32767},
                      ConfigCase{"TwoToThe16Minus1", "a\r\nb\r\n65535\r\n", 32767},
                      ConfigCase{"TwentyDigits", "a\r\nb\r\n00000000004294967296\r\n", 32767},
                      ConfigCase{"LeadingZeros", "a\r\nb\r\n0000000000000000000012\r\n", 12},
                      ConfigCase{"MinusOne", "a\r\nb\r\n-1\r\n", -1},
                      ConfigCase{"Smallest", "a\r\nb\r\n-32768\r\n", -32768},
                      ConfigCase{"BelowSmallest", "a\r\nb\r\n-99999\r\n", -32768},
                      ConfigCase{"LineFeedsOnly", "a\nb\n4\n", 4},
                      ConfigCase{"NoBreakAfterThirdLine", "a\r\nb\r\n6", 6},
                      ConfigCase{"TwoLinesOnly", "a\r\n9\r\n", 0},
                      ConfigCase{"LongLinesAreNotSplit",
                                 long_line + "\r\n" + long_line + "\r\n2\r\n", 2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DataFiles, MissingConfigSaysSoAndAllowsNoGame) {
  load_config();
  EXPECT_EQ(message_row(), "Cannot open OmPair.CNF file");
  EXPECT_EQ(game_state.games_per_day, 0);
}

// ---- OmPair.ITM ----

std::vector<std::string> items() {
  std::vector<std::string> list;
  for (const auto& slot : game_data.item_list) list.emplace_back(text_of(slot));
  return list;
}

struct ItemsCase {
  const char* name;
  std::string contents;
  std::vector<std::string> expected;  // slots 0 to 10
  friend void PrintTo(const ItemsCase& c, std::ostream* os) { *os << c.name; }
};

class ItemLines : public DataFiles, public ::testing::WithParamInterface<ItemsCase> {};

TEST_P(ItemLines, TenSlotsAndTheWildcard) {
  h.write_file("OmPair.ITM", GetParam().contents);
  load_items();
  EXPECT_EQ(items(), GetParam().expected);
  EXPECT_EQ(message_row(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ItemLines,
    ::testing::Values(
        ItemsCase{
            "TenLines",
            "Apple\r\nAPPLE\r\nPear\r\nPlum\r\nKiwi\r\nFig\r\nLime\r\nDate\r\nSloe\r\nYuzu\r\n"
            "Extra\r\n",
            {"Apple", "APPLE", "Pear", "Plum", "Kiwi", "Fig", "Lime", "Date", "Sloe", "Yuzu",
             "WILDCARD"}},
        ItemsCase{"SevenLinesLeaveThreeEmpty",
                  "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n",
                  {"a", "b", "c", "d", "e", "f", "g", "", "", "", "WILDCARD"}},
        ItemsCase{"LongLineKeepsTenCharacters",
                  "Watermelons and more\r\nPear\nBlank line next\r\n\r\nTwo  words",
                  {"Watermelon", "Pear", "Blank line", "", "Two  words", "", "", "", "", "",
                   "WILDCARD"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DataFiles, MissingItemsSaySoAndLeaveEverySlotEmpty) {
  load_items();
  EXPECT_EQ(message_row(), "Cannot open OmPair.ITM file");
  EXPECT_EQ(items(), std::vector<std::string>(11, ""));
}

// ---- OmPair.WRD ----

struct WordCase {
  const char* name;
  std::string contents;
  int words;  // N, the playable words
  int k;      // the word chosen: k = r x N / 32768, 0 standing for the last
  const char* expected;
  friend void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }
};

class WordChoice : public DataFiles, public ::testing::WithParamInterface<WordCase> {
 protected:
  // Lets the machine's time run on, a millisecond at a time, to the first moment whose
  // seed makes the first random number r choose word k of `words`; returns r.
  int run_to_moment_of(int words, int k) {
    for (int step = 0; step < 100'000; ++step) {
      game_srand(fresh_seed());
      const int r = game_rand();
      if (r * words / 32768 == k) return r;
      h.clock.advance(std::chrono::milliseconds{1});
    }
    ADD_FAILURE() << "no moment chooses word " << k << " of " << words;
    return -1;
  }
};

TEST_P(WordChoice, PicksWordK) {
  h.write_file("OmPair.WRD", GetParam().contents);
  const int r = run_to_moment_of(GetParam().words, GetParam().k);
  pick_puzzle_word();
  EXPECT_STREQ(game_data.puzzle_word, GetParam().expected) << "r = " << r;
  EXPECT_EQ(message_row(), "");
}

// 1000 distinct words: AAA, AAB, ... (word n, 1-based, is the base-26 digits of n - 1).
std::string thousand_words() {
  std::string text;
  for (int n = 0; n < 1000; ++n) {
    text += static_cast<char>('A' + n / 676);
    text += static_cast<char>('A' + n / 26 % 26);
    text += static_cast<char>('A' + n % 26);
    text += "\r\n";
  }
  return text;
}

// Three playable words among lines that cannot be played: an empty line, a digit, 80 columns
// of V, a line of 80 letters; the blanks around Plum are dropped; KIWI has no line break.
const std::string mixed_words =
    "APPLE\r\n\r\nPEAR2\r\n  Plum \r\nVVVVVVVV\r\n" + std::string(80, 'I') + "\r\nKIWI";

INSTANTIATE_TEST_SUITE_P(
    Times, WordChoice,
    ::testing::Values(
        // Three words: k = r x 3 / 32768.
        WordCase{"KZeroGivesTheLastLine", "APPLE\r\nBANANA\r\nCHERRY\r\n", 3, 0, "CHERRY"},
        WordCase{"KOneGivesTheFirst", "APPLE\r\nBANANA\r\nCHERRY\r\n", 3, 1, "APPLE"},
        WordCase{"KTwoGivesTheSecond", "APPLE\r\nBANANA\r\nCHERRY\r\n", 3, 2, "BANANA"},
        WordCase{"LineFeedsOnly", "APPLE\nBANANA\nCHERRY\n", 3, 2, "BANANA"},
        WordCase{"OneLineAlways", "ORANGE\r\n", 1, 0, "ORANGE"},
        // r x 1000 for any r from 33 up needs more than 16 bits.
        WordCase{"ThousandWordsInThirtyTwoBits", thousand_words(), 1000, 909, "BIY"},
        WordCase{"ThousandWordsLastLine", thousand_words(), 1000, 0, "BML"},
        // The small letters are kept as written; the banner draws them as capitals.
        WordCase{"SmallLettersKept", "Apple\r\napple\r\nAPPLE\r\n", 3, 1, "Apple"},
        WordCase{"UnplayablePassedOverLastHasNoBreak", mixed_words, 3, 0, "KIWI"},
        WordCase{"UnplayablePassedOverFirst", mixed_words, 3, 1, "APPLE"},
        WordCase{"UnplayablePassedOverBlanksDropped", mixed_words, 3, 2, "Plum"},
        WordCase{"CtrlZEndsTheText",
                 "PEAR\r\nPLUM\r\n\x1A"
                 "FIG\r\n",
                 2, 0, "PLUM"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DataFiles, OneLineAtEveryMoment) {
  h.write_file("OmPair.WRD", "ORANGE\r\n");
  for (int game = 0; game < 20; ++game) {
    h.clock.advance(std::chrono::milliseconds{1357});
    copy_text(game_data.puzzle_word, "EARLIER");
    pick_puzzle_word();
    EXPECT_STREQ(game_data.puzzle_word, "ORANGE") << "game " << game;
  }
}

struct NoWordCase {
  const char* name;
  const char* contents;  // null: no file
  friend void PrintTo(const NoWordCase& c, std::ostream* os) { *os << c.name; }
};

class NoWord : public DataFiles, public ::testing::WithParamInterface<NoWordCase> {};

TEST_P(NoWord, SaysSoAndKeepsThePreviousWord) {
  if (GetParam().contents != nullptr) h.write_file("OmPair.WRD", GetParam().contents);
  copy_text(game_data.puzzle_word, "EARLIER");
  pick_puzzle_word();
  EXPECT_EQ(message_row(), "Cannot open OmPair.WRD file");
  EXPECT_STREQ(game_data.puzzle_word, "EARLIER");
}

INSTANTIATE_TEST_SUITE_P(Files, NoWord,
                         ::testing::Values(NoWordCase{"Missing", nullptr}, NoWordCase{"Empty", ""},
                                           NoWordCase{"NoPlayableLine",
                                                      "\r\nTWO WORDS\r\nX-RAY\r\n"}),
                         [](const auto& test) { return std::string(test.param.name); });

// Games started within one second, as callers on several nodes or one caller after
// another may start them, draw their words independently: 1000 picks from ten words at
// moments 997 us apart (the machine's timer running between them, the clock's second the
// same) fall on each word about equally often. A count outside the mean +- 5 standard
// deviations of the binomial (1000, 1/10) does not happen by chance.
TEST_F(DataFiles, GamesInOneSecondDrawIndependentWords) {
  const std::vector<std::string> ten = {"ALPHA", "BRAVO", "DELTA", "ECHO",  "GOLF",
                                        "HOTEL", "KILO",  "LIMA",  "OSCAR", "TANGO"};
  std::string text;
  for (const std::string& word : ten) text += word + "\r\n";
  h.write_file("OmPair.WRD", text);
  h.clock.set_local_time({2026, 12, 22, 2, 10, 0, 0, 0});
  const std::uint32_t second = clock_seconds();

  constexpr int picks = 1000;
  std::map<std::string, int> counts;
  for (int i = 0; i < picks; ++i) {
    h.clock.advance(std::chrono::microseconds{997});
    pick_puzzle_word();
    ++counts[game_data.puzzle_word];
  }
  ASSERT_EQ(clock_seconds(), second) << "every pick within the same second";

  const double mean = picks / 10.0;
  const double sigma = std::sqrt(picks * 0.1 * 0.9);  // 9.49
  for (const std::string& word : ten) {
    EXPECT_GE(counts[word], mean - 5 * sigma) << word;
    EXPECT_LE(counts[word], mean + 5 * sigma) << word;
  }
  EXPECT_EQ(counts.size(), ten.size());
}

// ---- The shipped sample files ----

TEST_F(DataFiles, ShippedWordsAreDistinctAndShownWhole) {
  const std::vector<std::string> words = crlf_lines(source_file("data/OmPair.WRD"));
  EXPECT_GE(words.size(), 200u);
  std::set<std::string> seen;
  for (const std::string& word : words) {
    EXPECT_TRUE(word_fits_banner(word)) << word;
    // Under 77 columns even the rightmost column is shown (columns 77, 78 never are).
    EXPECT_LE(banner_width(word), 76) << word;
    EXPECT_TRUE(seen.insert(word).second) << word << " twice";
  }
}

TEST_F(DataFiles, ShippedFilesLoad) {
  h.write_file("OmPair.CNF", source_file("data/OmPair.CNF"));
  h.write_file("OmPair.ITM", source_file("data/OmPair.ITM"));
  load_config();
  load_items();
  EXPECT_EQ(game_state.games_per_day, 3);
  EXPECT_EQ(crlf_lines(source_file("data/OmPair.ITM")).size(), 10u);
  std::set<std::string> distinct;
  for (int slot = 0; slot < 10; ++slot) {
    std::string item(text_of(game_data.item_list[slot]));
    EXPECT_GE(item.size(), 1u);
    // The board's box has 8 columns inside: a longer name would run over its edge.
    EXPECT_LE(item.size(), 8u) << item;
    for (char& c : item) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(item, "WILDCARD");
    distinct.insert(item);
  }
  EXPECT_EQ(distinct.size(), 10u) << "items must differ in more than case";
  EXPECT_EQ(message_row(), "");
}

// ---- The generator and its seed ----

TEST(GameRandom, SequenceFixedBySeed) {
  game_srand(1);
  std::vector<int> numbers;
  for (int i = 0; i < 5; ++i) numbers.push_back(game_rand());
  EXPECT_EQ(numbers, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  game_srand(1797905670);
  EXPECT_EQ(game_rand(), 29808);
}

struct SecondsCase {
  const char* name;
  pc::CalendarTime at;
  std::uint32_t seconds;
  friend void PrintTo(const SecondsCase& c, std::ostream* os) { *os << c.name; }
};

class ClockSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(ClockSeconds, SecondsSince1970) {
  testing_support::DoorHarness h(GetParam().at);
  EXPECT_EQ(clock_seconds(), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ClockSeconds,
    ::testing::Values(SecondsCase{"DosEpoch", {1980, 1, 1, 2, 0, 0, 0, 0}, 315532800u},
                      SecondsCase{"LeapDay", {2024, 2, 29, 4, 23, 59, 59, 0}, 1709251199u},
                      SecondsCase{"MarchAfterLeapCentury", {2000, 3, 1, 3, 0, 0, 0, 0}, 951868800u},
                      SecondsCase{"Today", {2026, 12, 22, 2, 2, 14, 30, 0}, 1797905670u}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
