// The one way out of the program: every path that ends the call hands the caller back to
// the BBS here.
#pragma once

// What ends the program from wherever it is, as exit() does on DOS: thrown by end_program
// and caught by the program entry, which returns the status. An exception rather than
// std::exit, so that the host's main still unbinds the machine and restores the terminal,
// and a test that runs a whole call gets the status back.
struct ProgramExit {
  int status = 0;
};

// Ends the program with the exit status.
[[noreturn]] void end_program(int status);

// Clears the screen, closes the door (the caller goes back to the BBS) and ends the
// program with exit status 0.
[[noreturn]] void quit_to_bbs();
