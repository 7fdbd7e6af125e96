// Dates and times.
#include "well/dates.h"

namespace well {

uint32_t SecondsFromDateAndTime(int16_t day, int16_t month, int16_t year, int32_t secondsOfDay) {
  ClockRecord r{year, month, day, 0, 0, 0, 0};
  // The addition is modulo 2^32, so negative secondsOfDay moves the moment back.
  return DateRecordToSeconds(&r) + uint32_t(secondsOfDay);
}

namespace {

// Days from 1970-01-01 to the first of the month, any year (the proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m) {
  // January and February count as the end of the previous year, which puts the leap day last.
  y -= m <= 2;
  // Rounds down for negative years too: y = -1 gives era -1 and yoe 399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Days since 1 March: March gives 0, April (153 + 2) / 5 = 31.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days; 719468 makes 1970-01-01 day 0.
  return era * 146097 + doe - 719468;
}

}  // namespace

bool SecondsFromDateAndTimeChecked(int16_t day, int16_t month, int16_t year, int32_t secondsOfDay,
                                   uint32_t* seconds) {
  if (day == 0 && month == 0 && year == 0) return false;
  // Months carry into years, days and seconds into what follows, all in 64 bits.
  int64_t m0 = int64_t(month) - 1;
  // Division rounded down: month 0 becomes December of the year before, month 14 February of the
  // year after.
  int64_t y = int64_t(year) + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
  int64_t m = m0 - (y - year) * 12 + 1;
  // Day 0 is therefore the last day of the month before.
  int64_t days = DaysFromCivil(y, m) + int64_t(day) - 1 - DaysFromCivil(1904, 1);
  int64_t total = days * 86400 + secondsOfDay;
  // Tested before narrowing; on false, *seconds is not written.
  if (total < 0 || total > int64_t(UINT32_MAX)) return false;
  *seconds = uint32_t(total);
  return true;
}

void HostDateFromSeconds(bool isNull, uint32_t seconds, DateValue* out) {
  if (isNull) {
    *out = DateValue{0, 0, 0};
    return;
  }
  ClockRecord r;
  SecondsToDateRecord(seconds, &r);
  *out = DateValue{r.day, r.month, r.year};
}

int32_t TimeOfDayFromSeconds(bool isNull, uint32_t seconds) {
  if (isNull) return 0;
  ClockRecord r;
  SecondsToDateRecord(seconds, &r);
  // 23:59:59 gives 86399.
  return r.hour * 3600 + r.minute * 60 + r.second;
}

void ClockFromSystemTime(const SystemTime* time, ClockRecord* out) {
  out->year = int16_t(time->wYear);
  out->month = int16_t(time->wMonth);
  out->day = int16_t(time->wDay);
  out->hour = int16_t(time->wHour);
  out->minute = int16_t(time->wMinute);
  out->second = int16_t(time->wSecond);
  // The modulo keeps an out-of-range day within 1..7: 7 becomes 1, like 0.
  out->dayOfWeek = int16_t(time->wDayOfWeek % 7 + 1);
}

void SystemTimeFromClock(const ClockRecord* record, SystemTime* out) {
  out->wYear = uint16_t(record->year);
  out->wMonth = uint16_t(record->month);
  out->wDay = uint16_t(record->day);
  out->wHour = uint16_t(record->hour);
  out->wMinute = uint16_t(record->minute);
  out->wSecond = uint16_t(record->second);
  // A day outside 1..7 is stored as 0, Sunday.
  out->wDayOfWeek = uint16_t(record->dayOfWeek >= 1 && record->dayOfWeek <= 7 ? record->dayOfWeek - 1 : 0);
  out->wMilliseconds = 0;
}

uint32_t SecondsFromSystemTime(const SystemTime* time) {
  ClockRecord r;
  // Milliseconds are dropped here, since the record has no field for them.
  ClockFromSystemTime(time, &r);
  return DateRecordToSeconds(&r);
}

void SystemTimeFromSeconds(uint32_t seconds, SystemTime* out) {
  ClockRecord r;
  SecondsToDateRecord(seconds, &r);
  SystemTimeFromClock(&r, out);
}

}  // namespace well
