// What a save writes: the changes this call made to the caller's record (points won or
// lost, games started) applied to the record as it is stored at the moment of the save,
// not to the copy read when the call started. Another call of the same caller (a call
// back while the first door is still ending, or the caller on a second node) may have
// saved in between; its changes stay.
#pragma once

#include <cstdint>

#include "game/player_file.h"

namespace record_update {

// This call's changes since it last read or wrote the record.
struct Changes {
  std::int64_t points = 0;  // won less lost
  int games = 0;            // games started
};

// The record to store: `stored` with the changes applied. The score moves by the points
// and stays within 0 and the top of 32 bits. The games count is today's (the call's
// date): the stored count when the stored date is the call's, plus the games started;
// a stored date of an earlier day (or none) counts from 0. A stored date of a later day
// than the call's (a call that began after midnight and saved first) stays with its
// count: this call's games belong to a day that is over.
PlayerRecord apply(const PlayerRecord& stored, const Changes& changes, const char* call_date);

// The day a MM/DD/YY date names, as a number that grows with the date (years 80 to 99
// are 1980 to 1999, 00 to 79 are 2000 to 2079, as DOS dates run); 0 for no date
// ("00:00:00", or anything else that is not one).
long day_number(const char* date);

}  // namespace record_update
