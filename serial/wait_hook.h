// The serial driver's one reach up: while output is held (XOFF, CTS off, a FOSSIL with no
// room) the sender waits in steps, and between them it runs this, so that the sysop's keys
// and the time check stay live. The terminal defines it as its key poll
// (term/key_input.cpp); the driver only declares what it needs.
#pragma once

// One poll of the door's key input, its key (if any) taken and dropped.
void comm_wait_hook();
