// The door's fixed prompt texts and the waits built on the terminal: the two-colour
// prompt, the pause prompt of a paged display, the Enter prompt, the Ctrl-K stop, and the
// paged display of a text file.
#pragma once

#include <cstdint>

struct PromptState {
  std::uint16_t abort_checking = 0;  // 1 while a display may be stopped with Ctrl-K
  std::uint16_t abort_seen = 0;      // 1 once a Ctrl-K stop was seen
  std::uint8_t* file_buffer = nullptr;  // the 2048-byte read buffer door start-up hands over
};
extern PromptState prompts;
void prompts_reset();

inline constexpr int file_buffer_size = 2048;

// The fixed texts by index; indexes without a text give "".
const char* message_table(int index);

void two_colour_prompt(const char* first, const char* second);
void read_answer();
int more_prompt();
void door_press_enter();
int door_key_is(std::uint16_t key);
void door_abort_on();
void door_abort_off();
int door_abort_check();
int door_show_file(const char* path);
