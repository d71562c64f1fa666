// Puts every subsystem of the door library back to its state at program start, so that a
// test can run a whole call on a fresh door. The program itself never needs it.
#pragma once

void door_library_reset();
