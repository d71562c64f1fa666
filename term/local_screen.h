// The sysop's local screen: 25 rows of 80 columns, page 0. Rows 1-23 mirror the caller's
// screen; rows 24-25 are the status area. Two write paths (direct BIOS character writes in
// `local_attribute`, and the DOS console path through the ANSI driver) and two filters on
// INT 10h and INT 21h that keep ordinary output, scrolling and clearing out of the status
// rows. Rows and columns given to and returned by these operations are 1-based; the
// window is kept 0-based, as the BIOS counts.
//
// Services used (page 0), each through the vector table so that the filters see them:
//   INT 10h 02h set cursor       DH row, DL column
//   INT 10h 03h read cursor      -> DH row, DL column
//   INT 10h 06h scroll up        AL lines (0 clears), BH fill, CH,CL top-left, DH,DL bottom-right
//   INT 10h 09h write char+attr  AL character, BL attribute, CX count 1 (the cursor stays)
//   INT 10h 0Eh teletype         AL character (CR, LF, BS and BEL act)
//   INT 21h 02h display character DL, through the ANSI console driver
//   INT 21h 40h write to handle   BX handle, CX count, the buffer
// What the filters change:
//   video_hook      0Eh LF on or below the window's bottom row: the window scrolls instead
//                   06h: a lower row on or below the bottom row becomes the bottom row
//                   09h: its attribute becomes local_attribute
//                   02h below the bottom row: onto the bottom row, scrolling once per new row
//   dos_output_hook 02h LF on or below the bottom row: the window scrolls instead
//                   40h to handles 1 and 2: each byte through 02h
#pragma once

#include <cstdint>

#include "platform/regs.h"

// The window's bottom row (0-based) in normal work (screen row 23) and while released
// (screen row 25, the whole screen).
inline constexpr std::uint8_t window_bottom_normal = 22;
inline constexpr std::uint8_t window_bottom_released = 24;

struct ScreenWindow {
  std::uint8_t top = 0;
  std::uint8_t left = 0;
  std::uint8_t bottom = window_bottom_normal;
  std::uint8_t right = 79;
};

struct LocalScreenState {
  ScreenWindow screen_window{};
  std::uint8_t last_low_row = 0;
  std::uint8_t local_attribute = 0;
  std::uint16_t status_drawing = 0;
  // The handlers that were in the vectors before the filters went in; the filters pass
  // calls on to them.
  pc::InterruptVector previous_video{};
  pc::InterruptVector previous_dos{};
};
extern LocalScreenState local_screen;
void local_screen_reset();

void local_putc(std::uint16_t character);
void local_puts(const char* text);
void local_status_puts(const char* text);
void local_console_puts(const char* text);
void local_set_cursor(int row, int column);
int local_cursor_row();
int local_cursor_column();
void local_set_attribute(int value);
std::uint8_t local_get_attribute();
void local_blank_screen();
void window_release();
void window_restore();

// The filters, entered through INT 10h and INT 21h; door_comm_open installs them (saving
// the previous handlers into local_screen) and door_comm_close takes them out.
void video_hook(pc::Regs& regs);
void dos_output_hook(pc::Regs& regs);
