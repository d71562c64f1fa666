#include "term/prompts.h"
PromptState prompts;
void prompts_reset() { prompts = PromptState{}; }
const char* message_table(int) { return ""; }
void two_colour_prompt(const char*, const char*) {}
void read_answer() {}
int more_prompt() { return 1; }
void door_press_enter() {}
int door_key_is(std::uint16_t) { return 0; }
void door_abort_on() {}
void door_abort_off() {}
int door_abort_check() { return 0; }
int door_show_file(const char*) { return 1; }
