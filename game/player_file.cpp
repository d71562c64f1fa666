#include "game/player_file.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "door/door_info.h"
#include "game/game_state.h"
#include "game/player_record.h"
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
  for (int round = 0; round < append_rounds; ++round) {
    // Slots past the last one a 16-bit offset reaches are never read: the caller could
    // not be written back there.
    while (scanned < player_disk::max_slots) {
      PlayerRecord record;
      const user_file::Read read = user_file::read_slot(handle, scanned + 1, record);
      if (read == user_file::Read::failed) stop_with(handle);
      if (read == user_file::Read::end) break;
      ++scanned;
      if (player_disk::record_matches(record, door_info.user_name)) {
        player_file.record = record;
        player_file.player_slot = scanned;
        user_file::close(handle);
        return;
      }
    }
    const PlayerRecord fresh = player_disk::new_record(door_info.user_name);
    std::int16_t slot = 0;
    switch (user_file::append(handle, scanned, fresh, slot)) {
      case user_file::Append::appended:
        player_file.record = fresh;
        player_file.player_slot = slot;
        user_file::close(handle);
        return;
      case user_file::Append::full:
        // No slot left: the caller plays, but nothing is written back (slot 0), so no
        // record is ever written at an offset that wrapped round onto another's.
        player_file.record = fresh;
        player_file.player_slot = 0;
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

void save_player_record() {
  if (player_file.player_slot == 0) return;  // a full file took no record of this caller
  PlayerRecord& record = player_file.record;
  // A count run past 32767 would read back as negative, which marks a void record.
  record.games_that_day = game_state.games_today >= 0 ? game_state.games_today
                                                      : std::numeric_limits<std::int16_t>::max();
  std::memcpy(record.last_game_date, door_info.call_date, sizeof record.last_game_date);
  pc::FileHandle handle = 0;
  if (!user_file::open(handle)) user_file::stop_on_open_error();
  // A write that fails even after waiting out other nodes' locks has nowhere to go: the
  // in-memory record stays, and the next game's save tries again.
  (void)user_file::write_slot(handle, player_file.player_slot, record);
  user_file::close(handle);
}
