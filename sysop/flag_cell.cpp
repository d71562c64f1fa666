// The sysop-next flag cell: row 24, column 74, the flag PCBOARD.SYS hands back to the BBS
// at offset 8 (blank, N or X), shown blinking when it is a letter.
//
// A request (Alt-N asks for N, Alt-X for X) stays in sysop_next_request until the next
// sysop key, and every drawing of the normal page draws this cell again. The request is
// therefore applied to the flag exactly once: by the drawing that status_sysop_next
// makes, or, when the display was off then, by the first drawing of the cell after the
// display comes back. Applying sets the flag to the letter asked for, or to a blank when
// the flag already holds that letter (a second press takes it back). Every other drawing
// shows the flag as it stands at offset 8. So the cell and offset 8 agree after every
// drawing, and a redraw never puts back a letter the sysop has just taken off.
#include <cstdint>

#include "door/door_info.h"
#include "door/pcboard_sys.h"
#include "sysop/status.h"
#include "sysop/status_pages.h"
#include "term/local_screen.h"

namespace {

constexpr std::uint8_t no_flag = ' ';
constexpr std::uint8_t flag_n = 'N';
constexpr std::uint8_t flag_x = 'X';

// The flag after this drawing: the pending request applied once, else offset 8 as it is.
std::uint8_t next_flag() {
  const std::uint8_t stored = pcboard_image[pcboard_offset::sysop_next];
  const std::uint16_t request = status_rows.sysop_next_request;
  if (request != sysop_next::request_n && request != sysop_next::request_x) return stored;
  if (status_rows.sysop_next_applied == 1) return stored;
  status_rows.sysop_next_applied = 1;
  const std::uint8_t letter = request == sysop_next::request_n ? flag_n : flag_x;
  return stored == letter ? no_flag : letter;
}

}  // namespace

// Only PCBOARD.SYS carries the flag, and only a display that is on shows it.
void draw_flag_cell() {
  if (door_info.display_on != 1 || is_text_drop_file(door_info.drop_kind)) return;
  local_set_cursor(status_layout::top_row, status_layout::flag_column);
  const std::uint8_t flag = next_flag();
  pcboard_image[pcboard_offset::sysop_next] = flag;
  if (flag != no_flag) local_set_attribute(status_attribute::warning);
  local_putc(flag);
}
