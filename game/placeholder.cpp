// Until the game is built, the door program shows who it is and waits for Q. It draws as
// the door will: through DOS display-character (the ANSI console) and the BIOS, and it
// waits as the door will, polling the keyboard and asking DOS the time, so that a
// Ctrl-Break (SIGINT, SIGTERM) reaches its INT 23h handler and ends it.
#include <string_view>

#include "game/game_main.h"
#include "platform/pc.h"

namespace {

constexpr std::uint8_t dos_display_character = 0x02;
constexpr std::uint8_t dos_get_time = 0x2C;
constexpr std::uint8_t bios_key_check = 0x01;
constexpr std::uint8_t bios_key_read = 0x00;

volatile bool break_seen = false;

void on_ctrl_break(pc::Regs&) { break_seen = true; }

void dos_print(std::string_view text) {
  for (const char c : text) {
    pc::Regs regs;
    regs.set_ah(dos_display_character);
    regs.set_dl(static_cast<std::uint8_t>(c));
    pc::int86(0x21, regs);
  }
}

// The next key's character, or nothing once Ctrl-Break was seen.
int next_key() {
  while (!break_seen) {
    pc::Regs check;
    check.set_ah(bios_key_check);
    pc::int86(0x16, check);
    if (!check.zero()) {
      pc::Regs read;
      read.set_ah(bios_key_read);
      pc::int86(0x16, read);
      return read.al();
    }
    pc::Regs time;
    time.set_ah(dos_get_time);
    pc::int86(0x21, time);
  }
  return -1;
}

}  // namespace

int game_main(int, char**) {
  const pc::InterruptVector previous_break = pc::get_vector(0x23);
  pc::set_vector(0x23, on_ctrl_break);

  dos_print("\x1b[0m\x1b[2J");
  dos_print("\x1b[1;36m\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n");
  dos_print("\xba\x1b[1;33m     OmPair     \x1b[1;36m\xba\r\n");
  dos_print("\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\r\n\r\n");
  dos_print("\x1b[0;37mThe virtual PC is running. The game itself is not built yet.\r\n");
  dos_print("Press \x1b[1;37mQ\x1b[0;37m to return to the BBS.\r\n");
  for (;;) {
    const int key = next_key();
    if (key < 0 || key == 'q' || key == 'Q' || key == 0x1B) break;
  }
  dos_print("\x1b[0m\r\n");
  pc::set_vector(0x23, previous_break);
  return 0;
}
