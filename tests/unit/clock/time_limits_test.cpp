// The call clock's minutes from the DOS time of day: used and left across midnight, the
// time check of every key poll and PCBOARD.SYS's minutes left, the event cut at start-up,
// the older PCBOARD.SYS's limit from the log-on time, and the date text's year.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "clock/call_clock.h"
#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "door/pcboard_sys.h"
#include "door/text.h"
#include "term/key_input.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"
#include "tests/unit/door/door_fields.h"

namespace {

using pc::CalendarTime;

// A day of the harness's year at a time of day.
CalendarTime at(int hour, int minute, int second = 0) {
  return {2026, 12, 22, 2, hour, minute, second, 0};
}

// Rows of the local screen that show the text.
int rows_showing(const pc::TextScreen& screen, const std::string& text) {
  int rows = 0;
  for (int row = 1; row <= pc::TextScreen::rows; ++row) {
    if (testing_support::row_text(screen, row).find(text) != std::string::npos) ++rows;
  }
  return rows;
}

// The 16-bit word of the image at an offset, low byte first.
std::int16_t image_word(std::size_t offset) {
  return static_cast<std::int16_t>(pcboard_image[offset] | pcboard_image[offset + 1] << 8);
}

// --- Minutes used and left ------------------------------------------------------------------

struct SpanCase {
  const char* name;
  CalendarTime start;
  CalendarTime now;
  int used;
  friend void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }
};

class MinutesSinceStart : public ::testing::TestWithParam<SpanCase> {};

// Used and left follow the whole minutes of the time of day, across one midnight.
TEST_P(MinutesSinceStart, FollowTheTimeOfDay) {
  const SpanCase& c = GetParam();
  testing_support::DoorHarness h(c.start);
  door_info.minutes_left = 60;
  record_call_start();
  h.clock.set_local_time(c.now);
  EXPECT_EQ(door_minutes_used(), c.used);
  EXPECT_EQ(door_minutes_left(), 60 - c.used);
  // Each read refreshes the clock's time.
  EXPECT_EQ(door_clock_minutes(call_clock.clock_now), c.now.hour * 60 + c.now.minute);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, MinutesSinceStart,
    ::testing::Values(
        SpanCase{"SameMinute", at(14, 30, 0), at(14, 30, 59), 0},
        SpanCase{"SecondsDoNotCount", at(14, 30, 59), at(14, 31, 0), 1},
        SpanCase{"WithinTheDay", at(14, 30), at(15, 45), 75},
        SpanCase{"AcrossMidnight", at(23, 50), {2026, 12, 23, 3, 0, 10, 0, 0}, 20},
        SpanCase{"LastMinuteToFirst", at(23, 59, 59), {2026, 12, 23, 3, 0, 0, 0, 0}, 1},
        SpanCase{"SameTimeNextDayIsZero", at(23, 50), {2026, 12, 23, 3, 23, 50, 0, 0}, 0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// --- The time check -------------------------------------------------------------------------

struct CheckCase {
  const char* name;
  std::int16_t minutes_left;
  std::int16_t credit;
  int minutes_passed;
  bool ends;
  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class TimeCheck : public ::testing::TestWithParam<CheckCase> {};

// The poll ends the call with reason 4 once the time left with the credit is below zero;
// exactly zero still plays.
TEST_P(TimeCheck, EndsOnlyBelowZero) {
  const CheckCase& c = GetParam();
  testing_support::DoorHarness h(at(14, 30));
  door_info.minutes_left = c.minutes_left;
  door_info.credit_minutes = c.credit;
  record_call_start();
  h.clock.set_local_time(at(14, 30 + c.minutes_passed));
  door_inkey();
  EXPECT_EQ(door_info.exit_requested, c.ends ? 1 : 0);
  EXPECT_EQ(door_info.exit_reason, c.ends ? exit_reason_code::time_used_up : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeCheck,
                         ::testing::Values(CheckCase{"TimeLeft", 10, 0, 9, false},
                                           CheckCase{"ExactlyUsedUp", 10, 0, 10, false},
                                           CheckCase{"OneMinuteOver", 10, 0, 11, true},
                                           CheckCase{"CreditMakesZero", 10, 1, 11, false},
                                           CheckCase{"CreditMakesMinusOne", 10, 1, 12, true},
                                           CheckCase{"NegativeCreditTakesTime", 10, -3, 8, true},
                                           CheckCase{"NoneLeftAtStartPlays", 0, 0, 0, false}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The current PCBOARD.SYS gets the minutes left at 109 on every check, negative ones too;
// the older layout and the text drop files do not.
TEST(TimeCheck, KeepsTheCurrentPcboardMinutesLeft) {
  testing_support::DoorHarness h(at(14, 30));
  door_info.minutes_left = 30;
  record_call_start();
  h.clock.set_local_time(at(14, 35));
  for (const DropFileKind kind : {DropFileKind::pcboard_old, DropFileKind::door_sys}) {
    door_info.drop_kind = kind;
    door_check_time();
    EXPECT_EQ(image_word(pcboard_offset::minutes_left), 0);
  }
  door_info.drop_kind = DropFileKind::pcboard;
  door_check_time();
  EXPECT_EQ(image_word(pcboard_offset::minutes_left), 25);
  h.clock.set_local_time(at(15, 3));
  door_check_time();
  EXPECT_EQ(image_word(pcboard_offset::minutes_left), -3);
  EXPECT_EQ(pcboard_image[pcboard_offset::minutes_left], 0xFD);
  EXPECT_EQ(pcboard_image[pcboard_offset::minutes_left + 1], 0xFF);
}

// Through a whole call: what the last check wrote goes back into the file at exit.
TEST(TimeCheck, MinutesLeftReachThePcboardFile) {
  testing_support::DoorHarness h(at(14, 30));
  h.write_file("PCBOARD.SYS", door_test::current_pcboard().str());
  ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  h.clock.set_local_time(at(14, 42));
  door_inkey();
  door_close();
  const std::string after = h.read_file("PCBOARD.SYS");
  ASSERT_EQ(after.size(), pcboard_image_size);
  EXPECT_EQ(static_cast<unsigned char>(after[109]), 30 - 12);
  EXPECT_EQ(static_cast<unsigned char>(after[110]), 0);
}

// --- The event cut --------------------------------------------------------------------------

struct EventCase {
  const char* name;
  DropFileKind kind;
  const char* clock_now;
  const char* event_time;
  std::uint16_t active;
  std::uint16_t slides;
  std::int16_t minutes_left;
  std::int16_t expected_left;
  friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
};

class EventCut : public ::testing::TestWithParam<EventCase> {};

// The cut uses the time start-up read (not the clock now), warns once when it cuts, and
// sets the credit aside whatever the event.
TEST_P(EventCut, CutsAndSetsCreditAside) {
  const EventCase& c = GetParam();
  testing_support::DoorHarness h(at(9, 0));
  door_info.display_on = 1;
  door_info.drop_kind = c.kind;
  copy_text(call_clock.clock_now, c.clock_now);
  copy_text(door_info.event_time, c.event_time);
  door_info.event_active = c.active;
  door_info.event_slides = c.slides;
  door_info.minutes_left = c.minutes_left;
  door_info.credit_minutes = 7;
  door_apply_event();
  EXPECT_EQ(door_info.minutes_left, c.expected_left);
  const bool cut = c.expected_left != c.minutes_left;
  EXPECT_EQ(rows_showing(h.screen(), "Warning, Time adjusted due to upcoming event!"), cut ? 1 : 0);
  EXPECT_EQ(call_clock.credit_at_start, 7);
  EXPECT_EQ(door_info.credit_minutes, 0);
}

constexpr DropFileKind pcboard = DropFileKind::pcboard;

INSTANTIATE_TEST_SUITE_P(
    Table, EventCut,
    ::testing::Values(
        EventCase{"Cut", pcboard, "00:50:00", "01:00", 1, 0, 30, 10},
        EventCase{"FitsBeforeTheEvent", pcboard, "00:50:00", "01:00", 1, 0, 5, 5},
        EventCase{"EndsAtTheEvent", pcboard, "00:50:00", "01:00", 1, 0, 10, 10},
        EventCase{"EventSlides", pcboard, "00:50:00", "01:00", 1, 1, 30, 30},
        EventCase{"NoEvent", pcboard, "00:50:00", "01:00", 0, 0, 30, 30},
        EventCase{"AfterMidnight", pcboard, "23:50:30", "00:10", 1, 0, 30, 20},
        EventCase{"EventPassedToday", pcboard, "01:10:00", "01:00", 1, 0, 30, 30},
        EventCase{"OlderLayout", DropFileKind::pcboard_old, "00:50:00", "01:00", 1, 0, 30, 30},
        EventCase{"TextDropFile", DropFileKind::callinfo, "00:50:00", "01:00", 1, 0, 30, 30}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Door start-up at 00:50 from a PCBOARD.SYS with an event at 01:00 and 30 minutes left:
// 10 minutes, the warning once on the screen, and the file's credit set aside.
TEST(EventCut, AtDoorStartUp) {
  testing_support::DoorHarness h(at(0, 50));
  h.write_file("PCBOARD.SYS", door_test::current_pcboard().text(112, "01:00").str());
  ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  EXPECT_EQ(door_info.minutes_left, 10);
  EXPECT_EQ(rows_showing(h.screen(), "Warning, Time adjusted due to upcoming event!"), 1);
  EXPECT_EQ(call_clock.credit_at_start, 10);
  EXPECT_EQ(door_info.credit_minutes, 0);
  EXPECT_EQ(door_minutes_left(), 10);
  door_close();
}

// --- The older PCBOARD.SYS's limit ----------------------------------------------------------

struct LogonCase {
  const char* name;
  const char* logon_time;
  CalendarTime now;
  std::int16_t expected_left;
  friend void PrintTo(const LogonCase& c, std::ostream* os) { *os << c.name; }
};

class LimitFromLogon : public ::testing::TestWithParam<LogonCase> {};

// The time allowed less the minutes since log-on, read from the clock now.
TEST_P(LimitFromLogon, CountsFromTheLogonTime) {
  const LogonCase& c = GetParam();
  testing_support::DoorHarness h(c.now);
  door_info.drop_kind = DropFileKind::pcboard_old;
  door_info.time_allowed = 60;
  copy_text(door_info.logon_time, c.logon_time);
  copy_text(call_clock.clock_now, "00:00:00");
  door_limit_from_logon();
  EXPECT_EQ(door_info.minutes_left, c.expected_left);
  EXPECT_EQ(door_clock_minutes(call_clock.clock_now), c.now.hour * 60 + c.now.minute);
}

INSTANTIATE_TEST_SUITE_P(Table, LimitFromLogon,
                         ::testing::Values(LogonCase{"JustLoggedOn", "14:25", at(14, 25, 40), 60},
                                           LogonCase{"SomeUsed", "14:00", at(14, 25), 35},
                                           LogonCase{"AcrossMidnight", "23:40", at(0, 5), 35},
                                           LogonCase{"OverTheLimit", "13:00", at(14, 10), -10}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Door start-up from the older layout: 60 minutes allowed, logged on at 14:00, the door
// started at 14:20.
TEST(LimitFromLogon, AtDoorStartUp) {
  testing_support::DoorHarness h(at(14, 20));
  h.write_file("PCBOARD.SYS", door_test::old_pcboard().str());
  ASSERT_EQ(door_open("PCBOARD.SYS", nullptr, nullptr), 0);
  EXPECT_EQ(door_info.minutes_left, 40);
  EXPECT_EQ(call_clock.credit_at_start, 10);
  door_close();
}

// --- The time and date texts ------------------------------------------------------------------

// door_time_string (HH:MM:SS) and door_date_string (MM/DD/YY, the year in two digits).
struct ClockTextCase {
  CalendarTime when;
  void (*write)(char* buffer);
  const char* text;
  friend void PrintTo(const ClockTextCase& c, std::ostream* os) { *os << c.text; }
};

class ClockText : public ::testing::TestWithParam<ClockTextCase> {};

TEST_P(ClockText, TwoDigitsEach) {
  testing_support::DoorHarness h(GetParam().when);
  char text[9] = "xxxxxxxx";
  GetParam().write(text);
  EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    TimesAndDates, ClockText,
    ::testing::Values(ClockTextCase{{2005, 3, 7, 1, 0, 0, 0, 0}, door_time_string, "00:00:00"},
                      ClockTextCase{{2005, 3, 7, 1, 9, 5, 1, 0}, door_time_string, "09:05:01"},
                      ClockTextCase{{2005, 3, 7, 1, 10, 10, 10, 0}, door_time_string, "10:10:10"},
                      ClockTextCase{{2005, 3, 7, 1, 23, 59, 59, 0}, door_time_string, "23:59:59"},
                      ClockTextCase{{1999, 12, 31, 5, 23, 59, 0, 0}, door_date_string, "12/31/99"},
                      ClockTextCase{{2000, 1, 1, 6, 0, 0, 0, 0}, door_date_string, "01/01/00"},
                      ClockTextCase{{2005, 3, 7, 1, 12, 0, 0, 0}, door_date_string, "03/07/05"}),
    [](const auto& test_case) {
      const std::string text = test_case.param.text;
      std::string name = text.find('/') != std::string::npos ? "Date" : "Time";
      for (const char c : text) {
        if (c >= '0' && c <= '9') name += c;
      }
      return name;
    });

}  // namespace
