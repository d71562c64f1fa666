#include "host/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "host/console_setting.h"
#include "host/signals.h"
#include "platform/machine.h"

namespace host {

namespace {
// The small terminal's notice: bright white on red (reverse and bold without colours).
constexpr std::uint8_t notice_attribute = 0x4F;
}  // namespace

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

Console::Console(pc::Machine& machine, std::unique_ptr<CursesTerminal> terminal)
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
  CursesTerminal::Failure failure;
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

bool Console::read_input(pc::Nanoseconds now) {
  // A bounded number of reads per pump: a flood of input cannot stall the machine.
  constexpr int reads_per_pump = 16;
  std::array<std::uint8_t, 512> buffer{};
  bool took = false;
  for (int i = 0; i < reads_per_pump; ++i) {
    const ssize_t n = read(terminal_->input_fd(), buffer.data(), buffer.size());
    if (n > 0) {
      took = true;
      if (!notice_.empty()) notice_until_ = now;  // the sysop's key ends the notice
      decoder_.feed(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)), now,
                    decoded_);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return took;
    // End of file or EIO: the terminal hung up. Stop watching it, or every idle wait
    // would end at once on its hang-up; the SIGHUP it sent is the sysop's, not the caller's.
    input_closed_ = true;
    SignalEndpoint::console_hung_up(now);
    return true;
  }
  return true;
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
  if (!input_closed_ && !look_.nothing_to_read(machine_)) {
    look_.looked(machine_, !read_input(now));
  }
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
  terminal_->suspend();
  decoder_.reset();
  released_ = true;
}

void Console::reclaim_terminal() {
  if (!released_) return;
  released_ = false;
  terminal_->resume();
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
    terminal_->repaint_all();
    shown_valid_ = false;
  }
  const ScreenFrame next = frame_of(screen);
  FrameView view;
  view.rows = terminal_->rows();
  view.columns = terminal_->columns();
  view.stale_row = stale_row_;
  view.notice_row = notice_.empty() ? -1 : notice_row_;
  view.notice = notice_;
  view.notice_attribute = notice_attribute;
  ops_.clear();
  frame_ops(shown_valid_ ? &shown_ : nullptr, next, view, ops_);
  for (const TerminalOp& op : ops_) {
    if (op.kind == TerminalOp::Kind::draw) {
      terminal_->draw(op.row, op.column, op.cell);
    } else {
      terminal_->place_cursor(op.row, op.column);
    }
  }
  shown_ = next;
  shown_valid_ = true;
  stale_row_ = -1;
  if (screen.bells() != bells_rung_) {
    bells_rung_ = screen.bells();
    terminal_->bell();
  }
  terminal_->refresh();
  shown_generation_ = screen.generation();
  last_render_ = machine_.clock().now();
}

std::unique_ptr<Console> open_console(pc::Machine& machine, const char* setting) {
  const ConsoleSetting wanted = parse_console_setting(setting);
  if (wanted.kind == ConsoleSetting::Kind::none) return nullptr;
  CursesTerminal::Failure failure;
  auto terminal = CursesTerminal::open(wanted.path, failure);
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
