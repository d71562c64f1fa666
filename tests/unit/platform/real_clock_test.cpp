// The wall clock's calendar: what localtime_r says of CLOCK_REALTIME, converted once a
// second (the hundredths put in at every reading), and a changed time zone shown from the
// next second on.
#include "host/real_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>

namespace {

// The calendar of a CLOCK_REALTIME reading.
pc::CalendarTime calendar_of(const timespec& ts) {
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return pc::CalendarTime{local.tm_year + 1900, local.tm_mon + 1,
                          local.tm_mday,        local.tm_wday,
                          local.tm_hour,        local.tm_min,
                          local.tm_sec,         static_cast<int>(ts.tv_nsec / 10'000'000)};
}

timespec realtime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

// Readings over a bit more than a second, each between two readings of the system's own:
// the same calendar as one of them gives, and a conversion only for each new second.
TEST(RealClockCalendar, FollowsTheSystemsCalendarConvertingEachSecondOnce) {
  host::RealClock clock;
  int seconds_seen = 0;
  time_t last_second = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds{1100};
  while (std::chrono::steady_clock::now() < end) {
    const timespec before = realtime();
    const pc::CalendarTime t = clock.local_time();
    const timespec after = realtime();
    if (before.tv_sec != after.tv_sec) continue;  // a second began meanwhile
    pc::CalendarTime expected = calendar_of(before);
    ASSERT_GE(t.hundredths, expected.hundredths);
    ASSERT_LE(t.hundredths, calendar_of(after).hundredths);
    expected.hundredths = t.hundredths;
    ASSERT_EQ(t, expected);
    if (before.tv_sec != last_second) {
      last_second = before.tv_sec;
      ++seconds_seen;
    }
  }
  EXPECT_GE(seconds_seen, 2);
  // Readings that straddled a second may have converted one at either end not counted.
  EXPECT_LE(clock.calendar_conversions(), static_cast<std::uint64_t>(seconds_seen + 2));
}

TEST(RealClockCalendar, AChangedTimeZoneShowsFromTheNextSecond) {
  setenv("TZ", "UTC0", 1);
  tzset();
  host::RealClock clock;
  const pc::CalendarTime utc = clock.local_time();
  setenv("TZ", "<+0530>-5:30", 1);  // five and a half hours east of UTC
  // Within the same second the kept calendar may still be UTC's; once the second changes
  // the new zone shows. (A liveness bound, not a timed check.)
  pc::CalendarTime t = clock.local_time();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds{3};
  while (t.second == utc.second && std::chrono::steady_clock::now() < give_up)
    t = clock.local_time();
  const timespec now = realtime();
  tm in_utc{};
  gmtime_r(&now.tv_sec, &in_utc);
  const int utc_minutes = in_utc.tm_hour * 60 + in_utc.tm_min;
  const int shown_minutes = t.hour * 60 + t.minute;
  // 330 minutes ahead, give or take the minute that may have turned between the readings.
  const int ahead = ((shown_minutes - utc_minutes) % 1440 + 1440) % 1440;
  EXPECT_GE(ahead, 329);
  EXPECT_LE(ahead, 331);
  unsetenv("TZ");
}

}  // namespace
