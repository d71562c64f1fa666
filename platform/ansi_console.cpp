#include "platform/ansi_console.h"

#include <algorithm>

#include "platform/bios_video.h"
#include "platform/key_buffer.h"
#include "platform/machine.h"
#include "platform/text_attribute.h"
#include "platform/text_screen.h"

namespace pc {

namespace {
constexpr int last_row = TextScreen::rows - 1;
constexpr int last_column = TextScreen::columns - 1;
constexpr std::uint8_t default_attribute = text_attribute::normal;
constexpr int max_parameter_value = 255;  // ANSI.SYS keeps each parameter in a byte
// The SM/RM parameter that switches line wrap.
constexpr int mode_line_wrap = 7;

// Attribute byte fields: bits 0-2 foreground, 3 intensity, 4-6 background, 7 blink.
namespace attr = text_attribute;

// One SGR code as ANSI.SYS applies it: attribute = (attribute AND keep) OR set.
struct SgrRule {
  int code;
  std::uint8_t keep;
  std::uint8_t set;
};

// ANSI colour numbers (red = 1, green = 2, blue = 4) to PC ones (blue = 1, green = 2, red = 4).
constexpr const auto& ansi_to_pc_colour = text_attribute::colour_map;

constexpr std::size_t fixed_sgr_rules = 6;
constexpr std::size_t colour_sgr_rules = 2 * ansi_to_pc_colour.size();

constexpr std::array<SgrRule, fixed_sgr_rules + colour_sgr_rules> sgr_rules = [] {
  constexpr std::uint8_t all = 0xFF;
  std::array<SgrRule, fixed_sgr_rules + colour_sgr_rules> rules{{
      {0, 0x00, default_attribute},
      {1, all, attr::intensity},
      {4, static_cast<std::uint8_t>(~attr::foreground), 0x01},  // underline shows as blue
      {5, all, attr::blink},
      // Reverse: black on light grey, the intensity and blink bits left as they are.
      {7, static_cast<std::uint8_t>(~attr::foreground), attr::background},
      // Concealed: black on black, intensity and blink kept.
      {8, attr::intensity | attr::blink, 0x00},
  }};
  for (std::size_t i = 0; i < ansi_to_pc_colour.size(); ++i) {
    const std::uint8_t colour = ansi_to_pc_colour[i];
    rules[fixed_sgr_rules + i] = {30 + static_cast<int>(i),
                                  static_cast<std::uint8_t>(~attr::foreground), colour};
    rules[fixed_sgr_rules + ansi_to_pc_colour.size() + i] = {
        40 + static_cast<int>(i), static_cast<std::uint8_t>(~attr::background),
        static_cast<std::uint8_t>(colour << attr::background_shift)};
  }
  return rules;
}();
static_assert(sgr_rules.size() == 22);

// A fresh register block for one INT 10h function.
Regs video_call(std::uint8_t function) {
  Regs regs;
  regs.set_ah(function);
  return regs;
}

// Whether the byte is a decimal digit of a parameter.
bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The control bytes the console acts on outside a sequence (every other byte is a glyph).
constexpr std::uint32_t acted_on_controls =
    1U << ascii::bel | 1U << ascii::bs | 1U << ascii::lf | 1U << ascii::cr | 1U << ascii::esc;
constexpr bool is_acted_on(std::uint8_t byte) {
  return byte < 0x20 && ((acted_on_controls >> byte) & 1U) != 0;
}
}  // namespace

// Feeds one byte through the escape sequence state machine. Outside a sequence, a byte
// that is no control the console acts on is a glyph: it goes straight to the drawing.
void AnsiConsole::write(std::uint8_t byte) {
  if (state_ == State::text && !is_acted_on(byte)) {
    glyph(byte);
    return;
  }
  switch (state_) {
    case State::text:
      if (byte == ascii::esc) {
        state_ = State::escape;
      } else {
        text(byte);
      }
      return;
    case State::escape:
      if (byte == '[') {
        parameters_.fill(0);
        parameter_count_ = 0;
        state_ = State::parameters;
      } else {
        state_ = State::text;
        text(byte);
      }
      return;
    case State::parameters:
      parameter_byte(byte);
      return;
  }
}

// Forgets any sequence in progress, the attribute, the wrap mode and the saved cursor.
void AnsiConsole::reset() {
  state_ = State::text;
  parameters_.fill(0);
  parameter_count_ = 0;
  attribute_ = default_attribute;
  wrap_ = true;
  saved_row_ = 0;
  saved_column_ = 0;
}

// Collects digits and separators; any other byte ends the sequence.
void AnsiConsole::parameter_byte(std::uint8_t byte) {
  if (is_digit(byte)) {
    if (parameter_count_ < static_cast<int>(max_parameters)) {
      int& value = parameters_[static_cast<std::size_t>(parameter_count_)];
      value = std::min(value * 10 + (byte - '0'), max_parameter_value);
    }
  } else if (byte == ';') {
    if (parameter_count_ < static_cast<int>(max_parameters)) ++parameter_count_;
  } else if (byte != '=' && byte != '?') {
    state_ = State::text;
    execute(byte);
  }
}

// Runs the command named by the final byte; an unknown one is shown as text.
void AnsiConsole::execute(std::uint8_t final_byte) {
  static constexpr std::array<Command, 17> commands{{
      {'A', &AnsiConsole::cursor_up},
      {'B', &AnsiConsole::cursor_down},
      {'C', &AnsiConsole::cursor_forward},
      {'D', &AnsiConsole::cursor_back},
      {'H', &AnsiConsole::cursor_position},
      {'f', &AnsiConsole::cursor_position},
      {'J', &AnsiConsole::erase_display},
      {'K', &AnsiConsole::erase_line},
      {'m', &AnsiConsole::graphic_rendition},
      {'n', &AnsiConsole::status_report},
      {'s', &AnsiConsole::save_cursor},
      {'u', &AnsiConsole::restore_cursor},
      {'h', &AnsiConsole::wrap_on},
      {'l', &AnsiConsole::wrap_off},
      {'R', &AnsiConsole::ignore},  // a cursor report echoed back
      {'p', &AnsiConsole::ignore},  // key reassignment
      {'q', &AnsiConsole::ignore},  // extended key switch
  }};
  static_assert(commands.size() == 17);
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&](const Command& c) { return c.final_byte == final_byte; });
  if (command == commands.end()) {
    text(final_byte);
    return;
  }
  (this->*command->run)();
}

// Ordinary output: the controls ANSI.SYS acts on, every other byte a glyph.
void AnsiConsole::text(std::uint8_t byte) {
  switch (byte) {
    case ascii::cr: {
      const Cursor at = read_cursor();
      set_cursor({at.row, 0});
      return;
    }
    case ascii::lf: {
      const Cursor at = read_cursor();
      if (at.row < last_row) {
        set_cursor({at.row + 1, at.column});
      } else {
        scroll_screen();
        set_cursor(at);
      }
      return;
    }
    case ascii::bs: {
      const Cursor at = read_cursor();
      set_cursor({at.row, std::max(at.column - 1, 0)});
      return;
    }
    case ascii::bel:
      beep();
      return;
    default:
      glyph(byte);
      return;
  }
}

// A glyph at the cursor in the current attribute; the cursor moves on, past the last
// column onto the next row (CR LF) while line wrap is on.
void AnsiConsole::glyph(std::uint8_t byte) {
  const Cursor at = read_cursor();
  write_glyph(byte);
  if (at.column < last_column) {
    set_cursor({at.row, at.column + 1});
  } else if (wrap_) {
    text(ascii::cr);
    text(ascii::lf);
  } else {
    set_cursor({at.row, last_column});
  }
}

// CUU, CUD, CUF and CUB move by their parameter, 0 meaning 1.
int AnsiConsole::count() const { return std::max(parameters_[0], 1); }

// CUU: up, stopping at the top row.
void AnsiConsole::cursor_up() {
  const Cursor at = read_cursor();
  set_cursor({std::max(at.row - count(), 0), at.column});
}

// CUD: down, stopping at the bottom row (it never scrolls).
void AnsiConsole::cursor_down() {
  const Cursor at = read_cursor();
  set_cursor({std::min(at.row + count(), last_row), at.column});
}

// CUF: right, stopping at the last column.
void AnsiConsole::cursor_forward() {
  const Cursor at = read_cursor();
  set_cursor({at.row, std::min(at.column + count(), last_column)});
}

// CUB: left, stopping at column 0.
void AnsiConsole::cursor_back() {
  const Cursor at = read_cursor();
  set_cursor({at.row, std::max(at.column - count(), 0)});
}

// CUP: 1-based row and column, 0 meaning 1; the column is clamped to the screen, and a
// row beyond it leaves the cursor where it is.
void AnsiConsole::cursor_position() {
  const int row = std::max(parameters_[0], 1) - 1;
  const int column = std::min(std::max(parameters_[1], 1) - 1, last_column);
  if (row > last_row) return;
  set_cursor({row, column});
}

// ED with any parameter clears the whole screen and homes the cursor.
void AnsiConsole::erase_display() {
  clear(0, 0, last_row, last_column);
  set_cursor({0, 0});
}

// EL with any parameter clears from the cursor to the end of its row.
void AnsiConsole::erase_line() {
  const Cursor at = read_cursor();
  clear(at.row, at.column, at.row, last_column);
}

// SGR: each parameter in turn through the AND/OR table; unknown codes change nothing.
void AnsiConsole::graphic_rendition() {
  for (int i = 0; i <= parameter_count_ && i < static_cast<int>(max_parameters); ++i) {
    const int code = parameters_[static_cast<std::size_t>(i)];
    const auto rule = std::find_if(sgr_rules.begin(), sgr_rules.end(),
                                   [&](const SgrRule& r) { return r.code == code; });
    if (rule == sgr_rules.end()) continue;
    attribute_ = static_cast<std::uint8_t>((attribute_ & rule->keep) | rule->set);
  }
}

// DSR: the cursor position goes back as keyboard input, ESC [ rr ; cc R CR, 1-based with
// two digits each, for the program's next reads.
void AnsiConsole::status_report() {
  const Cursor at = read_cursor();
  const int row = at.row + 1;
  const int column = at.column + 1;
  const std::array<std::uint8_t, 8> reply = {
      ascii::esc,
      '[',
      static_cast<std::uint8_t>('0' + row / 10),
      static_cast<std::uint8_t>('0' + row % 10),
      ';',
      static_cast<std::uint8_t>('0' + column / 10),
      static_cast<std::uint8_t>('0' + column % 10),
      'R',
  };
  KeyBuffer& keys = machine_.keys();
  for (const std::uint8_t byte : reply) keys.push(byte);
  keys.push(ascii::cr);
}

// s: remembers the cursor (not the attribute).
void AnsiConsole::save_cursor() {
  const Cursor at = read_cursor();
  saved_row_ = at.row;
  saved_column_ = at.column;
}

// u: back to the remembered cursor.
void AnsiConsole::restore_cursor() { set_cursor({saved_row_, saved_column_}); }

// SM 7: line wrap on. Of the modes ANSI.SYS sets, only line wrap means anything here;
// the others name video modes, and the text screen has one.
void AnsiConsole::wrap_on() {
  if (std::find(parameters_.begin(), parameters_.end(), mode_line_wrap) != parameters_.end()) {
    wrap_ = true;
  }
}

// RM 7: the cursor stays in the last column instead of wrapping.
void AnsiConsole::wrap_off() {
  if (std::find(parameters_.begin(), parameters_.end(), mode_line_wrap) != parameters_.end()) {
    wrap_ = false;
  }
}

// The INT 10h calls of every glyph (03h, 09h, 02h) are inline: they are the console's
// per-character path.

// INT 10h 03h.
inline AnsiConsole::Cursor AnsiConsole::read_cursor() {
  Regs regs = video_call(video_fn::read_cursor);
  machine_.int86(vec::video, regs);
  return {regs.dh(), regs.dl()};
}

// INT 10h 02h, page 0.
inline void AnsiConsole::set_cursor(Cursor at) {
  Regs regs = video_call(video_fn::set_cursor);
  regs.set_dh(static_cast<std::uint8_t>(at.row));
  regs.set_dl(static_cast<std::uint8_t>(at.column));
  machine_.int86(vec::video, regs);
}

// INT 10h 06h with AL 0: blanks the window in the current attribute.
void AnsiConsole::clear(int top, int left, int bottom, int right) {
  Regs regs = video_call(video_fn::scroll_up);
  regs.set_bh(attribute_);
  regs.set_ch(static_cast<std::uint8_t>(top));
  regs.set_cl(static_cast<std::uint8_t>(left));
  regs.set_dh(static_cast<std::uint8_t>(bottom));
  regs.set_dl(static_cast<std::uint8_t>(right));
  machine_.int86(vec::video, regs);
}

// INT 10h 06h with AL 1 over the whole screen: the line feed on the last row.
void AnsiConsole::scroll_screen() {
  Regs regs = video_call(video_fn::scroll_up);
  regs.set_al(1);
  regs.set_bh(attribute_);
  regs.set_dh(static_cast<std::uint8_t>(last_row));
  regs.set_dl(static_cast<std::uint8_t>(last_column));
  machine_.int86(vec::video, regs);
}

// INT 10h 09h, one cell in the current attribute at the cursor.
inline void AnsiConsole::write_glyph(std::uint8_t byte) {
  Regs regs = video_call(video_fn::write_char_attr);
  regs.set_al(byte);
  regs.set_bl(attribute_);
  regs.cx = 1;
  machine_.int86(vec::video, regs);
}

// INT 10h 0Eh with BEL: the BIOS rings the bell.
void AnsiConsole::beep() {
  Regs regs = video_call(video_fn::teletype);
  regs.set_al(ascii::bel);
  machine_.int86(vec::video, regs);
}

}  // namespace pc
