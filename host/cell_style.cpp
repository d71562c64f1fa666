#include "host/cell_style.h"

#include <array>
#include <cstddef>

namespace host {

namespace {
constexpr auto pc_to_ansi = std::to_array<int>({0, 4, 2, 6, 1, 5, 3, 7});
static_assert(pc_to_ansi.size() == 8);
constexpr int bright = 8;  // ANSI colours 8-15 are 0-7 made bright
}  // namespace

int ansi_colour(int pc_colour) { return pc_to_ansi[static_cast<std::size_t>(pc_colour & 7)]; }

CellStyle cell_style(std::uint8_t attr, bool sixteen_colours) {
  CellStyle style;
  style.foreground = ansi_colour(attr & attribute::foreground);
  style.background = ansi_colour((attr & attribute::background) >> attribute::background_shift);
  const bool intense = (attr & attribute::intensity) != 0;
  if (sixteen_colours) {
    if (intense) style.foreground += bright;
  } else {
    style.bold = intense;
  }
  style.blink = (attr & attribute::blink) != 0;
  return style;
}

}  // namespace host
