// The one way out of the program: every path that ends the call hands the caller back to
// the BBS here, and says how the call ended.
#pragma once

#include <cstdint>

// How a call ended, as the program tells the BBS's log when it is over.
enum class CallEnd : std::uint8_t {
  caller_quit,       // the caller chose to go back to the board
  carrier_lost,      // the caller hung up (or the line dropped)
  keyboard_timeout,  // the caller typed nothing for too long
  sysop,             // the sysop's F8
  time_expired,      // the call's minutes ran out
  ctrl_break,        // Ctrl-Break or Ctrl-C at the local keyboard, or SIGINT/SIGTERM
  file_error,        // the player file or the score list could not be opened
};

// What ends the program from wherever it is, as exit() does on DOS: thrown by end_program
// and caught by the program entry, which returns the status. An exception rather than
// std::exit, so that the host's main still unbinds the machine and restores the terminal,
// and a test that runs a whole call gets the status back.
struct ProgramExit {
  int status = 0;
  CallEnd ended = CallEnd::caller_quit;
};

// Ends the program with the exit status, after a call that ended as `ended`.
[[noreturn]] void end_program(int status, CallEnd ended);

// How the call that door_close has just closed ended, from what the call record and the
// port hold then.
CallEnd closed_call_end();

// The words for how a call ended ("carrier lost"), for the program's last line.
const char* call_end_text(CallEnd ended);

// Saves the caller's record when a game started since its last save, clears the screen,
// closes the door (the caller goes back to the BBS) and ends the program with exit
// status 0.
[[noreturn]] void quit_to_bbs();
