#include "game/banner.h"

// Fills the font's table of glyph starts and widths (not yet: the font comes with the game).
void init_font_table() {}
