// The two write paths of the local screen: direct BIOS character writes in
// local_attribute, and the DOS console path that the ANSI driver interprets.
#include <cstdint>

#include "term/control_bytes.h"
#include "term/local_screen.h"
#include "term/screen_services.h"

namespace {

// Writes a glyph at the cursor in local_attribute and advances the cursor; past the last
// column the line ends with CR LF, or, while the status area is drawn, the cursor goes to
// the start of row 25.
void write_glyph(std::uint8_t character) {
  screen_services::write_character(character, local_screen.local_attribute);
  const screen_services::CursorPosition at = screen_services::read_cursor();
  const int next_column = at.column + 1;
  if (next_column <= screen_services::last_column) {
    screen_services::set_cursor(at.row, static_cast<std::uint8_t>(next_column));
  } else if (local_screen.status_drawing == 0) {
    screen_services::teletype(control::carriage_return);
    screen_services::teletype(control::line_feed);
  } else {
    screen_services::set_cursor(screen_services::last_row, 0);
  }
}

// The byte a text holds at a position, unsigned.
std::uint8_t byte_at(const char* text) { return static_cast<std::uint8_t>(*text); }

}  // namespace

// One character at the cursor: control bytes to the teletype, the rest as glyphs.
void local_putc(std::uint16_t character) {
  const auto byte = static_cast<std::uint8_t>(character & 0xFF);
  if (byte < control::space) {
    screen_services::teletype(byte);
  } else {
    write_glyph(byte);
  }
}

// Each character of a text through local_putc.
void local_puts(const char* text) {
  for (; *text != '\0'; ++text) local_putc(byte_at(text));
}

// A text for the status area: every byte that is 1Fh or less as a signed byte (so 80h-FFh
// too) goes to the teletype, which keeps the cell's attribute; 20h-7Fh are glyphs.
void local_status_puts(const char* text) {
  for (; *text != '\0'; ++text) {
    const auto signed_byte = static_cast<std::int8_t>(*text);
    if (signed_byte < static_cast<std::int8_t>(control::space)) {
      screen_services::teletype(byte_at(text));
    } else {
      write_glyph(byte_at(text));
    }
  }
}

// Each character through DOS display-character, where the console driver interprets ANSI
// sequences (and DOS checks for Ctrl-C).
void local_console_puts(const char* text) {
  for (; *text != '\0'; ++text) screen_services::display_character(byte_at(text));
}
