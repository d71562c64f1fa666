// The sysop's console end to end: console_demo runs in a tmux pane of 80x25 on a tmux
// server of its own, and what the pane shows is read back with capture-pane: the text,
// and (-e) the colours, replayed into libvterm to read cell by cell. Keys are typed with
// send-keys and come back as the codes the demo shows. After the demo ends, `stty -a`
// run in the same pane must find the terminal cooked again, and the pane must have left
// the demo's alternate screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace {

using testing_support::pane_columns;
using testing_support::pane_rows;
using testing_support::TempDir;
using testing_support::Tmux;

// A cell as the pane shows it, colours as ANSI numbers: bold on colours 0-7 read as the
// bright colours 8-15 (how a terminal of 8 colours shows intensity), the terminal's
// default colours as 7 on 0.
struct ShownCell {
  char32_t glyph = U' ';
  int foreground = 7;
  int background = 0;
  bool blink = false;
};

// What `capture-pane -e` printed, replayed row by row into a libvterm screen. tmux writes
// each cell's codes as changes from the cell before it, across the ends of rows too, so
// the rows are replayed in order with the attributes carried on.
class PaneScreen {
 public:
  explicit PaneScreen(const std::string& captured)
      : vterm_(vterm_new(pane_rows, pane_columns), vterm_free) {
    vterm_set_utf8(vterm_.get(), 1);
    screen_ = vterm_obtain_screen(vterm_.get());
    vterm_screen_reset(screen_, 1);
    std::istringstream lines(captured);
    std::string line;
    for (int row = 1; row <= pane_rows && std::getline(lines, line); ++row) {
      const std::string bytes = "\x1b[" + std::to_string(row) + ";1H" + line;
      vterm_input_write(vterm_.get(), bytes.data(), bytes.size());
    }
  }

  ShownCell at(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    ShownCell shown;
    shown.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) {
      shown.foreground = cell.fg.indexed.idx;
    }
    if (cell.attrs.bold && shown.foreground < 8) shown.foreground += 8;
    if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
      shown.background = cell.bg.indexed.idx;
    }
    shown.blink = cell.attrs.blink != 0;
    return shown;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  VTermScreen* screen_ = nullptr;
};

// The terminal modes that `stty -a` printed, as its words ("echo", "-icanon", ...).
std::vector<std::string> stty_words(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) {
    if (!word.empty() && word.back() == ';') word.pop_back();
    words.push_back(word);
  }
  return words;
}

// Whether `word` is among `words`.
bool has_word(const std::vector<std::string>& words, const std::string& word) {
  for (const auto& w : words) {
    if (w == word) return true;
  }
  return false;
}

// A tmux server name of this process and test alone.
std::string server_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("ompair-console-") + std::to_string(getpid()) + "-" +
                     info->test_suite_name() + "-" + info->name();
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  return name;
}

// The shell line the pane runs: the demo, then the terminal's modes into a file, then a
// mark, then nothing (cat keeps the pane open until the server is killed). No core file.
std::string pane_command(const std::string& environment, const std::string& modes_file) {
  return "ulimit -c 0; " + environment + " " + OMPAIR_CONSOLE_DEMO + "; stty -a > " + modes_file +
         "; echo DEMO-EXITED; exec cat";
}

// The terminal is cooked again: echo, line editing, signals and CR to NL on, as before.
void expect_cooked(const std::string& modes_file) {
  const auto words = stty_words(modes_file);
  ASSERT_FALSE(words.empty()) << "no stty output in " << modes_file;
  for (const char* mode : {"echo", "icanon", "isig", "icrnl", "ixon"}) {
    EXPECT_TRUE(has_word(words, mode)) << mode << " is not back on";
  }
}

// ---- The screen and the keys, on a terminal of 8 colours and on one of 256 ----

class ConsoleScreen : public ::testing::TestWithParam<const char*> {};

struct ExpectedCell {
  int row, column;
  char32_t glyph;
  int foreground, background;
  bool blink;
};

// What the demo draws (see console_demo.cpp), in ANSI colours: PC blue 1 is ANSI 4, PC
// red 4 is ANSI 1, PC cyan 3 is ANSI 6, PC brown 6 is ANSI 3 (made bright: yellow, 11).
constexpr std::array<ExpectedCell, 16> expected_cells = {{
    {0, 0, U'B', 11, 4, false},
    {0, 3, U'S', 11, 4, false},
    {1, 0, U'╔', 1, 0, false},
    {1, 1, U'═', 1, 0, false},
    {1, 3, U'╗', 1, 0, false},
    {2, 0, U'╚', 6, 1, false},
    {2, 3, U'╝', 6, 1, false},
    {3, 0, U'T', 7, 0, false},
    {4, 0, U'B', 7, 0, true},
    {5, 0, U'☺', 10, 0, false},
    {5, 1, U'♥', 10, 0, false},
    {5, 2, U'⌂', 10, 0, false},
    {6, 0, U'A', 10, 0, false},
    {6, 4, U'│', 5, 4, false},
    {6, 5, U'─', 5, 4, false},
    {6, 6, U'┼', 5, 4, false},
}};
static_assert(expected_cells.size() == 16);

TEST_P(ConsoleScreen, ShowsTheScreenReadsKeys) {
  TempDir dir("ompair-console");
  Tmux tmux(server_name());
  const std::string modes = dir.path() + "/modes";
  tmux.start(pane_command(std::string("TERM=") + GetParam(), modes));
  ASSERT_TRUE(tmux.shows("READY")) << tmux.capture();

  const std::string text = tmux.capture();
  EXPECT_NE(text.find("BIOS\n╔══╗\n╚══╝\nTTY\nBLINK\n☺♥⌂\nANSI│─┼\n"), std::string::npos) << text;

  const PaneScreen pane(tmux.capture(true));
  for (const auto& want : expected_cells) {
    const ShownCell got = pane.at(want.row, want.column);
    SCOPED_TRACE(testing::Message() << "cell " << want.row << "," << want.column);
    EXPECT_EQ(got.glyph, want.glyph);
    EXPECT_EQ(got.foreground, want.foreground);
    EXPECT_EQ(got.background, want.background);
    EXPECT_EQ(got.blink, want.blink);
  }

  // F1, Alt-H and Ctrl-C reach the keyboard buffer as the PC codes (^C as a key: the
  // terminal sends no SIGINT in raw mode).
  tmux.send_keys("F1");
  EXPECT_TRUE(tmux.shows("KEY 3B00")) << tmux.capture();
  tmux.send_keys("M-h");
  EXPECT_TRUE(tmux.shows("KEY 2300")) << tmux.capture();
  tmux.send_keys("C-c");
  EXPECT_TRUE(tmux.shows("KEY 2E03")) << tmux.capture();
  // A lone Esc: the idle machine must wake when its timeout is up, with no more input.
  tmux.send_keys("Escape");
  EXPECT_TRUE(tmux.shows("KEY 011B")) << tmux.capture();

  tmux.send_keys("q");
  ASSERT_TRUE(tmux.shows("DEMO-EXITED")) << tmux.capture();
  expect_cooked(modes);
  EXPECT_EQ(tmux.capture().find("READY"), std::string::npos) << "still on the demo's screen";
}

INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleScreen, ::testing::Values("screen", "tmux-256color"),
                         [](const auto& test) {
                           return std::string(test.param) == "screen" ? "Screen8Colours"
                                                                      : "Tmux256Colours";
                         });

// ---- Every way out gives the terminal back ----

struct WayOut {
  const char* name;
  const char* key;          // what the demo is told with
  const char* environment;  // how the console is named
};

class ConsoleWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(ConsoleWayOut, RestoresTheTerminal) {
  TempDir dir("ompair-console");
  Tmux tmux(server_name());
  const std::string modes = dir.path() + "/modes";
  tmux.start(pane_command(GetParam().environment, modes));
  ASSERT_TRUE(tmux.shows("READY")) << tmux.capture();
  tmux.send_keys(GetParam().key);
  ASSERT_TRUE(tmux.shows("DEMO-EXITED")) << tmux.capture();
  expect_cooked(modes);
  EXPECT_EQ(tmux.capture().find("READY"), std::string::npos) << "still on the demo's screen";
}

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

INSTANTIATE_TEST_SUITE_P(Exits, ConsoleWayOut,
                         ::testing::Values(WayOut{"ReturnOnTheNamedDevice", "q",
                                                  "OMPAIR_CONSOLE=$(tty)"},
                                           WayOut{"StdExit", "x", "OMPAIR_CONSOLE=tty"},
                                           WayOut{"Abort", "a", "OMPAIR_CONSOLE=tty"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- A program run from the door gets a cooked terminal and gives it back ----

TEST(ConsoleChildProgram, GetsTheTerminalCookedAndTheScreenIsRedrawnAfter) {
  TempDir dir("ompair-console");
  Tmux tmux(server_name());
  const std::string modes = dir.path() + "/modes";
  const std::string child_modes = dir.path() + "/child-modes";
  // The child notes its modes, then scribbles over the alternate screen the demo was on.
  const std::string child =
      "stty -a > " + child_modes + "; printf '\\033[?1049h\\033[2J\\033[HSCRIBBLE'";
  tmux.start(pane_command("OMPAIR_DEMO_CHILD=\"" + child + "\"", modes));
  ASSERT_TRUE(tmux.shows("READY")) << tmux.capture();

  tmux.send_keys("s");
  ASSERT_TRUE(tmux.shows("BACK")) << tmux.capture();
  expect_cooked(child_modes);
  const std::string after = tmux.capture();
  EXPECT_EQ(after.find("SCRIBBLE"), std::string::npos) << after;
  EXPECT_NE(after.find("BIOS\n╔══╗\n"), std::string::npos) << after;

  // Raw again: Ctrl-C is a key once more.
  tmux.send_keys("C-c");
  EXPECT_TRUE(tmux.shows("KEY 2E03")) << tmux.capture();
  tmux.send_keys("q");
  ASSERT_TRUE(tmux.shows("DEMO-EXITED")) << tmux.capture();
  expect_cooked(modes);
}

}  // namespace
