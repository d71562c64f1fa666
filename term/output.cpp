// Output to both screens: the local mirror (while display_on is 1) and the caller (until
// the carrier is lost), the colour sequences, and the ANSI cursor and clearing sequences.
#include "term/output.h"

#include <cstddef>
#include <cstdio>

#include "door/door_info.h"
#include "serial/comm.h"
#include "serial/sender.h"
#include "term/colour_table.h"
#include "term/local_screen.h"
#include "term/terminal.h"

namespace {

constexpr int first_row = 1;
constexpr int last_row = 25;
constexpr int first_column = 1;
constexpr int last_column = 80;

constexpr char erase_left[] = "\b \b";
constexpr char clear_screen_sequence[] = "\x1b[2J";  // ED
// ED, then CUP home: ANSI.SYS homes the cursor on ED by itself, but the terminals callers
// use today (VT100 and xterm descendants) leave it where it was, and whatever follows a
// clear would be drawn from there.
constexpr char clear_and_home_sequence[] = "\x1b[2J\x1b[H";
constexpr char clear_eol_sequence[] = "\x1b[K";  // EL
constexpr char form_feed_text[] = "\f";

// Whether text is mirrored on the local screen.
bool mirrored() { return door_info.display_on == 1; }

// A string to the caller, unless the carrier has been found missing.
void to_caller(const char* text) {
  if (serial_port.carrier_lost == 0) door_comm_puts(text);
}

}  // namespace

// A text by direct writes on the local screen, and to the caller.
void door_puts(const char* text) {
  if (mirrored()) local_puts(text);
  to_caller(text);
}

// A text that may hold ANSI sequences, through the local console driver, and to the caller.
void door_ansi_puts(const char* text) {
  if (mirrored()) local_console_puts(text);
  to_caller(text);
}

// One character to both; the serial sender decides by itself whether a port is open.
void door_putc(std::uint16_t character) {
  const auto byte = static_cast<std::uint8_t>(character & 0xFF);
  if (mirrored()) local_putc(byte);
  door_comm_putc(byte);
}

// A line end to both.
void door_newline() { door_puts("\r\n"); }

// Erases `count` characters left of the cursor on both screens.
void door_backspace(int count) {
  for (int i = 0; i < count; ++i) door_puts(erase_left);
}

// Selects a colour for what follows: the local attribute and the caller's SGR sequence.
void door_color(int number) {
  const bool in_range = number >= 0 && number < colour_count;
  const int colour = (door_info.graphics & 1) != 0 && in_range ? number : default_colour;
  local_set_attribute(colour);
  const char* sequence = colour_table[static_cast<std::size_t>(colour)];
  if (door_info.graphics != 0) {
    door_ansi_puts(sequence);
  } else {
    // The local console still follows, so that its later writes are in light grey.
    local_console_puts(sequence);
  }
}

// Whether the caller's terminal takes ANSI cursor sequences.
void door_set_ansi(std::uint16_t flag) { term.ansi_mode = flag; }

// Moves both cursors with CUP; positions off the 25 x 80 screen are ignored.
void door_gotoxy(int row, int column) {
  if (term.ansi_mode == 0) return;
  if (row < first_row || row > last_row || column < first_column || column > last_column) return;
  char sequence[16];
  std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
  door_ansi_puts(sequence);
}

// Clears both screens: ED and home for an ANSI caller, a form feed for the others (the
// local screen is cleared in both cases). Nothing once the call is ending.
void door_clear_screen() {
  if (door_info.exit_requested != 0) return;
  if (term.ansi_mode != 0) {
    door_ansi_puts(clear_and_home_sequence);
    return;
  }
  to_caller(form_feed_text);
  local_console_puts(clear_screen_sequence);
}

// Clears to the end of the line with EL; nothing for a caller without ANSI.
void door_clear_eol() {
  if (term.ansi_mode != 0) door_ansi_puts(clear_eol_sequence);
}
