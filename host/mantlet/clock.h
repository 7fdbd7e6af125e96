// The platform layer's clock: ticks, seconds since 1904, date records and date texts.
//
// The runtime has one clock. It runs in real time by default; tests switch it to a virtual clock
// that moves only when they advance it, and then ticks and seconds move together.
// Seconds are unsigned and count local wall-clock time from 1904-01-01 00:00:00, so every day has
// 86,400 of them and the conversions to and from date records are plain calendar arithmetic;
// daylight saving time enters only where the clock meets real time (now, Unix times). The range is
// 1904-01-01 to 2040-02-06 06:28:15; dates outside it wrap around, as 32-bit seconds do.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/ostra.h"

extern "C" {

struct ClockRecord {
  int16_t year;       // four digits
  int16_t month;      // 1..12
  int16_t day;        // 1..31
  int16_t hour;       // 0..23
  int16_t minute;
  int16_t second;
  int16_t dayOfWeek;  // 1 Sunday .. 7 Saturday
};

// The date record that ParseDateText fills.
struct LongDateRecord {
  int16_t era;
  int16_t year;
  int16_t month;
  int16_t day;
  int16_t hour;
  int16_t minute;
  int16_t second;
  int16_t dayOfWeek;
  int16_t dayOfYear;
  int16_t weekOfYear;
  int16_t pm;
};

// What ParseDateText needs to know of the locale: the month and weekday names it accepts.
struct DateParseCache {
  uint8_t ready;
  uint8_t monthNames[12][16];    // PascalStrings
  uint8_t weekdayNames[7][16];   // PascalStrings, Sunday first
};

// Ticks (1/60 s) since the runtime started.
MANTLET_API uint32_t CurrentTicks(void);
// Now, in local time.
MANTLET_API uint32_t GetCurrentSeconds(void);
// Fields outside their ranges carry over (month 13 is January of the next year, day 0 the last
// day of the month before); the day of week is not read.
MANTLET_API uint32_t DateRecordToSeconds(const ClockRecord* record);
MANTLET_API void SecondsToDateRecord(uint32_t seconds, ClockRecord* record);
// Waits n ticks (under the virtual clock, advances it) and returns the ticks after.
MANTLET_API uint32_t WaitTicks(uint32_t n);

// Between the platform's local seconds and Unix time (UTC), through the local time zone.
MANTLET_API uint32_t SecondsFromUnixTime(int64_t unixTime);
MANTLET_API int64_t UnixTimeFromSeconds(uint32_t seconds);

// Date texts. Forms: 0 short "12/21/2026" (month/day/four-digit year), 1 long
// "Monday, December 21, 2026", 2 abbreviated "Mon, Dec 21, 2026".
MANTLET_API void FormatDateText(uint32_t seconds, int16_t form, uint8_t* out);
// The time of day of the seconds by the clock of international resource 0: "2:05 PM" with a
// 12-hour clock (12 for the hours 0 and 12, the morning or evening text after a space when it
// has one), "14:05" with a 24-hour clock; ":09" follows the minutes with seconds. The
// resource's time separator (':' when it has none). Without the resource: a 24-hour clock.
MANTLET_API void FormatTimeText(uint32_t seconds, bool withSeconds, uint8_t* out);
MANTLET_API LayerError InitDateParseCache(DateParseCache* cache);
// Reads a date from text: month/day/year with '/', '-', '.' or blanks between (a first number
// of four digits reads year-month-day), eight digits as YYYYMMDD, or a month name with the day
// and year ("Dec 21, 2026", "21 December 2026"), an optional weekday name first. Two-digit years
// are 1969..2068. Answers 0 when the whole text was a date, 1 when a date was read and other
// characters follow, -1 when there is no valid date (the record is then left as it was).
MANTLET_API int16_t ParseDateText(const void* text, int32_t length, const DateParseCache* cache,
                                  LongDateRecord* out);

// The international resources: 0 the number, date and time formats (+0 decimal point, +1
// thousands separator, +2 list separator, +3..5 currency, +6 currency format, +7 date order,
// +8 short date form, +9 date separator, +10 time cycle: 255 a 12-hour clock, 0 a 24-hour one,
// +11 time form, +12..15 the morning text and +16..19 the evening text, each up to four
// characters padded with 0, +20 time separator, +21..28 time suffixes, +29 metric, +30 version;
// 32 bytes) and 1 the long-date names (seven weekday names, Sunday first, as 16-byte Pascal
// strings at +0, twelve month names as 16-byte Pascal strings at +112, then the long-date
// settings; 332 bytes). The layer keeps each block: every call answers the same handle, which
// callers read and may change (a test switching the clock) but never free. Null for other
// numbers or when memory is short.
MANTLET_API BlockHandle GetInternationalResource(int16_t number);

// Switches for tests. The virtual clock starts from the real clock's ticks and seconds.
MANTLET_API void UseVirtualClock(bool on);
MANTLET_API void AdvanceVirtualTicks(uint32_t n);
// Under the virtual clock: "now" becomes these seconds; ticks are not changed.
MANTLET_API void SetVirtualSeconds(uint32_t seconds);

}  // extern "C"
