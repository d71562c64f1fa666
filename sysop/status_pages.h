// The pieces draw_status_area puts together, one per page, and the places and attributes
// they draw with. Rows and columns are 1-based screen positions; every piece writes with
// the direct local writes while status_drawing is 1, so a write past column 80 of row 24
// goes on at row 25, column 1.
//
//   row 24  node field, then the page's first row       flag cell at column 74
//   row 25  the page's second row                        column 80 left alone (normal page)
#pragma once

#include <cstdint>

namespace status_layout {

inline constexpr int top_row = 24;
inline constexpr int bottom_row = 25;
inline constexpr int first_column = 1;
inline constexpr int last_column = 80;
inline constexpr int flag_column = 74;

}  // namespace status_layout

// PC text attributes: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
namespace status_attribute {

inline constexpr std::uint8_t black = 0x0;
inline constexpr std::uint8_t light_grey = 0x7;
inline constexpr std::uint8_t light_cyan = 0xB;
inline constexpr std::uint8_t blink = 0x80;

// The attribute of a foreground on a background, blinking or not.
constexpr std::uint8_t of(std::uint8_t foreground, std::uint8_t background, bool blinking) {
  return static_cast<std::uint8_t>(foreground | (background << 4) | (blinking ? blink : 0));
}

inline constexpr std::uint8_t text = of(black, light_grey, false);
inline constexpr std::uint8_t node = of(light_cyan, black, false);
inline constexpr std::uint8_t warning = of(black, light_grey, true);
static_assert(text == 0x70 && node == 0x0B && warning == 0xF0);

}  // namespace status_attribute

// Row 24 from column 1: the node field in its attribute and, when the node is not empty,
// one blank after it; the attribute is the status text's afterwards.
void draw_node_field();
// The normal page after the node field: who is on, the times, the date, the toggles.
void draw_normal_page();
// The reminder of the sysop keys after the node field.
void draw_key_help_page();
// The port, the caller's terminal (code page, window size) and the line indicators after
// the node field.
void draw_port_status_page();
// All 160 cells of rows 24 and 25 blank in the status text's attribute, without a scroll.
void draw_blank_page();
// The sysop-next flag at row 24, column 74, applied from a pending request (PCBOARD.SYS
// with the display on only).
void draw_flag_cell();
