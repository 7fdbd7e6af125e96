#include "well/dates.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace well;

TEST(WellDates, SecondsDatesAndTimesOfDay) {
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
  SystemTimeFromSeconds(s, &back);
  SystemTime want{2026, 12, 1, 21, 13, 5, 9, 0};
  EXPECT_EQ(0, std::memcmp(&back, &want, sizeof back));
}

}  // namespace
