// Text to both sides at once: the sysop's local screen and the caller's line, with colour,
// cursor and clearing as the caller's terminal takes them (ANSI sequences, or plain text).
#pragma once

#include <cstdint>

// Number of colours in the colour table: 0-15 the PC colours on black, 16 black on light
// grey, 17 red on light grey.
inline constexpr int colour_count = 18;

void door_puts(const char* text);
void door_ansi_puts(const char* text);
void door_putc(std::uint16_t character);
void door_newline();
void door_backspace(int count);
void door_color(int number);
void door_set_ansi(std::uint16_t flag);
void door_gotoxy(int row, int column);
void door_clear_screen();
void door_clear_eol();
