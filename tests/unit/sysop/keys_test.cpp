// The sysop keys at the local keyboard: which keys act and which reach the program, by
// drop file; F8 at every kind of prompt; the flag pairs; F9 off and on; the status-line
// flags; a caller's NUL and scan code, which is never a sysop key; Ctrl-C and Ctrl-Break at
// the local keyboard at every kind of prompt and while text is shown.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>

#include "door/pcboard_sys.h"
#include "door/text.h"
#include "serial/sender.h"
#include "sysop/status.h"
#include "sysop/sysop_keys.h"
#include "term/command_line.h"
#include "term/key_input.h"
#include "term/output.h"
#include "term/prompts.h"
#include "tests/support/sample_text.h"
#include "tests/unit/serial/serial_call.h"
#include "tests/unit/sysop/sysop_call.h"

namespace sysop_test {
namespace {

namespace key = sysop_key_code;
using testing_support::row_text;

constexpr std::uint16_t f1 = 0x3B00;  // no sysop key
constexpr std::uint16_t ctrl_c = 0x2E03;

// The first nine bytes of pcboard_image (the flag pairs and the sysop-next flag), blanks
// and zeros as they stand.
std::string image_flags() { return std::string(pcboard_image.begin(), pcboard_image.begin() + 9); }

// Everything a sysop key can change.
struct Observed {
  std::uint16_t display_on;
  std::uint16_t printer_on;
  std::uint16_t page_bell;
  std::uint16_t caller_alarm;
  std::uint16_t exit_requested;
  std::uint8_t exit_reason;
  std::string image;
  std::uint16_t sysop_next_request;
  std::uint16_t status_page;
  std::size_t shell_runs;
  bool chat_ended;
  friend bool operator==(const Observed&, const Observed&) = default;
  friend void PrintTo(const Observed& o, std::ostream* os) {
    std::string shown;
    for (const char c : o.image) shown += c == '\0' ? '.' : c;
    *os << "display " << o.display_on << " printer " << o.printer_on << " bell " << o.page_bell
        << " alarm " << o.caller_alarm << " exit " << o.exit_requested << "/" << int{o.exit_reason}
        << " image [" << shown << "] request " << o.sysop_next_request << " page " << o.status_page
        << " shell runs " << o.shell_runs << " chat ended " << o.chat_ended;
  }
};

Observed observe(LocalCall& call, const FakeInterpreter& program) {
  return {door_info.display_on,
          door_info.printer_on,
          door_info.page_bell,
          door_info.caller_alarm,
          door_info.exit_requested,
          door_info.exit_reason,
          image_flags(),
          status_rows.sysop_next_request,
          status_rows.status_page,
          program.runs.size(),
          screen_has(call.screen(), "Sysop chat ended.")};
}

void set_pair(Observed& o, std::size_t offset, const char* pair) {
  o.image[offset] = pair[0];
  o.image[offset + 1] = pair[1];
}

// What each key does to the observed state when it is taken.
struct KeyCase {
  const char* name;
  std::uint16_t code;
  bool with_every_drop_file;  // taken with DOOR.SYS and CALLINFO.BBS too
  const char* then_typed;     // what the sysop types to finish the key's action
  void (*effect)(Observed&, DropFileKind);
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

constexpr std::array<KeyCase, 11> key_cases{{
    {"F5", key::f5, true, "", [](Observed& o, DropFileKind) { o.shell_runs = 1; }},
    {"F8", key::f8, true, "",
     [](Observed& o, DropFileKind) {
       o.exit_requested = 1;
       o.exit_reason = 3;
     }},
    {"F9", key::f9, true, "",
     [](Observed& o, DropFileKind) {
       o.display_on = 0;
       set_pair(o, pcboard_offset::display_on, " 0");
     }},
    {"F10", key::f10, true, "\x1b", [](Observed& o, DropFileKind) { o.chat_ended = true; }},
    {"AltH", key::alt_h, true, "",
     [](Observed& o, DropFileKind) { o.status_page = status_page_number::key_help; }},
    {"AltX", key::alt_x, false, "",
     [](Observed& o, DropFileKind kind) {
       o.sysop_next_request = sysop_next::request_x;
       if (!is_text_drop_file(kind)) o.image[pcboard_offset::sysop_next] = 'X';
     }},
    {"AltN", key::alt_n, false, "",
     [](Observed& o, DropFileKind kind) {
       o.sysop_next_request = sysop_next::request_n;
       if (!is_text_drop_file(kind)) o.image[pcboard_offset::sysop_next] = 'N';
     }},
    {"F3", key::f3, false, "",
     [](Observed& o, DropFileKind) {
       o.printer_on = 1;
       set_pair(o, pcboard_offset::printer_on, "-1");
     }},
    {"F7", key::f7, false, "",
     [](Observed& o, DropFileKind) {
       o.caller_alarm = 1;
       set_pair(o, pcboard_offset::caller_alarm, "-1");
     }},
    {"F4", key::f4, false, "",
     [](Observed& o, DropFileKind) {
       o.page_bell = 1;
       set_pair(o, pcboard_offset::page_bell, "-1");
     }},
    {"F1", f1, false, "", nullptr},
}};
static_assert(key_cases.size() == 11);

struct DropCase {
  const char* name;
  DropFileKind kind;
  bool reads_flags_back;  // the BBS reads the toggles back: the flag keys are taken
  friend void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
};
constexpr std::array<DropCase, 4> drop_cases{{
    {"PcboardSys", DropFileKind::pcboard, true},
    {"DorinfoDef", DropFileKind::dorinfo, true},
    {"DoorSys", DropFileKind::door_sys, false},
    {"CallinfoBbs", DropFileKind::callinfo, false},
}};

class SysopKeyAtLineInput : public ::testing::TestWithParam<std::tuple<KeyCase, DropCase>> {};

// The key pressed in the middle of a line input: a key that is taken acts at once and the
// input goes on (the line ends at the typed Enter); one that is not ends the line as an
// extended key, and nothing else happens.
TEST_P(SysopKeyAtLineInput, ActsOrGoesToTheProgram) {
  const auto& [k, drop] = GetParam();
  LocalCall call(drop.kind);
  FakeInterpreter program;
  attach_interpreter(call.h.machine, program);
  const Observed before = observe(call, program);

  call.h.keyboard.press(k.code);
  call.h.keyboard.type(k.then_typed);
  call.h.keyboard.type("x\r");
  door_get_command();

  const bool taken = k.effect != nullptr && (k.with_every_drop_file || drop.reads_flags_back);
  Observed expected = before;
  if (taken) {
    k.effect(expected, drop.kind);
    EXPECT_EQ(term.extended_key, 0);
    EXPECT_EQ(term.local_extended, 0);
    // F8 ends the input loop at once; after any other key it reads on.
    EXPECT_STREQ(term.command_line, k.code == key::f8 ? "" : "X");
  } else {
    EXPECT_EQ(term.extended_key, k.code);
    EXPECT_STREQ(term.command_line, "");
  }
  EXPECT_EQ(observe(call, program), expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, SysopKeyAtLineInput,
                         ::testing::Combine(::testing::ValuesIn(key_cases),
                                            ::testing::ValuesIn(drop_cases)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" +
                                  std::get<1>(test.param).name;
                         });

// A pending Alt-N request survives F5, F8, F9 and F10 and is forgotten by every other
// extended key, taken or not.
TEST(SysopNextRequest, OnlyTheFourActionKeysKeepIt) {
  struct Case {
    std::uint16_t code;
    const char* then_typed;
    bool kept;
  };
  for (const Case c : {Case{key::f5, "", true}, Case{key::f8, "", true}, Case{key::f9, "", true},
                       Case{key::f10, "\x1b", true}, Case{key::alt_h, "", false},
                       Case{key::f3, "", false}, Case{f1, "", false}}) {
    LocalCall call(DropFileKind::door_sys);
    status_rows.sysop_next_request = sysop_next::request_n;
    call.h.keyboard.press(c.code);
    call.h.keyboard.type(c.then_typed);
    while (!call.h.keyboard.empty() || !call.h.machine.keys().empty()) door_inkey();
    EXPECT_EQ(status_rows.sysop_next_request, c.kept ? sysop_next::request_n : sysop_next::none)
        << std::hex << c.code;
  }
}

TEST(ToggleDropFlag, WritesThePairOfTheOppositeFlag) {
  struct Case {
    std::uint16_t value;
    std::uint16_t result;
    const char* pair;
  };
  for (const Case c :
       {Case{0, 1, "-1"}, Case{1, 0, " 0"}, Case{2, 0, " 0"}, Case{0xFFFF, 0, " 0"}}) {
    pcboard_image.fill('*');
    EXPECT_EQ(toggle_drop_flag(c.value, pcboard_offset::caller_alarm), c.result) << c.value;
    EXPECT_EQ(std::string(pcboard_image.begin() + 5, pcboard_image.begin() + 9),
              std::string("*") + c.pair + "*")
        << c.value;
  }
}

// F8 at a line input, at a single-key prompt and at the pause of a paged display: the wait
// returns at once, with the call ending for the sysop's reason.
struct PromptCase {
  const char* name;
  const char* prompt;  // what stands on the cursor's row while the door waits
  void (*run)();
  friend void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }
};

class F8AtPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(F8AtPrompt, EndsTheWaitWithTheSysopsReason) {
  const PromptCase& c = GetParam();
  LocalCall call;
  std::array<std::uint8_t, file_buffer_size> buffer{};
  prompts.file_buffer = buffer.data();
  call.h.write_file("LONG.TXT", testing_support::numbered_lines(60));
  When sysop(
      call.h.machine, [&] { return cursor_row_text(call.screen()).starts_with(c.prompt); },
      [&] { call.h.keyboard.press(key::f8); });

  c.run();

  EXPECT_TRUE(sysop.done());
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_EQ(door_info.exit_reason, 3);
  EXPECT_FALSE(screen_has(call.screen(), "line 060"));
}

INSTANTIATE_TEST_SUITE_P(Prompts, F8AtPrompt,
                         ::testing::Values(PromptCase{"LineInput", "Your move:",
                                                      [] {
                                                        door_puts("Your move: ");
                                                        door_get_command();
                                                      }},
                                           PromptCase{"SingleKey", " Press (Enter)",
                                                      [] { door_press_enter(); }},
                                           PromptCase{"PagingPause", "More: ",
                                                      [] {
                                                        term.command_line[0] = '\0';
                                                        door_show_file("LONG.TXT");
                                                      }}),
                         CaseName{});

// F9 blanks the whole local screen and stops the mirror; F9 again shows the note at the top
// left and the status rows. The caller sees only the door's own output, all along.
TEST(DisplayToggle, BlankThenNoteAndStatusRowsTheCallerNoticesNothing) {
  serial_test::UartCall call;
  set_call(DropFileKind::pcboard);
  std::snprintf(door_info.user_name, sizeof door_info.user_name, "JOHN DOE");
  call.open();
  door_puts("before\r\n");
  pc::TextScreen& screen = call.h.screen();
  ASSERT_TRUE(row_has(screen, 1, "before"));

  call.h.keyboard.press(key::f9);
  EXPECT_EQ(door_inkey(), 0);
  EXPECT_EQ(door_info.display_on, 0);
  EXPECT_EQ(image_flags().substr(0, 2), " 0");
  door_puts("while dark");
  door_inkey();  // the redraw the blanking asked for draws nothing while the display is off
  for (int row = 1; row <= pc::TextScreen::rows; ++row) EXPECT_EQ(row_text(screen, row), "") << row;

  call.h.keyboard.press(key::f9);
  EXPECT_EQ(door_inkey(), 0);
  EXPECT_EQ(door_info.display_on, 1);
  EXPECT_EQ(image_flags().substr(0, 2), "-1");
  EXPECT_EQ(row_text(screen, 1), "<Screen Display On>");
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(row_text(screen, row), "") << row;
  EXPECT_TRUE(row_has(screen, 24, "JOHN DOE"));

  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(call.line.sent(), "before\r\nwhile dark");
}

// F3, F7 and F4 with PCBOARD.SYS: the pair in the image and the letter on the status line
// follow each press.
struct FlagCase {
  const char* name;
  std::uint16_t code;
  std::size_t offset;
  const char* shown;
  friend void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }
};

class FlagKey : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagKey, InTheImageAndStatusLine) {
  const FlagCase& c = GetParam();
  LocalCall call(DropFileKind::pcboard);
  std::snprintf(door_info.user_name, sizeof door_info.user_name, "JOHN DOE");
  status_show();
  ASSERT_TRUE(row_has(call.screen(), 24, "JOHN DOE"));
  ASSERT_FALSE(row_has(call.screen(), 25, c.shown));

  call.h.keyboard.press(c.code);
  door_inkey();
  EXPECT_EQ(image_flags().substr(c.offset, 2), "-1");
  EXPECT_TRUE(row_has(call.screen(), 25, c.shown)) << row_text(call.screen(), 25);

  call.h.keyboard.press(c.code);
  door_inkey();
  EXPECT_EQ(image_flags().substr(c.offset, 2), " 0");
  EXPECT_FALSE(row_has(call.screen(), 25, c.shown)) << row_text(call.screen(), 25);
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagKey,
                         ::testing::Values(FlagCase{"F3Printer", key::f3, 2, "(P)"},
                                           FlagCase{"F7CallerAlarm", key::f7, 6, "(A)"},
                                           FlagCase{"F4PageBell", key::f4, 4, "(B)"}),
                         CaseName{});

// The caller's NUL and scan code of a sysop key is an extended key for the program (an
// Enter with extended_key set): the caller can never shell out, end the call or toggle
// anything.
class CallersExtendedKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CallersExtendedKey, IsNeverASysopKey) {
  const KeyCase& k = GetParam();
  serial_test::UartCall call;
  set_call(DropFileKind::pcboard);
  call.open();
  FakeInterpreter program;
  attach_interpreter(call.h.machine, program);
  const char pair[2] = {'\0', static_cast<char>(k.code >> 8)};
  call.line.deliver({pair, 2});

  door_get_command();

  EXPECT_EQ(term.extended_key, k.code);
  EXPECT_STREQ(term.command_line, "");
  EXPECT_TRUE(program.runs.empty());
  EXPECT_EQ(door_info.exit_requested, 0);
  EXPECT_EQ(door_info.display_on, 1);
  EXPECT_EQ(door_info.printer_on + door_info.page_bell + door_info.caller_alarm, 0);
  EXPECT_EQ(image_flags(), std::string(9, '\0'));
  EXPECT_EQ(door_comm_drain(), 0);
  EXPECT_EQ(call.line.sent(), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, CallersExtendedKey,
                         ::testing::ValuesIn(key_cases.begin(), key_cases.end() - 1), CaseName{});

// Ctrl-C at the local keyboard while a file is shown: DOS finds it during the console
// output and calls INT 23h; the display stops and the call ends as after a normal quit.
TEST(CtrlC, DuringAPagedDisplayEndsTheCallWithTheNormalReason) {
  LocalCall call;
  std::array<std::uint8_t, file_buffer_size> buffer{};
  prompts.file_buffer = buffer.data();
  call.h.write_file("LONG.TXT", testing_support::numbered_lines(80));
  // Enter goes on after the first pause; the Ctrl-C typed after it waits in the keyboard
  // buffer for the next output.
  When sysop(
      call.h.machine, [&] { return cursor_row_text(call.screen()).starts_with("More: "); },
      [&] {
        call.h.keyboard.type("\r");
        call.h.keyboard.press(ctrl_c);
      });
  term.command_line[0] = '\0';

  door_show_file("LONG.TXT");

  EXPECT_TRUE(sysop.done());
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_EQ(door_info.exit_reason, 0);
  EXPECT_FALSE(screen_has(call.screen(), "line 047"));
}

// Ctrl-C and Ctrl-Break at the local keyboard, wherever the door waits or shows text: DOS's
// check finds them before the door could read them as keys and calls INT 23h;
// the wait ends and the call ends as after a normal quit. Ctrl-Break comes as the key the
// BIOS stores for it (0000h) or as the host's interrupt signal (INT 1Bh, the break flag).
struct BreakCase {
  const char* name;
  void (*press)(LocalCall&);
  friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }
};
constexpr std::array<BreakCase, 3> break_cases{{
    {"CtrlC", [](LocalCall& call) { call.h.keyboard.press(ctrl_c); }},
    {"CtrlBreakKey", [](LocalCall& call) { call.h.keyboard.press(0x0000); }},
    {"CtrlBreakSignal", [](LocalCall& call) { call.h.machine.ctrl_break(); }},
}};

struct WaitCase {
  const char* name;
  const char* shown;  // on the screen once the door is there
  void (*run)();
  friend void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }
};
constexpr std::array<WaitCase, 4> wait_cases{{
    {"LineInput", "Your move:",
     [] {
       door_puts("Your move: ");
       door_get_command();
     }},
    {"SingleKey", " Press (Enter)", [] { door_press_enter(); }},
    {"PagingPause", "More: ",
     [] {
       term.command_line[0] = '\0';
       door_show_file("LONG.TXT");
     }},
    // Without pauses the display only checks for keys between its pieces.
    {"WhileTextIsShown", "line 010",
     [] {
       copy_text(term.command_line, "NS");
       door_show_file("LONG.TXT");
     }},
}};

class BreakAtWait : public ::testing::TestWithParam<std::tuple<BreakCase, WaitCase>> {};

TEST_P(BreakAtWait, EndsTheCallAsANormalQuit) {
  const auto& [key_case, wait] = GetParam();
  LocalCall call;
  std::array<std::uint8_t, file_buffer_size> buffer{};
  prompts.file_buffer = buffer.data();
  call.h.write_file("LONG.TXT", testing_support::numbered_lines(200));
  When sysop(
      call.h.machine, [&] { return screen_has(call.screen(), wait.shown); },
      [&] { key_case.press(call); });

  wait.run();

  EXPECT_TRUE(sysop.done());
  EXPECT_EQ(door_info.exit_requested, 1);
  EXPECT_EQ(door_info.exit_reason, 0);
  EXPECT_FALSE(screen_has(call.screen(), "line 200"));
  EXPECT_TRUE(call.h.machine.keys().empty()) << "the key never reaches the program";
  EXPECT_EQ(term.extended_key, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakAtWait,
                         ::testing::Combine(::testing::ValuesIn(break_cases),
                                            ::testing::ValuesIn(wait_cases)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" +
                                  std::get<1>(test.param).name;
                         });

}  // namespace
}  // namespace sysop_test
