// The call clock: the DOS time of day for minutes used and left, and the counts the timer
// tick handler (door/tick_handler.h) keeps of the caller's silence and the carrier.
//
//   service                   used for
//   INT 21h 2Ch get time      CH hour, CL minute, DH second: clock_now, start_time
//   INT 21h 2Ah get date      CX year, DH month, DL day: call_date
//
// A counted second is 19 ticks of the 18.2 Hz timer; a counted minute is 59 counted
// seconds. The handler only counts; minutes used and left come from the DOS clock, and
// a call is counted across at most one midnight.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/regs.h"

// The handler's counts.
namespace clock_count {
// tick_count beyond this makes a counted second (19 ticks).
inline constexpr std::uint16_t ticks_in_second = 18;
inline constexpr std::uint8_t seconds_in_minute = 59;
// The first carrier sample comes this many ticks after installation, the next ones
// every carrier_sample_ticks.
inline constexpr std::uint16_t first_carrier_sample = 10;
inline constexpr std::uint16_t carrier_sample_ticks = 9;
// More samples without carrier than this, over the whole call, end it.
inline constexpr std::uint16_t no_carrier_allowed = 9;
inline constexpr std::uint8_t bell = 0x07;
}  // namespace clock_count

// Minutes in a day: a negative difference of two times of day crossed midnight.
inline constexpr int minutes_per_day = 1440;

struct CallClock {
  std::uint16_t tick_count = 0;
  std::uint16_t carrier_countdown = clock_count::first_carrier_sample;
  std::uint16_t clock_suspended = 0;     // 1 while the handler works, or the sysop's shell runs
  std::uint16_t no_carrier_samples = 0;  // never reset during a call
  std::uint8_t warn_minutes = 2;
  std::uint8_t timeout_minutes = 5;
  std::uint8_t idle_minutes = 0;
  std::uint8_t idle_seconds = 0;
  std::uint8_t minute_ticker = 0;
  std::uint16_t keyboard_timed_out = 0;
  std::int16_t credit_at_start = 0;
  char clock_now[9] = "";  // HH:MM:SS as last read
};
extern CallClock call_clock;
void call_clock_reset();

// Stores the idle minutes at which the warning bell starts and the call ends (low bytes).
void door_set_inactivity(int warning_minutes, int limit_minutes);
// The time check of every key poll: PCBOARD.SYS's minutes left kept current, and the end
// of the call (reason 4) once the time left with the credit is below zero.
void door_check_time();
// Minutes the caller has left: minutes_left less the minutes since the door started.
std::int16_t door_minutes_left();
// Minutes since the door started, refreshing clock_now.
std::int16_t door_minutes_used();
// Minutes from one time of day (HH:MM...) to a later one, across at most one midnight.
int minutes_from(const char* earlier, const char* later);
// At start-up for the older PCBOARD.SYS: minutes_left from the time allowed and the
// minutes since the caller logged on.
void door_limit_from_logon();
// HH:MM:SS from DOS function 2Ch, into a buffer of 9 bytes.
void door_time_string(char* buffer);
// MM/DD/YY from DOS function 2Ah, into a buffer of 9 bytes.
void door_date_string(char* buffer);
// Minutes since midnight of an HH:MM (or HH:MM:SS) text.
int door_clock_minutes(const char* text);
// A busy wait of whole seconds (none for a negative count); a Ctrl-Break (the program is
// being stopped) ends it early.
void door_sleep_seconds(int seconds);
// A pause for the caller to read what is shown; it ends early once the call is ending
// (exit_requested, or a Ctrl-Break the next DOS call acts on): nobody reads on then, and
// the host waits for its node.
void door_pause_ms(unsigned ms);
// Stores a 16-bit value, low byte first, at an offset of pcboard_image.
void door_dropfile_put_word(std::int16_t value, std::size_t offset);
