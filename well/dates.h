// Dates and times between host dates, the platform's seconds (local time since 1904), its
// ClockRecord and the Windows SYSTEMTIME.
#pragma once

#include <cstdint>

#include "host/mantlet/clock.h"
#include "host/ostra.h"

namespace well {

// The Windows SYSTEMTIME, field for field (16 bits each; day of week 0 is Sunday).
struct SystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
static_assert(sizeof(SystemTime) == 16, "SYSTEMTIME is 16 bytes");

uint32_t SecondsFromDateAndTime(int16_t day, int16_t month, int16_t year, int32_t secondsOfDay);
// The same, checked: false for the null date (0, 0, 0) and for a moment the platform's seconds
// cannot hold (before 1904-01-01 00:00:00 or after 2040-02-06 06:28:15), which the plain form
// would wrap to an unrelated date. Fields outside their ranges carry over as they do there.
bool SecondsFromDateAndTimeChecked(int16_t day, int16_t month, int16_t year, int32_t secondsOfDay,
                                   uint32_t* seconds);
// 0, 0, 0 when the null flag is set.
void HostDateFromSeconds(bool isNull, uint32_t seconds, DateValue* out);
// Seconds since midnight; 0 when the null flag is set.
int32_t TimeOfDayFromSeconds(bool isNull, uint32_t seconds);
// The day of week moves between the two counts (Windows 0 Sunday, the platform 1 Sunday).
void ClockFromSystemTime(const SystemTime* time, ClockRecord* out);
void SystemTimeFromClock(const ClockRecord* record, SystemTime* out);  // milliseconds 0
uint32_t SecondsFromSystemTime(const SystemTime* time);
void SystemTimeFromSeconds(uint32_t seconds, SystemTime* out);

}  // namespace well
