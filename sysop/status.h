// The sysop's status rows 24 and 25 of the local screen: who is on and how the call
// stands (the normal page), a reminder of the sysop keys, the state of the port, the
// sysop-next flag cell, and a blank page. Everything is drawn with the direct local
// writes; nothing goes to the caller.
//
// Attributes: 70h black on light grey for the text; 0Bh light cyan for the node field
// (70h for GENERIC.SYS and the older PCBOARD.SYS); F0h blinking for the sysop-next
// letter and the port warnings "FLOW" and "TQUEUE FULL".
#pragma once

#include <cstdint>

// The pages draw_status_area knows.
namespace status_page_number {
inline constexpr std::uint16_t normal = 1;
inline constexpr std::uint16_t key_help = 2;
inline constexpr std::uint16_t port_status = 3;
inline constexpr std::uint16_t flag_cell = 5;
inline constexpr std::uint16_t blank = 6;
}  // namespace status_page_number

// The sysop-next requests of Alt-N and Alt-X.
namespace sysop_next {
inline constexpr std::uint16_t request_n = 0;
inline constexpr std::uint16_t request_x = 1;
inline constexpr std::uint16_t none = 2;
}  // namespace sysop_next

struct StatusRows {
  std::uint16_t status_page = status_page_number::normal;
  std::uint16_t status_redraw_pending = 0;  // the timer asks for a redraw once a minute
  std::uint16_t sysop_next_request = sysop_next::none;
  // 1 once the flag cell has applied the pending request (0 or 1) to the flag; a new
  // request sets it back to 0. Later drawings show the flag as it stands.
  std::uint16_t sysop_next_applied = 0;
};
extern StatusRows status_rows;
void status_reset();

// Redraws the normal page.
void status_show();
// Blanks rows 24 and 25.
void status_erase();
// Blanks the rows and draws the next page (Alt-H): key help, port status, normal again.
void status_next_page();
// Records an Alt-N (0) or Alt-X (1) request and updates the flag cell.
void status_sysop_next(std::uint16_t request);
// Draws the page named by status_page.
void draw_status_area();
