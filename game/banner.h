// The puzzle banner: the hidden word drawn in block letters behind the board.
//
// So far only the start-up step exists, and it does nothing: the font comes with the game.
#pragma once

void init_font_table();
