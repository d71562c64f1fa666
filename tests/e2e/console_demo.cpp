// A program on the virtual PC for the console's end-to-end test: it draws coloured text
// and box-drawing characters through the BIOS (INT 10h 09h and 0Eh) and through the ANSI
// console (DOS INT 21h 02h), shows "READY", then shows the code of each key it reads
// (INT 16h 10h) as "KEY xxxx" on a row of its own. 'q' returns from main, 'x' leaves
// through std::exit, 'a' aborts: the three ways out after which the terminal must be back.
// 's' hands the terminal to the shell command in OMPAIR_DEMO_CHILD, as the door does for
// the sysop's shell, takes it back and shows "BACK".
//
// Screen (rows 0-based):
//   0  "BIOS"          09h, attribute 1Eh (yellow on blue)
//   1  C9 CD CD BB     09h, attribute 04h (red): a double box top
//   2  C8 CD CD BC     09h, attribute 43h (cyan on red)
//   3  "TTY"           0Eh, keeping the cells' attribute 07h
//   4  "BLINK"         09h, attribute 87h (blinking light grey)
//   5  01 03 7F        09h, attribute 0Ah: the PC's glyphs for control codes and 7Fh
//   6  "ANSI" B3 C4 C5 through DOS: ESC[1;32m (bright green), then ESC[35;44m (magenta
//                      on blue) for the single box pieces
//   8  "READY"         through DOS
//   10... "KEY xxxx"   through the BIOS teletype, one row per key
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/console.h"
#include "host/real_clock.h"
#include "host/signals.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

void set_cursor(int row, int column) {
  pc::Regs regs;
  regs.set_ah(pc::video_fn::set_cursor);
  regs.set_dh(static_cast<std::uint8_t>(row));
  regs.set_dl(static_cast<std::uint8_t>(column));
  pc::int86(pc::vec::video, regs);
}

// Writes `text` at (row, column) with INT 10h 09h, one character at a time.
void bios_write(int row, int column, std::string_view text, std::uint8_t attribute) {
  for (const char c : text) {
    set_cursor(row, column++);
    pc::Regs regs;
    regs.set_ah(pc::video_fn::write_char_attr);
    regs.set_al(static_cast<std::uint8_t>(c));
    regs.set_bl(attribute);
    regs.cx = 1;
    pc::int86(pc::vec::video, regs);
  }
}

void teletype(std::string_view text) {
  for (const char c : text) {
    pc::Regs regs;
    regs.set_ah(pc::video_fn::teletype);
    regs.set_al(static_cast<std::uint8_t>(c));
    pc::int86(pc::vec::video, regs);
  }
}

void dos_print(std::string_view text) {
  for (const char c : text) {
    pc::Regs regs;
    regs.set_ah(pc::dos_fn::display_character);
    regs.set_dl(static_cast<std::uint8_t>(c));
    pc::int86(pc::vec::dos, regs);
  }
}

std::uint16_t read_key() {
  pc::Regs regs;
  regs.set_ah(pc::keyboard_fn::enhanced_read);
  pc::int86(pc::vec::keyboard, regs);
  return regs.ax;
}

void draw() {
  bios_write(0, 0, "BIOS", 0x1E);
  bios_write(1, 0, "\xc9\xcd\xcd\xbb", 0x04);
  bios_write(2, 0, "\xc8\xcd\xcd\xbc", 0x43);
  set_cursor(3, 0);
  teletype("TTY");
  bios_write(4, 0, "BLINK", 0x87);
  bios_write(5, 0, "\x01\x03\x7f", 0x0A);
  dos_print("\x1b[7;1H\x1b[0;1;32mANSI\x1b[0;35;44m\xb3\xc4\xc5\x1b[0m");
  dos_print("\x1b[9;1HREADY");
}

}  // namespace

int main() {
  host::RealClock clock;
  pc::Machine machine(clock);
  host::SignalEndpoint signals(machine);
  machine.add_endpoint(signals);
  const auto console = host::open_console(machine, std::getenv("OMPAIR_CONSOLE"));
  if (console) machine.add_endpoint(*console);
  pc::bind_machine(&machine);

  draw();
  for (int row = 10;; ++row) {
    const std::uint16_t key = read_key();
    char line[16];
    std::snprintf(line, sizeof line, "KEY %04X", key);
    set_cursor(row < pc::TextScreen::rows ? row : pc::TextScreen::rows - 1, 0);
    teletype(line);
    const auto character = static_cast<char>(key & 0xFF);
    if (character == 'q') break;
    if (character == 'x') std::exit(0);
    if (character == 'a') std::abort();
    if (character == 's') {
      const char* command = std::getenv("OMPAIR_DEMO_CHILD");
      machine.release_terminal();
      if (command != nullptr) [[maybe_unused]]
        const int status = std::system(command);
      machine.reclaim_terminal();
      teletype(" BACK");
    }
  }

  pc::bind_machine(nullptr);
  if (console) machine.remove_endpoint(*console);
  return 0;
}
