// Messages centred on the 80-column line: (80 - L) / 2 single spaces, truncating, before a
// message of length L, plus any extra spaces a screen asks for.
#pragma once

// Writes the spaces and then the text (no line end), both through door_ansi_puts.
void write_centred(const char* text, int extra_spaces = 0);

// Writes `count` single spaces (at most 80) through door_ansi_puts.
void write_spaces(int count);
