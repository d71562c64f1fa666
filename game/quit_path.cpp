#include "game/quit_path.h"

#include "serial/comm.h"
#include "term/terminal.h"

namespace {
constexpr int closing_line_ends = 6;
}  // namespace

// Unwinds to the program entry, which returns the status.
void end_program(int status) { throw ProgramExit{status}; }

void quit_to_bbs() {
  door_clear_screen();
  for (int i = 0; i < closing_line_ends; ++i) door_newline();
  // Door exit: for now only the communications side is closed (its hooks taken out); the
  // closing message and the drop-file write-back come with the rest of door exit.
  door_comm_close();
  end_program(0);
}
