// The paged display of a text file: the file is opened for reading only, sharing allowed,
// read 2000 bytes at a time into the door's file buffer, gathered into pieces of at most
// 254 bytes, and sent piece by piece with a Ctrl-K test between pieces and the pause
// prompt whenever a page fills. A line feed that no carriage return comes before (a file
// written with LF line ends) is sent as CR LF, so that every line starts at column 1 on both
// screens; a CR LF file goes out byte for byte, and a carriage return alone stays one.
#include <array>
#include <cstddef>
#include <span>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "term/command_line.h"
#include "term/local_screen.h"
#include "term/output.h"
#include "term/prompts.h"
#include "term/terminal.h"

namespace {

constexpr std::size_t read_size = 2000;
static_assert(read_size <= file_buffer_size);
constexpr std::size_t staging_size = 254;

constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t end_of_file_mark = 0x1A;  // Ctrl-Z
// A column count past this starts a new line: the caller's terminal has wrapped.
constexpr int wrap_columns = 81;

constexpr const char* open_error = "ERROR: Unable to open file!\a\r\n";

// How the display goes on after a piece.
enum class Next { go_on, stop };

// The byte as it is sent: a tab becomes a space, and Ctrl-Z ends the piece it is in.
char shown_byte(std::uint8_t byte) {
  if (byte == tab) return ' ';
  if (byte == end_of_file_mark) return '\0';
  return static_cast<char>(byte);
}

// Starts the caller's inactivity count again (the tick handler counts it).
void restart_inactivity() {
  pc::disable_interrupts();
  call_clock.idle_seconds = 0;
  call_clock.idle_minutes = 0;
  pc::enable_interrupts();
}

// Sends one zero-terminated piece and tests for a stop.
Next send_piece(const char* piece) {
  door_ansi_puts(piece);
  restart_inactivity();
  if (door_abort_check() != 0) {
    serial_port.abort_seen = 1;
    return Next::stop;
  }
  return Next::go_on;
}

// The display's state within one file: the staging buffer, the line and column counts
// for paging, and whether the last byte taken was a carriage return.
class Pages {
 public:
  explicit Pages(bool paging) : paging_(paging) {}

  // Takes one byte of the file; the last byte of a read always ends a piece. A line feed
  // with no carriage return before it is taken as CR LF, counted as the pair is.
  Next take(std::uint8_t byte, bool last_of_read) {
    if (byte == line_feed && previous_ != carriage_return) {
      if (stage(carriage_return, false) == Next::stop) return Next::stop;
    }
    previous_ = byte;
    return stage(byte, last_of_read);
  }

 private:
  // Appends a byte to the piece, counts it, and sends the piece when the page is full,
  // the read is used up or the buffer is full; then the pause prompt when a page filled.
  Next stage(std::uint8_t byte, bool last_of_read) {
    staging_[staged_++] = shown_byte(byte);
    ++columns_;
    if (byte == line_feed || columns_ > wrap_columns) {
      ++lines_;
      columns_ = 0;
    }
    const bool page_full = paging_ && lines_ >= door_info.page_length;
    if (!page_full && !last_of_read && staged_ < staging_size) return Next::go_on;

    staging_[staged_] = '\0';
    if (send_piece(staging_.data()) == Next::stop) return Next::stop;
    staged_ = 0;
    if (!paging_) {
      lines_ = 0;
    } else if (lines_ == door_info.page_length) {
      lines_ = 0;
      const int answer = more_prompt();
      if (answer == more_stop) return Next::stop;
      if (answer == more_nonstop) paging_ = false;
    }
    return Next::go_on;
  }

  bool paging_;
  std::array<char, staging_size + 1> staging_{};
  std::size_t staged_ = 0;
  int lines_ = 0;
  int columns_ = 0;
  std::uint8_t previous_ = 0;  // none yet: a line feed first of all gets its CR too
};

// Shows the open file from its start until its end or a stop.
void show_pages(pc::FileHandle file, bool paging) {
  // Start-up hands over the buffer; without one nothing can be read.
  if (prompts.file_buffer == nullptr) return;
  const std::span<std::uint8_t> buffer{prompts.file_buffer, read_size};
  Pages pages{paging};
  for (;;) {
    // A read error ends the display as the end of the file does.
    const auto got = pc::files().read(file, buffer);
    if (!got.ok() || got.value == 0) return;
    for (std::size_t i = 0; i < got.value; ++i) {
      if (door_info.exit_requested == 1 || serial_port.abort_seen == 1) return;
      if (pages.take(buffer[i], i + 1 == got.value) == Next::stop) return;
    }
  }
}

}  // namespace

// Shows a text file page by page (no pauses when page_length is 0 or the word after the
// command is NS); 1 when the file cannot be opened, else 0.
int door_show_file(const char* path) {
  door_newline();
  const std::uint8_t attribute = local_get_attribute();
  bool paging = true;
  if (door_next_param() == 1 && term.command_word[0] == 'N' && term.command_word[1] == 'S') {
    paging = false;
  }
  int result = 0;
  // Reading only: a file the sysop made read-only, or one the door may not write, shows.
  const auto opened =
      pc::files().open(path, pc::Access::read, pc::Sharing::deny_none, pc::Translation::binary);
  if (!opened.ok()) {
    door_puts(open_error);
    result = 1;
  } else {
    if (door_info.page_length == 0) paging = false;
    door_abort_on();
    show_pages(opened.value, paging);
    pc::files().close(opened.value);
  }
  // Put back locally only: the caller keeps whatever colour the file's sequences left.
  local_set_attribute(attribute);
  term.command_line[0] = '\0';  // any words left after the command are dropped
  door_abort_off();
  return result;
}
