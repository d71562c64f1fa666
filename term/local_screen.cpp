// The local screen's state, cursor, attribute, blanking and the window over rows 1-23.
#include "term/local_screen.h"

#include "platform/pc.h"
#include "term/screen_services.h"
#include "term/sysop_hook.h"

LocalScreenState local_screen;

// Back to the start: the window above the status area, attribute 0, filters not chained.
void local_screen_reset() { local_screen = LocalScreenState{}; }

namespace {

// The window's bottom row changes with interrupts disabled: the filters read it inside
// whatever service call an interrupt handler makes.
void set_window_bottom(std::uint8_t row) {
  pc::disable_interrupts();
  local_screen.screen_window.bottom = row;
  pc::enable_interrupts();
}

// 0-based screen coordinate of a 1-based one.
std::uint8_t zero_based(int position) { return static_cast<std::uint8_t>(position - 1); }

constexpr int last_window_row = window_bottom_normal + 1;  // screen row 23, 1-based

}  // namespace

// Moves the cursor of page 0 to a 1-based row and column.
void local_set_cursor(int row, int column) {
  screen_services::set_cursor(zero_based(row), zero_based(column));
}

// The cursor's row, 1-based.
int local_cursor_row() { return screen_services::read_cursor().row + 1; }

// The cursor's column, 1-based.
int local_cursor_column() { return screen_services::read_cursor().column + 1; }

// Stores the attribute of later direct writes (its low byte); nothing is redrawn.
void local_set_attribute(int value) {
  local_screen.local_attribute = static_cast<std::uint8_t>(value & 0xFF);
}

// The attribute of the direct writes.
std::uint8_t local_get_attribute() { return local_screen.local_attribute; }

// Blanks all 25 rows and asks for the status area to be drawn again; the window is left
// released until then.
void local_blank_screen() {
  window_release();
  local_set_cursor(1, 1);
  screen_services::scroll_up(0, 0, 0, screen_services::last_row, screen_services::last_column);
  sysop_hook_status_due();
}

// Opens the window to the whole screen and puts the cursor on row 23.
void window_release() {
  set_window_bottom(window_bottom_released);
  local_set_cursor(last_window_row, 1);
}

// Brings the cursor out of the status area onto row 23 and closes the window at its row.
void window_restore() {
  const screen_services::CursorPosition at = screen_services::read_cursor();
  if (at.row > window_bottom_normal) screen_services::set_cursor(window_bottom_normal, at.column);
  set_window_bottom(screen_services::read_cursor().row);
}
