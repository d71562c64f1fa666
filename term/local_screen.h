// The sysop's local screen: 25 rows of 80 columns, page 0. Rows 1-23 mirror the caller's
// screen; rows 24-25 are the status area. Two write paths (direct BIOS character writes in
// `local_attribute`, and the DOS console path through the ANSI driver) and two filters on
// INT 10h and INT 21h that keep ordinary output, scrolling and clearing out of the status
// rows. Rows and columns given to and returned by these operations are 1-based; the
// window is kept 0-based, as the BIOS counts.
#pragma once

#include <cstdint>

#include "platform/regs.h"

struct ScreenWindow {
  std::uint8_t top = 0;
  std::uint8_t left = 0;
  std::uint8_t bottom = 22;  // 22 in normal work, 24 while released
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
