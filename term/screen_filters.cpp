// The filters on INT 10h and INT 21h that keep every scroll, every line feed at the
// bottom and every cursor move below row 23 inside the window, away from the status area.
#include "term/control_bytes.h"
#include "term/local_screen.h"
#include "term/screen_services.h"

namespace {

// Scrolls the window up one line, filling with light grey on black.
void scroll_window() {
  const ScreenWindow& w = local_screen.screen_window;
  screen_services::scroll_up(1, w.top, w.left, w.bottom, w.right);
}

// A line feed with the cursor on or below the window's bottom row scrolls the window in
// its place; true when it did (the line feed is then not passed on).
bool line_feed_scrolled() {
  if (screen_services::read_cursor().row < local_screen.screen_window.bottom) return false;
  scroll_window();
  return true;
}

}  // namespace

// INT 10h filter: teletype line feeds, scrolls, writes with attribute and cursor moves.
void video_hook(pc::Regs& regs) {
  const std::uint8_t bottom = local_screen.screen_window.bottom;
  switch (regs.ah()) {
    case screen_services::video_fn::teletype:
      if (regs.al() == control::line_feed && line_feed_scrolled()) {
        regs.set_carry(false);
        return;
      }
      break;
    case screen_services::video_fn::scroll_up:
      if (regs.dh() >= bottom) regs.set_dh(bottom);
      break;
    case screen_services::video_fn::write_char_attr:
      // Direct writes go on in the colour the console driver last wrote with.
      local_screen.local_attribute = regs.bl();
      break;
    case screen_services::video_fn::set_cursor:
      if (regs.dh() > bottom) {
        // A row below the window: one scroll per new low row, the cursor kept on the
        // bottom row.
        if (regs.dh() != local_screen.last_low_row) {
          scroll_window();
          local_screen.last_low_row = regs.dh();
        }
        regs.set_dh(bottom);
      } else {
        // A move back inside the window ends the run of moves to a low row: the next one
        // is a new line again (the console driver wrapping a second long line at the
        // bottom), and must scroll, or it would overwrite the row just written.
        local_screen.last_low_row = 0;
      }
      break;
    default:
      break;
  }
  local_screen.previous_video(regs);
}

// INT 21h filter: line feeds at the bottom of the window, and console writes to handles
// 1 and 2 taken byte by byte through display-character.
void dos_output_hook(pc::Regs& regs) {
  switch (regs.ah()) {
    case screen_services::dos_fn::display_character:
      if (regs.dl() == control::line_feed && line_feed_scrolled()) {
        regs.set_carry(false);
        return;
      }
      break;
    case screen_services::dos_fn::write_handle:
      if (regs.bx == screen_services::stdout_handle || regs.bx == screen_services::stderr_handle) {
        const auto* bytes = static_cast<const std::uint8_t*>(regs.buffer);
        for (std::uint16_t i = 0; i < regs.cx; ++i) screen_services::display_character(bytes[i]);
        regs.ax = regs.cx;
        regs.set_carry(false);
        return;
      }
      break;
    default:
      break;
  }
  local_screen.previous_dos(regs);
}
