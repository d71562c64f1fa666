#include "game/user_file.h"

#include <algorithm>
#include <span>
#include <vector>

#include "door/text.h"
#include "game/player_record.h"
#include "platform/pc.h"

namespace user_file {

namespace {

using pc::DosError;
using player_disk::record_size;

// The record's length as DOS counts file positions.
constexpr auto record_bytes = static_cast<std::uint32_t>(record_size);

// Records per DOS read of a scan: 20,992 bytes, within the 65,535 one read can take;
// a full file of 1,599 records is four reads.
constexpr std::uint32_t piece_records = 512;

// One timer tick between tries, for at most 10 seconds: far longer than any node keeps a
// record locked (one write), short enough that a crashed node's lock does not hang a call.
constexpr unsigned retry_wait_ms = 55;
constexpr unsigned retry_span_ms = 10'000;
constexpr int retry_limit = static_cast<int>(retry_span_ms / retry_wait_ms);

// Byte offset of a 1-based slot, computed in 16 bits (every slot up to max_slots fits:
// see player_record.h).
std::uint32_t slot_offset(std::int16_t slot) {
  return static_cast<std::uint16_t>((slot - 1) * static_cast<int>(record_bytes));
}

// Runs `step` again after a tick for as long as another node's lock refuses it.
template <class Step>
DosError retry_while_locked(Step step) {
  DosError error = step();
  for (int tries = 1; error == DosError::lock_violation && tries < retry_limit; ++tries) {
    pc::delay_ms(retry_wait_ms);
    error = step();
  }
  return error;
}

// Writes all of `bytes` at `offset`; false when the write fails or falls short.
bool write_at(pc::FileHandle handle, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
  if (!pc::files().seek(handle, offset, pc::SeekOrigin::start).ok()) return false;
  std::size_t written = 0;
  const DosError error = retry_while_locked([&] {
    const auto result = pc::files().write(handle, bytes);
    written = result.value;
    return result.error;
  });
  return error == DosError::none && written == bytes.size();
}

// Reads the record at byte `offset`, waiting out another node's lock of it.
Read read_at(pc::FileHandle handle, std::uint32_t offset, PlayerRecord& record) {
  player_disk::RecordBytes bytes{};
  std::size_t got = 0;
  const DosError error = retry_while_locked([&] {
    const auto sought = pc::files().seek(handle, offset, pc::SeekOrigin::start);
    if (!sought.ok()) return sought.error;
    const auto result = pc::files().read(handle, bytes);
    got = result.value;
    return result.error;
  });
  if (error != DosError::none) return Read::failed;
  if (got < record_size) return Read::end;
  record = player_disk::decode(bytes);
  return Read::record;
}

// Locks the slot's 41 bytes, waiting out another node's lock for a few seconds; the
// result of the last try (not none: the work goes ahead without the lock).
DosError lock_slot(pc::FileHandle handle, std::uint32_t offset) {
  return retry_while_locked([&] { return pc::files().lock(handle, offset, record_bytes); });
}

}  // namespace

void stop_on_open_error() {
  copy_text(player_file.error_text, "Error in opening the OmPair.USR file.\n");
  fatal_file_error();
}

bool open(pc::FileHandle& handle) {
  const auto opened = pc::files().open(path, pc::Access::read_write, pc::Sharing::deny_none,
                                       pc::Translation::binary);
  handle = opened.value;
  return opened.ok();
}

void close(pc::FileHandle handle) { pc::files().close(handle); }

RecordScan::RecordScan(pc::FileHandle handle, std::uint32_t limit)
    : handle_(handle), limit_(limit) {}

Read RecordScan::read(std::uint32_t index, PlayerRecord& record) {
  if (!holds(index) && !one_by_one(index)) {
    const Read filled = fill(index);
    if (filled != Read::record) return filled;
  }
  if (one_by_one(index)) return read_at(handle_, index * record_bytes, record);
  const std::size_t at = std::size_t{index - first_} * record_size;
  record = player_disk::decode(
      std::span<const std::uint8_t, record_size>(piece_.data() + at, record_size));
  return Read::record;
}

Read RecordScan::fill(std::uint32_t index) {
  first_ = index;
  count_ = 0;
  // At or past the limit (no caller asks there) the record is read as itself.
  const std::uint32_t wanted = index < limit_ ? std::min(piece_records, limit_ - index) : 1;
  piece_.resize(std::size_t{wanted} * record_size);
  const auto sought = pc::files().seek(handle_, index * record_bytes, pc::SeekOrigin::start);
  if (!sought.ok()) return Read::failed;
  const auto got = pc::files().read(handle_, piece_);
  if (got.error == DosError::lock_violation) {
    single_first_ = index;
    single_count_ = wanted;
    return Read::record;
  }
  if (!got.ok()) return Read::failed;
  count_ = static_cast<std::uint32_t>(got.value / record_size);
  return count_ == 0 ? Read::end : Read::record;
}

Append append(pc::FileHandle handle, std::int16_t scanned, const PlayerRecord& record,
              std::int16_t& slot) {
  const auto length = pc::files().length(handle);
  if (!length.ok()) return Append::failed;
  const std::uint32_t end = length.value;
  const std::uint32_t whole = end / record_bytes;
  if (whole > static_cast<std::uint32_t>(scanned) && scanned < player_disk::max_slots) {
    return Append::grown;
  }
  // The slot after every byte there is: after a torn record, the one after it; in an
  // empty file, the one after the header that goes in first.
  const std::uint32_t used = (end + record_bytes - 1) / record_bytes;
  const std::uint32_t new_slot = used + (end == 0 ? 2 : 1);
  if (new_slot > static_cast<std::uint32_t>(player_disk::max_slots)) return Append::full;

  // A torn tail (a write cut short by a crash or a full disk) is neither overwritten nor
  // taken for a record: its bytes may be all that is left of a caller's record, and the
  // name in them may be whole. Completing it with zeros would make it a record the next
  // scan finds for that name, ahead of the caller's real one, whose score would be lost;
  // completing it with torn_fill makes it void for good, and the new record goes after it.
  std::vector<std::uint8_t> bytes;
  if (end == 0) {
    const auto header = player_disk::encode(player_disk::header_record());
    bytes.assign(header.begin(), header.end());
  } else if (end % record_bytes != 0) {
    bytes.assign(record_bytes - end % record_bytes, player_disk::torn_fill);
  }
  const auto encoded = player_disk::encode(record);
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());

  // Two nodes appending at once would both write at `end`: the one that holds the range
  // appends, the other finds it locked, or finds the file longer once it holds it, and
  // scans the new records before it tries again. A file API that cannot lock at all
  // (any other error) leaves the append as uncoordinated as a DOS without SHARE.
  const auto range = static_cast<std::uint32_t>(bytes.size());
  const DosError lock = pc::files().lock(handle, end, range);
  if (lock == DosError::lock_violation) {
    pc::delay_ms(retry_wait_ms);
    return Append::grown;
  }
  const auto unlock = [&] {
    if (lock == DosError::none) pc::files().unlock(handle, end, range);
  };
  const auto now = pc::files().length(handle);
  if (!now.ok() || now.value != end) {
    unlock();
    return now.ok() ? Append::grown : Append::failed;
  }
  const bool written = write_at(handle, end, bytes);
  unlock();
  if (!written) return Append::failed;
  slot = static_cast<std::int16_t>(new_slot);
  return Append::appended;
}

bool write_slot(pc::FileHandle handle, std::int16_t slot, const PlayerRecord& record) {
  const std::uint32_t offset = slot_offset(slot);
  const DosError lock = lock_slot(handle, offset);
  const bool written = write_at(handle, offset, player_disk::encode(record));
  if (lock == DosError::none) pc::files().unlock(handle, offset, record_bytes);
  return written;
}

bool update_slot(pc::FileHandle handle, std::int16_t slot, const Change& change,
                 PlayerRecord& written) {
  const std::uint32_t offset = slot_offset(slot);
  const DosError lock = lock_slot(handle, offset);
  PlayerRecord stored;
  const bool read = read_at(handle, offset, stored) == Read::record;
  written = change(read ? &stored : nullptr);
  const bool ok = write_at(handle, offset, player_disk::encode(written));
  if (lock == DosError::none) pc::files().unlock(handle, offset, record_bytes);
  return ok;
}

}  // namespace user_file
