/*
 * Overwrites the call record with its defaults, then leaves the rest to the subsystems' own reset
 * functions.
 */
#include "door/door_state.h"

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "serial/comm.h"
#include "serial/modem.h"
#include "sysop/status.h"
#include "term/local_screen.h"
#include "term/prompts.h"
#include "term/terminal.h"

void door_library_reset() {
  // Application settings go too, exit_colour returning to 7 for instance, so they must be made
  // after this and before door_open.
  door_info = DoorInfo{};
  door_open_reset();
  terminal_reset();
  local_screen_reset();
  prompts_reset();
  comm_reset();
  modem_reset();
  call_clock_reset();
  status_reset();
}
