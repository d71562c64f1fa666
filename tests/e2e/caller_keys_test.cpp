// The caller's Backspace, cursor and function keys at the game's three prompts (the menu,
// the selection and the answer) on the real program and a real line. Backspace comes as
// DEL (7Fh, as xterm, tmux, PuTTY and Debian's telnet send it) or as BS, the cursor and
// function keys as escape sequences (CSI: ESC [ A, ESC [ 15 ~, ESC [ 1;5 C; SS3: ESC O P,
// ESC O A) or in the doorway form (NUL and a scan code). What the door shows next tells
// what it acted on: only what the caller meant to type.
//
// The caller is on a raw pty that the test, as the BBS, hands the door as its controlling
// terminal and its standard input and output (COM1 on STDIO), or is a telnet client on the
// door's TCP-LISTEN line. The word file holds one word, so the right answer is known.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/pty_host.h"
#include "tests/support/telnet_caller.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Clock;
using testing_support::DoorProcess;
using testing_support::eventually;
using testing_support::file_text;
using testing_support::PtyHost;
using testing_support::TelnetCaller;
using testing_support::TempDir;

// A bound only against a door that never shows what a step waits for.
constexpr std::chrono::milliseconds step_wait = 20s;

// --- The caller --------------------------------------------------------------------------

// The caller's side of the line: keys in, the door's output read up to a text.
class Caller {
 public:
  virtual ~Caller() = default;
  // Sends the keys; false when the line is gone.
  virtual bool send(std::string_view keys) = 0;
  // Reads until one of `texts` comes after what was seen so far: the index of the first to
  // come, or nothing when none came in time or the line ended.
  virtual std::optional<std::size_t> sees_first(const std::vector<std::string>& texts) = 0;
  virtual const std::string& transcript() const = 0;
};

// The door on a raw pty that is its controlling terminal, COM1 on STDIO, as a BBS runs it.
class PtyCaller : public Caller {
 public:
  PtyCaller(const std::string& folder, const std::string& drop_file)
      : host_(OMPAIR_PROGRAM, folder, drop_file, {{"OMPAIR_COM1", "STDIO"}}) {}
  bool started() const { return host_.started(); }
  bool send(std::string_view keys) override { return host_.send(keys); }
  std::optional<std::size_t> sees_first(const std::vector<std::string>& texts) override {
    return host_.sees_first(texts, step_wait);
  }
  const std::string& transcript() const override { return host_.transcript(); }

 private:
  PtyHost host_;
};

// The door on a TCP-LISTEN line with telnet, and a telnet client connected to it.
class TelnetLineCaller : public Caller {
 public:
  TelnetLineCaller(const std::string& folder, const std::string& drop_file)
      : port_(testing_support::free_port()),
        door_(OMPAIR_PROGRAM, folder, drop_file,
              {{"OMPAIR_COM1", "TCP-LISTEN:" + std::to_string(port_) + ",telnet"}}) {
    const std::string errors = folder + "/stderr";
    connected_ = door_.started() && eventually([&] {
                   return file_text(errors).find("waits for a caller") != std::string::npos;
                 }) &&
                 line_.connect(static_cast<std::uint16_t>(port_));
  }
  bool started() const { return connected_; }
  bool send(std::string_view keys) override { return line_.send(keys); }
  std::optional<std::size_t> sees_first(const std::vector<std::string>& texts) override {
    const auto deadline = Clock::now() + step_wait;
    for (;;) {
      if (const auto found = testing_support::first_of(line_.transcript(), texts, seen_)) {
        seen_ = found->at + texts[found->index].size();
        return found->index;
      }
      if (Clock::now() >= deadline || !line_.read_some(deadline)) return std::nullopt;
    }
  }
  const std::string& transcript() const override { return line_.transcript(); }

 private:
  int port_;
  DoorProcess door_;
  TelnetCaller line_;
  bool connected_ = false;
  std::size_t seen_ = 0;
};

enum class LineKind : std::uint8_t { pty, telnet };

void PrintTo(LineKind line, std::ostream* out) {
  *out << (line == LineKind::pty ? "pty" : "telnet");
}

// --- The table ---------------------------------------------------------------------------

enum class Prompt : std::uint8_t { menu, selection, answer };

// What the caller sends at the prompt, what the door must show next, and what it shows
// instead when it acted on something else.
struct Step {
  std::string keys;
  std::string shown;
  std::vector<std::string> instead;
};

struct KeyCase {
  const char* name;
  Prompt prompt;
  std::vector<Step> steps;
};

void PrintTo(const KeyCase& key_case, std::ostream* out) { *out << key_case.name; }

const std::string help = "How to Play";  // OmPair.HLP's title
const std::string score_board = "Score Board";
const std::string menu_prompt = "Enter Command?";
const std::string first_pick = "(Selection #1)";
const std::string second_pick = "(Selection #2)";
const std::string judged_right = "Correct for";
const std::string judged_wrong = "Wrong, You Lose";

// At the menu, H: the help, not the score board (an S left in the line) nor the menu again
// (a command the door does not know).
Step shows_help(std::string keys) { return {std::move(keys), help, {score_board, menu_prompt}}; }
// At the selection, square 5: it opens and the second selection is asked for (not the
// first again: a selection the door ignored).
Step opens_five(std::string keys) { return {std::move(keys), second_pick, {first_pick}}; }
// 5 once more: already open, so ignored; had another square (15, 1) opened, 5 would be the
// second selection and the first would be asked for next.
const Step five_again{"5\r", second_pick, {first_pick}};
// At the answer: ORANGE judged right, or the line as it stood judged wrong.
Step right_answer(std::string keys) { return {std::move(keys), judged_right, {judged_wrong}}; }
Step wrong_answer(std::string keys) { return {std::move(keys), judged_wrong, {judged_right}}; }

// The Backspace key of most terminals (BS is "\b").
const std::string del = "\x7f";

// NUL and a scan code. The keys before it are never a bare Enter: on a telnet line a NUL
// right after a CR is the client's Enter (CR NUL), not a key.
std::string doorway(char scan) { return std::string(1, '\0') + scan; }

const std::vector<KeyCase> key_cases{
    {"menu_del", Prompt::menu, {shows_help("S" + del + "H\r")}},
    {"menu_bs", Prompt::menu, {shows_help("S\bH\r")}},
    {"menu_csi_up", Prompt::menu, {shows_help("\x1b[AH\r")}},
    {"menu_csi_f5", Prompt::menu, {shows_help("\x1b[15~H\r")}},
    {"menu_ss3_f1", Prompt::menu, {shows_help("\x1bOPH\r")}},
    {"menu_ss3_up", Prompt::menu, {shows_help("\x1bOAH\r")}},
    // The doorway Up (scan 48h, an H) ends the line as Enter: P starts a game; had the NUL
    // been lost, PH would wait in the line.
    {"menu_doorway_up", Prompt::menu, {{"P" + doorway('H'), first_pick, {help, menu_prompt}}}},

    {"selection_del", Prompt::selection, {opens_five("1" + del + "5\r"), five_again}},
    {"selection_bs", Prompt::selection, {opens_five("1\b5\r"), five_again}},
    {"selection_csi_up", Prompt::selection, {opens_five("\x1b[A5\r"), five_again}},
    {"selection_csi_ctrl_right", Prompt::selection, {opens_five("\x1b[1;5C5\r"), five_again}},
    {"selection_csi_f5", Prompt::selection, {opens_five("\x1b[15~5\r"), five_again}},
    {"selection_ss3_f2", Prompt::selection, {opens_five("\x1bOQ5\r"), five_again}},
    {"selection_ss3_up", Prompt::selection, {opens_five("\x1bOA5\r"), five_again}},
    // The doorway Down (scan 50h, a P) ends the line 5 as Enter.
    {"selection_doorway_down", Prompt::selection, {opens_five("5" + doorway('P')), five_again}},

    // ORANGX, Backspace, E is ORANGE.
    {"answer_del", Prompt::answer, {right_answer("ORANGX" + del + "E\r")}},
    {"answer_bs", Prompt::answer, {right_answer("ORANGX\bE\r")}},
    {"answer_csi_right", Prompt::answer, {right_answer("ORA\x1b[CNGE\r")}},
    {"answer_csi_ctrl_left", Prompt::answer, {right_answer("OR\x1b[1;5DANGE\r")}},
    {"answer_csi_f5", Prompt::answer, {right_answer("ORAN\x1b[15~GE\r")}},
    {"answer_ss3_f1", Prompt::answer, {right_answer("ORANG\x1bOPE\r")}},
    {"answer_ss3_up", Prompt::answer, {right_answer("O\x1bOARANGE\r")}},
    // A typo erased with DEL and an arrow inside the word.
    {"answer_del_and_arrow", Prompt::answer, {right_answer("ORX" + del + "A\x1b[DNG\x1bODE\r")}},
    // The doorway Right (scan 4Dh, an M) ends the answer as Enter: ORA is judged.
    {"answer_doorway_right", Prompt::answer, {wrong_answer("ORA" + doorway('M'))}},
};

// --- The call ----------------------------------------------------------------------------

class CallerKeys : public ::testing::TestWithParam<std::tuple<KeyCase, LineKind>> {
 protected:
  // The door's folder: the sample data with one word, and a remote PCBOARD.SYS on COM1.
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
    std::ofstream(dir.path() + "/OmPair.WRD", std::ios::binary) << "ORANGE\r\n";
    const std::string drop = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
    ASSERT_FALSE(drop.empty());
    std::ofstream(dir.path() + "/PCBOARD.SYS", std::ios::binary) << drop;
  }

  // Starts the door on `line` with its caller.
  void call(LineKind line) {
    if (line == LineKind::pty) {
      auto pty = std::make_unique<PtyCaller>(dir.path(), "PCBOARD.SYS");
      ASSERT_TRUE(pty->started());
      caller = std::move(pty);
    } else {
      auto telnet = std::make_unique<TelnetLineCaller>(dir.path(), "PCBOARD.SYS");
      ASSERT_TRUE(telnet->started()) << file_text(dir.path() + "/stderr");
      caller = std::move(telnet);
    }
  }

  // Sends the keys and reads on to what the door shows next.
  void expect_step(const Step& step) {
    std::vector<std::string> texts{step.shown};
    texts.insert(texts.end(), step.instead.begin(), step.instead.end());
    const std::size_t before = caller->transcript().size();
    ASSERT_TRUE(caller->send(step.keys));
    const auto first = caller->sees_first(texts);
    ASSERT_TRUE(first) << "nothing the step waits for came: " << shown_after(before);
    EXPECT_EQ(texts[*first], step.shown) << shown_after(before);
  }

  // Brings the caller to `prompt` with plain keys.
  void reach(Prompt prompt) {
    ASSERT_TRUE(caller->sees_first({"Press (Enter) to continue"})) << caller->transcript();
    ASSERT_NO_FATAL_FAILURE(expect_step({"\r", menu_prompt, {}}));
    if (prompt == Prompt::menu) return;
    ASSERT_NO_FATAL_FAILURE(expect_step({"p\r", first_pick, {}}));
    if (prompt == Prompt::selection) return;
    ASSERT_NO_FATAL_FAILURE(expect_step({"s\r", "Enter your Complete Answer", {}}));
  }

  // What the door sent from `at` on, control bytes shown as escapes.
  std::string shown_after(std::size_t at) const {
    std::string shown;
    for (const char byte : caller->transcript().substr(at)) {
      const auto code = static_cast<unsigned char>(byte);
      if (code >= 0x20 && code < 0x7F) {
        shown += byte;
      } else {
        static constexpr char digits[] = "0123456789abcdef";
        shown += std::string("\\x") + digits[code >> 4] + digits[code & 0xF];
      }
    }
    return "\n" + shown + "\nstandard error:\n" + file_text(dir.path() + "/stderr");
  }

  TempDir dir{"ompair-caller-keys"};
  std::unique_ptr<Caller> caller;
};

TEST_P(CallerKeys, ActsOnWhatWasMeant) {
  const KeyCase& key_case = std::get<0>(GetParam());
  ASSERT_NO_FATAL_FAILURE(call(std::get<1>(GetParam())));
  ASSERT_NO_FATAL_FAILURE(reach(key_case.prompt));
  for (const Step& step : key_case.steps) ASSERT_NO_FATAL_FAILURE(expect_step(step));
}

INSTANTIATE_TEST_SUITE_P(Cases, CallerKeys,
                         ::testing::Combine(::testing::ValuesIn(key_cases),
                                            ::testing::Values(LineKind::pty, LineKind::telnet)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == LineKind::pty ? "_pty" : "_telnet");
                         });

}  // namespace
