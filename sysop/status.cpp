// The status rows' entry operations and the frame every drawing shares: the window opened
// over the status area, the node field, and the cursor and attribute given back after.
#include "sysop/status.h"

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "sysop/status_pages.h"
#include "term/local_screen.h"
#include "term/sysop_hook.h"

StatusRows status_rows;

// Back to the start: the normal page, no redraw asked for, no sysop-next request.
void status_reset() { status_rows = StatusRows{}; }

namespace {

// A drawing is under way: no other may start inside it.
bool drawing() { return local_screen.status_drawing == 1; }

// The sysop watches the local screen (F9 turns it off).
bool display_on() { return door_info.display_on == 1; }

// Draws and ends the drawing, as each entry operation does after choosing the page.
void draw_and_finish() {
  draw_status_area();
  local_screen.status_drawing = 0;
}

}  // namespace

// Redraws the normal page; the pending redraw is settled whether or not it could draw.
void status_show() {
  if (!drawing() && display_on()) {
    status_rows.status_page = status_page_number::normal;
    draw_and_finish();
  }
  status_rows.status_redraw_pending = 0;
}

// Blanks both rows; the page that was shown stays named, so the next page follows it.
void status_erase() {
  if (!display_on() || drawing()) return;
  const std::uint16_t shown = status_rows.status_page;
  status_rows.status_page = status_page_number::blank;
  draw_status_area();
  status_rows.status_page = shown;
  status_rows.status_redraw_pending = 0;
  local_screen.status_drawing = 0;
}

// Blanks the rows and draws the page after the one shown: from the normal page the key
// help, then the port status, then (page 4, drawn as the normal page) the normal page.
void status_next_page() {
  if (drawing() || !display_on()) return;
  status_erase();
  ++status_rows.status_page;
  draw_and_finish();
}

// Records an Alt-N or Alt-X request as not yet applied and draws the flag cell. This
// draws (the node field at least) even while the display is off; the flag cell itself
// waits for the display.
void status_sysop_next(std::uint16_t request) {
  status_rows.sysop_next_request = request;
  status_rows.sysop_next_applied = 0;
  if (drawing()) return;
  status_rows.status_page = status_page_number::flag_cell;
  draw_and_finish();
}

// Draws the page status_page names inside the released window, with the cursor and the
// attribute of the direct writes put back afterwards. A page number it does not know is
// drawn as the normal page and becomes 1.
void draw_status_area() {
  const int row = local_cursor_row();
  const int column = local_cursor_column();
  const std::uint8_t attribute = local_get_attribute();

  local_screen.status_drawing = 1;
  window_release();
  if (status_rows.status_page != status_page_number::blank) draw_node_field();
  switch (status_rows.status_page) {
    case status_page_number::key_help:
      draw_key_help_page();
      break;
    case status_page_number::port_status:
      draw_port_status_page();
      break;
    case status_page_number::flag_cell:
      status_rows.status_page = status_page_number::normal;
      draw_flag_cell();
      break;
    case status_page_number::blank:
      draw_blank_page();
      break;
    default:
      status_rows.status_page = status_page_number::normal;
      door_time_string(call_clock.clock_now);
      draw_normal_page();
      break;
  }
  // The cursor stands in the status area, so the window closes above it at row 23.
  window_restore();

  local_set_cursor(row, column);
  local_set_attribute(attribute);
}

// The terminal's hooks for the status rows (term/sysop_hook.h).
void sysop_hook_status_due() { status_rows.status_redraw_pending = 1; }
void sysop_hook_status_poll() {
  if (status_rows.status_redraw_pending != 0) status_show();
}
