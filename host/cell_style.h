// How a cell of the PC's text screen is drawn on a terminal: its attribute as colours.
// 16 foreground colours (the intensity bit as the bright colours on a terminal of 16
// colours, as bold on one of 8), 8 background colours, blink as blink.
#pragma once

#include <cstdint>

namespace host {

// How a cell's attribute is drawn, in ANSI colour numbers (0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white; 8-15 their bright forms).
struct CellStyle {
  int foreground = 7;  // 0-7, or 8-15 on a terminal of 16 colours
  int background = 0;  // 0-7
  bool bold = false;   // the intensity bit, on a terminal of 8 colours
  bool blink = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The ANSI colour of PC colour 0-7 (blue and red, cyan and brown trade places); the map
// is its own inverse.
int ansi_colour(int pc_colour);
// The style of PC attribute `attr` on a terminal with 16 colours or with 8.
CellStyle cell_style(std::uint8_t attr, bool sixteen_colours);

}  // namespace host
