// The paged display's line ends on both screens: a file written with LF alone shows every
// line from column 1, on the sysop's screen and on a remote caller's terminal (libvterm, a
// VT100 descendant, where a line feed only moves down), as the same file with CR LF does;
// a CR LF file reaches the caller byte for byte; a carriage return alone stays one.
#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "serial/comm.h"
#include "term/prompts.h"
#include "tests/support/screen_text.h"
#include "tests/unit/serial/serial_call.h"

namespace {

constexpr int rows = 25;
constexpr int columns = 80;
constexpr int shown_rows = 23;  // rows 24 and 25 are the sysop's status rows

// The text with every CR LF turned into LF alone, as a Linux editor writes it.
std::string lf_only(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// What a VT100 descendant shows for the bytes: rows 1 to 23, trailing blanks stripped.
std::vector<std::string> caller_rows(std::string_view bytes) {
  std::unique_ptr<VTerm, void (*)(VTerm*)> terminal(vterm_new(rows, columns), vterm_free);
  VTermScreen* screen = vterm_obtain_screen(terminal.get());
  vterm_screen_reset(screen, 1);
  vterm_input_write(terminal.get(), bytes.data(), bytes.size());
  std::vector<std::string> shown;
  for (int row = 0; row < shown_rows; ++row) {
    std::string text;
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      text += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    shown.push_back(text);
  }
  return shown;
}

std::vector<std::string> sysop_rows(const pc::TextScreen& screen) {
  std::vector<std::string> shown;
  for (int row = 1; row <= shown_rows; ++row) {
    shown.push_back(testing_support::row_text(screen, row));
  }
  return shown;
}

// The screens after one display of a file in a remote call on COM1, without paging.
struct Shown {
  std::string sent;  // what went to the caller
  std::vector<std::string> caller;
  std::vector<std::string> sysop;
};

Shown show_remotely(std::string_view file) {
  serial_test::UartCall call;
  door_info.display_on = 1;
  door_info.page_length = 0;
  std::array<std::uint8_t, file_buffer_size> buffer{};
  prompts.file_buffer = buffer.data();
  call.open();
  call.h.write_file("SHOW.TXT", file);
  EXPECT_EQ(door_show_file("SHOW.TXT"), 0);
  door_comm_close();  // sends what is queued
  Shown shown{call.line.sent(), caller_rows(call.line.sent()), sysop_rows(call.h.screen())};
  prompts.file_buffer = nullptr;
  return shown;
}

// The rows that `lines` fill from row 2 (the display starts with a line end), the rest blank.
std::vector<std::string> rows_from_two(const std::vector<std::string>& lines) {
  std::vector<std::string> shown(shown_rows);
  for (std::size_t i = 0; i < lines.size(); ++i) shown[i + 1] = lines[i];
  return shown;
}

struct LineEndCase {
  const char* name;
  std::string crlf_file;           // the file as written with CR LF
  std::vector<std::string> shown;  // the rows it fills from row 2
  friend void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }
};

class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

// The LF file shows on both screens as the CR LF file does, and sends the caller the very
// bytes the CR LF file sends.
TEST_P(LineEnds, LfAloneShowsAsCrLf) {
  const LineEndCase& c = GetParam();
  const Shown crlf = show_remotely(c.crlf_file);
  const Shown lf = show_remotely(lf_only(c.crlf_file));

  EXPECT_EQ(crlf.caller, rows_from_two(c.shown));
  EXPECT_EQ(crlf.sysop, rows_from_two(c.shown));
  EXPECT_EQ(lf.caller, rows_from_two(c.shown));
  EXPECT_EQ(lf.sysop, rows_from_two(c.shown));
  EXPECT_EQ(lf.sent, crlf.sent);
}

INSTANTIATE_TEST_SUITE_P(Display, LineEnds,
                         ::testing::Values(
                             LineEndCase{
                                 "short_lines", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
                             LineEndCase{"empty_lines", "\r\n\r\nthird\r\n", {"", "", "third"}},
                             LineEndCase{"no_line_end_at_the_end", "one\r\nlast", {"one", "last"}}),
                         [](const auto& p) { return std::string{p.param.name}; });

// A CR LF file reaches the caller exactly as it is written (after the display's opening
// line end); a carriage return alone returns to column 1 without a new line, as it always
// did, so the text after it overwrites the row.
TEST(LineEndsAsWritten, CrLfAndLoneCrGoOutAsTheyAre) {
  const std::string file = "abcdef\rXY\r\nnext\r\n";
  const Shown shown = show_remotely(file);
  EXPECT_EQ(shown.sent, "\r\n" + file);
  EXPECT_EQ(shown.caller, rows_from_two({"XYcdef", "next"}));
  EXPECT_EQ(shown.sysop, rows_from_two({"XYcdef", "next"}));
}

// At a read's end (the display reads 2000 bytes at a time) the byte before a line feed is
// still known: a CR LF split over two reads gets no second CR, and a line feed that is a
// read's last byte gets its one.
TEST(LineEndsAsWritten, ReadBoundaryKeepsTheLineEnds) {
  const std::string first_read(1999, 'a');
  const std::string crlf = first_read + "\r\nb\r\n";
  EXPECT_EQ(show_remotely(crlf).sent, "\r\n" + crlf);
  EXPECT_EQ(show_remotely(first_read + "\nb\n").sent, "\r\n" + crlf);
}

}  // namespace
