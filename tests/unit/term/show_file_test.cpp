// The paged file display, watched on the sysop's screen: where it pauses, how each answer
// at the pause goes on, Ctrl-K, the line count of long lines, Ctrl-Z and tabs, the read
// boundary, the files that cannot be opened, and the files the door may only read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "platform/host_endpoint.h"
#include "serial/comm.h"
#include "term/command_line.h"
#include "term/local_screen.h"
#include "term/prompts.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/sample_text.h"
#include "tests/support/screen_text.h"
#include "tests/unit/door/door_fields.h"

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

// The text with its CR LF line ends as LF alone, as a file written on Linux has them.
std::string lf_only(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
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
  EXPECT_EQ(serial_port.abort_checking, 0);
  EXPECT_EQ(serial_port.abort_seen, 0);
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
        // Lines ended by LF alone start at column 1 and page as CR LF lines do.
        ShowCase{"lf_only_pauses_after_lines_23_and_46",
                 lf_only(fifty),
                 23,
                 "H",
                 {"\r", "\r"},
                 "",
                 {"line 023", "line 046"},
                 "line 050"},
        ShowCase{"lf_only_line_of_81_is_two_lines",
                 lf_only(long_line_then_short(81)),
                 2,
                 "H",
                 {"\r", "\r"},
                 "",
                 {"x", "after2"},
                 "after2"},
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
  bool directory;  // a folder stands where the file should be
  friend void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }
};

class ShowFileUnopenable : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(ShowFileUnopenable, ShowsTheErrorAndReturnsOne) {
  ShowFileFixture f;
  if (GetParam().directory) {
    std::filesystem::create_directory(std::filesystem::path(f.h.folder()) / "HELP.TXT");
  }
  serial_port.abort_checking = 1;
  serial_port.abort_seen = 1;

  EXPECT_EQ(door_show_file("HELP.TXT"), 1);

  EXPECT_EQ(row_text(f.h.screen(), 2), "ERROR: Unable to open file!");
  EXPECT_EQ(f.h.screen().cursor_row(), 2);
  EXPECT_EQ(f.h.screen().cursor_column(), 0);
  EXPECT_EQ(f.h.screen().bells(), 1u);
  EXPECT_EQ(serial_port.abort_checking, 0);
  EXPECT_EQ(serial_port.abort_seen, 0);
  EXPECT_EQ(local_get_attribute(), attribute_before);
}

INSTANTIATE_TEST_SUITE_P(Display, ShowFileUnopenable,
                         ::testing::Values(UnopenableCase{"missing", false},
                                           UnopenableCase{"directory", true}),
                         [](const auto& p) { return std::string{p.param.name}; });

// --- Files the door may only read ------------------------------------------------------

// The DOS file API with a note of how the display opened its file.
class OpenModeSpy final : public door_test::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  pc::DosResult<pc::FileHandle> open(const std::string& path, pc::Access access,
                                     pc::Sharing sharing, pc::Translation translation) override {
    opens.push_back({access, sharing});
    return ForwardingFiles::open(path, access, sharing, translation);
  }
  struct Mode {
    pc::Access access;
    pc::Sharing sharing;
    bool operator==(const Mode&) const = default;
  };
  std::vector<Mode> opens;
};

// Reading only, with every sharing allowed: the help file and the score list stay open to
// the other nodes, which may be showing them at the same time.
TEST(ShowFileAccess, AsksForReadingOnlyWithSharingAllowed) {
  ShowFileFixture f;
  pc::DosFiles* const real = f.h.machine.dos().files();
  OpenModeSpy spy{*real};
  f.h.machine.dos().set_files(&spy);
  f.h.write_file("HELP.TXT", "text\r\n");

  EXPECT_EQ(door_show_file("HELP.TXT"), 0);

  const std::vector<OpenModeSpy::Mode> reading{{pc::Access::read, pc::Sharing::deny_none}};
  EXPECT_EQ(spy.opens, reading);
  EXPECT_EQ(row_text(f.h.screen(), 2), "text");
  f.h.machine.dos().set_files(real);
}

// Shows the file HELP.TXT and answers what went wrong (empty: it showed).
std::string shows_help(ShowFileFixture& f) {
  if (door_show_file("HELP.TXT") != 0) return "door_show_file gave 1";
  const std::string shown = row_text(f.h.screen(), 2);
  if (shown != "read me") return "row 2 shows '" + shown + "'";
  return {};
}

// Marked read-only (as a sysop's chmod 444 or a read-only install leaves it): shown, also
// for root, who could open it for writing.
TEST(ShowFileAccess, ReadOnlyFileShows) {
  ShowFileFixture f;
  f.h.write_file("HELP.TXT", "read me\r\n");
  std::filesystem::permissions(std::filesystem::path(f.h.folder()) / "HELP.TXT",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  EXPECT_EQ(shows_help(f), "");
}

// Another user's file that the door's user may read but not write (an install owned by
// root): shown to the door running as an ordinary user.
TEST(ShowFileAccess, FileTheDoorMayOnlyReadShows) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user owns";
  ShowFileFixture f;
  f.h.write_file("HELP.TXT", "read me\r\n");
  namespace fs = std::filesystem;
  fs::permissions(f.h.folder(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  fs::permissions(fs::path(f.h.folder()) / "HELP.TXT",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
  EXPECT_EQ(testing_support::as_ordinary_user([&f] { return shows_help(f); }), "");
}

}  // namespace
