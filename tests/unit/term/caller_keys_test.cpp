// Keys from the caller's terminal on COM1: Backspace as DEL or BS, cursor and function
// keys as escape sequences (CSI and SS3, with parameters) dropped whole, also when they
// arrive in pieces across polls, the doorway form (NUL and a scan code), a lone ESC and
// what follows it, and a sequence that never ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "term/key_input.h"
#include "term/line_editor.h"
#include "term/terminal.h"
#include "tests/unit/serial/serial_call.h"

namespace {

using namespace std::chrono_literals;

// Bytes the caller sends `after` the previous piece (the first: after the test starts).
struct Piece {
  std::chrono::milliseconds after;
  std::string bytes;
};

// A caller on COM1 behind a 16550A, the door at its prompt.
class CallerKeys : public ::testing::Test {
 protected:
  CallerKeys() {
    term.ansi_mode = 1;
    call.open();
  }
  void send(const std::vector<Piece>& pieces) {
    pc::Nanoseconds at = call.now();
    for (const Piece& piece : pieces) {
      at += piece.after;
      call.line.deliver_at(at, piece.bytes);
    }
  }
  serial_test::UartCall call;
};

std::string nul_and(char scan) { return std::string(1, '\0') + scan; }

// An echo as the caller's screen shows it: each "\b \b" takes back the character before.
std::string after_erasures(std::string echo) {
  for (auto at = echo.find("\b \b"); at != std::string::npos; at = echo.find("\b \b")) {
    if (at == 0) return "an erasure with nothing before it: " + echo;
    echo.erase(at - 1, 4);
  }
  return echo;
}

struct LineCase {
  const char* name;
  std::vector<Piece> pieces;
  std::string line;            // what door_input holds at its end
  std::uint16_t extended_key;  // the line ended by a doorway key: which
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class CallerLine : public CallerKeys, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CallerLine, HoldsOnlyTheTypedCharacters) {
  const LineCase& c = GetParam();
  send(c.pieces);
  char buffer[41];
  door_input(buffer, 40);
  EXPECT_EQ(std::string(buffer), c.line);
  EXPECT_EQ(term.extended_key, c.extended_key);
  // The caller sees what the line holds: nothing of a sequence is echoed.
  EXPECT_EQ(after_erasures(call.line.sent()), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallerLine,
    ::testing::Values(
        // Backspace, as xterm, tmux and PuTTY send it (DEL) and as others do (BS).
        LineCase{"del_erases", {{0ms, "SPAGHETTX\x7fI\r"}}, "SPAGHETTI", 0},
        LineCase{"bs_erases", {{0ms, "SPAGHETTX\bI\r"}}, "SPAGHETTI", 0},
        LineCase{"del_on_empty_line",
                 {{0ms,
                   "\x7f\x7f"
                   "A\r"}},
                 "A",
                 0},
        // Cursor and function keys: CSI, with parameters and modifiers, and SS3.
        LineCase{"csi_arrows", {{0ms, "AB\x1b[A\x1b[DC\r"}}, "ABC", 0},
        LineCase{"csi_modified_arrow", {{0ms, "A\x1b[1;5AB\r"}}, "AB", 0},
        LineCase{"csi_function_keys", {{0ms, "A\x1b[15~B\x1b[24;2~C\x1b[2~\r"}}, "ABC", 0},
        LineCase{"csi_linux_console_f1", {{0ms, "A\x1b[[AB\r"}}, "AB", 0},
        LineCase{"csi_rxvt_shifted_keys", {{0ms, "A\x1b[2$B\x1b[11^C\r"}}, "ABC", 0},
        LineCase{"ss3_keys", {{0ms, "A\x1bOPB\x1bOAC\x1bOS\r"}}, "ABC", 0},
        LineCase{"ss3_with_modifier", {{0ms, "A\x1bO5QB\r"}}, "AB", 0},
        // Cut into pieces that come a moment apart, each read by polls of its own.
        LineCase{"esc_then_the_rest", {{0ms, "AB\x1b"}, {20ms, "[D"}, {20ms, "C\r"}}, "ABC", 0},
        LineCase{"byte_by_byte",
                 {{0ms, "A\x1b"},
                  {10ms, "["},
                  {10ms, "1"},
                  {10ms, ";"},
                  {10ms, "5"},
                  {10ms, "C"},
                  {10ms, "B\r"}},
                 "AB",
                 0},
        // A lone ESC stays the Esc key, which a line ignores: what comes later is typed.
        LineCase{"lone_esc_then_bracket_later", {{0ms, "A\x1b"}, {500ms, "[AB\r"}}, "A[AB", 0},
        LineCase{"esc_before_a_letter", {{0ms, "A\x1bxB\r"}}, "AxB", 0},
        LineCase{"esc_esc_arrow", {{0ms, "A\x1b\x1b[AB\r"}}, "AB", 0},
        // A sequence left unfinished is dropped; what comes after its time is typed.
        LineCase{"unfinished_then_later_letter", {{0ms, "A\x1b[1;"}, {500ms, "B\r"}}, "AB", 0},
        // A control or DEL ends a sequence and is a key of its own.
        LineCase{"del_ends_a_sequence", {{0ms, "AB\x1b[2\x7f\r"}}, "A", 0},
        LineCase{"enter_ends_a_sequence", {{0ms, "AB\x1b[1\rC"}}, "AB", 0},
        // One that never ends is dropped at 32 bytes; the rest is typed.
        LineCase{"never_ends",
                 {{0ms, "\x1b[" + std::string(40, ';') + "A\r"}},
                 std::string(10, ';') + "A",
                 0},
        // The doorway form still ends the line as Enter and says which key it was.
        LineCase{"doorway_arrow", {{0ms, "AB" + nul_and('H') + "C\r"}}, "AB", 0x4800},
        LineCase{"doorway_after_esc", {{0ms, "AB\x1b" + nul_and('P')}}, "AB", 0x5000}),
    [](const auto& test) { return std::string(test.param.name); });

struct PollCase {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<std::uint16_t> keys;  // door_inkey's results other than 0, in order
  friend void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }
};

class CallerPoll : public CallerKeys, public ::testing::WithParamInterface<PollCase> {};

TEST_P(CallerPoll, ReportsKeysNotSequences) {
  const PollCase& c = GetParam();
  send(c.pieces);
  std::vector<std::uint16_t> keys;
  // Polls for two seconds of door time, well past the last piece and every wait.
  const pc::Nanoseconds until = call.now() + 2s;
  while (call.now() < until) {
    const std::uint16_t key = door_inkey();
    if (key == 0) continue;
    EXPECT_EQ(term.key_source, key_source_caller);
    keys.push_back(key);
  }
  EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallerPoll,
    ::testing::Values(
        PollCase{"lone_esc", {{0ms, "\x1b"}}, {0x1B}},
        PollCase{"lone_esc_then_keys_later", {{0ms, "\x1b"}, {300ms, "ab"}}, {0x1B, 'a', 'b'}},
        PollCase{"esc_esc", {{0ms, "\x1b\x1b"}}, {0x1B, 0x1B}},
        PollCase{"esc_then_a_letter_at_once", {{0ms, "\x1bx"}}, {0x1B, 'x'}},
        PollCase{"arrow_dropped", {{0ms, "\x1b[A"}, {100ms, "\x1bOBz"}}, {'z'}},
        PollCase{"unfinished_dropped", {{0ms, "\x1bO"}, {300ms, "P"}}, {'P'}},
        PollCase{"del_stays_del", {{0ms, "\x7f"}}, {0x7F}},
        PollCase{"doorway_key", {{0ms, nul_and('H')}}, {13}},
        PollCase{"nul_ends_a_sequence", {{0ms, "\x1b[1" + nul_and('K')}}, {13}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
