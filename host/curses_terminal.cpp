// The only file that includes <curses.h>: the rest of the program never sees curses.
#include "host/curses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host/terminal_restore.h"
#include "platform/cp437.h"

namespace host {

// The curses screen of this terminal.
struct CursesTerminal::Curses {
  SCREEN* screen = nullptr;
};

namespace {

constexpr int pc_foregrounds = 16;
constexpr int pc_backgrounds = 8;
constexpr int basic_colours = 8;  // ANSI colours 0-7
constexpr const char* fallback_term = "xterm";

// ncursesw encodes wide characters in the locale's character set: make it UTF-8. The
// environment's locale when it is UTF-8, else C.UTF-8; only LC_CTYPE changes.
void use_utf8_locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A terminfo string with its padding ($<n>) taken out; empty when the terminal has none.
std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

CursesTerminal::CursesTerminal() : curses_(std::make_unique<Curses>()) {}

bool CursesTerminal::started() const { return curses_->screen != nullptr; }

void CursesTerminal::arm_restore() const { terminal_restore::arm(out_fd_, original_, reset_); }

void CursesTerminal::give_back_modes() const { tcsetattr(out_fd_, TCSADRAIN, &original_); }

void CursesTerminal::repaint_all() { clearok(curscr, TRUE); }

void CursesTerminal::place_cursor(int row, int column) { wmove(stdscr, row, column); }

void CursesTerminal::bell() { beep(); }

void CursesTerminal::refresh() { wrefresh(stdscr); }

void CursesTerminal::suspend() {
  endwin();
  give_back_modes();
  terminal_restore::disarm();
}

// The next refresh after endwin puts curses' raw program modes back and enters the
// alternate screen again.
void CursesTerminal::resume() {
  reset_prog_mode();
  arm_restore();
}

std::unique_ptr<CursesTerminal> CursesTerminal::open(const std::string& path, Failure& failure) {
  std::unique_ptr<CursesTerminal> t(new CursesTerminal);
  t->out_fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (t->out_fd_ < 0) {
    failure = {true, std::strerror(errno)};
    return nullptr;
  }
  if (!isatty(t->out_fd_) || tcgetattr(t->out_fd_, &t->original_) != 0) {
    failure = {false, "not a terminal"};
    return nullptr;
  }
  t->in_fd_ = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  t->out_ = fdopen(t->out_fd_, "w");
  if (t->in_fd_ < 0 || t->out_ == nullptr) {
    failure = {false, std::strerror(errno)};
    return nullptr;
  }

  return t;
}

bool CursesTerminal::start(Failure& failure) {
  use_utf8_locale();
  const char* term = std::getenv("TERM");
  if (term != nullptr && *term != '\0') curses_->screen = newterm(term, out_, out_);
  if (curses_->screen == nullptr) curses_->screen = newterm(fallback_term, out_, out_);
  if (curses_->screen == nullptr) {
    failure = {false, "no terminal description for TERM, nor for xterm"};
    return false;
  }
  set_term(curses_->screen);

  // Curses only draws: it never reads (typeahead -1 keeps it from even peeking).
  typeahead(-1);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  curs_set(1);
  // Raw input as the decoder wants it: 8-bit bytes, no echo, no line editing, no
  // signals from ^C ^\ ^Z, no flow control from ^S ^Q, CR not turned into LF.
  termios modes{};
  tcgetattr(out_fd_, &modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(out_fd_, TCSADRAIN, &modes);
  def_prog_mode();  // what curses puts back after a release

  set_up_colours();
  for (std::size_t b = 0; b < glyphs_.size(); ++b) {
    const auto glyph = static_cast<wchar_t>(pc::cp437::to_unicode(static_cast<std::uint8_t>(b)));
    // A glyph the locale would not draw one column wide would shift the row.
    glyphs_[b] = wcwidth(glyph) == 1 ? glyph : L'?';
  }
  // Leaving: attributes off, the cursor shown, the alternate screen left.
  reset_ = capability("sgr0") + capability("cnorm") + capability("rmcup");
  getmaxyx(stdscr, rows_, columns_);
  arm_restore();
  return true;
}

CursesTerminal::~CursesTerminal() {
  if (curses_->screen != nullptr) {
    set_term(curses_->screen);
    if (!isendwin()) endwin();
    give_back_modes();
    terminal_restore::disarm();
    delscreen(curses_->screen);
  }
  if (out_ != nullptr) {
    std::fclose(out_);
  } else if (out_fd_ >= 0) {
    close(out_fd_);
  }
  if (in_fd_ >= 0) close(in_fd_);
}

void CursesTerminal::set_up_colours() {
  if (!has_colors() || start_color() != OK || COLORS < basic_colours) return;
  constexpr int pairs_for_16 = pc_foregrounds * pc_backgrounds;
  constexpr int pairs_for_8 = basic_colours * pc_backgrounds;
  sixteen_colours_ = COLORS >= pc_foregrounds && COLOR_PAIRS >= pairs_for_16;
  if (!sixteen_colours_ && COLOR_PAIRS < pairs_for_8) return;
  const int pairs = sixteen_colours_ ? pairs_for_16 : pairs_for_8;
  // With a pair to spare, every style gets a pair of its own and pair 0 stays the
  // terminal's default colours, which no cell uses: every cell is drawn in explicit
  // colours, also where the terminal's default is dark on light. With exactly 64 pairs
  // (xterm, screen, the Linux console) pair 0 must be one of them: white on black, and
  // those cells get the terminal's default colours.
  pair_base_ = COLOR_PAIRS > pairs ? 1 : 0;
  if (pair_base_ == 1) {
    use_default_colors();
  } else {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  for (int index = 0; index < pairs; ++index) {
    const int pair = index + pair_base_;
    if (pair == 0) continue;
    // Index (foreground ^ 7) * 8 + background: white on black (07h) is index 0.
    init_pair(static_cast<short>(pair), static_cast<short>((index / pc_backgrounds) ^ 7),
              static_cast<short>(index % pc_backgrounds));
  }
  colour_ = true;
}

short CursesTerminal::colour_pair(const CellStyle& style) const {
  return static_cast<short>((style.foreground ^ 7) * pc_backgrounds + style.background +
                            pair_base_);
}

void CursesTerminal::draw(int row, int column, pc::Cell cell) {
  const CellStyle style = cell_style(cell.attribute, sixteen_colours_);
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (colour_) {
    pair = colour_pair(style);
  } else if (style.background != 0) {
    attrs |= A_REVERSE;  // a monochrome terminal: any background shows as inverse
  }
  const std::array<wchar_t, 2> text = {glyphs_[cell.character], L'\0'};
  cchar_t c{};
  setcchar(&c, text.data(), attrs, pair, nullptr);
  // add_wchnstr writes the cell without moving the cursor, wrapping or scrolling, so the
  // terminal's bottom right corner is drawn like any other cell.
  mvwadd_wchnstr(stdscr, row, column, &c, 1);
}

void CursesTerminal::clear_row(int row) {
  if (row < 0 || row >= rows_) return;
  wmove(stdscr, row, 0);
  wclrtoeol(stdscr);
}

bool CursesTerminal::size_differs() const {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != rows_ || size.ws_col != columns_)) {
    return true;
  }
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  return rows != rows_ || columns != columns_;
}

bool CursesTerminal::follow_size() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resize_term(size.ws_row, size.ws_col);
  }
  // Curses may also have followed a SIGWINCH on its own.
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  if (rows == rows_ && columns == columns_) return false;
  rows_ = rows;
  columns_ = columns;
  return true;
}

}  // namespace host
