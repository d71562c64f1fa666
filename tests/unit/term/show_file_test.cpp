// The paged file display, watched on the sysop's screen: where it pauses, how each answer
// at the pause goes on, Ctrl-K, the line count of long lines, Ctrl-Z and tabs, the read
// boundary, and the files that cannot be opened.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "door/door_info.h"
#include "platform/host_endpoint.h"
#include "serial/comm.h"
#include "term/local_screen.h"
#include "term/prompts.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/sample_text.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::numbered_lines;
using testing_support::row_text;

// The nearest row at or above `row` (1-based) that is not blank.
std::string line_at_or_above(const pc::TextScreen& screen, int row) {
  for (; row >= 1; --row) {
    std::string text = row_text(screen, row);
    if (!text.empty()) return text;
  }
  return "";
}

// The caller at the pause prompt: each time "More: " stands on the cursor's row it notes
// the last line of the file shown above it and types the next answer. Typing only then
// keeps the Ctrl-K test between pieces from eating the answers.
class PauseAnswerer final : public pc::HostEndpoint {
 public:
  PauseAnswerer(pc::Machine& machine, testing_support::ScriptedKeyboard& keyboard,
                std::vector<std::string> answers)
      : machine_(machine), keyboard_(keyboard), answers_(std::move(answers)) {}

  bool pump() override {
    const pc::TextScreen& screen = machine_.screen();
    const int row = screen.cursor_row() + 1;
    if (!row_text(screen, row).starts_with("More: ")) {
      answered_ = false;
      return false;
    }
    if (answered_) return false;
    answered_ = true;
    pauses.push_back(line_at_or_above(screen, row - 1));
    if (next_ < answers_.size()) keyboard_.type(answers_[next_++]);
    return true;
  }

  std::vector<std::string> pauses;  // the last file line shown at each pause

 private:
  pc::Machine& machine_;
  testing_support::ScriptedKeyboard& keyboard_;
  std::vector<std::string> answers_;
  std::size_t next_ = 0;
  bool answered_ = false;
};

// A line of `length` characters, then three short ones.
std::string long_line_then_short(int length) {
  return std::string(static_cast<std::size_t>(length), 'x') + "\r\nafter1\r\nafter2\r\n";
}

constexpr std::uint8_t attribute_before = 12;

// A local call as start-up leaves it: the local display on, the screen filters in, the
// file buffer handed over.
class ShowFileFixture {
 public:
  ShowFileFixture() {
    door_info.display_on = 1;
    door_comm_open(0);
    prompts.file_buffer = buffer_.data();
    local_set_attribute(attribute_before);
  }
  ~ShowFileFixture() { door_comm_close(); }
  ShowFileFixture(const ShowFileFixture&) = delete;
  ShowFileFixture& operator=(const ShowFileFixture&) = delete;
  testing_support::DoorHarness h;

 private:
  std::array<std::uint8_t, file_buffer_size> buffer_{};
};

struct ShowCase {
  const char* name;
  std::string file;
  std::uint8_t page_length;
  const char* command;               // the menu line the display was started from
  std::vector<std::string> answers;  // typed at each pause
  const char* typed_first;           // typed at the local keyboard before the display
  std::vector<std::string> pauses;   // the last line shown at each pause
  std::string last_line;             // the last line shown when the display ends
  friend void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }
};

class ShowFile : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowFile, PausesAndEnds) {
  const ShowCase& c = GetParam();
  ShowFileFixture f;
  f.h.write_file("SHOW.TXT", c.file);
  door_info.page_length = c.page_length;
  PauseAnswerer answerer{f.h.machine, f.h.keyboard, c.answers};
  f.h.machine.add_endpoint(answerer);
  f.h.keyboard.type(c.typed_first);
  std::snprintf(term.command_line, sizeof term.command_line, "%s", c.command);
  ASSERT_EQ(door_next_param(), 1);  // the menu took its command word

  EXPECT_EQ(door_show_file("SHOW.TXT"), 0);

  EXPECT_EQ(answerer.pauses, c.pauses);
  const pc::TextScreen& screen = f.h.screen();
  EXPECT_EQ(line_at_or_above(screen, screen.cursor_row() + 1), c.last_line)
      << testing_support::screen_text(screen);
  EXPECT_EQ(prompts.abort_checking, 0);
  EXPECT_EQ(prompts.abort_seen, 0);
  EXPECT_EQ(term.command_line[0], '\0');
  EXPECT_EQ(local_get_attribute(), attribute_before);
  f.h.machine.remove_endpoint(answerer);
}

const std::string fifty = numbered_lines(50);

INSTANTIATE_TEST_SUITE_P(
    Display, ShowFile,
    ::testing::Values(
        ShowCase{"pauses_after_lines_23_and_46",
                 fifty,
                 23,
                 "H",
                 {"\r", "\r"},
                 "",
                 {"line 023", "line 046"},
                 "line 050"},
        ShowCase{"yes_goes_on",
                 fifty,
                 23,
                 "H",
                 {"Y\r", "y\r"},
                 "",
                 {"line 023", "line 046"},
                 "line 050"},
        ShowCase{"ns_at_first_pause_shows_the_rest",
                 fifty,
                 23,
                 "H",
                 {"NS\r"},
                 "",
                 {"line 023"},
                 "line 050"},
        ShowCase{"n_at_a_pause_stops", fifty, 23, "H", {"N\r"}, "", {"line 023"}, "line 023"},
        ShowCase{"n_at_second_pause_stops",
                 fifty,
                 23,
                 "H",
                 {"\r", "no\r"},
                 "",
                 {"line 023", "line 046"},
                 "line 046"},
        ShowCase{"space_before_ns_stops", fifty, 23, "H", {" NS\r"}, "", {"line 023"}, "line 023"},
        ShowCase{"ns_after_the_command", fifty, 23, "H NS", {}, "", {}, "line 050"},
        ShowCase{"page_length_0_never_pauses", fifty, 0, "H", {}, "", {}, "line 050"},
        ShowCase{"ctrl_k_stops_after_the_piece", fifty, 23, "H", {}, "\x0b", {}, "line 023"},
        ShowCase{"line_of_80_is_one_line",
                 long_line_then_short(80),
                 2,
                 "H",
                 {"\r"},
                 "",
                 {"after1"},
                 "after2"},
        ShowCase{"line_of_81_is_two_lines",
                 long_line_then_short(81),
                 2,
                 "H",
                 {"\r", "\r"},
                 "",
                 {"x", "after2"},
                 "after2"},
        ShowCase{"line_of_162_is_two_lines",
                 long_line_then_short(162),
                 2,
                 "H",
                 {"\r", "\r"},
                 "",
                 {"xx", "after2"},
                 "after2"},
        ShowCase{"ctrl_z_as_last_byte", "one\r\ntwo\r\n\x1a", 23, "H", {}, "", {}, "two"},
        ShowCase{"ctrl_z_hides_the_rest", "one\r\n\x1ahidden\r\n", 23, "H", {}, "", {}, "one"},
        ShowCase{"tab_becomes_a_space", "a\tb\r\n", 23, "H", {}, "", {}, "a b"},
        // 200 lines of ten bytes fill the first read exactly: the page fills on its last byte.
        ShowCase{"page_fills_on_a_reads_last_byte",
                 numbered_lines(201),
                 200,
                 "H",
                 {"\r"},
                 "",
                 {"line 200"},
                 "line 201"},
        ShowCase{
            "several_reads_without_paging", numbered_lines(450), 0, "H", {}, "", {}, "line 450"}),
    [](const auto& p) { return std::string{p.param.name}; });

struct UnopenableCase {
  const char* name;
  bool read_only;  // exists, but cannot be opened for writing
  friend void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }
};

class ShowFileUnopenable : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(ShowFileUnopenable, ShowsTheErrorAndReturnsOne) {
  ShowFileFixture f;
  if (GetParam().read_only) {
    f.h.write_file("HELP.TXT", "text\r\n");
    std::filesystem::permissions(std::filesystem::path(f.h.folder()) / "HELP.TXT",
                                 std::filesystem::perms::owner_read);
  }
  prompts.abort_checking = 1;
  prompts.abort_seen = 1;

  EXPECT_EQ(door_show_file("HELP.TXT"), 1);

  EXPECT_EQ(row_text(f.h.screen(), 2), "ERROR: Unable to open file!");
  EXPECT_EQ(f.h.screen().cursor_row(), 2);
  EXPECT_EQ(f.h.screen().cursor_column(), 0);
  EXPECT_EQ(f.h.screen().bells(), 1u);
  EXPECT_EQ(prompts.abort_checking, 0);
  EXPECT_EQ(prompts.abort_seen, 0);
  EXPECT_EQ(local_get_attribute(), attribute_before);
}

INSTANTIATE_TEST_SUITE_P(Display, ShowFileUnopenable,
                         ::testing::Values(UnopenableCase{"missing", false},
                                           UnopenableCase{"read_only", true}),
                         [](const auto& p) { return std::string{p.param.name}; });

}  // namespace
