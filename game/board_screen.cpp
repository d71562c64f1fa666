// The board on the screen: three rows of seven boxes in code page 437 line characters,
// the squares' numbers, and a square's item shown in its box or covered again.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "game/board.h"
#include "game/centring.h"
#include "game/colours.h"
#include "term/output.h"

namespace {

// Code page 437 single-line box characters.
namespace cp437 {
constexpr char horizontal = '\xC4';
constexpr char vertical = '\xB3';
constexpr char top_left = '\xDA';
constexpr char top_right = '\xBF';
constexpr char bottom_left = '\xC0';
constexpr char bottom_right = '\xD9';
}  // namespace cp437

constexpr int unit_width = 11;  // a blank column, then the box's 10
constexpr int interior_width = 8;
constexpr int board_row_width = unit_width * squares_per_row;
constexpr int board_rows = square_count / squares_per_row;
constexpr int first_box_row = 3;
constexpr int row_height = 3;
constexpr int number_inset = 5;
constexpr int pc_columns = 80;  // the number starts this many columns left of the right edge

// One line of a board row: seven times a blank, the left piece, eight fill characters and
// the right piece.
using BoardLine = std::array<char, board_row_width + 1>;
constexpr BoardLine board_line(char left, char fill, char right) {
  BoardLine line{};
  for (int unit = 0; unit < squares_per_row; ++unit) {
    const int at = unit * unit_width;
    line[static_cast<std::size_t>(at)] = ' ';
    line[static_cast<std::size_t>(at + 1)] = left;
    for (int i = 0; i < interior_width; ++i) line[static_cast<std::size_t>(at + 2 + i)] = fill;
    line[static_cast<std::size_t>(at + unit_width - 1)] = right;
  }
  line[board_row_width] = '\0';
  return line;
}

// The three lines of a board row and their colours, top to bottom.
struct BoardLineStyle {
  BoardLine text;
  int colour_number;
};
constexpr auto board_row_lines = std::to_array<BoardLineStyle>({
    {board_line(cp437::top_left, cp437::horizontal, cp437::top_right), colour::light_cyan},
    {board_line(cp437::vertical, ' ', cp437::vertical), colour::cyan},
    {board_line(cp437::bottom_left, cp437::horizontal, cp437::bottom_right), colour::blue},
});
static_assert(board_row_lines.size() == row_height);
static_assert(board_row_lines[0].text.size() == 78);

constexpr int number_colour = colour::white;
constexpr int item_colour = colour::yellow;

// Where square n's interior row lies and where its interior and its number begin.
struct SquarePlace {
  int row;
  int interior_column;
  int number_column;
};
SquarePlace place_of(int square) {
  const int board_row = (square - 1) / squares_per_row;
  const int board_column = square - squares_per_row * board_row;
  const int right_edge = unit_width * board_column;
  return {first_box_row + 1 + row_height * board_row, right_edge - interior_width,
          right_edge - number_inset};
}

// Writes the square's number at its place in its box.
void write_number(int square) {
  const SquarePlace place = place_of(square);
  char digits[4];
  std::snprintf(digits, sizeof digits, "%d", square);
  door_gotoxy(place.row, place.number_column);
  door_ansi_puts(digits);
}

// Blanks the square's interior in the colour in use (this wipes its number).
void blank_interior(int square) {
  const SquarePlace place = place_of(square);
  door_gotoxy(place.row, place.interior_column);
  write_spaces(interior_width);
}

bool valid_square(int square) { return square >= 1 && square <= square_count; }

}  // namespace

// Clears the screen and draws the 21 closed boxes from row 3, each with its number.
void draw_board() {
  door_clear_screen();
  door_gotoxy(first_box_row, 1);
  for (int row = 0; row < board_rows; ++row) {
    for (const BoardLineStyle& line : board_row_lines) {
      door_color(line.colour_number);
      door_ansi_puts(line.text.data());
      door_newline();
    }
  }
  door_color(number_colour);
  for (int square = 1; square <= square_count; ++square) write_number(square);
}

// Shows the square's item in its box, centred in the eight interior columns when it is
// shorter than them; a longer item starts at the first and runs over the right edge.
void show_square_item(int square) {
  if (!valid_square(square)) return;
  blank_interior(square);
  door_color(item_colour);
  const char* item = board.square_item[square];
  const int length = static_cast<int>(std::strlen(item));
  const int pad = length < interior_width ? (interior_width - length) / 2 : 0;
  const SquarePlace place = place_of(square);
  door_gotoxy(place.row, place.interior_column + pad);
  door_ansi_puts(item);
  door_color(number_colour);
}

// Hides the square's item again behind its number. An item longer than the interior ran
// over the box's right edge when shown: those cells of the board are drawn again, or the
// item's tail would stay on the board.
void cover_square(int square) {
  if (!valid_square(square)) return;
  blank_interior(square);
  const int length = static_cast<int>(std::strlen(board.square_item[square]));
  if (length > interior_width) {
    const SquarePlace place = place_of(square);
    const int first = place.interior_column + interior_width;  // 1-based screen column
    const int last = std::min(first + length - interior_width - 1, pc_columns);
    const BoardLineStyle& middle = board_row_lines[1];
    char cells[unit_width + 1] = {};
    int n = 0;
    for (int column = first; column <= std::min(last, board_row_width); ++column) {
      cells[n++] = middle.text[static_cast<std::size_t>(column - 1)];
    }
    door_color(middle.colour_number);
    door_gotoxy(place.row, first);
    door_ansi_puts(cells);
    // Past the board's last column the row is blank, as the cleared screen left it.
    if (last > board_row_width) {
      door_color(colour::light_grey);
      write_spaces(last - board_row_width);
    }
  }
  door_color(number_colour);
  write_number(square);
}
