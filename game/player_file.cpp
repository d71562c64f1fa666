#include "game/player_file.h"

#include <cstdint>
#include <cstring>

#include "door/door_info.h"
#include "game/game_state.h"
#include "game/player_record.h"
#include "game/record_update.h"
#include "game/saturating.h"
#include "game/user_file.h"
#include "platform/pc.h"

PlayerFile player_file;

namespace {

// Enough rounds of scanning and appending for every record the file can hold to arrive
// while the caller's is being added, and for some waits on other nodes' appends.
constexpr int append_rounds = player_disk::max_slots + 200;

// Closes the file and stops with the open error: the file could not be used.
[[noreturn]] void stop_with(pc::FileHandle handle) {
  user_file::close(handle);
  user_file::stop_on_open_error();
}

// The caller's record from now on: as found in (or added to) the file.
void take_record(const PlayerRecord& record, std::int16_t slot) {
  player_file.record = record;
  player_file.stored = record;
  player_file.player_slot = slot;
}

// The record to write over `stored_now`, the caller's record as the file holds it at the
// save: this call's changes since it last read or wrote the record, applied to it. A
// slot that no longer holds the caller's record (a file replaced meanwhile) gets the
// record as this call knows it.
PlayerRecord record_to_write(const PlayerRecord* stored_now) {
  const PlayerRecord& mine = player_file.record;
  const PlayerRecord& base = player_file.stored;
  const record_update::Changes changes{static_cast<std::int64_t>(mine.score) - base.score,
                                       player_file.games_unsaved};
  const bool still_the_callers = stored_now != nullptr &&
                                 player_disk::is_caller_record(*stored_now) &&
                                 std::strncmp(stored_now->name, mine.name, sizeof mine.name) == 0;
  return record_update::apply(still_the_callers ? *stored_now : base, changes, door_info.call_date);
}

}  // namespace

// Back to the state at program start: no record, no slot, no message.
void player_file_reset() { player_file = PlayerFile{}; }

void create_user_file() {
  if (pc::files().exists(user_file::path)) return;
  // Created only when no file is there, even at this moment: two nodes starting at once on
  // a new file must not both start it afresh, the second cutting off what the first added.
  const auto created = pc::files().create_new(user_file::path, pc::Sharing::deny_none);
  if (!created.ok()) return;  // find_player_record reports a file that is not there
  // A node that found the file empty meanwhile wrote this same header before its record.
  (void)user_file::write_slot(created.value, 1, player_disk::header_record());
  user_file::close(created.value);
}

void find_player_record() {
  pc::FileHandle handle = 0;
  if (!user_file::open(handle)) user_file::stop_on_open_error();
  std::int16_t scanned = 0;
  // Slots past the last one a 16-bit offset reaches are never read: the caller could
  // not be written back there.
  user_file::RecordScan scan(handle, static_cast<std::uint32_t>(player_disk::max_slots));
  for (int round = 0; round < append_rounds; ++round) {
    while (scanned < player_disk::max_slots) {
      PlayerRecord record;
      const user_file::Read read = scan.read(static_cast<std::uint32_t>(scanned), record);
      if (read == user_file::Read::failed) stop_with(handle);
      if (read == user_file::Read::end) break;
      ++scanned;
      if (player_disk::record_matches(record, door_info.user_name)) {
        take_record(record, scanned);
        user_file::close(handle);
        return;
      }
    }
    const PlayerRecord fresh = player_disk::new_record(door_info.user_name);
    std::int16_t slot = 0;
    switch (user_file::append(handle, scanned, fresh, slot)) {
      case user_file::Append::appended:
        take_record(fresh, slot);
        user_file::close(handle);
        return;
      case user_file::Append::full:
        // No slot left: the caller plays, but nothing is written back (slot 0), so no
        // record is ever written at an offset that wrapped round onto another's.
        take_record(fresh, 0);
        user_file::close(handle);
        return;
      case user_file::Append::failed:
        stop_with(handle);
      case user_file::Append::grown:
        break;  // scan what was added, then try again
    }
  }
  stop_with(handle);
}

void count_started_game() {
  player_file.games_unsaved = saturating_add16(player_file.games_unsaved, 1);
}

bool player_record_unsaved() { return player_file.games_unsaved != 0; }

void save_player_record() {
  if (player_file.player_slot == 0) return;  // a full file took no record of this caller
  pc::FileHandle handle = 0;
  if (!user_file::open(handle)) user_file::stop_on_open_error();
  // Read and written under one lock: another node's save of the same record (the same
  // caller on two nodes, or calling back while this door is still ending) comes wholly
  // before or after, and its changes stay in what this one writes.
  PlayerRecord written;
  const bool saved =
      user_file::update_slot(handle, player_file.player_slot, record_to_write, written);
  user_file::close(handle);
  // A write that fails even after waiting out other nodes' locks has nowhere to go: the
  // changes stay pending in memory, and the next save tries again.
  if (!saved) return;
  player_file.games_unsaved = 0;
  player_file.record = written;
  player_file.stored = written;
  // Today's count as the file now holds it, other calls' games among them; a count of a
  // later day than this call's leaves the call's own as it is.
  if (std::strncmp(written.last_game_date, door_info.call_date, 8) == 0 &&
      written.games_that_day > game_state.games_today) {
    game_state.games_today = written.games_that_day;
  }
}
