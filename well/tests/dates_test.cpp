/*
 * Checks date arithmetic on unsigned 32-bit seconds counted from midnight on 1 January 1904. One
 * instant, 21 December 2026 at 13:05:09, runs through the first and last tests, while the middle
 * one probes the limits of the count. Several expected values come from SecondsFromDateAndTime
 * itself, so the fixed figures in the first test anchor the others.
 */
#include "well/dates.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace well;

TEST(WellDates, SecondsDatesAndTimesOfDay) {
  // The time of day is 46800 + 300 + 9 = 47109 seconds. For the same s, passing true gives 0 and
  // the null date.
  uint32_t s = SecondsFromDateAndTime(21, 12, 2026, 13 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(TimeOfDayFromSeconds(false, s), 47109);
  EXPECT_EQ(TimeOfDayFromSeconds(true, s), 0);
  DateValue d{};
  HostDateFromSeconds(false, s, &d);
  EXPECT_EQ(d.day, 21);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.year, 2026);
  HostDateFromSeconds(true, s, &d);
  EXPECT_EQ(d.day, 0);
  EXPECT_EQ(d.month, 0);
  EXPECT_EQ(d.year, 0);
  EXPECT_EQ(SecondsFromDateAndTime(1, 1, 1904, 0), 0u);
  EXPECT_EQ(SecondsFromDateAndTime(2, 1, 1904, 59), 86459u);
}

// The last second that fits is 49710 whole days plus 23295 seconds, 4294967295, the largest 32-bit
// value.
TEST(WellDates, CheckedSecondsRefuseWhatTheyCannotHold) {
  struct Case {
    int16_t day, month, year;
    int32_t time;
    bool fits;
  } cases[] = {
      {1, 1, 1904, 0, true},         {21, 12, 2026, 47109, true},
      {6, 2, 2040, 23295, true},     // 2040-02-06 06:28:15, the last second
      {6, 2, 2040, 23296, false},    {31, 12, 1903, 86399, false},
      {1, 1, 1904, -1, false},       {0, 0, 0, 0, false},  // the null date
      {1, 1, 2100, 0, false},        {1, 1, 1800, 0, false},
      {1, 13, 2026, 0, true},        {0, 3, 2024, 0, true},  // carried over: 2027-01-01, 2024-02-29
      {1, 1, 32767, 0, false},       {1, -32768, -32768, 0, false},
  };
  for (const Case& c : cases) {
    // A marker value: a refusal must leave the output as it was.
    uint32_t s = 12345;
    EXPECT_EQ(SecondsFromDateAndTimeChecked(c.day, c.month, c.year, c.time, &s), c.fits)
        << c.day << "/" << c.month << "/" << c.year << " " << c.time;
    if (c.fits) {
      EXPECT_EQ(s, SecondsFromDateAndTime(c.day, c.month, c.year, c.time));
    } else {
      EXPECT_EQ(s, 12345u);
    }
  }
}

TEST(WellDates, SystemTimeBothWays) {
  // Monday 2026-12-21 13:05:09.250: Windows counts Monday as 1, the platform as 2.
  SystemTime st{2026, 12, 1, 21, 13, 5, 9, 250};
  ClockRecord r{};
  ClockFromSystemTime(&st, &r);
  EXPECT_EQ(r.year, 2026);
  EXPECT_EQ(r.day, 21);
  EXPECT_EQ(r.second, 9);
  EXPECT_EQ(r.dayOfWeek, 2);
  uint32_t s = SecondsFromSystemTime(&st);
  EXPECT_EQ(s, SecondsFromDateAndTime(21, 12, 2026, 47109));
  SystemTime back{};
  // The count holds whole seconds, so the 250 milliseconds come back as 0, and the weekday has to
  // be worked out from the count.
  SystemTimeFromSeconds(s, &back);
  SystemTime want{2026, 12, 1, 21, 13, 5, 9, 0};
  EXPECT_EQ(0, std::memcmp(&back, &want, sizeof back));
}

}  // namespace
