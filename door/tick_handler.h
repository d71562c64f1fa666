// The door's timer tick handler (INT 08h, 18.2 times a second), chained to the handler it
// replaced (the BIOS's, which sends the end of interrupt), and the warning bell it rings.
// It counts the caller's silence (clock/), samples the carrier (serial/) and asks for the
// once-a-minute status redraw (sysop/).
//
//   service                   used for
//   INT 10h 0Eh teletype      the local bell (BEL 07h), page 0
//   INT 14h 03h / UART MSR    the carrier sample: bit 7 carrier detect (DCD)
#pragma once

#include <cstdint>

#include "platform/regs.h"

// The bell of the inactivity warning: the local speaker while the display is on, and the
// caller ahead of anything queued.
void alarm_bell(std::uint8_t byte);
// The door's INT 08h handler.
void clock_tick_handler(pc::Regs& regs);
