// The door's fixed prompt texts and the waits built on the terminal: the two-colour
// prompt, the pause prompt of a paged display, the Enter prompt, the Ctrl-K stop, and the
// paged display of a text file.
//
// FOSSIL function used (INT 14h, DX = the call's FOSSIL port):
//   AH=10h  Ctrl-C/Ctrl-K checking and transmitter control. AL bit 0: checking on (those
//           bytes set the driver's flag instead of entering its input buffer); AL bit 1:
//           transmitter stopped. Answers AX=0001h when Ctrl-C or Ctrl-K came in since the
//           previous call (the flag is then cleared), else 0000h.
// Without a FOSSIL driver the serial receive side sets `serial_port.abort_seen` itself (the
// stop belongs to the driver, which throws the queued output away when it comes).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct PromptState {
  std::uint8_t* file_buffer = nullptr;  // the 2048-byte read buffer door start-up hands over
};
extern PromptState prompts;
void prompts_reset();

inline constexpr int file_buffer_size = 2048;

// Indexes of the fixed texts.
namespace message_index {
inline constexpr int screen_display_on = 0;
inline constexpr int event_warning = 1;
inline constexpr int press_enter = 2;
inline constexpr int chat_started = 3;
inline constexpr int chat_ended = 4;
inline constexpr int sysop_in_dos = 5;
inline constexpr int sysop_back = 6;
inline constexpr int more_choices = 10;
inline constexpr int more = 11;
}  // namespace message_index

// The fixed texts by index (7 to 9 are not used).
inline constexpr auto message_texts = std::to_array<std::string_view>({
    "<Screen Display On>",
    "Warning, Time adjusted due to upcoming event!",
    " Press (Enter) to continue: ",
    "Press (ESC) to end chat mode. Sysop chat active. ",
    "\r\nSysop chat ended. ",
    "Sysop has exited to DOS, please standby ...",
    "Sysop has returned. Thanks for waiting. ",
    "",
    "",
    "",
    " (Enter) or (Y)es, (N)o, (NS)nonstop? ",
    "More: ",
});
static_assert(message_texts.size() == 12);

// The fixed texts by index; indexes without a text give "".
const char* message_table(int index);

// What the pause prompt answers.
inline constexpr int more_nonstop = 0;   // NS: no more pauses in this display
inline constexpr int more_continue = 1;  // Enter, Y or any other answer
inline constexpr int more_stop = 2;      // N, or any word after a Ctrl-K

void two_colour_prompt(const char* first, const char* second);
void read_answer();
int more_prompt();
void door_press_enter();
int door_key_is(std::uint16_t key);
void door_abort_on();
void door_abort_off();
int door_abort_check();
int door_show_file(const char* path);
