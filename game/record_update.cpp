/*
 * Works out the record to store from the stored one and a call's changes; dates are compared as
 * numbers, and an unreadable one, being 0, ranks before every real day.
 */
#include "game/record_update.h"

#include <cstring>

#include "door/text.h"
#include "game/saturating.h"

namespace record_update {

namespace {

constexpr int first_dos_year = 80;  // a two-digit year below this is 20xx

// The value of the two digits at `at`, or -1 when they are not digits.
int two_digits(const char* text, std::size_t at) {
  const char tens = text[at];
  const char units = text[at + 1];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
  return (tens - '0') * 10 + (units - '0');
}

}  // namespace

long day_number(const char* date) {
  // The length is tested first because the fixed positions read below need eight characters;
  // anything after them is ignored.
  if (std::strlen(date) < 8 || date[2] != '/' || date[5] != '/') return 0;
  const int month = two_digits(date, 0);
  const int day = two_digits(date, 3);
  const int year = two_digits(date, 6);
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0) return 0;
  const long full_year = year < first_dos_year ? 2000 + year : 1900 + year;
  // 12/31/99 gives 19991231 and 01/01/00 gives 20000101, so the order holds across the century.
  return full_year * 10000 + month * 100 + day;
}

PlayerRecord apply(const PlayerRecord& stored, const Changes& changes, const char* call_date) {
  PlayerRecord record = stored;
  record.score = saturating_add32(stored.score, changes.points);
  // A score of 3 that loses 5 reaches -2 and becomes 0.
  if (record.score < 0) record.score = 0;
  const long stored_day = day_number(stored.last_game_date);
  const long call_day = day_number(call_date);
  // The score has already moved, so the points count even when the date and games count stay.
  if (stored_day > call_day) return record;
  const std::int16_t counted =
      stored_day == call_day && stored.games_that_day > 0 ? stored.games_that_day : std::int16_t{0};
  record.games_that_day = saturating_add16(counted, changes.games);
  std::memset(record.last_game_date, 0, sizeof record.last_game_date);
  copy_text(record.last_game_date, call_date);
  return record;
}

}  // namespace record_update
