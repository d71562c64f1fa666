#include "game/quit_path.h"

#include "door/door_exit.h"
#include "term/terminal.h"

namespace {
constexpr int closing_line_ends = 6;
}  // namespace

// Unwinds to the program entry, which returns the status.
void end_program(int status) { throw ProgramExit{status}; }

void quit_to_bbs() {
  door_clear_screen();
  for (int i = 0; i < closing_line_ends; ++i) door_newline();
  door_close();
  end_program(0);
}
