// The game's main menu: play, help, score board, back to the BBS.
#pragma once

// Draws the menu and runs the commands typed at its prompt until the call must end.
void run_main_menu();
