// What the caller sees against what the sysop sees: a remote caller behind the UART at 3F8h
// plays a whole game (title, menu, a game with a match, a miss and the solved word, the
// score board, quit) with the sample data files. The bytes the door sent on the line are
// replayed into libvterm, a terminal emulator of its own, and at every moment the door
// stood still (a pause, or a wait for the caller) rows 1 to 23 of that terminal must show
// what rows 1 to 23 of the sysop's text screen show. Rows 24 and 25 are the sysop's status
// rows, which the caller never gets.
//
// Two calls: one from GENERIC.SYS, which says nothing of colour, so the door sends the
// caller no SGR while the sysop's screen stays light grey; there the screens share their
// characters only. One from DOOR.SYS with colour (GR): there every drawn character must
// also have the same colour on both screens. A blank cell's colour is not compared: its
// foreground cannot be seen, and a VT100 and the PC fill cleared cells differently.
#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/board.h"
#include "game/config.h"
#include "game/game_state.h"
#include "platform/cp437.h"
#include "platform/host_endpoint.h"
#include "platform/text_screen.h"
#include "platform/uart16550.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_line.h"
#include "tests/unit/game/game_call.h"

namespace {

using testing_support::ScriptedLine;

constexpr std::uint16_t com1_base = 0x3F8;
constexpr int com1_irq = 4;
constexpr int compared_rows = 23;  // rows 24 and 25 are the sysop's status rows
constexpr int caller_rows = 25;
constexpr int caller_columns = 80;

// The screens stand still this long before they are compared: less than the shortest
// pause of the game (2 s), so that every pause is seen.
constexpr auto steady_after = std::chrono::seconds{1};
// The caller types once the door has stood still longer than its longest pause (the
// banner's 5 s), so that no key is typed ahead of the prompt that reads it.
constexpr auto type_after = std::chrono::seconds{6};

// PC text attribute: foreground in bits 3-0, background in bits 6-4, blink in bit 7.
constexpr std::uint8_t attribute_intensity = 0x08;
constexpr std::uint8_t attribute_blink = 0x80;
constexpr int attribute_background_shift = 4;
constexpr std::uint8_t light_grey_on_black = 0x07;
// The PC colour of each ANSI colour 0-7 (black, red, green, yellow, blue, magenta, cyan,
// white): the PC's bits are blue 1, green 2, red 4.
constexpr std::array<std::uint8_t, 8> pc_colour_of_ansi = {0, 4, 2, 6, 1, 5, 3, 7};
static_assert(pc_colour_of_ansi.size() == 8);
// libvterm's indexed colours 0-7 are SGR 30-37 / 40-47, and 8-15 their bright forms.
constexpr std::uint8_t ansi_colour_count = 16;
constexpr std::uint8_t ansi_bright_first = 8;
// Bytes from here on are code page 437's upper half (graphics and accented letters).
constexpr std::uint8_t cp437_upper_half = 0x80;

// One moment the door stood still: what it had sent by then, and the sysop's screen.
struct Shot {
  std::string when;
  std::size_t sent_length;
  pc::TextScreen screen;
};

// The caller behind the line: each step's keys (worked out when they are typed, from what
// the game dealt) go out once the door has stood still for type_after with every earlier
// key taken; every screen that stood still for steady_after is kept as a shot.
class RemoteCaller final : public pc::HostEndpoint {
 public:
  struct Step {
    std::string what;  // what the caller answers, for the shots' names
    std::function<std::string()> keys;
  };
  RemoteCaller(testing_support::DoorHarness& harness, ScriptedLine& line, std::vector<Step> steps)
      : harness_(harness), line_(line), steps_(std::move(steps)) {
    harness_.machine.add_endpoint(*this);
  }
  ~RemoteCaller() override { harness_.machine.remove_endpoint(*this); }
  RemoteCaller(const RemoteCaller&) = delete;
  RemoteCaller& operator=(const RemoteCaller&) = delete;

  // Takes a shot of a screen that stood still, and types the next step once it is time.
  bool pump() override {
    const auto now = harness_.clock.now();
    const pc::TextScreen& screen = harness_.screen();
    if (line_.receivable() > 0 || line_.sent().size() != sent_seen_ ||
        screen.generation() != generation_) {
      sent_seen_ = line_.sent().size();
      generation_ = screen.generation();
      since_ = now;
      shot_taken_ = false;
      return false;
    }
    if (!shot_taken_ && now - since_ >= steady_after) {
      shots_.push_back({moment(), sent_seen_, screen});
      shot_taken_ = true;
    }
    if (next_ < steps_.size() && now - since_ >= type_after) {
      line_.deliver(steps_[next_++].keys());
      since_ = now;
    }
    return false;
  }
  bool done() const { return next_ == steps_.size(); }
  const std::vector<Shot>& shots() const { return shots_; }

 private:
  // The shot's name: where the game stood when the screen stood still.
  std::string moment() const {
    const std::string after = next_ > 0 ? steps_[next_ - 1].what : "the call's start";
    const std::string before = next_ < steps_.size() ? steps_[next_].what : "nothing more";
    return "after " + after + ", before " + before;
  }

  testing_support::DoorHarness& harness_;
  ScriptedLine& line_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::vector<Shot> shots_;
  std::size_t sent_seen_ = 0;
  std::uint64_t generation_ = 0;
  std::chrono::nanoseconds since_{};
  bool shot_taken_ = true;
};

// A cell as a screen shows it: the glyph and the PC attribute of its colours.
struct ShownCell {
  char32_t glyph = U' ';
  std::uint8_t attribute = light_grey_on_black;
};

// The PC colour of a libvterm colour; `fallback` for the terminal's default.
std::uint8_t pc_colour(const VTermColor& colour, bool is_default, std::uint8_t fallback) {
  if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
  const std::uint8_t index = colour.indexed.idx;
  if (index >= ansi_colour_count) return fallback;
  const std::uint8_t bright = index >= ansi_bright_first ? attribute_intensity : 0;
  return static_cast<std::uint8_t>(pc_colour_of_ansi[index % ansi_bright_first] | bright);
}

// The caller's terminal: libvterm at 80 x 25, a VT100 descendant as callers use today,
// fed what the door sent as code page 437 (controls and escape sequences as they are,
// every byte from 80h on as its glyph in UTF-8).
class CallerTerminal {
 public:
  CallerTerminal() : vterm_(vterm_new(caller_rows, caller_columns), vterm_free) {
    vterm_set_utf8(vterm_.get(), 1);
    screen_ = vterm_obtain_screen(vterm_.get());
    vterm_screen_reset(screen_, 1);
  }
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  // Takes the next bytes the door sent.
  void feed(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte < cp437_upper_half) {
        text += c;
      } else {
        pc::cp437::append_utf8(text, pc::cp437::to_unicode(byte));
      }
    }
    vterm_input_write(vterm_.get(), text.data(), text.size());
  }

  // A cell (1-based): SGR bold is the PC's intensity bit, as ANSI.SYS sets it.
  ShownCell cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    ShownCell shown;
    shown.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    std::uint8_t foreground =
        pc_colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), light_grey_on_black);
    if (cell.attrs.bold != 0) foreground |= attribute_intensity;
    const std::uint8_t background = pc_colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), 0);
    shown.attribute =
        static_cast<std::uint8_t>(foreground | (background << attribute_background_shift) |
                                  (cell.attrs.blink != 0 ? attribute_blink : 0));
    return shown;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  VTermScreen* screen_ = nullptr;
};

// A cell of the sysop's screen (1-based) as it shows.
ShownCell sysop_cell(const pc::TextScreen& screen, int row, int column) {
  const pc::Cell cell = screen.at(row - 1, column - 1);
  return {pc::cp437::to_unicode(cell.character), cell.attribute};
}

// A row's glyphs as UTF-8, trailing blanks stripped.
std::string row_text(const std::function<ShownCell(int)>& cell_at) {
  std::u32string glyphs;
  for (int column = 1; column <= caller_columns; ++column) glyphs += cell_at(column).glyph;
  while (!glyphs.empty() && glyphs.back() == U' ') glyphs.pop_back();
  std::string text;
  for (const char32_t glyph : glyphs) pc::cp437::append_utf8(text, glyph);
  return text;
}

// A byte as two hexadecimal digits and an h.
std::string hex(std::uint8_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 0x0F], 'h'};
}

// Rows 1 to 23 of both screens agree; each row that differs is reported at its first
// differing column (1-based) with both texts.
void expect_same_rows(const std::string& when, const CallerTerminal& caller,
                      const pc::TextScreen& sysop, bool colours) {
  for (int row = 1; row <= compared_rows; ++row) {
    const auto caller_at = [&](int column) { return caller.cell(row, column); };
    const auto sysop_at = [&](int column) { return sysop_cell(sysop, row, column); };
    for (int column = 1; column <= caller_columns; ++column) {
      const ShownCell seen = caller_at(column);
      const ShownCell drawn = sysop_at(column);
      std::ostringstream difference;
      if (seen.glyph != drawn.glyph) {
        difference << "characters differ";
      } else if (colours && seen.glyph != U' ' && seen.attribute != drawn.attribute) {
        difference << "colours differ: caller " << hex(seen.attribute) << ", sysop "
                   << hex(drawn.attribute);
      } else {
        continue;
      }
      ADD_FAILURE() << when << ": row " << row << ", column " << column << ": " << difference.str()
                    << "\n  caller: \"" << row_text(caller_at) << "\"\n  sysop:  \""
                    << row_text(sysop_at) << "\"";
      break;
    }
  }
}

// The lowest square other than `other` whose item is `item` (0 when there is none).
int square_holding(const char* item, int other) {
  for (int square = 1; square <= square_count; ++square) {
    if (square != other && same_text_ignoring_case(board.square_item[square], item)) return square;
  }
  return 0;
}

bool is_wildcard(int square) {
  return same_text_ignoring_case(board.square_item[square], "WILDCARD");
}

// Two squares of the same item, neither of them the wildcard.
std::pair<int, int> a_pair() {
  for (int square = 1; square <= square_count; ++square) {
    if (is_wildcard(square)) continue;
    const int partner = square_holding(board.square_item[square], square);
    if (partner != 0) return {square, partner};
  }
  return {0, 0};
}

// Two squares of different items, neither of them the wildcard nor one of `taken`.
std::pair<int, int> a_miss(std::pair<int, int> taken) {
  const auto usable = [&](int square) {
    return square != taken.first && square != taken.second && !is_wildcard(square);
  };
  for (int first = 1; first <= square_count; ++first) {
    for (int second = first + 1; second <= square_count; ++second) {
      if (usable(first) && usable(second) &&
          !same_text_ignoring_case(board.square_item[first], board.square_item[second])) {
        return {first, second};
      }
    }
  }
  return {0, 0};
}

std::string square_keys(int square) { return std::to_string(square) + "\r"; }

// GENERIC.SYS of a remote call on COM1 with 60 minutes left; the door asks the name.
std::string remote_generic_sys() { return "SYSOP\r\nCOM1:\r\n60\r\n"; }

// DOOR.SYS of a remote call on COM1 for JOHN DOE, in colour (GR), with 60 minutes left:
// its 31 lines.
constexpr std::array<const char*, 31> door_sys_lines = {
    // Lines 1 to 9: the port, speeds, node and the sysop's toggles.
    "COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N",
    // Lines 10 to 31: the caller, minutes left on line 19, graphics on line 20.
    "JOHN DOE", "SPRINGFIELD, IL", "217-555-0100", "217-555-0199", "SECRET", "110", "42",
    "12/20/26", "3600", "60", "GR", "24", "N", "1", "1", "12/31/27", "77", "Z", "0", "0", "0",
    "9999"};
static_assert(door_sys_lines.size() == 31);

// That DOOR.SYS as a file, each line ending in CR LF.
std::string remote_door_sys() {
  std::string file;
  for (const char* line : door_sys_lines) file += std::string(line) + "\r\n";
  return file;
}

// A call the caller plays: the drop file, and whether the door sends colours.
struct Call {
  const char* name;
  const char* drop_file;
  std::string (*contents)();
  bool asks_name;  // GENERIC.SYS: the door asks the caller's name first
  bool colours;
};

void PrintTo(const Call& call, std::ostream* out) { *out << call.name; }

class Differential : public ::testing::TestWithParam<Call> {
 protected:
  void SetUp() override {
    game_reset();
    const std::filesystem::path data = std::filesystem::path(OMPAIR_SOURCE_TREE) / "data";
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
      std::filesystem::copy_file(entry.path(),
                                 std::filesystem::path(h.folder()) / entry.path().filename());
    }
    h.write_file(GetParam().drop_file, GetParam().contents());
  }

  testing_support::DoorHarness h;
  ScriptedLine line{h.clock};
  pc::Uart16550 uart{h.machine, com1_base, com1_irq, line, pc::UartConfig{}};
};

TEST_P(Differential, CallerSeesTheSysopsScreen) {
  const Call& call = GetParam();
  std::pair<int, int> match{};
  std::pair<int, int> miss{};
  const auto keys = [](const char* text) { return [text] { return std::string(text); }; };
  std::vector<RemoteCaller::Step> steps;
  if (call.asks_name) steps.push_back({"the name", keys("john doe\r")});
  const std::vector<RemoteCaller::Step> game = {
      {"Enter at the title", keys("\r")},
      {"P at the menu", keys("p\r")},
      {"a pair's first square",
       [&] {
         match = a_pair();
         return square_keys(match.first);
       }},
      {"the pair's second square", [&] { return square_keys(match.second); }},
      {"a miss's first square",
       [&] {
         miss = a_miss(match);
         return square_keys(miss.first);
       }},
      {"the miss's second square", [&] { return square_keys(miss.second); }},
      {"S to solve", keys("s\r")},
      {"the word", [] { return std::string(game_data.puzzle_word) + "\r"; }},
      {"S at the menu", keys("s\r")},
      {"Enter at the score board", keys("\r")},
      {"Q at the menu", keys("q\r")}};
  steps.insert(steps.end(), game.begin(), game.end());
  RemoteCaller caller(h, line, steps);

  EXPECT_EQ(game_testing::run_program({call.drop_file}), 0);
  EXPECT_TRUE(caller.done());
  EXPECT_NE(match.first, 0);
  EXPECT_NE(miss.first, 0);

  // Every shot in order, through one terminal; then the end, once the door is gone.
  CallerTerminal terminal;
  std::size_t fed = 0;
  const std::string& sent = line.sent();
  for (const Shot& shot : caller.shots()) {
    terminal.feed(std::string_view(sent).substr(fed, shot.sent_length - fed));
    fed = shot.sent_length;
    expect_same_rows(shot.when, terminal, shot.screen, call.colours);
  }
  terminal.feed(std::string_view(sent).substr(fed));
  expect_same_rows("at the end of the call", terminal, h.screen(), call.colours);

  // The moments the comparison must have seen.
  const auto seen = [&](const std::string& text) {
    for (const Shot& shot : caller.shots()) {
      if (testing_support::screen_text(shot.screen, 1, compared_rows).find(text) !=
          std::string::npos)
        return true;
    }
    return game_testing::shows(h.screen(), text);
  };
  for (const char* text :
       {"Ombrel - Pairquest", "Ombrel Pairquest Main Menu", "(Selection #1)", "Match!",
        "Sorry, No Match", "Correct for", "Score Board", "Returning to system"}) {
    EXPECT_TRUE(seen(text)) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Differential,
    ::testing::Values(Call{"GenericSysNoColour", "GENERIC.SYS", remote_generic_sys, true, false},
                      Call{"DoorSysInColour", "DOOR.SYS", remote_door_sys, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
