#include "game/main_menu.h"

#include <array>

#include "door/door_info.h"
#include "game/centring.h"
#include "game/colours.h"
#include "game/help_screen.h"
#include "game/play_game.h"
#include "game/player_file.h"
#include "game/quit_path.h"
#include "term/command_line.h"
#include "term/output.h"
#include "term/terminal.h"

namespace {

// The commands: the key that picks one (the first character of the word typed), where and
// in which colour the menu lists it, and what it runs.
struct MenuCommand {
  char key;
  int row;
  int colour_number;
  const char* text;
  void (*run)();
};
constexpr auto menu_commands = std::to_array<MenuCommand>({
    {'P', 10, colour::light_green, "(P) Play OmPair", play_game},
    {'H', 11, colour::light_cyan, "(H) Display help/rules", show_help},
    {'S', 12, colour::light_red, "(S) Show score board", show_score_board},
    {'Q', 13, colour::light_magenta, "(Q) Return to Board", quit_to_bbs},
});
static_assert(menu_commands.size() == 4);

constexpr int title_colour = colour::white;
constexpr int lines_above_title = 7;  // the title stands on row 8
constexpr int command_column = 31;
constexpr int prompt_row = 15;
constexpr int prompt_colour = colour::yellow;

// Clears the screen and draws the title and the four commands; the cursor ends at the
// start of row 15.
void draw_main_menu() {
  door_clear_screen();
  door_color(title_colour);
  for (int i = 0; i < lines_above_title; ++i) door_newline();
  door_color(title_colour);
  write_centred("Ombrel Pairquest Main Menu");
  door_newline();
  door_newline();
  for (const MenuCommand& command : menu_commands) {
    door_color(command.colour_number);
    door_gotoxy(command.row, command_column);
    door_ansi_puts(command.text);
  }
  door_newline();
  door_newline();
}

// Asks for a command line until one comes: an empty line asks again at once, unless an
// extended key (an arrow, a function key) ended it, or the call must end.
void read_menu_command() {
  for (;;) {
    term.command_line[0] = '\0';
    door_gotoxy(prompt_row, command_column);
    door_color(prompt_colour);
    door_ansi_puts("Enter Command? ");
    door_get_command();
    if (door_info.exit_requested == 1) return;
    if (term.command_line[0] != '\0' || term.extended_key != 0) return;
  }
}

// Runs the command whose key is the word's first character; any other word drops the rest
// of the line, so that the menu is drawn anew.
void dispatch(char key) {
  for (const MenuCommand& command : menu_commands) {
    if (command.key == key) {
      command.run();
      return;
    }
  }
  term.command_line[0] = '\0';
}

}  // namespace

void run_main_menu() {
  bool first_pass = true;
  while (door_info.exit_requested != 1) {
    // Words left on the line are the next commands: the menu is drawn only when none are.
    if (first_pass || term.command_line[0] == '\0') {
      draw_main_menu();
      read_menu_command();
    }
    first_pass = false;
    if (door_info.exit_requested == 1) quit_to_bbs();
    if (door_next_param() == 0) continue;
    door_newline();
    dispatch(term.command_word[0]);
  }
}
