// The only file that includes <curses.h>: the rest of the program never sees curses.
#include "host/console.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "host/signals.h"
#include "host/terminal_restore.h"
#include "platform/cp437.h"
#include "platform/machine.h"

namespace host {

namespace {

constexpr std::array<int, 8> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};
static_assert(pc_to_ansi.size() == 8);

constexpr std::string_view controlling_terminal = "/dev/tty";
constexpr int pc_foregrounds = 16;
constexpr int pc_backgrounds = 8;
constexpr int basic_colours = 8;  // ANSI colours 0-7
constexpr const char* fallback_term = "xterm";
constexpr int bright = 8;  // ANSI colours 8-15 are 0-7 made bright
// The small terminal's notice: bright white on red (reverse and bold without colours).
constexpr std::uint8_t notice_attribute = 0x4F;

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

ConsoleSetting parse_console_setting(const char* setting) {
  const std::string_view value = setting == nullptr ? std::string_view{} : setting;
  if (value.empty()) {
    return {ConsoleSetting::Kind::terminal, std::string(controlling_terminal), false};
  }
  if (value == "none") return {ConsoleSetting::Kind::none, {}, true};
  if (value == "tty") {
    return {ConsoleSetting::Kind::terminal, std::string(controlling_terminal), true};
  }
  return {ConsoleSetting::Kind::terminal, std::string(value), true};
}

std::string small_terminal_notice(int rows, int columns) {
  constexpr int screen_rows = pc::TextScreen::rows;
  constexpr int screen_columns = pc::TextScreen::columns;
  if (rows >= screen_rows && columns >= screen_columns) return {};
  // "row 25" or "rows 21-25": the screen's rows or columns past the terminal's last one.
  const auto past = [](const char* what, int shown, int total) {
    std::string text = what;
    if (shown + 1 < total) text += 's';
    text += ' ' + std::to_string(shown + 1);
    if (shown + 1 < total) text += '-' + std::to_string(total);
    return text;
  };
  std::string hidden;
  bool plural = false;
  if (rows < screen_rows) {
    hidden = past("row", rows, screen_rows);
    plural = rows + 1 < screen_rows;
  }
  if (columns < screen_columns) {
    if (!hidden.empty()) {
      hidden += " and ";
      plural = true;
    }
    hidden += past("column", columns, screen_columns);
    plural = plural || columns + 1 < screen_columns;
  }
  return "ompair: terminal " + std::to_string(columns) + "x" + std::to_string(rows) +
         ", the sysop's screen is " + std::to_string(screen_columns) + "x" +
         std::to_string(screen_rows) + ": " + hidden + (plural ? " are" : " is") + " not shown";
}

// The terminal: two descriptors on the same device (one blocking for curses' output, one
// non-blocking for our reads; separate opens, so O_NONBLOCK stays on the reading one),
// the curses screen on it, and what drawing needs to know about it.
class Console::Terminal {
 public:
  // Why opening failed: the device itself, or setting it up.
  struct Failure {
    bool at_open = false;
    std::string reason;
  };

  // Opens the terminal device at `path`; null and `failure` filled in when it cannot.
  // Nothing is sent to it and its modes are left alone until `start`.
  static std::unique_ptr<Terminal> open(const std::string& path, Failure& failure);
  // Starts curses on it, in raw mode; false and `failure` filled in when it cannot.
  bool start(Failure& failure);
  bool started() const { return screen_ != nullptr; }
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Draws one cell of the PC screen at (row, column) of the terminal.
  void draw(int row, int column, pc::Cell cell);
  // Blanks a row of the terminal, in its default colours.
  void clear_row(int row);
  // Follows a change of the terminal's size; true when it changed since the last call.
  bool follow_size();
  // Whether the terminal's size differs from the one last followed (without following it).
  bool size_differs() const;
  // The modes to put back and the bytes that put the screen back, for terminal_restore.
  void arm_restore() const { terminal_restore::arm(out_fd_, original_, reset_); }
  void give_back_modes() const { tcsetattr(out_fd_, TCSADRAIN, &original_); }

  int input_fd() const { return in_fd_; }
  int output_fd() const { return out_fd_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  Terminal() = default;
  // Starts colour and makes a colour pair for every style the PC's attributes can ask for.
  void set_up_colours();
  // The colour pair of `style`.
  short colour_pair(const CellStyle& style) const;

  int out_fd_ = -1;
  int in_fd_ = -1;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  termios original_{};
  std::string reset_;
  bool colour_ = false;
  bool sixteen_colours_ = false;
  short pair_base_ = 0;  // pair 0 stands for white on black unless there are pairs to spare
  std::array<wchar_t, 256> glyphs_{};
  int rows_ = 0;
  int columns_ = 0;
};

std::unique_ptr<Console::Terminal> Console::Terminal::open(const std::string& path,
                                                           Failure& failure) {
  std::unique_ptr<Terminal> t(new Terminal);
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

bool Console::Terminal::start(Failure& failure) {
  use_utf8_locale();
  const char* term = std::getenv("TERM");
  if (term != nullptr && *term != '\0') screen_ = newterm(term, out_, out_);
  if (screen_ == nullptr) screen_ = newterm(fallback_term, out_, out_);
  if (screen_ == nullptr) {
    failure = {false, "no terminal description for TERM, nor for xterm"};
    return false;
  }
  set_term(screen_);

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

Console::Terminal::~Terminal() {
  if (screen_ != nullptr) {
    set_term(screen_);
    if (!isendwin()) endwin();
    give_back_modes();
    terminal_restore::disarm();
    delscreen(screen_);
  }
  if (out_ != nullptr) {
    std::fclose(out_);
  } else if (out_fd_ >= 0) {
    close(out_fd_);
  }
  if (in_fd_ >= 0) close(in_fd_);
}

void Console::Terminal::set_up_colours() {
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

short Console::Terminal::colour_pair(const CellStyle& style) const {
  return static_cast<short>((style.foreground ^ 7) * pc_backgrounds + style.background +
                            pair_base_);
}

void Console::Terminal::draw(int row, int column, pc::Cell cell) {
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

void Console::Terminal::clear_row(int row) {
  if (row < 0 || row >= rows_) return;
  wmove(stdscr, row, 0);
  wclrtoeol(stdscr);
}

bool Console::Terminal::size_differs() const {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != rows_ || size.ws_col != columns_)) {
    return true;
  }
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  return rows != rows_ || columns != columns_;
}

bool Console::Terminal::follow_size() {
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

Console::Console(pc::Machine& machine, std::unique_ptr<Terminal> terminal)
    : machine_(machine),
      terminal_(std::move(terminal)),
      bells_rung_(machine.screen().bells()),
      untouched_generation_(machine.screen().generation()) {
  // A hang-up of this terminal sends SIGHUP, which is then not the caller's.
  SignalEndpoint::watch_console(terminal_->input_fd());
}

bool Console::ready() {
  if (terminal_->started()) return true;
  if (failed_ || machine_.screen().generation() == untouched_generation_) return false;
  Terminal::Failure failure;
  if (!terminal_->start(failure)) {
    failed_ = true;
    std::fprintf(stderr, "ompair: no sysop console (%s); the screen is not shown\n",
                 failure.reason.c_str());
    return false;
  }
  return true;
}

// The last frame first: what the door showed just before it ended (its closing message)
// reaches the terminal before curses leaves it. The notices then go to standard error,
// where the sysop's terminal (or the BBS's log) keeps them.
Console::~Console() {
  if (!released_ && terminal_->started() &&
      (!shown_valid_ || machine_.screen().generation() != shown_generation_)) {
    render(false);
  }
  SignalEndpoint::watch_console(-1);
  terminal_.reset();
  for (const std::string& notice : notices_) std::fprintf(stderr, "%s\n", notice.c_str());
  std::fflush(stderr);
}

void Console::read_input(pc::Nanoseconds now) {
  // A bounded number of reads per pump: a flood of input cannot stall the machine.
  constexpr int reads_per_pump = 16;
  std::array<std::uint8_t, 512> buffer{};
  for (int i = 0; i < reads_per_pump; ++i) {
    const ssize_t n = read(terminal_->input_fd(), buffer.data(), buffer.size());
    if (n > 0) {
      if (!notice_.empty()) notice_until_ = now;  // the sysop's key ends the notice
      decoder_.feed(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)), now,
                    decoded_);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of file or EIO: the terminal hung up. Stop watching it, or every idle wait
    // would end at once on its hang-up; the SIGHUP it sent is the sysop's, not the caller's.
    input_closed_ = true;
    SignalEndpoint::console_hung_up(now);
    return;
  }
}

bool Console::move_keys() {
  typeahead_.insert(typeahead_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
  bool moved = false;
  pc::KeyBuffer& keys = machine_.keys();
  while (!typeahead_.empty() && keys.room() > 0) {
    keys.push(typeahead_.front());
    typeahead_.pop_front();
    moved = true;
  }
  return moved;
}

bool Console::pump() {
  if (released_ || !ready()) return false;
  const auto now = machine_.clock().now();
  if (!input_closed_ && !machine_.descriptors_quiet()) read_input(now);
  decoder_.expire(now, decoded_);
  const bool moved = move_keys();
  // A terminal resized while the screen stands still is drawn anew at its new size.
  bool resized = false;
  if (now - last_size_check_ >= size_check_interval) {
    last_size_check_ = now;
    resized = terminal_->size_differs();
  }
  if ((machine_.screen().generation() != shown_generation_ &&
       now - last_render_ >= render_interval) ||
      notice_due(now) || resized) {
    render(false);
  }
  return moved;
}

void Console::descriptors(std::vector<pc::HostDescriptor>& out) const {
  if (released_ || input_closed_ || !terminal_->started()) return;
  out.push_back(pc::HostDescriptor{terminal_->input_fd(), true, false});
}

std::optional<std::chrono::nanoseconds> Console::next_event() const {
  if (released_) return std::nullopt;
  const auto keys = decoder_.deadline();
  if (notice_.empty()) return keys;
  return keys ? std::min(*keys, notice_until_) : notice_until_;
}

void Console::before_wait() {
  if (released_ || !ready()) return;
  if (!shown_valid_ || machine_.screen().generation() != shown_generation_ ||
      notice_due(machine_.clock().now())) {
    render(false);
  }
}

void Console::release_terminal() {
  if (released_ || !terminal_->started()) return;
  endwin();
  terminal_->give_back_modes();
  terminal_restore::disarm();
  decoder_.reset();
  released_ = true;
}

void Console::reclaim_terminal() {
  if (!released_) return;
  released_ = false;
  // The next refresh after endwin puts curses' raw program modes back and enters the
  // alternate screen again; clearok makes it repaint everything.
  reset_prog_mode();
  terminal_->arm_restore();
  render(true);
}

int Console::terminal_fd() const { return terminal_->output_fd(); }

bool Console::notice_due(pc::Nanoseconds now) const {
  return !notice_.empty() && now >= notice_until_;
}

void Console::check_size(pc::Nanoseconds now) {
  checked_rows_ = terminal_->rows();
  checked_columns_ = terminal_->columns();
  const std::string notice = small_terminal_notice(checked_rows_, checked_columns_);
  if (!notice_.empty() && notice_ != notice) take_down_notice();
  if (notice.empty() || std::find(notices_.begin(), notices_.end(), notice) != notices_.end()) {
    return;
  }
  notices_.push_back(notice);
  notice_ = notice;
  notice_row_ = checked_rows_ - 1;
  notice_until_ = now + notice_time;
}

void Console::take_down_notice() {
  terminal_->clear_row(notice_row_);
  stale_row_ = notice_row_;
  notice_.clear();
  notice_row_ = -1;
}

void Console::render(bool everything) {
  const pc::TextScreen& screen = machine_.screen();
  const pc::Nanoseconds now = machine_.clock().now();
  if (terminal_->follow_size()) everything = true;
  if (terminal_->rows() != checked_rows_ || terminal_->columns() != checked_columns_) {
    check_size(now);
  }
  if (notice_due(now)) take_down_notice();
  if (everything) {
    clearok(curscr, TRUE);
    shown_valid_ = false;
  }
  const int rows = std::min(terminal_->rows(), pc::TextScreen::rows);
  const int columns = std::min(terminal_->columns(), pc::TextScreen::columns);
  for (int row = 0; row < rows; ++row) {
    if (row == notice_row_) continue;  // the notice stands there
    const bool whole = !shown_valid_ || row == stale_row_;
    for (int column = 0; column < columns; ++column) {
      const pc::Cell cell = screen.at(row, column);
      pc::Cell& shown = shown_[static_cast<std::size_t>(row * pc::TextScreen::columns + column)];
      if (!whole && cell == shown) continue;
      terminal_->draw(row, column, cell);
      shown = cell;
    }
  }
  shown_valid_ = true;
  stale_row_ = -1;
  if (!notice_.empty()) {
    for (int column = 0; column < terminal_->columns(); ++column) {
      const auto at = static_cast<std::size_t>(column);
      const char c = at < notice_.size() ? notice_[at] : ' ';
      terminal_->draw(notice_row_, column,
                      pc::Cell{static_cast<std::uint8_t>(c), notice_attribute});
    }
  }
  if (screen.bells() != bells_rung_) {
    bells_rung_ = screen.bells();
    beep();
  }
  wmove(stdscr, std::min(screen.cursor_row(), rows - 1),
        std::min(screen.cursor_column(), columns - 1));
  wrefresh(stdscr);
  shown_generation_ = screen.generation();
  last_render_ = machine_.clock().now();
}

std::unique_ptr<Console> open_console(pc::Machine& machine, const char* setting) {
  const ConsoleSetting wanted = parse_console_setting(setting);
  if (wanted.kind == ConsoleSetting::Kind::none) return nullptr;
  Console::Terminal::Failure failure;
  auto terminal = Console::Terminal::open(wanted.path, failure);
  if (terminal == nullptr) {
    // The default quietly finds no controlling terminal (a door started without one).
    if (wanted.asked_for || !failure.at_open) {
      std::fprintf(stderr, "ompair: no sysop console on %s (%s); the screen is not shown\n",
                   wanted.path.c_str(), failure.reason.c_str());
    }
    return nullptr;
  }
  return std::make_unique<Console>(machine, std::move(terminal));
}

}  // namespace host
