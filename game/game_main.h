// The door program's entry on the virtual PC: what a DOS program's main would be. The
// host's main builds and binds the machine, then calls it.
#pragma once

int game_main(int argc, char** argv);
