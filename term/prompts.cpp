#include "term/prompts.h"

#include <cstring>

#include "door/door_info.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "term/command_line.h"
#include "term/key_input.h"
#include "term/local_screen.h"
#include "term/output.h"
#include "term/terminal.h"

PromptState prompts;

void prompts_reset() { prompts = PromptState{}; }

namespace {

constexpr int prompt_colour = 14;   // yellow
constexpr int choices_colour = 10;  // light green
constexpr std::uint16_t enter_key = 13;
constexpr std::uint16_t ctrl_k = 0x0B;

// FOSSIL function 10h and the bits of its AL argument.
constexpr std::uint8_t fossil_ctrl_k_control = 0x10;
namespace ctrl_k_mode {
constexpr std::uint8_t checking_off = 0x00;
constexpr std::uint8_t checking_on = 0x01;
constexpr std::uint8_t transmitter_stopped = 0x02;
}  // namespace ctrl_k_mode

// Each " \e[2D" or " \b\b" blanks the cell under the cursor and leaves the cursor one
// column further left: one more than the prompt's length wipes it out.
constexpr int press_enter_erase_count =
    static_cast<int>(message_texts[message_index::press_enter].size()) + 1;
static_assert(press_enter_erase_count == 29);

// FOSSIL function 10h for the call's port with the given mode; the driver's answer.
std::uint16_t fossil_ctrl_k(std::uint8_t mode) {
  pc::Regs regs;
  regs.set_ah(fossil_ctrl_k_control);
  regs.set_al(mode);
  regs.dx = static_cast<std::uint16_t>(door_info.port_number);
  pc::int86(pc::vec::serial, regs);
  return regs.ax;
}

}  // namespace

// The fixed text at the index, or "" where there is none.
const char* message_table(int index) {
  if (index < 0 || index >= static_cast<int>(message_texts.size())) return "";
  return message_texts[static_cast<std::size_t>(index)].data();
}

// Shows the first text in yellow and the second in light green, then puts the colour back.
void two_colour_prompt(const char* first, const char* second) {
  const std::uint8_t attribute = local_get_attribute();
  door_color(prompt_colour);
  door_puts(first);
  door_color(choices_colour);
  door_puts(second);
  door_color(attribute);
}

// Reads the command line again for as long as a local extended key ended it.
void read_answer() {
  door_get_command();
  // door_input does not poll once the call must end, so the key flag would stay as it was.
  while (term.local_extended != 0 && door_info.exit_requested != 1) {
    term.command_line[0] = '\0';
    door_get_command();
  }
}

// The pause prompt of a paged display: NS for non-stop, N to stop, anything else goes on.
int more_prompt() {
  const char* question = message_table(message_index::more);
  const char* choices = message_table(message_index::more_choices);
  two_colour_prompt(question, choices);
  read_answer();
  door_backspace(static_cast<int>(std::strlen(term.command_line) + std::strlen(question) +
                                  std::strlen(choices)));
  if (term.command_line[0] == 'N' && term.command_line[1] == 'S') return more_nonstop;
  // A line that starts with a space and then NS comes here, and its word N stops.
  if (door_next_param() == 0) return more_continue;
  if (term.command_word[0] == 'N') return more_stop;
  return serial_port.abort_seen != 0 ? more_stop : more_continue;
}

// Shows " Press (Enter) to continue: ", waits for Enter (dropping other keys), and erases
// the prompt again.
void door_press_enter() {
  door_puts(message_table(message_index::press_enter));
  for (;;) {
    if (door_key_is(enter_key) == 1 || door_info.exit_requested == 1) break;
  }
  for (int i = 0; i < press_enter_erase_count; ++i) {
    if (term.ansi_mode != 0) {
      door_ansi_puts(" \x1b[2D");
    } else {
      door_puts(" \b\b");
    }
  }
}

// Reads one key (consumed either way); 1 when it is the given code.
int door_key_is(std::uint16_t key) { return door_inkey() == key ? 1 : 0; }

// Lets a display be stopped with Ctrl-K from here on.
void door_abort_on() {
  serial_port.abort_checking = 1;
  if (serial_port.use_fossil != 0) fossil_ctrl_k(ctrl_k_mode::checking_on);
}

// Ends Ctrl-K checking, forgets a stop, and lets a FOSSIL driver's transmitter run again.
void door_abort_off() {
  serial_port.abort_checking = 0;
  serial_port.abort_seen = 0;
  if (serial_port.use_fossil != 0) fossil_ctrl_k(ctrl_k_mode::checking_off);
}

// Nonzero when a stop was asked: Ctrl-K at either keyboard, or the FOSSIL driver's flag
// (whose transmitter is then held so that what it has queued is not sent).
int door_abort_check() {
  if (door_key_is(ctrl_k) == 1) return 1;
  if (serial_port.use_fossil != 0) {
    serial_port.abort_seen = fossil_ctrl_k(ctrl_k_mode::checking_off) != 0 ? 1 : 0;
    if (serial_port.abort_seen != 0) fossil_ctrl_k(ctrl_k_mode::transmitter_stopped);
  }
  return serial_port.abort_seen;
}
