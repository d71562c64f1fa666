// The sysop's keys at the local keyboard, offered every extended key before the program
// sees it, and the Ctrl-Break handler.
//   F5 3F00h shell          F8 4200h end the call    F9 4300h display on/off
//   F10 4400h chat          Alt-H 2300h next status page
//   and, unless the drop file is DOOR.SYS or CALLINFO.BBS:
//   Alt-X 2D00h, Alt-N 3100h sysop-next flag; F3 3D00h printer, F7 4100h caller alarm,
//   F4 3E00h page bell (toggles handed back to the BBS in PCBOARD.SYS).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/regs.h"

namespace sysop_key_code {
inline constexpr std::uint16_t f3 = 0x3D00;
inline constexpr std::uint16_t f4 = 0x3E00;
inline constexpr std::uint16_t f5 = 0x3F00;
inline constexpr std::uint16_t f7 = 0x4100;
inline constexpr std::uint16_t f8 = 0x4200;
inline constexpr std::uint16_t f9 = 0x4300;
inline constexpr std::uint16_t f10 = 0x4400;
inline constexpr std::uint16_t alt_h = 0x2300;
inline constexpr std::uint16_t alt_x = 0x2D00;
inline constexpr std::uint16_t alt_n = 0x3100;
}  // namespace sysop_key_code

// Acts on a sysop function key; 1 when it took the key, 0 when the program gets it.
int sysop_key(std::uint16_t key);
// The opposite flag (1 for 0, 0 for anything else), its pair "-1" or " 0" written into
// pcboard_image at the offset.
std::uint16_t toggle_drop_flag(std::uint16_t value, std::size_t offset);
// F10: chat with the caller until the sysop presses ESC.
void sysop_chat();
// F5: the sysop's command interpreter, with the call clock suspended meanwhile.
void sysop_shell();
// INT 23h: Ctrl-C or Ctrl-Break at the local keyboard ends the call, as a normal quit.
void break_handler(pc::Regs& regs);
