#include "game/title_screen.h"

#include <array>
#include <string_view>

#include "game/centring.h"
#include "game/colours.h"
#include "term/output.h"
#include "term/prompts.h"

namespace {

// The picture, nine rows from screen row 3: five closed squares of the board (a single
// line frame, 12 columns by 3 rows, the number at the fifth column inside), each drawn
// with its top edge in light cyan (11), its middle row in cyan (3) and its bottom edge in
// blue (1), over the word OMPAIR in light grey (7) double-line block letters that they
// partly hide, as the board hides the puzzle word:
//
//    ┌──────────┐                  ┌──────────┐
//    │    1     │════╗ ╔═══════╗ ╔═│    3     │═══╗ ╔═╗ ╔══════╗
//    └──────────┘╔═╗ ║ ║ ╔╗ ╔╗ ║ ║ └──────────┘═╗ ║ ║ ║ ║ ╔══╗ ║
//              ║ ║ ║ ║ ║ ║║ ║║ ║ ║ ╚══╝ ║  ║ ╚══╝ ║ ║ ║ ║ ╚═┌──────────┐
//              ║ ║ ║ ║ ║ ║╚═╝║ ║ ║ ╔════╝  ║ ╔══╗ ║ ║ ║ ║ ╔═│    14    │
//              ║ ╚═╝ ║ ║ ║   ║ ║ ║ ║       ║ ║  ║ ║ ║ ║ ║ ║ └──────────┘
//              ╚═════┌──────────┐╚═╝      ┌──────────┐╝ ╚═╝ ╚══╝
//                    │    17    │         │    19    │
//                    └──────────┘         └──────────┘
//
// The letters stand in picture rows 2 to 7: O at column 14, M at 22, P at 32, A at 42,
// I at 51 and R at 55. Code page 437: single frame DA C4 BF B3 C0 D9, double lines
// CD (horizontal) BA (vertical) C9 BB C8 BC (corners).

// One stretch of a picture row in one colour; row and column count from 1 (row 1 is the
// picture's first row), the gaps between stretches are blanks.
struct PictureRun {
  int row;
  int column;
  int colour_number;
  const char* text;
};

constexpr int edge_top_colour = colour::light_cyan;
constexpr int middle_colour = colour::cyan;
constexpr int edge_bottom_colour = colour::blue;
constexpr int letter_colour = colour::light_grey;

constexpr const char* box_top = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
constexpr const char* box_bottom = "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";

constexpr int picture_rows = 9;
constexpr auto title_picture = std::to_array<PictureRun>({
    {1, 4, edge_top_colour, box_top},
    {1, 34, edge_top_colour, box_top},
    {2, 4, middle_colour, "\xB3    1     \xB3"},
    {2, 16, letter_colour, "\xCD\xCD\xCD\xCD\xBB \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB \xC9\xCD"},
    {2, 34, middle_colour, "\xB3    3     \xB3"},
    {2, 46, letter_colour, "\xCD\xCD\xCD\xBB \xC9\xCD\xBB \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB"},
    {3, 4, edge_bottom_colour, box_bottom},
    {3, 16, letter_colour, "\xC9\xCD\xBB \xBA \xBA \xC9\xBB \xC9\xBB \xBA \xBA"},
    {3, 34, edge_bottom_colour, box_bottom},
    {3, 46, letter_colour, "\xCD\xBB \xBA \xBA \xBA \xBA \xC9\xCD\xCD\xBB \xBA"},
    {4, 14, letter_colour,
     "\xBA \xBA \xBA \xBA \xBA \xBA\xBA \xBA\xBA \xBA \xBA \xC8\xCD\xCD\xBC \xBA  \xBA \xC8\xCD\xCD"
     "\xBC \xBA \xBA \xBA \xBA \xC8\xCD"},
    {4, 59, edge_top_colour, box_top},
    {5, 14, letter_colour,
     "\xBA \xBA \xBA \xBA \xBA \xBA\xC8\xCD\xBC\xBA \xBA \xBA \xC9\xCD\xCD\xCD\xCD\xBC  \xBA "
     "\xC9\xCD"
     "\xCD\xBB \xBA \xBA \xBA \xBA \xC9\xCD"},
    {5, 59, middle_colour, "\xB3    14    \xB3"},
    {6, 14, letter_colour,
     "\xBA \xC8\xCD\xBC \xBA \xBA \xBA   \xBA \xBA \xBA \xBA       \xBA \xBA  \xBA \xBA \xBA \xBA "
     "\xBA \xBA"},
    {6, 59, edge_bottom_colour, box_bottom},
    {7, 14, letter_colour, "\xC8\xCD\xCD\xCD\xCD\xCD"},
    {7, 20, edge_top_colour, box_top},
    {7, 32, letter_colour, "\xC8\xCD\xBC"},
    {7, 41, edge_top_colour, box_top},
    {7, 53, letter_colour, "\xBC \xC8\xCD\xBC \xC8\xCD\xCD\xBC"},
    {8, 20, middle_colour, "\xB3    17    \xB3"},
    {8, 41, middle_colour, "\xB3    19    \xB3"},
    {9, 20, edge_bottom_colour, box_bottom},
    {9, 41, edge_bottom_colour, box_bottom},
});
static_assert(title_picture.size() == 25);

// The runs are drawn in order, left to right on each row: each must begin after the one
// before it on its row, and all of them must fit the 80 columns of the picture's rows.
constexpr bool runs_in_drawing_order() {
  int row = 1;
  int next_column = 1;
  for (const PictureRun& run : title_picture) {
    if (run.row < row || run.row > picture_rows) return false;
    if (run.row > row) {
      row = run.row;
      next_column = 1;
    }
    const int end = run.column + static_cast<int>(std::string_view(run.text).size());
    if (run.column < next_column || end > 81) return false;
    next_column = end;
  }
  return true;
}
static_assert(runs_in_drawing_order());

constexpr int name_colour = colour::white;
constexpr int version_colour = colour::yellow;
constexpr int enter_prompt_row = 23;

// Draws the nine rows of the picture, each ended by a line end.
void draw_picture() {
  int row = 1;
  int column = 1;
  int current = -1;
  for (const PictureRun& run : title_picture) {
    for (; row < run.row; ++row) {
      door_newline();
      column = 1;
    }
    if (run.column > column) write_spaces(run.column - column);
    if (run.colour_number != current) {
      current = run.colour_number;
      door_color(current);
    }
    door_ansi_puts(run.text);
    column = run.column + static_cast<int>(std::string_view(run.text).size());
  }
  for (; row <= picture_rows; ++row) door_newline();
}

}  // namespace

void show_title_screen() {
  door_clear_screen();
  door_newline();
  door_newline();
  draw_picture();
  door_newline();
  door_newline();
  door_color(name_colour);
  write_centred("Ombrel - Pairquest");
  door_newline();
  door_color(version_colour);
  write_centred("Version 1.4");
  door_newline();
  door_gotoxy(enter_prompt_row, 1);
  door_press_enter();
}
