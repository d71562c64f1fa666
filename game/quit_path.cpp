#include "game/quit_path.h"

#include <array>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "game/player_file.h"
#include "serial/comm.h"
#include "term/output.h"

namespace {

constexpr int closing_line_ends = 6;

// The words for each way a call ends, in the order of CallEnd.
constexpr auto call_end_texts = std::to_array<const char*>({
    "the caller quit",
    "carrier lost",
    "keyboard time-out",
    "the sysop ended the call",
    "time expired",
    "Ctrl-Break (Ctrl-C, SIGINT or SIGTERM)",
    "a file error (OmPair.USR or OmPair.SCR could not be opened)",
});
static_assert(call_end_texts.size() == static_cast<std::size_t>(CallEnd::file_error) + 1);

}  // namespace

// Unwinds to the program entry, which returns the status.
void end_program(int status, CallEnd ended) { throw ProgramExit{status, ended}; }

// The exit reason names every end but two: the caller's own quit leaves it normal and asks
// nothing, while the break handler (INT 23h, the one other thing that asks for the end and
// leaves the reason normal) sets exit_requested. A lost carrier counts whatever the
// reason: door exit keeps the normal reason when the transmitter was blocked as well.
CallEnd closed_call_end() {
  switch (door_info.exit_reason) {
    case exit_reason_code::carrier_lost:
      return CallEnd::carrier_lost;
    case exit_reason_code::inactivity:
      return CallEnd::keyboard_timeout;
    case exit_reason_code::sysop:
      return CallEnd::sysop;
    case exit_reason_code::time_used_up:
      return CallEnd::time_expired;
    default:
      break;
  }
  if (serial_port.carrier_lost == 1) return CallEnd::carrier_lost;
  return door_info.exit_requested == 1 ? CallEnd::ctrl_break : CallEnd::caller_quit;
}

const char* call_end_text(CallEnd ended) {
  const auto index = static_cast<std::size_t>(ended);
  return index < call_end_texts.size() ? call_end_texts[index] : call_end_texts[0];
}

void quit_to_bbs() {
  // A call that ends during a game (the carrier lost, the time used up, the idle limit,
  // the sysop, a Ctrl-Break or the host's SIGHUP or SIGTERM) still counts the game and
  // keeps its score: the record is saved before anything else, as the host may kill the
  // program soon after it asked it to end.
  if (player_record_unsaved()) save_player_record();
  door_clear_screen();
  for (int i = 0; i < closing_line_ends; ++i) door_newline();
  door_close();
  end_program(0, closed_call_end());
}
