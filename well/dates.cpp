// Dates and times.
#include "well/dates.h"

namespace well {

uint32_t SecondsFromDateAndTime(int16_t day, int16_t month, int16_t year, int32_t secondsOfDay) {
  ClockRecord r{year, month, day, 0, 0, 0, 0};
  return DateRecordToSeconds(&r) + uint32_t(secondsOfDay);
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
  return r.hour * 3600 + r.minute * 60 + r.second;
}

void ClockFromSystemTime(const SystemTime* time, ClockRecord* out) {
  out->year = int16_t(time->wYear);
  out->month = int16_t(time->wMonth);
  out->day = int16_t(time->wDay);
  out->hour = int16_t(time->wHour);
  out->minute = int16_t(time->wMinute);
  out->second = int16_t(time->wSecond);
  out->dayOfWeek = int16_t(time->wDayOfWeek % 7 + 1);
}

void SystemTimeFromClock(const ClockRecord* record, SystemTime* out) {
  out->wYear = uint16_t(record->year);
  out->wMonth = uint16_t(record->month);
  out->wDay = uint16_t(record->day);
  out->wHour = uint16_t(record->hour);
  out->wMinute = uint16_t(record->minute);
  out->wSecond = uint16_t(record->second);
  out->wDayOfWeek = uint16_t(record->dayOfWeek >= 1 && record->dayOfWeek <= 7 ? record->dayOfWeek - 1 : 0);
  out->wMilliseconds = 0;
}

uint32_t SecondsFromSystemTime(const SystemTime* time) {
  ClockRecord r;
  ClockFromSystemTime(time, &r);
  return DateRecordToSeconds(&r);
}

void SystemTimeFromSeconds(uint32_t seconds, SystemTime* out) {
  ClockRecord r;
  SecondsToDateRecord(seconds, &r);
  SystemTimeFromClock(&r, out);
}

}  // namespace well
