#include "clock/call_clock.h"

#include <cstdio>

#include "door/door_info.h"
#include "platform/pc.h"
#include "serial/comm.h"

CallClock call_clock;

void call_clock_reset() { call_clock = CallClock{}; }

namespace {

// Two decimal digits of a text, as a number (what is not a digit counts as 0).
int two_digits(const char* text) {
  int value = 0;
  for (int i = 0; i < 2 && text[i] != '\0'; ++i) {
    value = value * 10 + ((text[i] >= '0' && text[i] <= '9') ? text[i] - '0' : 0);
  }
  return value;
}
}  // namespace

// Stores the idle minutes at which the warning bell starts and the call ends.
void door_set_inactivity(int warning_minutes, int limit_minutes) {
  call_clock.warn_minutes = static_cast<std::uint8_t>(warning_minutes & 0xFF);
  call_clock.timeout_minutes = static_cast<std::uint8_t>(limit_minutes & 0xFF);
}

// The time check is still to come: nothing ends the call for its time yet.
void door_check_time() {}

std::int16_t door_minutes_left() { return door_info.minutes_left; }

std::int16_t door_minutes_used() { return 0; }

void door_apply_event() {}

void door_limit_from_logon() {}

void door_time_string(char* buffer) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::get_time);
  pc::int86(pc::vec::dos, regs);
  std::snprintf(buffer, 9, "%02u:%02u:%02u", unsigned{regs.ch()} % 100u, unsigned{regs.cl()} % 100u,
                unsigned{regs.dh()} % 100u);
}

void door_date_string(char* buffer) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::get_date);
  pc::int86(pc::vec::dos, regs);
  const int year = regs.cx >= 2000 ? regs.cx - 2000 : regs.cx - 1900;
  std::snprintf(buffer, 9, "%02u/%02u/%02u", unsigned{regs.dh()} % 100u, unsigned{regs.dl()} % 100u,
                static_cast<unsigned>(year) % 100u);
}

int door_clock_minutes(const char* text) {
  return two_digits(text) * 60 + (text[0] != '\0' && text[1] != '\0' && text[2] != '\0'
                                      ? two_digits(text + 3)
                                      : 0);
}

void door_sleep_seconds(int seconds) {
  pc::delay_ms(static_cast<unsigned>(seconds > 0 ? seconds : 0) * 1000u);
}

// Chains to the handler that was in the vector before the door's (the BIOS's, which sends
// the end of interrupt).
void clock_tick_handler(pc::Regs& regs) { serial_port.saved_timer(regs); }
