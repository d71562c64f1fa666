// The deal of a game (a random order of the squares, the items laid on them), the judging
// of a pair of squares, and the game's formatted output.
#include "game/board.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "clock/call_clock.h"
#include "door/text.h"
#include "game/banner.h"
#include "game/centring.h"
#include "game/colours.h"
#include "game/config.h"
#include "game/random.h"
#include "term/output.h"

BoardState board;

// Back to the state at program start: nothing dealt, no game running.
void board_reset() { board = BoardState{}; }

namespace {

constexpr int item_count = 10;       // items dealt twice each; slot 10 is the wildcard
constexpr int random_range = 32768;  // game_rand yields 0 to 32767
constexpr const char* wildcard = "WILDCARD";
constexpr int prompt_row = 22;
constexpr int verdict_row = 16;
constexpr unsigned verdict_pause_ms = 2000;
constexpr const char* match_text = "Match!";
constexpr const char* no_match_text = "Sorry, No Match";
constexpr int match_colour = colour::white;
constexpr int no_match_colour = colour::light_red;
constexpr int line_limit = 81;  // characters of one game_printf line
constexpr int line_width = 80;

// Whether `value` is already among the first `count` elements of deal_order.
bool already_dealt(int value, int count) {
  for (int i = 0; i < count; ++i) {
    if (board.deal_order[i] == value) return true;
  }
  return false;
}

// The capital of a letter a to z; every other character as it is.
char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Shows a verdict centred on its row, lets the caller read it, then wipes it with as many
// spaces as it took.
void show_verdict(const char* text) {
  door_gotoxy(verdict_row, 1);
  write_centred(text);
  door_pause_ms(verdict_pause_ms);
  const int length = static_cast<int>(std::strlen(text));
  door_gotoxy(verdict_row, 1);
  write_spaces((line_width - length) / 2);
  write_spaces(length);
}

}  // namespace

// Compares character by character, folding only a-z onto A-Z.
bool same_text_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (capital(*a) != capital(*b)) return false;
  }
  return *a == *b;
}

// A fresh random order of the 21 squares, from the generator seeded afresh from this
// moment: each draw scaled to 0..20, drawn again while it is already taken.
void shuffle_squares() {
  game_srand_fresh();
  for (int i = 0; i < square_count; ++i) {
    int r = 0;
    do {
      r = static_cast<int>((static_cast<std::int32_t>(game_rand()) * square_count) / random_range);
    } while (already_dealt(r, i));
    board.deal_order[i] = static_cast<std::int16_t>(r);
  }
}

// Lays items 0-9 on the squares of the first ten places of the order, the same items again
// on the next ten, and the wildcard (slot 10) on the square of the last place.
void deal_items() {
  for (int i = 0; i < square_count; ++i) {
    const int item = i < item_count ? i : i - item_count;
    copy_text(board.square_item[board.deal_order[i] + 1], text_of(game_data.item_list[item]));
  }
}

// Judges the pair: equal items, or either one the wildcard, stay open and uncover the
// banner behind them; any other pair is covered again after the verdict.
void check_match(int first, int second) {
  const char* a = board.square_item[first];
  const char* b = board.square_item[second];
  const bool match = same_text_ignoring_case(a, b) || same_text_ignoring_case(a, wildcard) ||
                     same_text_ignoring_case(b, wildcard);
  door_gotoxy(prompt_row, 1);
  if (match) {
    door_color(match_colour);
    show_verdict(match_text);
    uncover_banner_piece(first);
    uncover_banner_piece(second);
    return;
  }
  door_color(no_match_colour);
  show_verdict(no_match_text);
  board.square_open[first] = 0;
  board.square_open[second] = 0;
  cover_square(first);
  cover_square(second);
}

// Formats into one line (cut at 81 characters) and sends it to both screens.
void game_printf(const char* format, ...) {
  char line[line_limit + 1];
  va_list values;
  va_start(values, format);
  std::vsnprintf(line, sizeof line, format, values);
  va_end(values);
  door_puts(line);
}
