// The call clock's state, its inactivity settings and the DOS time and date texts.
#include "clock/call_clock.h"

#include "door/door_info.h"
#include "platform/pc.h"

CallClock call_clock;

// Every count and setting back to its start (tests).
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

// Writes `value % 100` as two decimal digits and returns the position after them.
char* put_two_digits(char* at, unsigned value) {
  value %= 100u;
  at[0] = static_cast<char>('0' + value / 10u);
  at[1] = static_cast<char>('0' + value % 10u);
  return at + 2;
}

// "AA<separator>BB<separator>CC": three fields of two digits each, as "%02u" of each value
// below 100 writes them. The time is read at every key poll, so this is written out rather
// than formatted.
void put_three_fields(char* buffer, char separator, unsigned a, unsigned b, unsigned c) {
  char* at = put_two_digits(buffer, a);
  *at++ = separator;
  at = put_two_digits(at, b);
  *at++ = separator;
  at = put_two_digits(at, c);
  *at = '\0';
}
}  // namespace

// Stores the idle minutes at which the warning bell starts and the call ends.
void door_set_inactivity(int warning_minutes, int limit_minutes) {
  call_clock.warn_minutes = static_cast<std::uint8_t>(warning_minutes & 0xFF);
  call_clock.timeout_minutes = static_cast<std::uint8_t>(limit_minutes & 0xFF);
}

// HH:MM:SS of the DOS time (INT 21h 2Ch: CH hour, CL minute, DH second).
void door_time_string(char* buffer) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::get_time);
  pc::int86(pc::vec::dos, regs);
  put_three_fields(buffer, ':', regs.ch(), regs.cl(), regs.dh());
}

// MM/DD/YY of the DOS date (INT 21h 2Ah: CX year, DH month, DL day); the year as its
// distance from 2000, or from 1900 before 2000.
void door_date_string(char* buffer) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::get_date);
  pc::int86(pc::vec::dos, regs);
  const int year = regs.cx >= 2000 ? regs.cx - 2000 : regs.cx - 1900;
  put_three_fields(buffer, '/', regs.dh(), regs.dl(), static_cast<unsigned>(year));
}

// Hours (two digits), one separator skipped, minutes (two digits): minutes since midnight.
int door_clock_minutes(const char* text) {
  return two_digits(text) * 60 +
         (text[0] != '\0' && text[1] != '\0' && text[2] != '\0' ? two_digits(text + 3) : 0);
}

namespace {

// A wait's steps: short enough that the end of the call is seen within a tick or so.
constexpr unsigned wait_step_ms = 55;

// Waits `ms` in steps, until `ends()` says the wait is over.
template <class Ends>
void wait_unless(unsigned ms, Ends ends) {
  while (ms > 0 && !ends()) {
    const unsigned step = ms < wait_step_ms ? ms : wait_step_ms;
    pc::delay_ms(step);
    ms -= step;
  }
}

}  // namespace

void door_sleep_seconds(int seconds) {
  wait_unless(static_cast<unsigned>(seconds > 0 ? seconds : 0) * 1000u,
              [] { return pc::ctrl_break_flag(); });
}

void door_pause_ms(unsigned ms) {
  wait_unless(ms, [] { return door_info.exit_requested == 1 || pc::ctrl_break_flag(); });
}
