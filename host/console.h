// The sysop's console: the machine's text screen shown on a terminal, and the terminal's
// keys put into the machine's keyboard buffer.
//
// Where it is: OMPAIR_CONSOLE (host/console_setting.h). Without a console the screen is
// still kept, only not shown.
//
// Output (ncursesw on the terminal, host/curses_terminal.h; TERM from the environment, else
// xterm): each frame is what host/screen_frame.h's renderer says, from the frame last drawn
// to the screen now (only cells that changed; the cursor where the screen's cursor is); a
// BIOS beep rings the terminal's bell. A frame is drawn
// when the machine is about to sleep, and while it is busy no more often than every
// `render_interval`; a change of the terminal's size (looked at every
// `size_check_interval`) draws it all anew. A terminal smaller than 80x25 shows the top
// left part that fits, and says so: its bottom row shows a notice (small_terminal_notice)
// in place of the screen's row there, for `notice_time` or until the sysop's next key,
// once for each size; when the console closes, every notice shown is written to standard
// error as well, for the log.
//
// Input: the terminal in raw mode (no echo, no signals: ^C, ^S, ^Q and ^Z arrive as
// keys), read without blocking from its descriptor (never through curses), decoded by
// KeyDecoder into BIOS key codes. Keys go into the KeyBuffer while it has room; the rest
// wait in the console's own type-ahead, so that a paste is not lost.
//
// Ctrl-Break: a terminal has no Break key. SIGINT and SIGTERM reach the machine as
// Ctrl-Break through host/signals; a ^C typed here is the key 2E03h, as on the PC.
//
// A hang-up of the terminal (the sysop's tmux or window goes) ends only the local screen:
// the console tells host/signals about its terminal and its hang-up, so that the SIGHUP
// that comes with it is not taken for the caller's.
//
// Nothing is sent to the terminal, and its modes are left alone, until the screen first
// changes: a door that ends before it shows anything leaves the terminal as it was.
//
// A program run from the door (the sysop's shell) gets the terminal in its original
// modes (release_terminal) and hands it back (reclaim_terminal: raw again, the whole
// screen drawn anew). On every way out the terminal is put back (terminal_restore.h).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/curses_terminal.h"
#include "host/key_decoder.h"
#include "host/look_record.h"
#include "host/screen_frame.h"
#include "platform/host_endpoint.h"
#include "platform/text_screen.h"

namespace pc {
class Machine;
}

namespace host {

// The notice for a terminal of `rows` by `columns` that cannot show the whole 80x25 screen
// (which rows and columns are not shown), in one line; empty when the terminal is large
// enough.
std::string small_terminal_notice(int rows, int columns);

class Console final : public pc::HostEndpoint {
 public:
  static constexpr pc::Nanoseconds render_interval = std::chrono::milliseconds{30};
  // How long the notice of a small terminal stays when no key is pressed.
  static constexpr pc::Nanoseconds notice_time = std::chrono::seconds{10};
  // How often the terminal's size is looked at while the screen does not change.
  static constexpr pc::Nanoseconds size_check_interval = std::chrono::milliseconds{250};

  Console(pc::Machine& machine, std::unique_ptr<CursesTerminal> terminal);
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool pump() override;
  void descriptors(std::vector<pc::HostDescriptor>& out) const override;
  std::optional<std::chrono::nanoseconds> next_event() const override;
  void before_wait() override;
  void release_terminal() override;
  void reclaim_terminal() override;
  // The terminal's descriptor, read and written: where a program run from the door (the
  // sysop's shell) gets its standard input, output and error.
  int terminal_fd() const;

 private:
  // Reads what the terminal has sent, without blocking, into the decoder.
  // Starts the terminal the first time the screen has something to show; until then the
  // sysop's terminal is left exactly as it was (a door that fails to start draws nothing).
  bool ready();
  // Reads what the terminal has; false when it had nothing.
  bool read_input(pc::Nanoseconds now);
  // Moves decoded keys to the type-ahead and from it into the KeyBuffer while it has
  // room; true when any reached the KeyBuffer.
  bool move_keys();
  // Draws the cells that changed since the last frame (all of them when `everything`),
  // rings the bell for new beeps, puts the cursor and refreshes the terminal.
  void render(bool everything);
  // After a change of the terminal's size (and at the first frame): the notice of a size
  // too small, unless this size was told already; a notice of another size goes.
  void check_size(pc::Nanoseconds now);
  // The notice leaves the bottom row, which is drawn anew.
  void take_down_notice();
  // A notice is up and its time is over (a key ends it at once).
  bool notice_due(pc::Nanoseconds now) const;

  pc::Machine& machine_;
  std::unique_ptr<CursesTerminal> terminal_;
  LookRecord look_;  // the last read of the terminal's input
  KeyDecoder decoder_;
  std::vector<std::uint16_t> decoded_;  // scratch for the decoder's output
  std::deque<std::uint16_t> typeahead_;
  ScreenFrame shown_;            // the frame as last drawn
  bool shown_valid_ = false;     // false: draw every cell next time
  std::vector<TerminalOp> ops_;  // scratch for the renderer's operations
  std::uint64_t shown_generation_ = 0;
  std::uint64_t bells_rung_ = 0;
  pc::Nanoseconds last_render_{};
  pc::Nanoseconds last_size_check_{};
  bool released_ = false;
  bool input_closed_ = false;               // the terminal hung up: nothing more to read
  std::uint64_t untouched_generation_ = 0;  // the screen's generation when the console opened
  bool failed_ = false;                     // curses could not start on the terminal
  int checked_rows_ = 0;                    // the size check_size last looked at
  int checked_columns_ = 0;
  std::vector<std::string> notices_;  // every notice put up, in order, for standard error
  std::string notice_;                // the notice on the terminal now; empty when none
  int notice_row_ = -1;               // the terminal row it covers
  pc::Nanoseconds notice_until_{};
  int stale_row_ = -1;  // a row of the screen to draw whole on the next frame
};

// Opens the console `setting` names (OMPAIR_CONSOLE's value; null when unset). Nothing
// when it is `none`, when the default finds no terminal, or when the terminal asked for
// cannot be opened; that last is told in one line on standard error.
std::unique_ptr<Console> open_console(pc::Machine& machine, const char* setting);

}  // namespace host
