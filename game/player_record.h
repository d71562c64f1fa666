// One record of OmPair.USR as it lies on disk: 41 bytes, little-endian, no gaps.
//
//   offset size field
//   0      4    score, 32-bit signed, never below 0
//   4      26   name: at most 25 characters and a terminating zero
//   30     9    date of the last game, MM/DD/YY and a zero ("00:00:00" before the first)
//   39     2    games started on that date, 16-bit signed
//
// The file is nothing but these records; the first is a header whose name is a marker.
// Records are encoded and decoded field by field, never by copying the struct, so the
// layout is the disk's whatever the compiler does with PlayerRecord.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/player_file.h"

namespace player_disk {

inline constexpr std::size_t score_offset = 0;
inline constexpr std::size_t name_offset = 4;
inline constexpr std::size_t date_offset = 30;
inline constexpr std::size_t games_offset = 39;
inline constexpr std::size_t record_size = 41;
static_assert(games_offset + sizeof(std::int16_t) == record_size);
static_assert(name_offset + sizeof(PlayerRecord::name) == date_offset);
static_assert(date_offset + sizeof(PlayerRecord::last_game_date) == games_offset);

// Record offsets are computed in 16 bits: the last record must start below 64 KiB, so
// slot 1599 is the last one there can be.
inline constexpr std::int16_t max_slots = 1599;
static_assert((max_slots - 1) * record_size <= 0xFFFF);
static_assert(max_slots * record_size > 0xFFFF);

// The header's name: 25 characters. Callers' names come from the BBS or, for GENERIC.SYS,
// from the door's name prompt, which capitalises them; no caller is called this.
inline constexpr char header_marker[] = "OmPair player file header";
static_assert(sizeof(header_marker) == sizeof(PlayerRecord::name));

// Completes a torn last record, so that whatever part of it survived, its games count
// (whose high byte is the record's last byte) reads negative: a void record.
inline constexpr std::uint8_t torn_fill = 0xFF;

// The date field of a record never saved after a game.
inline constexpr char never_played[] = "00:00:00";

using RecordBytes = std::array<std::uint8_t, record_size>;

// The record's 41 bytes.
RecordBytes encode(const PlayerRecord& record);
// The record the 41 bytes hold.
PlayerRecord decode(std::span<const std::uint8_t, record_size> bytes);

// The header record written when the file is created.
PlayerRecord header_record();
// A new caller's record: the name, score 0, games 0, never played.
PlayerRecord new_record(const char* user_name);

// Whether the record stands for a caller: not a void record (a negative games count, as
// a completed torn record has; a real count never goes below 0).
bool is_caller_record(const PlayerRecord& record);
// Whether the record is the caller's: the record's name equals `user_name` cut to the 25
// characters a record holds, byte for byte (so a stored JOHN is not JOHNNY B's, and a
// stored john is not JOHN's) but for blanks at the end, which a drop file's padding
// leaves (PCBOARD.SYS gives "JOHN DOE ", DOOR.SYS "JOHN DOE": one caller); the header
// and void records are no one's. Two
// callers whose names share their first 25 characters are one caller here and share a
// record: nothing the record keeps tells them apart.
bool record_matches(const PlayerRecord& record, const char* user_name);

}  // namespace player_disk
