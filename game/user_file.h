// OmPair.USR through the DOS file API (INT 21h 3Dh open, 3Fh read, 40h write, 42h seek,
// 5Ch lock/unlock), shared by every node: opened deny-none for one operation at a time,
// records read as they stand (a scan many records to one read), each record written
// under a lock of its 41 bytes (a save reads the record and writes it back under one
// such lock).
//
// A read or write that another node's lock keeps out (DOS error 21h, lock violation)
// is tried again after a timer tick, for a few seconds: a record is locked only for
// the time of one write.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/player_file.h"
#include "platform/dos_files.h"

namespace user_file {

inline constexpr const char* path = "OmPair.USR";

// Puts the message for a player file that cannot be opened (or read) into error_text and
// stops the program with it (fatal_file_error).
[[noreturn]] void stop_on_open_error();

// Opens the file read/write, binary, deny-none; nothing when it cannot be opened.
bool open(pc::FileHandle& handle);
void close(pc::FileHandle handle);

enum class Read : std::uint8_t {
  record,  // the slot holds a whole record
  end,     // the file ends before the slot's last byte (a torn last record is no record)
  failed,  // a read error, or a lock held for longer than any write takes
};

// The file's records read in order, for the search at start-up and the score board:
// many records to one DOS read (a piece), each answer as a read of that one record
// would give it.
//
// A DOS read fails with a lock violation when another node holds a lock over any byte
// of its range, and that test comes right before the bytes are read: the piece's read
// makes, at one moment, the test each record's own read would make, so no record that
// another node is writing under its lock is taken from it. When the piece meets such a
// lock, its records are read one at a time instead, each waiting out its own lock as a
// save does: the records before a locked one are had at once, and a lock that stays
// held fails only the scan that reaches it. A piece that ends short ends the scan there
// (a torn last record is no record); a read past what is held reads the file afresh,
// so records another node appended meanwhile are found.
class RecordScan {
 public:
  // A scan of the records at 0-based positions below `limit`, offsets in 32 bits.
  RecordScan(pc::FileHandle handle, std::uint32_t limit);
  // Reads the record at 0-based position `index` (below the limit).
  Read read(std::uint32_t index, PlayerRecord& record);

 private:
  bool holds(std::uint32_t index) const { return index - first_ < count_; }
  bool one_by_one(std::uint32_t index) const { return index - single_first_ < single_count_; }
  // Reads the piece from `index`: record when the piece holds it, or when its records
  // are to be read one at a time.
  Read fill(std::uint32_t index);

  pc::FileHandle handle_;
  std::uint32_t limit_;
  std::vector<std::uint8_t> piece_;  // whole records from position first_
  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t single_first_ = 0;  // a piece that met another node's lock
  std::uint32_t single_count_ = 0;
};

enum class Append : std::uint8_t {
  appended,  // written; `slot` says where
  grown,     // the file holds records not yet scanned, or another node is appending
  full,      // the next slot would lie past the last a 16-bit offset reaches
  failed,    // the write failed
};
// Appends `record` after the `scanned` slots already read, when they are still all the
// file's whole records. An empty file gets the header first; a torn last record is
// completed (see torn_fill) and the record goes into the slot after it, so the torn bytes
// stay as they are and are never taken for a caller's. Another node appending at the
// same moment holds the same range locked: the append waits a tick and says `grown`.
Append append(pc::FileHandle handle, std::int16_t scanned, const PlayerRecord& record,
              std::int16_t& slot);

// Writes `record` into the 1-based `slot` under a lock of its 41 bytes. A lock that
// cannot be had is waited for a few seconds and then done without, as DOS programs do
// when SHARE is not loaded; false when the write itself failed.
bool write_slot(pc::FileHandle handle, std::int16_t slot, const PlayerRecord& record);

// What an update writes into a slot, made from the record the slot holds at that moment
// (null when it holds no whole record, or it could not be read).
using Change = std::function<PlayerRecord(const PlayerRecord* stored)>;
// Under one lock of the slot's 41 bytes (had as write_slot has it): reads the record
// there, and writes what `change` makes of it into `written`; false when the write failed.
// No other node's write of the slot comes between the read and the write.
bool update_slot(pc::FileHandle handle, std::int16_t slot, const Change& change,
                 PlayerRecord& written);

}  // namespace user_file
