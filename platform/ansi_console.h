// The console driver behind DOS display-character, interpreting the ANSI.SYS escape
// sequences: ESC [ row ; col H (and f), A B C D cursor moves, 2J erase display, K erase
// to end of line, m select graphic rendition (0 reset, 1 intensity, 4 underline shown as
// blue, 5 blink, 7 reverse, 8 concealed, 30-37 foreground, 40-47 background), s and u
// save and restore the cursor, n device status report (answered as keyboard input),
// h and l with parameter 7 line wrap on and off. R, p and q are known and ignored.
// Parameters are up to 8 decimal numbers separated by ';', 0 when left out; '=' and '?'
// are skipped. An unknown final byte drops the sequence and is shown as text; an ESC not
// followed by '[' is dropped and the byte after it shown as text.
// Other bytes: CR to column 0, LF down a row (scrolling the whole screen at the bottom),
// BEL through the BIOS teletype, BS left; every other byte written with the current
// attribute, the cursor moving on and wrapping to the next row after the last column.
//
// It draws only through INT 10h calls made through the vector table, never on the cells
// itself, so that a program's INT 10h filter sees every call: 09h (count 1) and then 02h
// for each character, 02h after every cursor command, 06h for erase display, erase line
// and the scroll at the bottom, 0Eh for BEL, 03h to learn where the cursor is (a filter
// may have moved it).
#pragma once

#include <array>
#include <cstdint>

#include "platform/regs.h"

namespace pc {

class Machine;

// The ASCII control bytes the console, the BIOS teletype and DOS act on.
namespace ascii {
inline constexpr std::uint8_t ctrl_c = 0x03;
inline constexpr std::uint8_t bel = 0x07;
inline constexpr std::uint8_t bs = 0x08;
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t lf = 0x0A;
inline constexpr std::uint8_t cr = 0x0D;
inline constexpr std::uint8_t ctrl_z = 0x1A;
inline constexpr std::uint8_t esc = 0x1B;
}  // namespace ascii

class AnsiConsole {
 public:
  explicit AnsiConsole(Machine& machine) : machine_(machine) {}
  // Takes one byte of console output.
  void write(std::uint8_t byte);
  // The attribute ordinary characters are written with (SGR state); 07h at start.
  std::uint8_t attribute() const { return attribute_; }
  // Back to the state at boot: attribute 07h, no sequence in progress.
  void reset();

 private:
  enum class State : std::uint8_t { text, escape, parameters };
  struct Cursor {
    int row = 0;
    int column = 0;
  };
  struct Command {
    std::uint8_t final_byte;
    void (AnsiConsole::*run)();
  };
  static constexpr std::size_t max_parameters = 8;

  void parameter_byte(std::uint8_t byte);
  void execute(std::uint8_t final_byte);
  void text(std::uint8_t byte);
  void glyph(std::uint8_t byte);

  // The sequences, one per final byte.
  void cursor_up();
  void cursor_down();
  void cursor_forward();
  void cursor_back();
  void cursor_position();
  void erase_display();
  void erase_line();
  void graphic_rendition();
  void status_report();
  void save_cursor();
  void restore_cursor();
  void wrap_on();
  void wrap_off();
  void ignore() {}
  // A movement count: the first parameter, 0 meaning 1.
  int count() const;

  // The INT 10h calls it draws with.
  Cursor read_cursor();
  void set_cursor(Cursor at);
  void clear(int top, int left, int bottom, int right);
  void scroll_screen();
  void write_glyph(std::uint8_t byte);
  void beep();

  Machine& machine_;
  State state_ = State::text;
  std::array<int, max_parameters> parameters_{};
  int parameter_count_ = 0;  // the index of the parameter being read
  std::uint8_t attribute_ = 0x07;
  bool wrap_ = true;
  int saved_row_ = 0;
  int saved_column_ = 0;
};

}  // namespace pc
