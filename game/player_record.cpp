#include "game/player_record.h"

#include <cstring>
#include <string_view>

#include "door/text.h"

namespace player_disk {

namespace {

// Stores `value` at `offset`, lowest byte first.
template <class Unsigned>
void put_little_endian(RecordBytes& bytes, std::size_t offset, Unsigned value) {
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    // The cast keeps the low 8 bits: a games count of 300 (012Ch) is stored as 2C 01.
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The unsigned value stored lowest byte first at `offset`.
template <class Unsigned>
Unsigned get_little_endian(std::span<const std::uint8_t, record_size> bytes, std::size_t offset) {
  Unsigned value = 0;
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    // Widened before the shift, so that a top byte of 80h or more never shifts into the sign of an
    // int.
    value = static_cast<Unsigned>(value | static_cast<Unsigned>(bytes[offset + i]) << (8 * i));
  }
  return value;
}

// The name without the blanks a drop file may leave after it (PCBOARD.SYS's padded field
// gives JOHN DOE and a blank; DOOR.SYS gives JOHN DOE): they are no part of the name.
std::string_view without_trailing_blanks(std::string_view name) {
  const std::size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

}  // namespace

RecordBytes encode(const PlayerRecord& record) {
  RecordBytes bytes{};
  put_little_endian(bytes, score_offset, static_cast<std::uint32_t>(record.score));
  std::memcpy(bytes.data() + name_offset, record.name, sizeof record.name);
  std::memcpy(bytes.data() + date_offset, record.last_game_date, sizeof record.last_game_date);
  put_little_endian(bytes, games_offset, static_cast<std::uint16_t>(record.games_that_day));
  return bytes;
}

PlayerRecord decode(std::span<const std::uint8_t, record_size> bytes) {
  PlayerRecord record;
  record.score = static_cast<std::int32_t>(get_little_endian<std::uint32_t>(bytes, score_offset));
  std::memcpy(record.name, bytes.data() + name_offset, sizeof record.name);
  std::memcpy(record.last_game_date, bytes.data() + date_offset, sizeof record.last_game_date);
  record.games_that_day =
      static_cast<std::int16_t>(get_little_endian<std::uint16_t>(bytes, games_offset));
  return record;
}

PlayerRecord header_record() {
  PlayerRecord header;
  std::memcpy(header.name, header_marker, sizeof header.name);
  std::memset(header.last_game_date, 0, sizeof header.last_game_date);
  return header;
}

PlayerRecord new_record(const char* user_name) {
  PlayerRecord record;
  // The whole field: the name and zeros after it, so nothing but the name reaches disk.
  std::memset(record.name, 0, sizeof record.name);
  copy_text(record.name, user_name);
  copy_text(record.last_game_date, never_played);
  return record;
}

// The sign sits in the last byte: 05 FF on disk decodes to -251, so one filled byte is enough.
bool is_caller_record(const PlayerRecord& record) { return record.games_that_day >= 0; }

bool record_matches(const PlayerRecord& record, const char* user_name) {
  if (!is_caller_record(record)) return false;
  const std::string_view stored = text_of(record.name);
  if (stored == std::string_view(header_marker)) return false;
  // The caller's name as a record holds it: its first 25 characters.
  const std::string_view caller = std::string_view(user_name).substr(0, sizeof record.name - 1);
  return without_trailing_blanks(caller) == without_trailing_blanks(stored);
}

}  // namespace player_disk
