/*
 * Splits a PC attribute byte into colours and flags by masking its bit fields; both colours pass
 * through ansi_colour.
 */
#include "host/cell_style.h"

#include "platform/text_attribute.h"

namespace host {

namespace {
namespace attribute = pc::text_attribute;
constexpr int bright = 8;  // ANSI colours 8-15 are 0-7 made bright
}  // namespace

int ansi_colour(int pc_colour) { return attribute::ansi_of_pc(pc_colour); }

CellStyle cell_style(std::uint8_t attr, bool sixteen_colours) {
  CellStyle style;
  style.foreground = ansi_colour(attr & attribute::foreground);
  style.background = ansi_colour((attr & attribute::background) >> attribute::background_shift);
  const bool intense = (attr & attribute::intensity) != 0;
  if (sixteen_colours) {
    // Added after the mapping, which covers only 0-7: PC light blue, 9, becomes 4 and then 12.
    if (intense) style.foreground += bright;
  } else {
    style.bold = intense;
  }
  style.blink = (attr & attribute::blink) != 0;
  return style;
}

}  // namespace host
