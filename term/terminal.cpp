#include "term/terminal.h"
TerminalState term;
void terminal_reset() { term = TerminalState{}; }
void door_puts(const char*) {}
void door_ansi_puts(const char*) {}
void door_putc(std::uint16_t) {}
void door_newline() {}
void door_backspace(int) {}
void door_color(int) {}
void door_set_ansi(std::uint16_t f) { term.ansi_mode = f; }
void door_gotoxy(int, int) {}
void door_clear_screen() {}
void door_clear_eol() {}
std::uint16_t door_inkey() { return 0; }
void door_input(char* b, int) { b[0] = 0; }
void door_get_command() {}
void door_get_command_erase(int) {}
int door_next_param() { return 0; }
bool poll_local_key() { return false; }
std::uint16_t poll_remote_key() { return 0; }
