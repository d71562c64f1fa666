// The caller's Backspace, cursor and function keys at the game's three prompts, on a call
// over COM1: the menu, the selection and the answer. Backspace comes as DEL or BS, the
// keys as escape sequences (CSI and SS3, with parameters, whole or in pieces) or in the
// doorway form (NUL and a scan code), and the line the game acts on holds only what the
// caller meant to type.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "door/text.h"
#include "game/banner.h"
#include "game/board.h"
#include "game/config.h"
#include "game/main_menu.h"
#include "game/player_file.h"
#include "game/solve.h"
#include "platform/uart16550.h"
#include "serial/comm.h"
#include "term/output.h"
#include "tests/support/scripted_line.h"
#include "tests/unit/game/board_call.h"

namespace {

using namespace std::chrono_literals;

enum class Prompt { menu, selection, answer };

// Bytes the caller sends `after` the previous piece (the first: as the prompt is reached).
struct Piece {
  std::chrono::milliseconds after;
  std::string bytes;
};

struct PromptCase {
  const char* name;
  Prompt prompt;
  std::vector<Piece> pieces;
  // The menu: 1 when it quit to the BBS. The selection: the square open afterwards (0 for
  // none). The answer: the score afterwards, from 20 (ORANGE right: 76, wrong: 15).
  int outcome;
  friend void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }
};

// The board's call, moved to COM1 with a caller on the line.
class CallerAtPrompt : public board_testing::BoardCall,
                       public ::testing::WithParamInterface<PromptCase> {
 protected:
  void SetUp() override {
    BoardCall::SetUp();
    h.keyboard.patience = 20s;
    door_comm_close();
    door_info.local_mode = 0;
    door_info.port_number = 1;
    door_comm_open(1);
    for (int square = 1; square <= 21; ++square) {
      copy_text(board.square_item[square], "ITEM" + std::to_string(square));
    }
    copy_text(game_data.puzzle_word, "ORANGE");
    build_banner();
    player_file.record.score = 20;
  }
  void TearDown() override {
    h.keyboard.patience = 24h;  // the close pumps too, after a run that waited its patience
    door_info.exit_requested = 1;
    door_comm_close();
  }
  void send(const std::vector<Piece>& pieces) {
    pc::Nanoseconds at = h.clock.now();
    for (const Piece& piece : pieces) {
      at += piece.after;
      line.deliver_at(at, piece.bytes);
    }
  }
  std::vector<int> open_squares() const {
    std::vector<int> open;
    for (int square = 1; square <= 21; ++square) {
      if (board.square_open[square] != 0) open.push_back(square);
    }
    return open;
  }

  testing_support::ScriptedLine line{h.clock};
  pc::Uart16550 uart{h.machine, 0x3F8, 4, line, pc::UartConfig{}};
};

std::string nul_and(char scan) { return std::string(1, '\0') + scan; }

TEST_P(CallerAtPrompt, ActsOnWhatWasMeant) {
  const PromptCase& c = GetParam();
  send(c.pieces);
  switch (c.prompt) {
    case Prompt::menu:
      // Q quits to the BBS; the menu otherwise waits at its prompt for more, or H's
      // display (there is no help file) for Enter.
      EXPECT_EQ(run([] { run_main_menu(); }), c.outcome == 1);
      break;
    case Prompt::selection:
      door_color(7);
      draw_board();
      EXPECT_FALSE(run([] { play_turns(); }));
      EXPECT_EQ(open_squares(), c.outcome == 0 ? std::vector<int>{} : std::vector<int>{c.outcome});
      break;
    case Prompt::answer:
      door_color(7);
      draw_board();
      EXPECT_TRUE(run([] { solve_puzzle(); }));
      EXPECT_EQ(player_file.record.score, c.outcome);
      break;
  }
}

constexpr int right = 76, wrong = 15;

INSTANTIATE_TEST_SUITE_P(
    Cases, CallerAtPrompt,
    ::testing::Values(
        // At the menu H, Backspace, Q is Q (not the help), whichever byte the Backspace key
        // sends.
        PromptCase{"menu_del", Prompt::menu, {{0ms, "H\x7fQ\r"}}, 1},
        PromptCase{"menu_bs", Prompt::menu, {{0ms, "H\bQ\r"}}, 1},
        PromptCase{"menu_csi_arrow", Prompt::menu, {{0ms, "\x1b[AQ\r"}}, 1},
        PromptCase{"menu_ss3_f1", Prompt::menu, {{0ms, "\x1bOPQ\r"}}, 1},
        PromptCase{"menu_arrow_in_pieces", Prompt::menu, {{0ms, "\x1b"}, {20ms, "[DQ\r"}}, 1},
        // The doorway form ends the line (the menu is drawn again), and Q then quits.
        PromptCase{"menu_doorway_arrow", Prompt::menu, {{0ms, nul_and('H') + "Q\r"}}, 1},
        PromptCase{"selection_del",
                   Prompt::selection,
                   {{0ms,
                     "1\x7f"
                     "5\r"}},
                   5},
        PromptCase{"selection_bs", Prompt::selection, {{0ms, "1\b5\r"}}, 5},
        PromptCase{"selection_csi_arrow", Prompt::selection, {{0ms, "\x1b[A5\r"}}, 5},
        PromptCase{"selection_csi_modified", Prompt::selection, {{0ms, "\x1b[1;5C5\r"}}, 5},
        PromptCase{"selection_ss3_f2", Prompt::selection, {{0ms, "\x1bOQ5\r"}}, 5},
        PromptCase{"selection_f5_in_pieces",
                   Prompt::selection,
                   {{0ms, "\x1b["}, {20ms, "15"}, {20ms, "~5\r"}},
                   5},
        PromptCase{"selection_doorway_arrow", Prompt::selection, {{0ms, nul_and('P') + "5\r"}}, 5},
        // SPAGHETTX, Backspace, I is SPAGHETTI: here ORANGX, Backspace, E is ORANGE.
        PromptCase{"answer_del",
                   Prompt::answer,
                   {{0ms,
                     "ORANGX\x7f"
                     "E\r"}},
                   right},
        PromptCase{"answer_bs", Prompt::answer, {{0ms, "ORANGX\bE\r"}}, right},
        PromptCase{"answer_csi_arrow", Prompt::answer, {{0ms, "ORA\x1b[CNGE\r"}}, right},
        PromptCase{"answer_csi_modified", Prompt::answer, {{0ms, "OR\x1b[1;5DANGE\r"}}, right},
        PromptCase{"answer_csi_f5", Prompt::answer, {{0ms, "ORAN\x1b[15~GE\r"}}, right},
        PromptCase{"answer_ss3_f2", Prompt::answer, {{0ms, "ORANG\x1bOQE\r"}}, right},
        PromptCase{"answer_arrow_in_pieces",
                   Prompt::answer,
                   {{0ms, "ORA\x1b"}, {20ms, "["}, {20ms, "CNGE\r"}},
                   right},
        // The doorway form still ends the answer as Enter: ORA is judged, and is wrong.
        PromptCase{"answer_doorway_arrow", Prompt::answer, {{0ms, "ORA" + nul_and('M')}}, wrong}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
