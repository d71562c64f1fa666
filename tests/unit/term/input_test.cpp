// Key input at the local keyboard: the key poll, the line editor, the command line and
// its word splitter. (Keys from the caller: caller_keys_test.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clock/call_clock.h"
#include "sysop/status.h"
#include "term/command_line.h"
#include "term/key_input.h"
#include "term/line_editor.h"
#include "term/output.h"
#include "tests/unit/term/door_screen.h"

namespace term_test {
namespace {

using testing_support::row_text;

// Feeds keystrokes to the virtual PC's keyboard and checks what the input routines return, store
// in term and leave on the screen. The tests climb from the single key poll to the line editor,
// then to the command line and the words cut from it. They run on DoorScreen, which opens a local
// call before a test body starts. Keys are queued before the routine under test is called, so a
// line needs its Enter or an extended key in the queue to end.
constexpr std::uint16_t f1_key = 0x3B00;
constexpr std::uint16_t f6_key = 0x4000;  // no sysop key (F10 is: the chat)
constexpr std::uint16_t up_key = 0x4800;

// One BIOS key word, scan code in the high byte and character in the low, with what the poll
// should make of it. 0x1E61 has a character, so the result is 'a' alone. 0x48E0 carries the grey
// keys' E0h marker instead of a character, so it must come out as 0x4800, the same as the plain
// arrow.
struct PollCase {
  friend void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::uint16_t bios_key;
  std::uint16_t result;
  std::uint16_t extended_key;
  std::uint16_t local_extended;
};

class KeyPoll : public DoorScreen, public ::testing::WithParamInterface<PollCase> {};

TEST_P(KeyPoll, ReportsKeyAndResetsIdle) {
  const PollCase& c = GetParam();
  // Counters and redraw flag start non-zero, so the zeros expected below can only come from the
  // poll.
  call_clock.idle_seconds = 40;
  call_clock.idle_minutes = 3;
  status_rows.status_redraw_pending = 1;
  h.keyboard.press(c.bios_key);
  EXPECT_EQ(door_inkey(), c.result);
  EXPECT_EQ(term.key_source, key_source_local);
  EXPECT_EQ(term.last_local_key, c.result);
  EXPECT_EQ(term.extended_key, c.extended_key);
  EXPECT_EQ(term.local_extended, c.local_extended);
  EXPECT_EQ(call_clock.idle_seconds, 0);
  EXPECT_EQ(call_clock.idle_minutes, 0);
  EXPECT_TRUE(h.machine.interrupts_enabled());
  EXPECT_EQ(status_rows.status_redraw_pending, 0);
  // The next poll finds nothing and forgets the extended key.
  EXPECT_EQ(door_inkey(), 0);
  EXPECT_EQ(term.key_source, key_source_none);
  EXPECT_EQ(term.extended_key, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPoll,
    ::testing::Values(PollCase{"letter", 0x1E61, 'a', 0, 0}, PollCase{"enter", 0x1C0D, 13, 0, 0},
                      PollCase{"grey_arrow_is_extended", 0x48E0, up_key, up_key, 1},
                      PollCase{"function_key", f1_key, f1_key, f1_key, 1},
                      PollCase{"arrow", up_key, up_key, up_key, 1}),
    CaseName{});

TEST_F(DoorScreen, NoKeyLeavesTheIdleCount) {
  call_clock.idle_seconds = 40;
  EXPECT_EQ(door_inkey(), 0);
  EXPECT_EQ(term.key_source, key_source_none);
  EXPECT_EQ(call_clock.idle_seconds, 40);
}

// What is typed, without the closing Enter, and the state expected after it. The echo ends in a
// blank to prove that the cell after the text is empty, and cursor_column counts from 1.
struct EditCase {
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string keys;
  int max_length;
  std::string stored;
  std::string echo;  // the first cells of row 1 afterwards
  int cursor_column;
  std::uint64_t bells;
};

class LineEditor : public DoorScreen, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditor, StoresEchoesAndRefuses) {
  const EditCase& c = GetParam();
  char buffer[16];
  // The filler shows which bytes door_input writes: the unused tail up to index max_length must be
  // zero, and the byte after it untouched. With max_length 5 and "A" stored, 1 to 5 are zero and 6
  // is still 'Z'. A case's max_length must therefore stay at 14 or below.
  std::memset(buffer, 'Z', sizeof buffer);
  h.keyboard.type(c.keys + "\r");
  door_input(buffer, c.max_length);
  EXPECT_EQ(std::string(buffer), c.stored);
  for (int i = static_cast<int>(c.stored.size()); i <= c.max_length; ++i) {
    EXPECT_EQ(buffer[i], '\0') << i;
  }
  EXPECT_EQ(buffer[c.max_length + 1], 'Z');
  std::string cells;
  for (std::size_t i = 0; i < c.echo.size(); ++i) {
    cells.push_back(static_cast<char>(h.screen().at(0, static_cast<int>(i)).character));
  }
  EXPECT_EQ(cells, c.echo);
  EXPECT_EQ(cursor_row(), 1);
  EXPECT_EQ(cursor_column(), c.cursor_column);
  EXPECT_EQ(h.screen().bells(), c.bells);
}

// Refused characters ring once apiece: "ABCDEFG" into 5 loses F and G, hence two bells, while
// Backspace on an empty line is silent. The literal is split after \x01 because C would otherwise
// be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditor,
    ::testing::Values(EditCase{"six_into_five", "ABCDEF", 5, "ABCDE", "ABCDE ", 6, 1},
                      EditCase{"full_line_rings_each_time", "ABCDEFG", 5, "ABCDE", "ABCDE ", 6, 2},
                      EditCase{"backspace_on_empty_line", "\b", 5, "", " ", 1, 0},
                      EditCase{"backspace_after_two", "AB\b", 5, "A", "A ", 2, 0},
                      EditCase{"backspace_then_more", "AB\b\bCD", 5, "CD", "CD ", 3, 0},
                      EditCase{"controls_never_enter",
                               "A\tB\x1b\n\x01"
                               "C",
                               5, "ABC", "ABC ", 4, 0},
                      // DEL erases as BS does (the PC's Ctrl-Backspace); high bytes enter.
                      EditCase{"delete_erases_and_high_bytes", "AB\x7f\xe1\x7f\x7f\xe1", 5, "\xe1",
                               "\xe1 ", 2, 0},
                      EditCase{"no_room", "A", 0, "", " ", 1, 1}),
    CaseName{});

// No Enter is queued here; the extended key itself ends the line. Its code stays in extended_key
// after door_input returns, so a caller can tell it from a real Enter, although key_source is
// already back to none.
TEST_F(DoorScreen, ExtendedLocalKeyEndsTheLineAsEnter) {
  for (const std::uint16_t key : {f1_key, f6_key, up_key}) {
    char buffer[8];
    h.keyboard.type("AB");
    h.keyboard.press(key);
    door_input(buffer, 7);
    EXPECT_STREQ(buffer, "AB");
    EXPECT_EQ(term.extended_key, key);
    EXPECT_EQ(term.key_source, key_source_none);
  }
}

// The old text must go too, so a caller that ignores the ending call reads an empty line.
TEST_F(DoorScreen, EndingCallReturnsWithoutWaiting) {
  char buffer[8] = "old";
  door_info.exit_requested = 1;
  door_input(buffer, 7);  // no key typed: waiting would fail the test
  EXPECT_STREQ(buffer, "");
}

struct WordsCase {
  friend void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string typed;
  std::vector<std::string> words;
};

class WordSplitter : public DoorScreen, public ::testing::WithParamInterface<WordsCase> {};

// The flag byte is still 1 after the last word: for "p;12 x" it is cleared only by the fourth
// call, which finds nothing. Callers must go by the return value, and asking again at the end is
// harmless.
TEST_P(WordSplitter, CutsUpperCasedWords) {
  const WordsCase& c = GetParam();
  h.keyboard.type(c.typed + "\r");
  door_get_command();
  for (std::size_t i = 0; i < c.words.size(); ++i) {
    ASSERT_EQ(door_next_param(), 1) << i;
    EXPECT_EQ(std::string(term.command_word), c.words[i]);
    // The first byte only says whether words may remain.
    EXPECT_EQ(term.command_line[0], 1);
  }
  EXPECT_EQ(door_next_param(), 0);
  EXPECT_STREQ(term.command_word, "");
  EXPECT_EQ(term.command_line[0], 0);
  EXPECT_EQ(door_next_param(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordSplitter,
    ::testing::Values(WordsCase{"spaces_semicolon_and_word", "  p;12 x", {"P", "12", "X"}},
                      WordsCase{"runs_of_separators", ";; ab ;;; c; ", {"AB", "C"}},
                      WordsCase{"one_letter", "q", {"Q"}}, WordsCase{"only_separators", " ; ", {}},
                      WordsCase{"empty_line", "", {}}),
    CaseName{});

// The '{' comes directly after 'z' in ASCII, so it catches a range check that is one too wide.
TEST_F(DoorScreen, CommandIsUpperCasedLettersOnly) {
  h.keyboard.type("play 5; Zx\xe1{\r");
  door_get_command();
  EXPECT_STREQ(term.command_line, "PLAY 5; ZX\xe1{");
}

// The 6 is the length of "Name: ". With the four typed letters, ten cells are wiped and the cursor
// goes from column 11 back to 1, while the command line keeps the answer.
TEST_F(DoorScreen, CommandEraseRemovesTheAnswerAndThePrompt) {
  door_puts("Name: ");
  h.keyboard.type("john\r");
  door_get_command_erase(6);
  EXPECT_STREQ(term.command_line, "JOHN");
  EXPECT_EQ(row_text(h.screen(), 1), "");
  EXPECT_EQ(cursor_column(), 1);
}

}  // namespace
}  // namespace term_test
