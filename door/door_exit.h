// Door exit: the caller goes back to the BBS.
//
// door_close, in order:
//   1. PCBOARD.SYS (either layout): the call's credit minutes are added to the credit set
//      aside at start-up and the sum goes into the image (offset 78, or 119 in the older
//      layout); the image is written over the start of the file, which is closed
//   2. CTS blocked (the last drain gave up): the transmit queue is dropped, XOFF released
//   3. carrier lost: the message goes to the local screen only; unless CTS was blocked
//      too, the reason becomes carrier lost, the local display is forced on and, with
//      the off-hook setting, the modem is taken off hook. Carrier present: a line end,
//      the exit colour on a colour terminal, and the message goes to both sides
//   4. the closing message for exit_reason
//   5. the communications side closes (drains, restores the UART and every hooked
//      vector) with exit_requested cleared around it, so that the drain runs
// The text drop files are not touched: they were closed at start-up.
#pragma once

#include <cstdint>

// Hands the caller back to the BBS; called once, last, after which the program ends.
void door_close();
// Shows the closing message for an exit reason (0 normal, 1 carrier lost, 2 inactivity,
// 3 sysop, 4 time used up): only on the local screen when the carrier is lost, else to
// the caller and the local screen.
void show_exit_message(std::uint8_t reason);
