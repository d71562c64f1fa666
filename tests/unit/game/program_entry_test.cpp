// The program entry: start-up in its order, its failures (exit status 1, nothing drawn,
// one line on standard error), the daily count from the player's record, and the way out
// through the quit path with exit status 0, also when the call ends at a prompt (during a
// game too, which still counts and keeps its score), with the words for how each call
// ended.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "door/text.h"
#include "game/game_main.h"
#include "game/game_state.h"
#include "game/player_file.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "sysop/sysop_keys.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/game_call.h"

namespace {

using game_testing::run_program;
using game_testing::ScreenHistory;
using game_testing::shows;

// The vectors the door takes over while a call runs: timer tick, BIOS video, DOS, Ctrl-C.
constexpr std::array<std::uint8_t, 4> hooked_vectors = {0x08, 0x10, 0x21, 0x23};
static_assert(hooked_vectors.size() == 4);

std::array<pc::InterruptVector, 4> vectors_now() {
  std::array<pc::InterruptVector, 4> now{};
  for (std::size_t i = 0; i < hooked_vectors.size(); ++i)
    now[i] = pc::get_vector(hooked_vectors[i]);
  return now;
}

class ProgramEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset();
    h.keyboard.patience = std::chrono::seconds{30};
  }
  testing_support::DoorHarness h;
  ScreenHistory history{h};
};

// ---- Start-up failures ----

struct StartFailure {
  const char* name;
  std::vector<std::string> arguments;
  const char* drop_file;  // GENERIC.SYS written into the folder, or null for none
  int code;               // what door_open returned
  friend void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }
};

class StartUpFails : public ProgramEntry, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartUpFails, EndsWithStatusOne) {
  const StartFailure& failure = GetParam();
  if (failure.drop_file != nullptr) h.write_file("GENERIC.SYS", failure.drop_file);
  const auto before = vectors_now();

  ::testing::internal::CaptureStderr();
  const std::optional<int> status = run_program(failure.arguments);
  const std::string error = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 1);
  EXPECT_EQ(testing_support::screen_text(h.screen()),
            testing_support::screen_text(pc::TextScreen{}));
  EXPECT_EQ(h.screen().cursor_row(), 0);
  EXPECT_EQ(h.screen().cursor_column(), 0);
  EXPECT_TRUE(history.shots().empty());
  EXPECT_EQ(vectors_now(), before) << "a handler stayed installed";
  EXPECT_EQ(term.ansi_mode, 1) << "ANSI is switched on whatever door_open returned";
  EXPECT_EQ(error, std::string("ompair: cannot start the door: ") +
                       door_open_error_text(failure.code) + "\n");
  EXPECT_EQ(game_call_ended(), nullptr) << "no call took place";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFails,
    ::testing::Values(
        StartFailure{"NoArgument", {}, nullptr, open_result::unknown_name},
        StartFailure{"UnknownName", {"CALLER.TXT"}, nullptr, open_result::unknown_name},
        StartFailure{"MissingDropFile", {"GENERIC.SYS"}, nullptr, open_result::cannot_open},
        StartFailure{"EmptyDropFile", {"GENERIC.SYS"}, "", open_result::cannot_read}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- A whole local call ----

TEST_F(ProgramEntry, LocalCallShowsTitleThenMenuAndQuitsWithStatusZero) {
  h.write_file("GENERIC.SYS", game_testing::local_generic_sys);
  const auto before = vectors_now();
  h.keyboard.type("john doe\r");  // the name GENERIC.SYS leaves to the door to ask
  h.keyboard.type("\r");          // the title's Enter
  h.keyboard.type("q\r");

  EXPECT_EQ(run_program({"GENERIC.SYS"}), 0);

  EXPECT_STREQ(door_info.user_name, "JOHN DOE");
  EXPECT_EQ(call_clock.warn_minutes, 1);
  EXPECT_EQ(call_clock.timeout_minutes, 3);
  EXPECT_EQ(door_info.exit_colour, 7);
  EXPECT_EQ(door_info.offhook_on_carrier_loss, 1);
  EXPECT_EQ(term.ansi_mode, 1);
  // Cleared: at start-up, for the title, for the menu, on the way out.
  const auto& shots = history.shots();
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_TRUE(shows(shots[2].screen, "Ombrel - Pairquest"));
  EXPECT_TRUE(shows(shots[3].screen, "Ombrel Pairquest Main Menu"));
  EXPECT_FALSE(shows(shots[3].screen, "Ombrel - Pairquest"));
  // The way out: a clear screen and six line ends, then door exit's line end and closing
  // message on row 8, and every vector given back.
  pc::TextScreen closing;
  const std::string message = "Returning to system, Please wait...";
  for (std::size_t i = 0; i < message.size(); ++i) {
    closing.put(7, static_cast<int>(i), pc::Cell{static_cast<std::uint8_t>(message[i]), 0x07});
  }
  EXPECT_EQ(testing_support::screen_text(h.screen(), 1, 23),
            testing_support::screen_text(closing, 1, 23));
  EXPECT_EQ(vectors_now(), before);
}

// ---- The call ends while the door waits at a prompt ----

struct EndAtPrompt {
  const char* name;
  const char* keys;  // typed before the line drops
  bool menu_was_drawn;
  friend void PrintTo(const EndAtPrompt& c, std::ostream* os) { *os << c.name; }
};

class CallEndsAtPrompt : public ProgramEntry, public ::testing::WithParamInterface<EndAtPrompt> {};

TEST_P(CallEndsAtPrompt, QuitPathRunsWithStatusZero) {
  h.write_file("GENERIC.SYS", game_testing::local_generic_sys);
  const auto before = vectors_now();
  game_testing::CarrierDropsWhenIdle line(h);
  h.keyboard.type(GetParam().keys);

  EXPECT_EQ(run_program({"GENERIC.SYS"}), 0);

  // Once the call must end the screen is no longer cleared: what was last drawn stays.
  EXPECT_EQ(shows(h.screen(), "Ombrel Pairquest Main Menu"), GetParam().menu_was_drawn);
  EXPECT_EQ(shows(h.screen(), "Ombrel - Pairquest"), !GetParam().menu_was_drawn);
  EXPECT_EQ(vectors_now(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, CallEndsAtPrompt,
                         ::testing::Values(EndAtPrompt{"AtTheTitle", "john doe\r", false},
                                           EndAtPrompt{"AtTheMenu", "john doe\r\r", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- How the call ended ----

// Runs `action` once, when the door has waited a second with every typed key taken.
class WhenIdle final : public pc::HostEndpoint {
 public:
  WhenIdle(testing_support::DoorHarness& harness, std::function<void()> action)
      : harness_(harness), action_(std::move(action)) {
    harness_.machine.add_endpoint(*this);
  }
  ~WhenIdle() override { harness_.machine.remove_endpoint(*this); }
  WhenIdle(const WhenIdle&) = delete;
  WhenIdle& operator=(const WhenIdle&) = delete;
  bool pump() override {
    const pc::Nanoseconds now = harness_.clock.now();
    if (!harness_.keyboard.empty() || !harness_.machine.keys().empty()) {
      idle_since_ = now;
    } else if (action_ && now - idle_since_ >= std::chrono::seconds{1}) {
      const auto action = std::move(action_);
      action_ = nullptr;
      action();
      return true;
    }
    return false;
  }

 private:
  testing_support::DoorHarness& harness_;
  std::function<void()> action_;
  pc::Nanoseconds idle_since_{};
};

struct Ending {
  const char* name;
  const char* drop_file;
  const char* keys;                                            // typed ahead
  std::function<void(testing_support::DoorHarness&)> at_menu;  // once the door waits there
  bool usr_unopenable;
  const char* words;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class CallEnds : public ProgramEntry, public ::testing::WithParamInterface<Ending> {};

TEST_P(CallEnds, IsToldInWords) {
  const Ending& ending = GetParam();
  h.keyboard.patience = std::chrono::hours{1};
  h.write_file("GENERIC.SYS", ending.drop_file);
  if (ending.usr_unopenable) {
    std::filesystem::create_directory(std::filesystem::path(h.folder()) / "OmPair.USR");
  }
  h.keyboard.type(ending.keys);
  WhenIdle at_menu(h, ending.at_menu ? std::function<void()>([&] { ending.at_menu(h); })
                                     : std::function<void()>());

  EXPECT_EQ(run_program({"GENERIC.SYS"}), 0);
  ASSERT_NE(game_call_ended(), nullptr);
  EXPECT_STREQ(game_call_ended(), ending.words);
}

constexpr const char* one_minute_left = "SYSOP\r\nCOM0:\r\n1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CallEnds,
    ::testing::Values(
        Ending{"CallerQuits", game_testing::local_generic_sys, "john doe\r\rq\r", nullptr, false,
               "the caller quit"},
        Ending{"SysopPressesF8", game_testing::local_generic_sys, "john doe\r\r",
               [](testing_support::DoorHarness& harness) {
                 harness.keyboard.press(sysop_key_code::f8);
               },
               false, "the sysop ended the call"},
        // SIGINT and SIGTERM reach the machine as this Ctrl-Break (host/signals).
        Ending{"CtrlBreak", game_testing::local_generic_sys, "john doe\r\r",
               [](testing_support::DoorHarness& harness) { harness.machine.ctrl_break(); }, false,
               "Ctrl-Break (Ctrl-C, SIGINT or SIGTERM)"},
        // As the timer tick leaves it when the carrier is gone.
        Ending{"CarrierLost", game_testing::local_generic_sys, "john doe\r\r",
               [](testing_support::DoorHarness&) {
                 door_info.exit_reason = exit_reason_code::carrier_lost;
                 door_info.exit_requested = 1;
               },
               false, "carrier lost"},
        // As a drain that gave up on a blocked transmitter leaves it: door exit keeps the
        // normal reason and its message.
        Ending{"CarrierLostWhileBlocked", game_testing::local_generic_sys, "john doe\r\r",
               [](testing_support::DoorHarness&) {
                 serial_port.cts_blocked = 1;
                 serial_port.carrier_lost = 1;
                 door_info.exit_requested = 1;
               },
               false, "carrier lost"},
        Ending{"KeyboardTimeout", game_testing::local_generic_sys, "john doe\r\r", nullptr, false,
               "keyboard time-out"},
        Ending{"TimeExpired", one_minute_left, "john doe\r\r", nullptr, false, "time expired"},
        Ending{"PlayerFileCannotBeOpened", game_testing::local_generic_sys, "john doe\r", nullptr,
               true, "a file error (OmPair.USR or OmPair.SCR could not be opened)"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- The call ends during a game ----

// However the call ends while a game waits for the caller, the game counts and its score
// stays: the record is saved before the door closes. The caller has played one game today
// and has 20 points; at the answer prompt the unfinished answer is judged wrong (-5).
struct MidGame {
  const char* name;
  const char* drop_file;
  const char* keys;  // typed ahead: they bring the caller to a prompt of the game
  std::function<void(testing_support::DoorHarness&)> at_prompt;  // null: the clock ends it
  std::int32_t score_after;
  const char* words;
};

void PrintTo(const MidGame& ending, std::ostream* out) { *out << ending.name; }

class CallEndsMidGame : public ProgramEntry, public ::testing::WithParamInterface<MidGame> {};

std::string player_file_bytes(const char* name, const char* date, std::int16_t games,
                              std::int32_t score = 0);

TEST_P(CallEndsMidGame, TheGameCountsAndItsScoreStays) {
  const MidGame& ending = GetParam();
  h.keyboard.patience = std::chrono::hours{1};
  h.write_file("GENERIC.SYS", ending.drop_file);
  h.write_file("OmPair.CNF", "\r\n\r\n3\r\n");
  h.write_file("OmPair.ITM", "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ\r\n");
  h.write_file("OmPair.WRD", "PAIRS\r\n");
  h.write_file("OmPair.USR", player_file_bytes("JOHN DOE", "12/22/26", 1, 20));
  h.keyboard.type(ending.keys);
  WhenIdle at_prompt(h, ending.at_prompt ? std::function<void()>([&] { ending.at_prompt(h); })
                                         : std::function<void()>());

  EXPECT_EQ(run_program({"GENERIC.SYS"}), 0);

  ASSERT_NE(game_call_ended(), nullptr);
  EXPECT_STREQ(game_call_ended(), ending.words);
  EXPECT_EQ(h.read_file("OmPair.USR"),
            player_file_bytes("JOHN DOE", "12/22/26", 2, ending.score_after))
      << "the game of the call that ended is counted, with its score";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallEndsMidGame,
    ::testing::Values(
        MidGame{"CarrierLostAtTheSelection", game_testing::local_generic_sys, "john doe\r\rp\r",
                [](testing_support::DoorHarness&) {
                  door_info.exit_reason = exit_reason_code::carrier_lost;
                  door_info.exit_requested = 1;
                },
                20, "carrier lost"},
        MidGame{"CarrierLostAtTheSecondSelection", game_testing::local_generic_sys,
                "john doe\r\rp\r1\r",
                [](testing_support::DoorHarness&) {
                  door_info.exit_reason = exit_reason_code::carrier_lost;
                  door_info.exit_requested = 1;
                },
                20, "carrier lost"},
        MidGame{"SysopPressesF8", game_testing::local_generic_sys, "john doe\r\rp\r",
                [](testing_support::DoorHarness& harness) {
                  harness.keyboard.press(sysop_key_code::f8);
                },
                20, "the sysop ended the call"},
        // SIGINT and SIGTERM reach the machine as this Ctrl-Break (host/signals).
        MidGame{"CtrlBreak", game_testing::local_generic_sys, "john doe\r\rp\r",
                [](testing_support::DoorHarness& harness) { harness.machine.ctrl_break(); }, 20,
                "Ctrl-Break (Ctrl-C, SIGINT or SIGTERM)"},
        MidGame{"KeyboardTimeout", game_testing::local_generic_sys, "john doe\r\rp\r", nullptr, 20,
                "keyboard time-out"},
        MidGame{"TimeExpired", one_minute_left, "john doe\r\rp\r", nullptr, 20, "time expired"},
        MidGame{"CarrierLostAtTheAnswer", game_testing::local_generic_sys, "john doe\r\rp\rs\r",
                [](testing_support::DoorHarness&) {
                  door_info.exit_reason = exit_reason_code::carrier_lost;
                  door_info.exit_requested = 1;
                },
                15, "carrier lost"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- Today's count of games from the player's record ----

// OmPair.USR as the game keeps it: a header record, then the caller's.
std::string player_file_bytes(const char* name, const char* date, std::int16_t games,
                              std::int32_t score) {
  auto record = [](const char* record_name, const char* record_date, std::int16_t record_games,
                   std::int32_t record_score) {
    std::string bytes(41, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
      bytes[i] = static_cast<char>(static_cast<std::uint32_t>(record_score) >> (8 * i) & 0xFF);
    }
    std::memcpy(bytes.data() + 4, record_name, std::strlen(record_name));
    std::memcpy(bytes.data() + 30, record_date, std::strlen(record_date));
    bytes[39] = static_cast<char>(record_games & 0xFF);
    bytes[40] = static_cast<char>((record_games >> 8) & 0xFF);
    return bytes;
  };
  return record("OmPair player file header", "", 0, 0) + record(name, date, games, score);
}

struct DailyCount {
  const char* name;
  const char* record_date;  // the harness's day is 12/22/26
  std::int16_t record_games;
  bool refused;  // the first P of the call
  std::int16_t games_today;
  friend void PrintTo(const DailyCount& c, std::ostream* os) { *os << c.name; }
};

class DailyCountFromRecord : public ProgramEntry,
                             public ::testing::WithParamInterface<DailyCount> {};

TEST_P(DailyCountFromRecord, DecidesFirstPlay) {
  const DailyCount& count = GetParam();
  h.write_file("GENERIC.SYS", game_testing::local_generic_sys);
  h.write_file("OmPair.CNF", "\r\n\r\n3\r\n");
  h.write_file("OmPair.USR", player_file_bytes("JOHN DOE", count.record_date, count.record_games));
  // The same, in memory, for as long as the loaders leave it to the test.
  game_state.games_per_day = 3;
  copy_text(player_file.record.name, "JOHN DOE");
  copy_text(player_file.record.last_game_date, count.record_date);
  player_file.record.games_that_day = count.record_games;
  h.keyboard.type("john doe\r\rp\r");

  EXPECT_EQ(run_program({"GENERIC.SYS"}), std::nullopt) << "waits at the menu again";

  bool refused = false;
  bool started = false;
  for (const auto& shot : history.shots()) {
    refused = refused || shows(shot.screen, "Thats All Try Again Tommorrow");
    started = started || shows(shot.screen, "Selecting Word, Please Wait");
  }
  EXPECT_EQ(refused, count.refused);
  EXPECT_EQ(started, !count.refused);
  EXPECT_EQ(game_state.games_today, count.games_today);
  if (std::strcmp(count.record_date, "12/22/26") != 0) {
    EXPECT_EQ(player_file.record.games_that_day, 0) << "a record of another day starts afresh";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DailyCountFromRecord,
    ::testing::Values(DailyCount{"TodayUsedUp", "12/22/26", 3, true, 4},
                      // A damaged count at the top: it stays there
                      // and the game is refused.
                      DailyCount{"CountAtTheTop", "12/22/26", 32767, true, 32767},
                      DailyCount{"AnotherDayAnyCount", "12/21/26", 3, false, 1},
                      DailyCount{"NeverPlayed", "00:00:00", 0, false, 1}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
