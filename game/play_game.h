// The (P) command of the main menu: one game, if the day's limit allows it.
#pragma once

void play_game();
