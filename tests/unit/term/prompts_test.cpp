// The prompts on the sysop's screen: the two-colour prompt, the pause prompt's answers,
// the Enter prompt and its erasing, and the Ctrl-K test with and without a FOSSIL driver
// (a stand-in driver on INT 14h records what it is asked).
#include "term/prompts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "term/key_input.h"
#include "term/local_screen.h"
#include "term/output.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::row_text;

constexpr std::uint16_t up_arrow = 0x4800;  // an extended key that is no sysop key

// A local call as start-up leaves it: the local display on, the screen filters in.
class PromptFixture {
 public:
  PromptFixture() {
    door_info.display_on = 1;
    door_comm_open(0);
  }
  ~PromptFixture() { door_comm_close(); }
  PromptFixture(const PromptFixture&) = delete;
  PromptFixture& operator=(const PromptFixture&) = delete;
  testing_support::DoorHarness h;
};

TEST(MessageTable, LengthsTheErasingReliesOnAndEmptyIndexes) {
  EXPECT_STREQ(message_table(message_index::press_enter), " Press (Enter) to continue: ");
  EXPECT_EQ(message_texts[message_index::press_enter].size(), 28u);
  EXPECT_EQ(
      message_texts[message_index::more].size() + message_texts[message_index::more_choices].size(),
      6u + 38u);
  for (const int unused : {-1, 7, 8, 9, 12, 255}) EXPECT_STREQ(message_table(unused), "") << unused;
}

TEST(TwoColourPrompt, YellowThenLightGreenThenTheColourBefore) {
  PromptFixture f;
  door_info.graphics = 1;
  local_set_attribute(12);
  two_colour_prompt("ab", "cd");
  EXPECT_EQ(row_text(f.h.screen(), 1), "abcd");
  EXPECT_EQ(testing_support::screen_attributes(f.h.screen(), 1, 1), "01|0E0E0A0A\n");
  EXPECT_EQ(local_get_attribute(), 12);

  local_set_attribute(0x1F);  // not a colour number: comes back as 7
  two_colour_prompt("", "");
  EXPECT_EQ(local_get_attribute(), 7);
}

struct MoreCase {
  const char* name;
  bool arrow_first;  // a local extended key ends a first line, which is read again
  const char* typed;
  std::uint16_t abort_seen;
  int result;
  friend void PrintTo(const MoreCase& c, std::ostream* os) { *os << c.name; }
};

class MorePrompt : public ::testing::TestWithParam<MoreCase> {};

TEST_P(MorePrompt, AnswerDecides) {
  const MoreCase& c = GetParam();
  PromptFixture f;
  if (c.arrow_first) f.h.keyboard.press(up_arrow);
  f.h.keyboard.type(c.typed);
  // A stop is kept only while Ctrl-K checking is on, as inside a paged display.
  serial_port.abort_checking = c.abort_seen;
  serial_port.abort_seen = c.abort_seen;

  EXPECT_EQ(more_prompt(), c.result);

  EXPECT_EQ(row_text(f.h.screen(), 1), "");
  EXPECT_EQ(f.h.screen().cursor_column(), 0);
  EXPECT_TRUE(f.h.keyboard.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MorePrompt,
    ::testing::Values(MoreCase{"enter_continues", false, "\r", 0, more_continue},
                      MoreCase{"y_continues", false, "y\r", 0, more_continue},
                      MoreCase{"other_word_continues", false, "go on\r", 0, more_continue},
                      MoreCase{"other_word_after_ctrl_k_stops", false, "go\r", 1, more_stop},
                      MoreCase{"enter_after_ctrl_k_continues", false, "\r", 1, more_continue},
                      MoreCase{"n_stops", false, "n\r", 0, more_stop},
                      MoreCase{"no_stops", false, "NO\r", 0, more_stop},
                      MoreCase{"ns_is_nonstop", false, "ns\r", 0, more_nonstop},
                      MoreCase{"nsx_is_nonstop", false, "NSX\r", 0, more_nonstop},
                      MoreCase{"space_then_ns_stops", false, " NS\r", 0, more_stop},
                      MoreCase{"extended_key_reads_again", true, "N\r", 0, more_stop}),
    [](const auto& p) { return std::string{p.param.name}; });

struct PressEnterCase {
  const char* name;
  const char* before;  // text on the row before the prompt
  std::uint16_t ansi_mode;
  int cursor_column;  // 0-based, after the prompt is erased
  friend void PrintTo(const PressEnterCase& c, std::ostream* os) { *os << c.name; }
};

class PressEnter : public ::testing::TestWithParam<PressEnterCase> {};

TEST_P(PressEnter, StopsAtEnterAndErases) {
  const PressEnterCase& c = GetParam();
  PromptFixture f;
  term.ansi_mode = c.ansi_mode;
  door_puts(c.before);
  f.h.keyboard.type("xy\rz");

  door_press_enter();

  EXPECT_EQ(row_text(f.h.screen(), 1), c.before);
  EXPECT_EQ(f.h.screen().cursor_row(), 0);
  EXPECT_EQ(f.h.screen().cursor_column(), c.cursor_column);
  std::uint16_t next = 0;
  while (next == 0) next = door_inkey();
  EXPECT_EQ(next, 'z');  // the key after Enter is left for whoever reads next
}

INSTANTIATE_TEST_SUITE_P(Erase, PressEnter,
                         ::testing::Values(PressEnterCase{"plain_after_text", "Hello", 0, 4},
                                           PressEnterCase{"ansi_after_text", "Hello", 1, 4},
                                           PressEnterCase{"plain_at_left_margin", "", 0, 0},
                                           PressEnterCase{"ansi_at_left_margin", "", 1, 0}),
                         [](const auto& p) { return std::string{p.param.name}; });

TEST(PressEnterExit, ReturnsWithoutAKeyOnceTheCallMustEnd) {
  PromptFixture f;
  door_info.exit_requested = 1;
  door_press_enter();
  EXPECT_EQ(row_text(f.h.screen(), 1), "");
}

// The stand-in FOSSIL driver: records each call, answers function 10h with its flag.
struct FossilCall {
  std::uint8_t function;
  std::uint8_t mode;
  std::uint16_t port;
  friend bool operator==(const FossilCall&, const FossilCall&) = default;
};
std::vector<FossilCall> fossil_calls;
std::uint16_t fossil_flag = 0;

void fossil_stand_in(pc::Regs& regs) {
  fossil_calls.push_back({regs.ah(), regs.al(), regs.dx});
  regs.ax = fossil_flag;
}

void PrintTo(const FossilCall& call, std::ostream* out) {
  *out << "fn " << int{call.function} << " mode " << int{call.mode} << " port " << call.port;
}

constexpr std::int16_t fossil_port = 2;

class AbortFixture : public PromptFixture {
 public:
  explicit AbortFixture(std::uint16_t use_fossil) {
    fossil_calls.clear();
    fossil_flag = 0;
    pc::set_vector(pc::vec::serial, fossil_stand_in);
    serial_port.use_fossil = use_fossil;
    door_info.port_number = fossil_port;
  }
};

TEST(AbortOnOff, TellTheFossilDriverAndNoOneElse) {
  {
    AbortFixture f{1};
    door_abort_on();
    EXPECT_EQ(serial_port.abort_checking, 1);
    serial_port.abort_seen = 1;
    door_abort_off();
    EXPECT_EQ(serial_port.abort_checking, 0);
    EXPECT_EQ(serial_port.abort_seen, 0);
    EXPECT_EQ(fossil_calls,
              (std::vector<FossilCall>{{0x10, 1, fossil_port}, {0x10, 0, fossil_port}}));
  }
  {
    AbortFixture f{0};
    door_abort_on();
    door_abort_off();
    EXPECT_TRUE(fossil_calls.empty());
  }
}

struct AbortCase {
  const char* name;
  std::uint16_t use_fossil;
  std::uint16_t driver_flag;
  std::uint16_t abort_seen;  // as the receive side left it
  const char* typed;
  int result;
  std::uint16_t abort_seen_after;
  std::vector<FossilCall> calls;
  friend void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }
};

class AbortCheck : public ::testing::TestWithParam<AbortCase> {};

TEST_P(AbortCheck, ReportsAStop) {
  const AbortCase& c = GetParam();
  AbortFixture f{c.use_fossil};
  fossil_flag = c.driver_flag;
  serial_port.abort_seen = c.abort_seen;
  f.h.keyboard.type(c.typed);  // the keyboard check pumps it into the BIOS buffer

  EXPECT_EQ(door_abort_check() != 0, c.result != 0);

  EXPECT_EQ(serial_port.abort_seen, c.abort_seen_after);
  EXPECT_EQ(fossil_calls, c.calls);
  EXPECT_TRUE(f.h.keyboard.empty());  // a key read is consumed either way
  EXPECT_TRUE(f.h.machine.keys().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stop, AbortCheck,
    ::testing::Values(
        AbortCase{"local_ctrl_k", 1, 0, 0, "\x0b", 1, 0, {}},
        AbortCase{"other_key_is_dropped", 0, 0, 0, "x", 0, 0, {}},
        AbortCase{"driver_saw_ctrl_k",
                  1,
                  1,
                  0,
                  "",
                  1,
                  1,
                  {{0x10, 0, fossil_port}, {0x10, 2, fossil_port}}},
        AbortCase{"driver_answer_replaces_the_flag", 1, 0, 1, "", 0, 0, {{0x10, 0, fossil_port}}},
        AbortCase{"no_driver_uses_receive_flag", 0, 1, 1, "", 1, 1, {}},
        AbortCase{"no_driver_no_flag", 0, 1, 0, "", 0, 0, {}}),
    [](const auto& p) { return std::string{p.param.name}; });

}  // namespace
