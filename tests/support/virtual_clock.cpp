/*
 * Keeps the calendar as an offset from the monotonic time, both in nanoseconds. Moving the
 * monotonic time on carries the date with it, while setting the date changes the offset alone.
 */
#include "tests/support/virtual_clock.h"

#include <chrono>

namespace testing_support {

namespace {
using namespace std::chrono;

// Ignores t.weekday; local_time() works it out from the date.
std::int64_t to_ns(const pc::CalendarTime& t) {
  const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                      std::chrono::day{static_cast<unsigned>(t.day)}};
  const auto since_epoch = day.time_since_epoch() + hours{t.hour} + minutes{t.minute} +
                           seconds{t.second} + milliseconds{t.hundredths * 10};
  return duration_cast<nanoseconds>(since_epoch).count();
}
}  // namespace

VirtualClock::VirtualClock(pc::CalendarTime start) { set_local_time(start); }

void VirtualClock::set_local_time(pc::CalendarTime at) {
  // Taking off the time already run makes local_time() read `at` now: with now_ at 1 s, the origin
  // lies one second before `at`.
  calendar_origin_ns_ = to_ns(at) - now_.count();
}

pc::CalendarTime VirtualClock::local_time() {
  const nanoseconds since_epoch{calendar_origin_ns_ + now_.count()};
  // Rounding down, not toward zero, keeps the time of day non-negative before 1970.
  const auto day = floor<days>(since_epoch);
  const year_month_day ymd{sys_days{day}};
  const hh_mm_ss<nanoseconds> time{since_epoch - day};
  pc::CalendarTime t;
  t.year = int{ymd.year()};
  t.month = static_cast<int>(unsigned{ymd.month()});
  t.day = static_cast<int>(unsigned{ymd.day()});
  t.weekday = static_cast<int>(weekday{sys_days{day}}.c_encoding());
  t.hour = static_cast<int>(time.hours().count());
  t.minute = static_cast<int>(time.minutes().count());
  t.second = static_cast<int>(time.seconds().count());
  t.hundredths = static_cast<int>(duration_cast<milliseconds>(time.subseconds()).count() / 10);
  return t;
}

bool VirtualClock::wait_until(pc::Nanoseconds deadline, std::span<const pc::HostDescriptor>) {
  ++waits_;
  // A deadline already past must not turn the time back.
  if (deadline > now_) now_ = deadline;
  return false;
}

}  // namespace testing_support
