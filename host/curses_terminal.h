// The sysop's terminal under ncursesw, the only curses in the program: two descriptors on
// the same device (one blocking for curses' output, one non-blocking for the console's
// reads; separate opens, so O_NONBLOCK stays on the reading one), the curses screen on it,
// and what drawing needs to know about it. Curses only draws: it never reads.
//
// Cells are drawn as their code page 437 glyphs (00h-1Fh and 7Fh as the symbols a PC
// draws, a glyph the locale would not draw one column wide as "?"), in the colours of
// their attribute (host/cell_style.h); a terminal without colours shows any background
// as inverse.
#pragma once

#include <termios.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "host/cell_style.h"
#include "platform/text_screen.h"

namespace host {

class CursesTerminal {
 public:
  // Why opening failed: the device itself, or setting it up.
  struct Failure {
    bool at_open = false;
    std::string reason;
  };

  // Opens the terminal device at `path`; null and `failure` filled in when it cannot.
  // Nothing is sent to it and its modes are left alone until `start`.
  static std::unique_ptr<CursesTerminal> open(const std::string& path, Failure& failure);
  // Starts curses on it, in raw mode; false and `failure` filled in when it cannot.
  bool start(Failure& failure);
  bool started() const;
  ~CursesTerminal();
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Draws one cell of the PC screen at (row, column) of the terminal.
  void draw(int row, int column, pc::Cell cell);
  // Blanks a row of the terminal, in its default colours.
  void clear_row(int row);
  // The next refresh repaints the whole terminal, whatever curses thinks it shows.
  void repaint_all();
  void place_cursor(int row, int column);
  void bell();
  // Sends what was drawn.
  void refresh();
  // Follows a change of the terminal's size; true when it changed since the last call.
  bool follow_size();
  // Whether the terminal's size differs from the one last followed (without following it).
  bool size_differs() const;
  // A program run from the door gets the terminal in its original modes; back after it.
  void suspend();
  void resume();

  int input_fd() const { return in_fd_; }
  int output_fd() const { return out_fd_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  struct Curses;
  CursesTerminal();
  // The modes to put back and the bytes that put the screen back, for terminal_restore.
  void arm_restore() const;
  void give_back_modes() const;
  // Starts colour and makes a colour pair for every style the PC's attributes can ask for.
  void set_up_colours();
  // The colour pair of `style`.
  short colour_pair(const CellStyle& style) const;

  int out_fd_ = -1;
  int in_fd_ = -1;
  std::FILE* out_ = nullptr;
  std::unique_ptr<Curses> curses_;
  termios original_{};
  std::string reset_;
  bool colour_ = false;
  bool sixteen_colours_ = false;
  short pair_base_ = 0;  // pair 0 stands for white on black unless there are pairs to spare
  std::array<wchar_t, 256> glyphs_{};
  int rows_ = 0;
  int columns_ = 0;
};

}  // namespace host
