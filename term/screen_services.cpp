/*
 * Each call builds a fresh register block, raises its interrupt and keeps nothing afterwards; only
 * the cursor query reads the block back. The video calls share a helper that presets the page.
 */
#include "term/screen_services.h"

#include "platform/pc.h"

namespace screen_services {

namespace {
constexpr std::uint8_t page_0 = 0;

// A register block for one INT 10h function on page 0.
pc::Regs video_call(std::uint8_t function) {
  pc::Regs regs;
  regs.set_ah(function);
  regs.set_bh(page_0);
  return regs;
}
}  // namespace

CursorPosition read_cursor() {
  pc::Regs regs = video_call(video_fn::read_cursor);
  pc::int86(video_interrupt, regs);
  return {regs.dh(), regs.dl()};
}

void set_cursor(std::uint8_t row, std::uint8_t column) {
  pc::Regs regs = video_call(video_fn::set_cursor);
  regs.set_dh(row);
  regs.set_dl(column);
  pc::int86(video_interrupt, regs);
}

void scroll_up(std::uint8_t lines, std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
               std::uint8_t right) {
  pc::Regs regs = video_call(video_fn::scroll_up);
  regs.set_al(lines);
  // For a scroll, BH is the fill attribute, so this must come after video_call, which put the page
  // number there.
  regs.set_bh(blank_attribute);
  regs.set_ch(top);
  regs.set_cl(left);
  regs.set_dh(bottom);
  regs.set_dl(right);
  pc::int86(video_interrupt, regs);
}

void write_character(std::uint8_t character, std::uint8_t attribute) {
  pc::Regs regs = video_call(video_fn::write_char_attr);
  regs.set_al(character);
  regs.set_bl(attribute);
  // CX is the repeat count. The BIOS leaves the cursor in place, so write_glyph advances it
  // itself.
  regs.cx = 1;
  pc::int86(video_interrupt, regs);
}

void teletype(std::uint8_t character) {
  pc::Regs regs = video_call(video_fn::teletype);
  regs.set_al(character);
  pc::int86(video_interrupt, regs);
}

// dos_output_hook calls this for each byte of a handle write; function 02h takes its other branch,
// so the nesting ends there.
void display_character(std::uint8_t character) {
  pc::Regs regs;
  regs.set_ah(dos_fn::display_character);
  regs.set_dl(character);
  pc::int86(dos_interrupt, regs);
}

}  // namespace screen_services
