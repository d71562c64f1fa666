// The call clock: the DOS time of day for minutes used and left, and the timer tick
// handler that counts the caller's silence, samples the carrier and asks for the
// once-a-minute status redraw.
//
// So far the time strings, the inactivity settings and the sleep are real; the time check,
// the event cut and the tick handler's counting are still to come (the handler only
// chains to the previous one).
#pragma once

#include <cstdint>

#include "platform/regs.h"

struct CallClock {
  std::uint16_t tick_count = 0;
  std::uint16_t carrier_countdown = 10;
  std::uint16_t clock_suspended = 0;
  std::uint16_t no_carrier_samples = 0;
  std::uint8_t warn_minutes = 2;
  std::uint8_t timeout_minutes = 5;
  std::uint8_t idle_minutes = 0;
  std::uint8_t idle_seconds = 0;
  std::uint8_t minute_ticker = 0;
  std::uint16_t keyboard_timed_out = 0;
  std::int16_t credit_at_start = 0;
  char clock_now[9] = "";
};
extern CallClock call_clock;
void call_clock_reset();

void door_set_inactivity(int warning_minutes, int limit_minutes);
void door_check_time();
std::int16_t door_minutes_left();
std::int16_t door_minutes_used();
void door_apply_event();
void door_limit_from_logon();
// HH:MM:SS from DOS function 2Ch, into a buffer of 9 bytes.
void door_time_string(char* buffer);
// MM/DD/YY from DOS function 2Ah, into a buffer of 9 bytes.
void door_date_string(char* buffer);
// Minutes since midnight of an HH:MM (or HH:MM:SS) text.
int door_clock_minutes(const char* text);
void door_sleep_seconds(int seconds);
// The door's INT 08h handler.
void clock_tick_handler(pc::Regs& regs);
