// The call's time limits, from the DOS time of day: minutes used and left, the time check
// of every key poll and the older PCBOARD.SYS limit (door start-up makes the cut for the
// BBS's next event with them).
#include "clock/call_clock.h"
#include "door/door_info.h"
#include "door/pcboard_sys.h"

namespace {

// The DOS time now, into clock_now.
void refresh_clock_now() { door_time_string(call_clock.clock_now); }

}  // namespace

// Minutes from one time of day to a later one, across at most one midnight.
int minutes_from(const char* earlier, const char* later) {
  const int difference = door_clock_minutes(later) - door_clock_minutes(earlier);
  return difference < 0 ? difference + minutes_per_day : difference;
}

// clock_now refreshed, then the minutes from start_time to it.
std::int16_t door_minutes_used() {
  refresh_clock_now();
  return static_cast<std::int16_t>(minutes_from(door_info.start_time, call_clock.clock_now));
}

// What the drop file left the caller, less what the door has used.
std::int16_t door_minutes_left() {
  return static_cast<std::int16_t>(door_info.minutes_left - door_minutes_used());
}

// The current PCBOARD.SYS gets the minutes left at offset 109 each time; a time left with
// the credit below zero ends the call (exactly zero still plays).
void door_check_time() {
  const std::int16_t left = door_minutes_left();
  if (door_info.drop_kind == DropFileKind::pcboard) {
    door_dropfile_put_word(left, pcboard_offset::minutes_left);
  }
  if (door_info.credit_minutes + left < 0) {
    door_info.exit_reason = exit_reason_code::time_used_up;
    door_info.exit_requested = 1;
  }
}

// The time allowed less the minutes since the caller logged on to the BBS.
void door_limit_from_logon() {
  refresh_clock_now();
  const int since_logon = minutes_from(door_info.logon_time, call_clock.clock_now);
  door_info.minutes_left = static_cast<std::int16_t>(door_info.time_allowed - since_logon);
}

// The word goes into the image that door exit writes back over the file.
void door_dropfile_put_word(std::int16_t value, std::size_t offset) {
  pcboard_store_word(offset, value);
}
