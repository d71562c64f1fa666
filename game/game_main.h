// The door program's entry on the virtual PC: what a DOS program's main would be. The
// host's main builds and binds the machine, then calls it.
#pragma once

int game_main(int argc, char** argv);

// How the call of the last game_main ended, in words ("the caller quit", "carrier lost"),
// for the line the host prints once the sysop's console has closed; null when no call
// took place (the door could not start).
const char* game_call_ended();
