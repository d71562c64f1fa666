// The title screen, shown once after start-up: five numbered squares of the board over the
// name OmPair in double-line block letters, then the game's name and version.
#pragma once

// Draws the title screen and waits for Enter (or for the call to end).
void show_title_screen();
