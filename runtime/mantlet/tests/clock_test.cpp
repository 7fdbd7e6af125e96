/*
 * Checks the conversions between date records and seconds counted from the start of 1904, the
 * virtual and real clocks, date texts and the international resources. Conversions are tested in
 * both directions, and later tests use them to build their inputs and read their results. The
 * choice of virtual or real clock is shared by the whole process, so each test that turns virtual
 * time on must turn it off again. The daylight saving test changes the process's time zone in the
 * same way and restores it.
 */
#include "host/mantlet/clock.h"
#include "host/mantlet/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct ClockTest : ::testing::Test {
  void SetUp() override { UseVirtualClock(true); }
  void TearDown() override { UseVirtualClock(false); }
};

// The first byte holds the length and the text follows without a NUL, so 3, 'M', 'o', 'n' gives
// "Mon".
std::string str(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The last field is the day of the week, from 1 for Sunday to 7 for Saturday. 1 March 1904 is 31 +
// 29 = 60 days in, and the last case is the largest value 32 bits can hold.
TEST(ClockRecords, KnownDates) {
  struct Case {
    ClockRecord r;
    uint32_t seconds;
  } cases[] = {
      {{1904, 1, 1, 0, 0, 0, 6}, 0u},                 // a Friday
      {{1904, 1, 2, 0, 0, 0, 7}, 86400u},
      {{1904, 3, 1, 0, 0, 0, 3}, 60u * 86400},        // 1904 was a leap year
      {{1970, 1, 1, 0, 0, 0, 5}, 2082844800u},        // the Unix epoch, a Thursday
      {{2000, 2, 29, 12, 0, 0, 3}, 3034670400u},
      {{2026, 12, 21, 13, 5, 9, 2}, 3880703109u},     // a Monday
      {{2040, 2, 6, 6, 28, 15, 2}, 4294967295u},      // the last second
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateRecordToSeconds(&c.r), c.seconds) << c.r.year << "-" << c.r.month;
    ClockRecord back;
    SecondsToDateRecord(c.seconds, &back);
    // Compares whole records, so the day of the week worked out from the seconds must match as
    // well.
    EXPECT_EQ(std::memcmp(&back, &c.r, sizeof back), 0)
        << back.year << "-" << back.month << "-" << back.day << " dow " << back.dayOfWeek;
  }
}

// Both records of a pair must give the same seconds: hour 25 on 29 February is 1:00 on 1 March,
// and month 0 is December of the year before. The day of the week is left 0 because the conversion
// doesn't need it.
TEST(ClockRecords, FieldsOutOfRangeCarry) {
  ClockRecord month13{2025, 13, 1, 0, 0, 0, 0}, january{2026, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(DateRecordToSeconds(&month13), DateRecordToSeconds(&january));
  ClockRecord day0{2024, 3, 0, 0, 0, 0, 0}, feb29{2024, 2, 29, 0, 0, 0, 0};
  EXPECT_EQ(DateRecordToSeconds(&day0), DateRecordToSeconds(&feb29));
  ClockRecord hour25{2024, 2, 29, 25, 0, 0, 0}, march1{2024, 3, 1, 1, 0, 0, 0};
  EXPECT_EQ(DateRecordToSeconds(&hour25), DateRecordToSeconds(&march1));
  ClockRecord month0{2024, 0, 15, 0, 0, 0, 0}, december{2023, 12, 15, 0, 0, 0, 0};
  EXPECT_EQ(DateRecordToSeconds(&month0), DateRecordToSeconds(&december));
}

TEST(ClockRecords, EveryDayRoundTrips) {
  // A step is 90,001 seconds, so the time of day shifts along with the date. The last value tested
  // is 4294847720; the next, 4294937721, still fits in 32 bits and ends the loop instead of
  // wrapping.
  for (uint32_t s = 0; s < 4294967295u - 86400; s += 86400 + 3601) {
    ClockRecord r;
    SecondsToDateRecord(s, &r);
    ASSERT_EQ(DateRecordToSeconds(&r), s);
  }
}

// Seconds count wall-clock time, so a local day always has 86,400 of them, even when daylight
// saving time starts; the conversion from Unix time follows the zone.
TEST(ClockRecords, LocalTimeAcrossDaylightSavingTime) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv.
  std::string saved = old ? old : "";
  // Central European rules are spelled out, so the test needs no zone database: summer time runs
  // from the last Sunday of March to the last Sunday of October. tzset makes the C library take up
  // the change.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // 2026-03-29 00:30 UTC is 01:30 CET; an hour later it is 03:30 CEST.
  int64_t before = 1774744200;
  ClockRecord r;
  SecondsToDateRecord(SecondsFromUnixTime(before), &r);
  EXPECT_EQ(r.hour, 1);
  EXPECT_EQ(r.minute, 30);
  SecondsToDateRecord(SecondsFromUnixTime(before + 3600), &r);
  EXPECT_EQ(r.hour, 3);
  // One real hour plus the hour the clocks skip makes 7200 seconds of wall-clock time.
  EXPECT_EQ(SecondsFromUnixTime(before + 3600) - SecondsFromUnixTime(before), 7200u);
  for (int64_t t : {before, before + 3600, int64_t(1798761600) /* winter */,
                    int64_t(1782864000) /* summer */})
    EXPECT_EQ(UnixTimeFromSeconds(SecondsFromUnixTime(t)), t);
  // A variable that was not set before must be removed, since an empty TZ is not the same as none.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(ClockTest, VirtualTicksMoveOnlyWhenAdvanced) {
  uint32_t t0 = CurrentTicks();
  EXPECT_EQ(CurrentTicks(), t0);
  AdvanceVirtualTicks(30);
  EXPECT_EQ(CurrentTicks(), t0 + 30);
  // On the virtual clock a wait moves time forward itself and returns the new count: 30 + 8 = 38.
  EXPECT_EQ(WaitTicks(8), t0 + 38);
  EXPECT_EQ(CurrentTicks(), t0 + 38);
}

TEST_F(ClockTest, VirtualSecondsFollowTicks) {
  ClockRecord noon{2026, 12, 21, 12, 0, 0, 0};
  SetVirtualSeconds(DateRecordToSeconds(&noon));
  // At 60 ticks a second, 59 ticks are not yet a full second.
  AdvanceVirtualTicks(59);
  EXPECT_EQ(GetCurrentSeconds(), DateRecordToSeconds(&noon));
  // Adds 5401 ticks to the 59 before, 5460 in all or 91 seconds, hence 12:01:31. The leftover
  // ticks must be carried, or the result would be 12:01:30.
  AdvanceVirtualTicks(60 * 90 + 1);
  ClockRecord now;
  SecondsToDateRecord(GetCurrentSeconds(), &now);
  EXPECT_EQ(now.hour, 12);
  EXPECT_EQ(now.minute, 1);
  EXPECT_EQ(now.second, 31);
}

TEST(RealClock, TicksNeverRunBackAfterVirtualTime) {
  UseVirtualClock(true);
  AdvanceVirtualTicks(6000);
  uint32_t v = CurrentTicks();
  UseVirtualClock(false);
  // The unsigned difference is read as signed, so the check also holds if the tick count wraps
  // past 32 bits.
  EXPECT_GE(int32_t(CurrentTicks() - v), 0);
  // The real clock's seconds agree with the system's local time.
  uint32_t s = GetCurrentSeconds();
  int64_t unixNow = std::time(nullptr);
  // unixNow is taken after s, so the clock may have moved on a little between the two readings.
  EXPECT_LE(int64_t(SecondsFromUnixTime(unixNow)) - int64_t(s), 2);
}

TEST(DateText, Formats) {
  ClockRecord r{2026, 12, 21, 13, 5, 9, 0};
  uint32_t s = DateRecordToSeconds(&r);
  uint8_t out[256];
  FormatDateText(s, 0, out);
  EXPECT_EQ(str(out), "12/21/2026");
  FormatDateText(s, 1, out);
  EXPECT_EQ(str(out), "Monday, December 21, 2026");
  FormatDateText(s, 2, out);
  EXPECT_EQ(str(out), "Mon, Dec 21, 2026");
}

TEST(DateText, Parse) {
  DateParseCache cache;
  ASSERT_EQ(InitDateParseCache(&cache), 0);
  // Status 0 means the whole text was a date, 1 that other text follows it, and -1 that no valid
  // date was found. Trailing spaces still give 0. Two-digit years fall in either century: 26 is
  // 2026 and 69 is 1969.
  struct Case {
    const char* text;
    int status;
    int year, month, day;
  } cases[] = {
      {"12/21/2026", 0, 2026, 12, 21},
      {"1/2/26", 0, 2026, 1, 2},
      {"1/2/69", 0, 1969, 1, 2},
      {"2026-12-21", 0, 2026, 12, 21},
      {"20261221", 0, 2026, 12, 21},
      {"Monday, December 21, 2026", 0, 2026, 12, 21},
      {"Dec 21, 2026", 0, 2026, 12, 21},
      {"21 dec 2026", 0, 2026, 12, 21},
      {"12/21/2026  ", 0, 2026, 12, 21},
      {"12/21/2026 10:30", 1, 2026, 12, 21},
      {"2/29/2024", 0, 2024, 2, 29},
      {"2/29/2023", -1, 0, 0, 0},
      {"13/1/2026", -1, 0, 0, 0},
      {"12/21", -1, 0, 0, 0},
      {"Smarch 3, 2026", -1, 0, 0, 0},
      {"", -1, 0, 0, 0},
      {"        ", -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LongDateRecord r{};
    EXPECT_EQ(ParseDateText(c.text, int32_t(std::strlen(c.text)), &cache, &r), c.status) << c.text;
    if (c.status >= 0) {
      EXPECT_EQ(r.year, c.year) << c.text;
      EXPECT_EQ(r.month, c.month) << c.text;
      EXPECT_EQ(r.day, c.day) << c.text;
      // Rows with day 21 are all 21 December 2026, a Monday, so they must give 2; the other rows
      // pass through the second half.
      EXPECT_EQ(r.dayOfWeek == 2 || c.day != 21, true) << c.text;
    }
  }
  // A cache that InitDateParseCache has not filled is refused, even with a text that parsed above.
  DateParseCache unready{};
  LongDateRecord r{};
  EXPECT_EQ(ParseDateText("12/21/2026", 10, &unready, &r), -1);
}

}  // namespace

// The international resources: the names the date texts use, the 12-hour clock with its
// morning and evening texts, one kept block per number.
TEST(International, Resources) {
  BlockHandle names = GetInternationalResource(1);
  ASSERT_NE(names, 0u);
  EXPECT_EQ(GetRelocatableBlockSize(names), 332);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(names));
  // Each name has a slot of 16 bytes: seven days from 0, then the months from 7 * 16 = 112.
  // September is the ninth month, at 112 + 16 * 8 = 240.
  struct Name { int offset; const char* text; } cases[] = {
      {0, "Sunday"}, {16 * 6, "Saturday"}, {112, "January"}, {112 + 16 * 8, "September"},
      {112 + 16 * 11, "December"}};
  for (const Name& c : cases) EXPECT_EQ(str(p + c.offset), c.text) << c.offset;
  BlockHandle formats = GetInternationalResource(0);
  ASSERT_NE(formats, 0u);
  const uint8_t* f = static_cast<const uint8_t*>(BlockData(formats));
  EXPECT_EQ(f[10], 255);
  // The explicit length of 4 brings the two zero bytes into the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f + 12), 4), std::string("AM\0\0", 4));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f + 16), 4), std::string("PM\0\0", 4));
  // Asking again must return the same handle and not a new copy; the unsupported numbers below
  // give 0.
  EXPECT_EQ(GetInternationalResource(1), names);
  EXPECT_EQ(GetInternationalResource(0), formats);
  EXPECT_EQ(GetInternationalResource(2), 0u);
  EXPECT_EQ(GetInternationalResource(-1), 0u);
}
