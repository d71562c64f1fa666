// The player file: the record's 41 bytes, the caller's record found or added at start-up
// (only a stored name equal to the caller's, an empty or torn file, the last slot a 16-bit
// offset reaches), the record written back after a game with this call's changes applied
// to what another call of the same caller saved meanwhile, and the fatal error when a
// player file cannot be opened, which ends the call with exit status 0.
#include "game/player_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "door/door_info.h"
#include "door/text.h"
#include "game/game_state.h"
#include "game/player_record.h"
#include "platform/pc.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"
#include "tests/unit/game/game_call.h"
#include "tests/unit/game/other_node.h"

namespace {

using game_testing::run_program;
using game_testing::run_until_done;

constexpr std::size_t record_size = player_disk::record_size;

PlayerRecord make_record(const char* name, std::int32_t score, const char* date = "00:00:00",
                         std::int16_t games = 0) {
  PlayerRecord record = player_disk::new_record(name);
  record.score = score;
  std::memset(record.last_game_date, 0, sizeof record.last_game_date);
  copy_text(record.last_game_date, date);
  record.games_that_day = games;
  return record;
}

std::string bytes_of(const PlayerRecord& record) {
  const auto bytes = player_disk::encode(record);
  return {bytes.begin(), bytes.end()};
}

std::string header_bytes() { return bytes_of(player_disk::header_record()); }

// A file of the header and `count` - 1 other callers (PLAYER 2, PLAYER 3, ...).
std::string file_of(int count) {
  std::string file = header_bytes();
  for (int slot = 2; slot <= count; ++slot) {
    file += bytes_of(make_record(("PLAYER " + std::to_string(slot)).c_str(), slot));
  }
  return file;
}

// ---- The record on disk ----

struct RecordLayout {
  const char* name;
  PlayerRecord record;
  std::string bytes;
  friend void PrintTo(const RecordLayout& c, std::ostream* os) { *os << c.name; }
};

class RecordBytes : public ::testing::TestWithParam<RecordLayout> {};

TEST_P(RecordBytes, EncodesAndDecodesBack) {
  const RecordLayout& layout = GetParam();
  ASSERT_EQ(layout.bytes.size(), record_size);
  EXPECT_EQ(bytes_of(layout.record), layout.bytes);
  player_disk::RecordBytes raw{};
  std::memcpy(raw.data(), layout.bytes.data(), record_size);
  const PlayerRecord back = player_disk::decode(raw);
  EXPECT_EQ(back.score, layout.record.score);
  EXPECT_EQ(std::memcmp(back.name, layout.record.name, sizeof back.name), 0);
  EXPECT_EQ(std::memcmp(back.last_game_date, layout.record.last_game_date, 9), 0);
  EXPECT_EQ(back.games_that_day, layout.record.games_that_day);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBytes,
    ::testing::Values(RecordLayout{"Caller", make_record("JOHN", 70000, "12/22/26", 258),
                                   std::string("\x70\x11\x01\x00JOHN", 8) + std::string(22, '\0') +
                                       std::string("12/22/26\0\x02\x01", 11)},
                      RecordLayout{"Header", player_disk::header_record(),
                                   std::string(4, '\0') + "OmPair player file header" +
                                       std::string(1, '\0') + std::string(9, '\0') +
                                       std::string(2, '\0')},
                      RecordLayout{"NegativeGamesIsVoid", make_record("", 1, "", -1),
                                   std::string("\x01", 1) + std::string(38, '\0') + "\xFF\xFF"}),
    [](const auto& test) { return std::string(test.param.name); });

// A stored name is the caller's only when it equals the caller's name cut to the 25
// characters a record holds, byte for byte but for blanks at the end (the padding of a
// PCBOARD.SYS name): case counts, as the name comes from the BBS.
TEST(RecordMatches, OnlyAnEqualNameIsTheCallers) {
  struct Case {
    const char* stored;
    const char* caller;
    bool matches;
  };
  const std::array<Case, 11> cases{{
      {"JOHN DOE", "JOHN DOE ", true},
      {"JOHN DOE ", "JOHN DOE", true},
      {"JOHN DOE", " JOHN DOE", false},
      {"JOHN", "JOHN", true},
      {"JOHN", "JOHNNY B", false},
      {"JOHN", "JOHN DOE", false},
      {"JOHN DOE", "JOHN", false},
      {"john doe", "JOHN DOE", false},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", true},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", false},
      {"", "JOHN", false},
  }};
  for (const Case& c : cases) {
    EXPECT_EQ(player_disk::record_matches(make_record(c.stored, 5), c.caller), c.matches)
        << "stored \"" << c.stored << "\", caller \"" << c.caller << "\"";
  }
}

TEST(RecordBytes, AVoidRecordIsNoOnesAndTheHeaderIsNoOnes) {
  EXPECT_FALSE(player_disk::record_matches(make_record("JOHN", 5, "12/22/26", -1), "JOHN"));
  EXPECT_FALSE(
      player_disk::record_matches(player_disk::header_record(), "OmPair player file header"));
}

// ---- compare_scores ----

TEST(CompareScores, HigherScoreSortsFirst) {
  struct Case {
    std::int32_t first, second;
    int sign;
  };
  constexpr std::array<Case, 5> cases{
      {{120, 35, -1}, {35, 120, 1}, {7, 7, 0}, {0, 2147483647, 1}, {2147483647, 0, -1}}};
  for (const Case& c : cases) {
    const int result = compare_scores(make_record("A", c.first), make_record("B", c.second));
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.first << " vs " << c.second;
  }
}

// ---- A local call of JOHN DOE ----

class PlayerFileCall : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset();
    h.keyboard.patience = std::chrono::seconds{30};
    h.write_file("GENERIC.SYS", game_testing::local_generic_sys);
  }
  // The call up to the title screen, where the door waits for Enter: by then the
  // caller's record has been found or added. The wait there used up the keyboard's
  // patience; what the test runs next gets more.
  void start_call() {
    h.keyboard.type("john doe\r");
    ASSERT_EQ(run_program({"GENERIC.SYS"}), std::nullopt);
    h.keyboard.patience = std::chrono::minutes{30};
  }
  std::string usr() const { return h.read_file("OmPair.USR"); }
  // OmPair.USR replaced by a folder of that name: it exists, but no file can be opened.
  void make_usr_unopenable() {
    const auto path = std::filesystem::path(h.folder()) / "OmPair.USR";
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
  }

  testing_support::DoorHarness h;
};

// ---- Finding or adding the caller's record ----

struct FileAtStart {
  const char* name;
  bool exists;
  std::string file;
  std::int16_t slot;       // the caller's
  std::int32_t score;      // found in the record
  std::string file_after;  // what the file then holds
  friend void PrintTo(const FileAtStart& c, std::ostream* os) { *os << c.name; }
};

class FindsRecord : public PlayerFileCall, public ::testing::WithParamInterface<FileAtStart> {};

TEST_P(FindsRecord, TakesTheCallersSlot) {
  const FileAtStart& start = GetParam();
  if (start.exists) h.write_file("OmPair.USR", start.file);
  start_call();

  EXPECT_EQ(player_file.player_slot, start.slot);
  EXPECT_EQ(player_file.record.score, start.score);
  EXPECT_EQ(usr(), start.file_after);
  EXPECT_EQ(usr().size() % record_size, 0u);

  // The next call of the same caller finds the same record, whatever the file held.
  player_file_reset();
  find_player_record();
  EXPECT_EQ(player_file.player_slot, start.slot);
  EXPECT_EQ(usr(), start.file_after);
}

const std::string john_doe = bytes_of(make_record("JOHN DOE", 0));
const std::string alice = bytes_of(make_record("ALICE", 40, "12/01/26", 2));
const std::string torn_john = bytes_of(make_record("JOHN DOE", 900, "12/21/26", 3));

INSTANTIATE_TEST_SUITE_P(
    Cases, FindsRecord,
    ::testing::Values(
        FileAtStart{"MissingFileGetsTheHeader", false, "", 2, 0, header_bytes() + john_doe},
        FileAtStart{"EmptyFileGetsTheHeader", true, "", 2, 0, header_bytes() + john_doe},
        FileAtStart{"SameNameMatches", true,
                    header_bytes() + alice + bytes_of(make_record("JOHN DOE", 77)), 3, 77,
                    header_bytes() + alice + bytes_of(make_record("JOHN DOE", 77))},
        // JOHN is another caller, whose score JOHN DOE must not play on with.
        FileAtStart{"StoredNameThatBeginsTheCallersDoesNot", true,
                    header_bytes() + alice + bytes_of(make_record("JOHN", 77)), 4, 0,
                    header_bytes() + alice + bytes_of(make_record("JOHN", 77)) + john_doe},
        FileAtStart{"LongerStoredNameDoesNot", true,
                    header_bytes() + bytes_of(make_record("JOHN DOE JR", 77)), 3, 0,
                    header_bytes() + bytes_of(make_record("JOHN DOE JR", 77)) + john_doe},
        FileAtStart{"EmptyStoredNameMatchesNone", true,
                    header_bytes() + bytes_of(make_record("", 66)), 3, 0,
                    header_bytes() + bytes_of(make_record("", 66)) + john_doe},
        // A torn last record (the file's length is no multiple of 41) is left as it is,
        // completed so that it reads as void, and the caller goes into the slot after it,
        // even when the torn bytes hold the caller's whole name.
        FileAtStart{
            "TornInTheScore", true, header_bytes() + alice + torn_john.substr(0, 3), 4, 0,
            header_bytes() + alice + torn_john.substr(0, 3) + std::string(38, '\xFF') + john_doe},
        FileAtStart{
            "TornAfterTheName", true, header_bytes() + alice + torn_john.substr(0, 35), 4, 0,
            header_bytes() + alice + torn_john.substr(0, 35) + std::string(6, '\xFF') + john_doe},
        FileAtStart{
            "TornInTheGamesCount", true, header_bytes() + alice + torn_john.substr(0, 40), 4, 0,
            header_bytes() + alice + torn_john.substr(0, 40) + std::string(1, '\xFF') + john_doe}),
    [](const auto& test) { return std::string(test.param.name); });

// Two nodes starting on a new file must not both start it afresh: the file is created
// only where none is (DOS's create-new), so the second cannot cut off what the first added.
TEST_F(PlayerFileCall, CreatingTheFileNeverCutsShortOneThatIsThere) {
  h.write_file("OmPair.USR", header_bytes() + alice);
  const auto again = pc::files().create_new("OmPair.USR", pc::Sharing::deny_none);
  EXPECT_EQ(again.error, pc::DosError::file_exists);
  EXPECT_EQ(usr(), header_bytes() + alice);
}

// ---- Saving after a game ----

TEST_F(PlayerFileCall, SaveWritesTodayAndTheCountIntoTheCallersSlotOnly) {
  h.write_file("OmPair.USR", header_bytes() + alice +
                                 bytes_of(make_record("JOHN DOE", 30, "12/21/26", 4)) +
                                 bytes_of(make_record("ZED", 9)));
  start_call();
  ASSERT_EQ(player_file.player_slot, 3);
  EXPECT_EQ(game_state.games_today, 0) << "a record of another day starts the day afresh";
  count_started_game();
  player_file.record.score = 86;

  save_player_record();

  EXPECT_EQ(usr(), header_bytes() + alice + bytes_of(make_record("JOHN DOE", 86, "12/22/26", 1)) +
                       bytes_of(make_record("ZED", 9)));
}

// ---- Another call of the same caller saves while this one plays ----

// The caller's record when this call starts, what another call of the same caller (a call
// back while this door is still ending, or a second node) saves while this one waits at
// the menu, and what this call's game does: solved before any turn (55 points for PAIRS)
// or one wrong answer (-5) and quit. The call's day is 12/22/26.
struct Overlap {
  const char* name;
  PlayerRecord at_start;
  PlayerRecord other_call_saved;  // score 0 and no name: no other call
  bool solves;
  PlayerRecord after;
  std::int16_t games_today_after;
  friend void PrintTo(const Overlap& c, std::ostream* os) { *os << c.name; }
};

class OverlappingCalls : public PlayerFileCall, public ::testing::WithParamInterface<Overlap> {};

TEST_P(OverlappingCalls, NeitherCallsUpdateIsLost) {
  const Overlap& c = GetParam();
  const std::string zed = bytes_of(make_record("ZED", 9));
  h.write_file("OmPair.CNF", "\r\n\r\n3\r\n");
  h.write_file("OmPair.ITM", "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ\r\n");
  h.write_file("OmPair.WRD", "PAIRS\r\n");
  h.write_file("OmPair.USR", header_bytes() + alice + bytes_of(c.at_start) + zed);
  const auto other_call_saves = [&] {
    if (c.other_call_saved.name[0] == '\0') return;
    std::string file = usr();
    file.replace(2 * record_size, record_size, bytes_of(c.other_call_saved));
    h.write_file("OmPair.USR", file);
  };
  std::vector<game_testing::TypesWhenAsked::Step> steps{
      {"john doe\r", {}}, {"\r", {}}, {"p\r", other_call_saves}, {"s\r", {}}};
  if (c.solves) {
    steps.push_back({"PAIRS\r", {}});
  } else {
    steps.push_back({"WRONG\r", {}});
    steps.push_back({"q\r", {}});
  }
  game_testing::TypesWhenAsked caller(h, steps);

  EXPECT_EQ(run_program({"GENERIC.SYS"}), std::nullopt) << "waits at the menu again";

  ASSERT_TRUE(caller.done());
  EXPECT_EQ(usr(), header_bytes() + alice + bytes_of(c.after) + zed);
  EXPECT_EQ(player_file.record.score, c.after.score) << "the record in memory is the one saved";
  EXPECT_EQ(game_state.games_today, c.games_today_after);
}

const PlayerRecord no_other_call{};

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlappingCalls,
    ::testing::Values(Overlap{"NoOtherCall", make_record("JOHN DOE", 30, "12/21/26", 4),
                              no_other_call, true, make_record("JOHN DOE", 85, "12/22/26", 1), 1},
                      // The other call won 50 points in one game; this one lost 5 in its game.
                      Overlap{"OtherCallSavedToday", make_record("JOHN DOE", 30, "12/22/26", 1),
                              make_record("JOHN DOE", 80, "12/22/26", 2), false,
                              make_record("JOHN DOE", 75, "12/22/26", 3), 3},
                      // Read as a record of the day before: the other call's game is today's first.
                      Overlap{"OtherCallStartedTheDay", make_record("JOHN DOE", 30, "12/21/26", 4),
                              make_record("JOHN DOE", 80, "12/22/26", 1), true,
                              make_record("JOHN DOE", 135, "12/22/26", 2), 2},
                      // A call that began after midnight saved first: its day stays with its count,
                      // and this call's game, of a day that is over, adds only its points.
                      Overlap{"OtherCallBeganAfterMidnight",
                              make_record("JOHN DOE", 30, "12/22/26", 1),
                              make_record("JOHN DOE", 40, "12/23/26", 1), true,
                              make_record("JOHN DOE", 95, "12/23/26", 1), 2},
                      // A call that began before midnight saved after this one started: its count
                      // is of the day before, so today's count starts from this call's game.
                      Overlap{"OtherCallOfTheDayBefore", make_record("JOHN DOE", 0),
                              make_record("JOHN DOE", 20, "12/21/26", 5), true,
                              make_record("JOHN DOE", 75, "12/22/26", 1), 1},
                      Overlap{"PenaltyStopsAtZero", make_record("JOHN DOE", 10, "12/22/26", 1),
                              make_record("JOHN DOE", 3, "12/22/26", 2), false,
                              make_record("JOHN DOE", 0, "12/22/26", 3), 3},
                      // A damaged record at the top of both fields: nothing wraps round.
                      Overlap{"TopOfTheRanges", make_record("JOHN DOE", 30, "12/22/26", 1),
                              make_record("JOHN DOE", 2147483600, "12/22/26", 32767), true,
                              make_record("JOHN DOE", 2147483647, "12/22/26", 32767), 32767}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- The last slot a 16-bit offset reaches ----

struct FullFile {
  const char* name;
  int records;        // in the file before the call, the header included
  int caller_at;      // the slot of JOHN DOE's record in it, 0 for none
  std::int16_t slot;  // what the call takes
  friend void PrintTo(const FullFile& c, std::ostream* os) { *os << c.name; }
};

class SixteenBitOffsets : public PlayerFileCall, public ::testing::WithParamInterface<FullFile> {};

TEST_P(SixteenBitOffsets, StopsAtSlot1599) {
  const FullFile& full = GetParam();
  std::string file = file_of(full.records);
  if (full.caller_at > 0) {
    file.replace(static_cast<std::size_t>(full.caller_at - 1) * record_size, record_size,
                 bytes_of(make_record("JOHN DOE", 500)));
  }
  h.write_file("OmPair.USR", file);
  start_call();
  ASSERT_EQ(player_file.player_slot, full.slot);
  std::string expected = usr();
  count_started_game();
  player_file.record.score = 555;

  save_player_record();

  if (full.slot > 0) {
    expected.replace(static_cast<std::size_t>(full.slot - 1) * record_size, record_size,
                     bytes_of(make_record("JOHN DOE", 555, "12/22/26", 1)));
  }
  EXPECT_EQ(usr(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SixteenBitOffsets,
                         ::testing::Values(FullFile{"NewCallerGetsLastSlot", 1598, 0, 1599},
                                           FullFile{"CallerInTheLastSlot", 1599, 1599, 1599},
                                           FullFile{"NoSlotLeftForANewCaller", 1599, 0, 0},
                                           FullFile{"RecordPastTheLastSlot", 1601, 1600, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Reading the file in pieces while other nodes write it ----

// The search by itself on a call already open (JOHN DOE), the door's reads of OmPair.USR
// watched and another node on the file beside it.
class SharedFile : public PlayerFileCall {
 protected:
  void open_call() { ASSERT_NO_FATAL_FAILURE(game_testing::open_local_call(h)); }
  // The search; nothing when it ran through, else the status it stopped the program with.
  std::optional<int> find() {
    const auto status = run_until_done([] {
      find_player_record();
      return -1;
    });
    return status == -1 ? std::nullopt : status;
  }
  static std::uint32_t offset_of(int slot) {
    return static_cast<std::uint32_t>(slot - 1) * static_cast<std::uint32_t>(record_size);
  }
};

struct PieceEdge {
  const char* name;
  int records;        // whole records in the file, the header included
  int caller_at;      // the slot of JOHN DOE's record in it, 0 for none
  std::size_t torn;   // bytes of a torn record after them
  std::int16_t slot;  // what the search takes
  friend void PrintTo(const PieceEdge& c, std::ostream* os) { *os << c.name; }
};

class ReadInPieces : public SharedFile, public ::testing::WithParamInterface<PieceEdge> {};

// Records on either side of where one read's piece ends and the next begins, and a file
// that ends there, whole or torn: each found or added where a read of each record would.
TEST_P(ReadInPieces, FindsTheSlotAReadPerRecordFinds) {
  const PieceEdge& c = GetParam();
  std::string file = file_of(c.records);
  if (c.caller_at > 0) {
    file.replace(static_cast<std::size_t>(c.caller_at - 1) * record_size, record_size,
                 bytes_of(make_record("JOHN DOE", 500)));
  }
  file += torn_john.substr(0, c.torn);
  h.write_file("OmPair.USR", file);
  open_call();
  game_testing::WatchedFiles watched(h);

  ASSERT_EQ(find(), std::nullopt);

  EXPECT_EQ(player_file.player_slot, c.slot);
  EXPECT_EQ(player_file.record.score, c.caller_at > 0 ? 500 : 0);
  EXPECT_EQ(usr().size(), static_cast<std::size_t>(std::max(c.records, int{c.slot})) * record_size);
  EXPECT_EQ(usr().substr(0, file.size()), file) << "no record there is written over";
  EXPECT_LE(watched.reads(), 16) << "a few reads for the whole file, not one per record";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadInPieces,
                         ::testing::Values(PieceEdge{"SecondSlot", 1599, 2, 0, 2},
                                           PieceEdge{"Slot512", 1599, 512, 0, 512},
                                           PieceEdge{"Slot513", 1599, 513, 0, 513},
                                           PieceEdge{"Slot1025", 1599, 1025, 0, 1025},
                                           PieceEdge{"LastSlot", 1599, 1599, 0, 1599},
                                           PieceEdge{"NewCallerAfter512", 512, 0, 0, 513},
                                           PieceEdge{"TornRecordAfter512", 512, 0, 10, 514},
                                           PieceEdge{"TornRecordAfter1023", 1023, 0, 40, 1025}),
                         [](const auto& test) { return std::string(test.param.name); });

// Another node writes a record under its lock while the search reads: half the record
// is on disk when the search first reads the file, the rest 200 ms later, then the lock
// goes. The search waits for the record and takes it whole, never the half.
struct WriteMeanwhile {
  const char* name;
  int records;      // in the file, the header included
  int written_at;   // the slot the other node writes
  int caller_at;    // JOHN DOE's slot before it, 0 for none
  std::size_t cut;  // bytes of the record on disk while the lock is held
  friend void PrintTo(const WriteMeanwhile& c, std::ostream* os) { *os << c.name; }
};

class WrittenWhileRead : public SharedFile, public ::testing::WithParamInterface<WriteMeanwhile> {};

TEST_P(WrittenWhileRead, TheSearchTakesTheWholeRecord) {
  const WriteMeanwhile& c = GetParam();
  std::string file = file_of(c.records);
  if (c.caller_at > 0) {
    file.replace(static_cast<std::size_t>(c.caller_at - 1) * record_size, record_size,
                 bytes_of(make_record("JOHN DOE", 10, "12/01/26", 1)));
  }
  h.write_file("OmPair.USR", file);
  open_call();
  const std::string saved = bytes_of(make_record("JOHN DOE", 4444, "12/21/26", 2));
  game_testing::OtherNode other;
  ASSERT_TRUE(other.is_open());
  game_testing::WatchedFiles watched(h);
  const std::uint32_t at = offset_of(c.written_at);
  pc::Nanoseconds started{};
  bool released = false;
  watched.before_read = [&](int read) {
    if (read == 1) {
      started = h.clock.now();
      ASSERT_TRUE(other.lock(at, record_size));
      ASSERT_TRUE(other.write(at, saved.substr(0, c.cut)));
    }
    if (!released && h.clock.now() - started >= std::chrono::milliseconds{200}) {
      ASSERT_TRUE(other.write(at + static_cast<std::uint32_t>(c.cut), saved.substr(c.cut)));
      ASSERT_TRUE(other.unlock(at, record_size));
      released = true;
    }
  };

  ASSERT_EQ(find(), std::nullopt);

  EXPECT_TRUE(released);
  EXPECT_EQ(player_file.player_slot, c.written_at);
  EXPECT_EQ(bytes_of(player_file.record), saved);
  EXPECT_GE(h.clock.now() - started, std::chrono::milliseconds{200}) << "the search waited";
  EXPECT_EQ(usr().size(), static_cast<std::size_t>(std::max(c.records, c.written_at)) * record_size)
      << "no record of the caller's added";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenWhileRead,
    ::testing::Values(
        // A save of the caller's record in the second piece: its score is on disk, its date
        // and count are not.
        WriteMeanwhile{"ASaveOfTheCallersRecord", 1599, 700, 700, 20},
        // An append of the caller's record at the end: the name is whole before the rest.
        WriteMeanwhile{"AnAppendOfTheCallersRecord", 600, 601, 0, 30}),
    [](const auto& test) { return std::string(test.param.name); });

// A lock another node holds on a record after the caller's, in the same piece, for all
// of the search: the caller's record is had at once, as a read of each record has it,
// and the search neither waits for the lock nor gives up on it.
TEST_F(SharedFile, ALockPastTheCallersRecordIsNotWaitedFor) {
  std::string file = file_of(1599);
  file.replace(99 * record_size, record_size, bytes_of(make_record("JOHN DOE", 500)));
  h.write_file("OmPair.USR", file);
  open_call();
  game_testing::OtherNode other;
  ASSERT_TRUE(other.lock(offset_of(300), record_size));
  const pc::Nanoseconds started = h.clock.now();

  ASSERT_EQ(find(), std::nullopt);

  EXPECT_EQ(player_file.player_slot, 100);
  EXPECT_EQ(player_file.record.score, 500);
  EXPECT_LT(h.clock.now() - started, std::chrono::milliseconds{55}) << "no tick waited";
}

// Records another node appends while the search reads: between two of its pieces, or
// after it has read to the end and is about to add the caller. The caller's record
// among them is found, and no second one is added.
struct Growth {
  const char* name;
  bool after_the_end;  // else before the door's second read of the file
  int records_added;   // the caller's the last of them
  friend void PrintTo(const Growth& c, std::ostream* os) { *os << c.name; }
};

class GrowsWhileRead : public SharedFile, public ::testing::WithParamInterface<Growth> {};

TEST_P(GrowsWhileRead, FindsTheCallerAppendedMeanwhile) {
  const Growth& c = GetParam();
  constexpr int records = 600;
  h.write_file("OmPair.USR", file_of(records));
  open_call();
  std::string added;
  for (int slot = records + 1; slot < records + c.records_added; ++slot) {
    added += bytes_of(make_record(("LATE " + std::to_string(slot)).c_str(), 3));
  }
  added += bytes_of(make_record("JOHN DOE", 321));
  game_testing::OtherNode other;
  game_testing::WatchedFiles watched(h);
  bool appended = false;
  const auto append = [&] {
    if (appended) return;
    appended = true;
    const std::uint32_t end = offset_of(records + 1);
    const auto range = static_cast<std::uint32_t>(added.size());
    ASSERT_TRUE(other.lock(end, range));
    ASSERT_TRUE(other.write(end, added));
    ASSERT_TRUE(other.unlock(end, range));
  };
  if (c.after_the_end) {
    watched.before_length = append;
  } else {
    watched.before_read = [&](int read) {
      if (read == 2) append();
    };
  }

  ASSERT_EQ(find(), std::nullopt);

  ASSERT_TRUE(appended);
  const int slot = records + c.records_added;
  EXPECT_EQ(player_file.player_slot, slot);
  EXPECT_EQ(player_file.record.score, 321);
  EXPECT_EQ(usr(), file_of(records) + added);
}

INSTANTIATE_TEST_SUITE_P(Cases, GrowsWhileRead,
                         ::testing::Values(Growth{"BetweenPieces", false, 600},
                                           Growth{"AfterTheEnd", true, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- A player file that cannot be opened ----

struct Unopenable {
  const char* name;
  bool at_start_up;       // OmPair.USR unopenable before the call, else after start-up
  bool board_unopenable;  // OmPair.SCR cannot be created
  void (*action)();       // what runs into it after start-up
  const char* message;
  friend void PrintTo(const Unopenable& c, std::ostream* os) { *os << c.name; }
};

class FatalFileError : public PlayerFileCall, public ::testing::WithParamInterface<Unopenable> {};

TEST_P(FatalFileError, EndsAfterTheMessage) {
  const Unopenable& c = GetParam();
  if (c.board_unopenable) {
    std::filesystem::create_directory(std::filesystem::path(h.folder()) / "OmPair.SCR");
  }
  std::optional<int> status;
  pc::Nanoseconds started{};
  if (c.at_start_up) {
    make_usr_unopenable();
    h.keyboard.type("john doe\r");
    started = h.clock.now();
    status = run_program({"GENERIC.SYS"});
  } else {
    start_call();
    if (!c.board_unopenable) make_usr_unopenable();
    started = h.clock.now();
    status = run_until_done([&] {
      c.action();
      return -1;
    });
  }

  EXPECT_EQ(status, 0);
  // Five line ends, then (80 - 38) / 2 spaces before the message and its line feed.
  EXPECT_EQ(testing_support::row_text(h.screen(), 6), std::string(21, ' ') + c.message);
  // Four line ends after the message's own, then door exit's line end and its message.
  EXPECT_EQ(testing_support::row_text(h.screen(), 12), "Returning to system, Please wait...");
  EXPECT_GE(h.clock.now() - started, std::chrono::milliseconds{3000});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FatalFileError,
    ::testing::Values(Unopenable{"AtStartUp", true, false, nullptr,
                                 "Error in opening the OmPair.USR file."},
                      Unopenable{"OnSave", false, false, save_player_record,
                                 "Error in opening the OmPair.USR file."},
                      Unopenable{"OnTheScoreBoard", false, false, show_score_board,
                                 "Error in opening the OmPair.USR file."},
                      Unopenable{"ScoreBoardNotCreated", false, true, show_score_board,
                                 "Error in opening the OmPair.SCR file."}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
