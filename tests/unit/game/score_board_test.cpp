// The score board: OmPair.SCR written anew from the best 100 of all records of
// OmPair.USR, highest score first, scores of 0 and 1 (the header's among them) and void
// records left out, each name padded to 30 columns, then shown on the screen; names whose
// bytes a terminal would act on reach the caller with stand-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "door/text.h"
#include "game/game_state.h"
#include "game/player_file.h"
#include "game/player_record.h"
#include "platform/uart16550.h"
#include "tests/support/door_harness.h"
#include "tests/support/scripted_line.h"
#include "tests/unit/game/game_call.h"
#include "tests/unit/game/other_node.h"

namespace {

using game_testing::run_program;
using game_testing::shows;

std::string record(const char* name, std::int32_t score, std::int16_t games = 1) {
  PlayerRecord r = player_disk::new_record(name);
  r.score = score;
  r.games_that_day = games;
  const auto bytes = player_disk::encode(r);
  return {bytes.begin(), bytes.end()};
}

// The text with each line feed as CR LF, as a text-mode write leaves it on disk.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Records 1 to 100: the header, callers of every kind, fillers of score 0. Past them, 50
// more, one with the highest score of all.
std::string hundred_and_fifty_records() {
  const auto header = player_disk::encode(player_disk::header_record());
  std::string file(header.begin(), header.end());
  file += record("ALICE", 120) + record("BOB", 0) + record("CAROL", 1) + record("DAVE", 35) +
          record("EVE", 70000) + record("JOHN SMITH", 35) + record("VOID", 999, -1) +
          record("ABCDEFGHIJKLMNOPQRSTUVWXY", 2);
  for (int slot = 10; slot <= 100; ++slot) file += record("FILLER", 0);
  file += record("LATECOMER", 99999);
  for (int slot = 102; slot <= 150; ++slot) file += record("FILLER", 0);
  return file;
}

// The board for the records above: the caller in slot 101 at the top, EVE's score above
// 32767 in full, equal scores in the order of the file, JOHN SMITH's 10 characters
// followed by 20 spaces, a name of 25 by 5.
const std::string golden_board = with_crlf(R"(

                      Ombrel Pairquest Score Board 

                     Name                          Score
                     ___________________________________

                     LATECOMER                     99999
                     EVE                           70000
                     ALICE                         120
                     DAVE                          35
                     JOHN SMITH                    35
                     ABCDEFGHIJKLMNOPQRSTUVWXY     2
)");

TEST(ScoreBoard, WritesAllRecordsByScoreAndShowsThem) {
  game_reset();
  testing_support::DoorHarness h;
  h.keyboard.patience = std::chrono::seconds{30};
  h.write_file("GENERIC.SYS", game_testing::local_generic_sys);
  const std::string players = hundred_and_fifty_records();
  h.write_file("OmPair.USR", players);
  h.write_file("OmPair.SCR", "the board as it was last shown, longer than the new one\r\n");
  // The name, the title's Enter, S on the menu; then the board waits for Enter.
  game_testing::TypesWhenAsked sysop(h, {"john doe\r", "\r", "s\r"});

  EXPECT_EQ(run_program({"GENERIC.SYS"}), std::nullopt);

  ASSERT_TRUE(sysop.done());
  EXPECT_EQ(h.read_file("OmPair.SCR"), golden_board);
  EXPECT_EQ(h.read_file("OmPair.USR").substr(0, players.size()), players)
      << "the board only reads the player file";
  EXPECT_TRUE(shows(h.screen(), "Ombrel Pairquest Score Board"));
  EXPECT_TRUE(shows(h.screen(), "EVE                           70000"));
  EXPECT_TRUE(shows(h.screen(), "LATECOMER                     99999"));
  EXPECT_TRUE(shows(h.screen(), "Press (Enter) to continue:"));
}

// More callers above 1 than the board lists: the best 100 of them, wherever they stand in
// the file. 150 callers score 2 to 151 in the order of the file, after 1700 fillers of
// score 0 (past the last slot a 16-bit offset reaches); the board lists 151 down to 52.
TEST(ScoreBoard, ListsTheBestHundredOfAll) {
  game_reset();
  testing_support::DoorHarness h;
  h.keyboard.patience = std::chrono::seconds{30};
  h.write_file("GENERIC.SYS", game_testing::local_generic_sys);
  const auto header = player_disk::encode(player_disk::header_record());
  std::string players(header.begin(), header.end());
  for (int slot = 2; slot <= 1700; ++slot) players += record("FILLER", 0);
  std::string board =
      "\n\n                      Ombrel Pairquest Score Board \n\n"
      "                     Name                          Score\n"
      "                     ___________________________________\n\n";
  for (int score = 2; score <= 151; ++score) {
    players += record(("CALLER " + std::to_string(score)).c_str(), score);
  }
  for (int score = 151; score >= 52; --score) {
    const std::string name = "CALLER " + std::to_string(score);
    board += std::string(21, ' ') + name + std::string(30 - name.size(), ' ') +
             std::to_string(score) + "\n";
  }
  h.write_file("OmPair.USR", players);
  // No paging: the board is longer than a screen.
  game_testing::TypesWhenAsked sysop(h, {"john doe\r", "\r", "s ns\r"});

  EXPECT_EQ(run_program({"GENERIC.SYS"}), std::nullopt);

  ASSERT_TRUE(sysop.done());
  EXPECT_EQ(h.read_file("OmPair.SCR"), with_crlf(board));
}

// A record another node saves while the board is read, under its lock, half of it on disk
// for 200 ms: the board waits for it and lists it as saved, never the half (the score's low
// byte alone would read 88); a caller past the last slot a 16-bit offset reaches is listed
// too.
TEST(ScoreBoard, WaitsForARecordAnotherNodeIsSaving) {
  game_reset();
  testing_support::DoorHarness h;
  h.keyboard.patience = std::chrono::seconds{30};
  const auto header = player_disk::encode(player_disk::header_record());
  std::string players(header.begin(), header.end());
  for (int slot = 2; slot <= 1700; ++slot) players += record("FILLER", 0);
  constexpr std::size_t saved_at = 999 * player_disk::record_size;  // slot 1000
  players.replace(saved_at, player_disk::record_size, record("CALLER A", 50));
  players.replace(1649 * player_disk::record_size, player_disk::record_size,
                  record("CALLER B", 60));
  h.write_file("OmPair.USR", players);
  ASSERT_NO_FATAL_FAILURE(game_testing::open_local_call(h));
  const std::string saved = record("CALLER A", 7000);
  game_testing::OtherNode other;
  game_testing::WatchedFiles watched(h);
  const auto at = static_cast<std::uint32_t>(saved_at);
  const auto length = static_cast<std::uint32_t>(player_disk::record_size);
  pc::Nanoseconds started{};
  bool released = false;
  watched.before_read = [&](int read) {
    if (read == 1) {
      started = h.clock.now();
      ASSERT_TRUE(other.lock(at, length));
      ASSERT_TRUE(other.write(at, saved.substr(0, 1)));
    }
    if (!released && h.clock.now() - started >= std::chrono::milliseconds{200}) {
      ASSERT_TRUE(other.write(at + 1, saved.substr(1)));
      ASSERT_TRUE(other.unlock(at, length));
      released = true;
    }
  };

  EXPECT_EQ(game_testing::run_until_done([] {
              show_score_board();
              return -1;
            }),
            std::nullopt)
      << "the board waits for Enter";

  EXPECT_TRUE(released);
  EXPECT_EQ(h.read_file("OmPair.SCR"),
            with_crlf("\n\n                      Ombrel Pairquest Score Board \n\n"
                      "                     Name                          Score\n"
                      "                     ___________________________________\n\n"
                      "                     CALLER A                      7000\n"
                      "                     CALLER B                      60\n"));
}

// Names a drop file could have brought in (or a caller typed at the name prompt): a cursor
// move, a window title set by OSC and ended by BEL, the 8-bit CSI 9Bh with a DEL. Each
// byte a terminal could act on stands as '?' on the board; a code page 437 letter from
// A0h on (Ñ) stays, and the stored names keep their bytes.
TEST(ScoreBoard, ControlBytesInNamesReachNoCallerAsControls) {
  game_reset();
  testing_support::DoorHarness h;
  h.keyboard.patience = std::chrono::seconds{30};
  testing_support::ScriptedLine line{h.clock};
  pc::Uart16550 uart{h.machine, 0x3F8, 4, line, pc::UartConfig{}};
  h.write_file("GENERIC.SYS", "SYSOP\r\nCOM1:\r\n60\r\n");
  const auto header = player_disk::encode(player_disk::header_record());
  const std::string players = std::string(header.begin(), header.end()) +
                              record("\x1b[25;1HMALLORY", 300) +
                              record("\x1b]0;PWNED\x07TRUDY", 200) +
                              record(
                                  "\x9b"
                                  "2J\x7f"
                                  "EVE",
                                  100) +
                              record(
                                  "PE\xa5"
                                  "A",
                                  50);
  h.write_file("OmPair.USR", players);
  game_testing::TypesWhenAsked sysop(h, {"john doe\r", "\r", "s\r"});

  EXPECT_EQ(run_program({"GENERIC.SYS"}), std::nullopt);

  ASSERT_TRUE(sysop.done());
  const std::string& sent = line.sent();
  for (const char* raw : {"\x1b[25;1H", "\x1b]", "\x07", "\x9b", "\x7f"}) {
    EXPECT_EQ(sent.find(raw), std::string::npos)
        << "a name's control bytes went to the caller: " << testing::PrintToString(raw);
  }
  for (const char* shown :
       {"?[25;1HMALLORY                300", "?]0;PWNED?TRUDY               200",
        "?2J?EVE                       100",
        "PE\xa5"
        "A                          50"}) {
    EXPECT_NE(sent.find(shown), std::string::npos) << shown;
  }
  EXPECT_TRUE(shows(h.screen(), "?[25;1HMALLORY                300"));
  EXPECT_TRUE(shows(h.screen(), "?]0;PWNED?TRUDY               200"));
  EXPECT_TRUE(shows(h.screen(), "?2J?EVE                       100"));
  EXPECT_TRUE(shows(h.screen(), "PE\u00d1A                          50"));
  EXPECT_EQ(h.read_file("OmPair.USR").substr(0, players.size()), players)
      << "the stored names keep their bytes";
}

}  // namespace
