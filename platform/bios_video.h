// The BIOS video service (INT 10h) on page 0 of the text screen, with the real BIOS's
// behaviour:
//   02h set cursor      DH row, DL column (0-based), BH page
//   03h read cursor     -> DH row, DL column, CX cursor shape (0607h)
//   06h scroll up       AL lines (0 clears), BH fill attribute, CH,CL top-left, DH,DL
//                       bottom-right; clamped to the screen; the cursor does not move
//   08h read char+attr  -> AH attribute, AL character at the cursor
//   09h write char+attr AL character, BL attribute, CX count; the cursor does not move,
//                       every byte is a glyph, the run continues onto following rows and
//                       never scrolls (it stops at the end of the screen)
//   0Eh teletype        AL character: 07h beeps, 08h moves left (not past column 0),
//                       0Dh to column 0, 0Ah down a row; others are written keeping the
//                       cell's attribute and the cursor advances and wraps; moving below
//                       row 25 scrolls the whole screen up one line, filled with the
//                       attribute at the cursor
// Pages other than 0 are not kept: calls naming them act on page 0, as the door only
// ever uses page 0. Unknown functions return with the registers unchanged. Every call
// that changes the screen or the cursor counts as progress for the machine's idle
// detection.
#pragma once

#include <cstdint>

#include "platform/regs.h"

namespace pc {

class Machine;
class TextScreen;

// INT 10h function numbers (AH).
namespace video_fn {
inline constexpr std::uint8_t set_cursor = 0x02;
inline constexpr std::uint8_t read_cursor = 0x03;
inline constexpr std::uint8_t scroll_up = 0x06;
inline constexpr std::uint8_t read_char_attr = 0x08;
inline constexpr std::uint8_t write_char_attr = 0x09;
inline constexpr std::uint8_t teletype = 0x0E;
}  // namespace video_fn

// The cursor shape 03h reports: start line 6, end line 7 (the colour adapter's underline).
inline constexpr std::uint16_t cursor_shape_underline = 0x0607;

class BiosVideo {
 public:
  BiosVideo(Machine& machine, TextScreen& screen) : machine_(machine), screen_(screen) {}
  // The INT 10h handler the machine installs at reset.
  void service(Regs& regs);

 private:
  // Out of line, so that the per-character calls need no saved registers.
  [[gnu::noinline]] void other_function(Regs& regs);
  void teletype(std::uint8_t character);
  void line_feed();
  Machine& machine_;
  TextScreen& screen_;
};

}  // namespace pc
