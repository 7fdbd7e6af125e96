// The runtime's one clock: ticks and seconds, real or virtual, and the calendar arithmetic of
// the platform's seconds.
#include "host/mantlet/clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

// Ticks run at 60 a second, either from the steady clock or from a virtual counter that moves only
// when WaitTicks or AdvanceVirtualTicks is called. Seconds count local time from 1904-01-01 in 32
// bits and are converted to dates through day numbers relative to 1970. One locked Clock holds
// both modes, and switching between them keeps ticks from running back.
constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar; any month and day carry.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Rounds down, so month 13 becomes January of the next year and month 0 December of the year
  // before.
  y += (m - 1 >= 0 ? (m - 1) / 12 : (m - 12) / 12);
  m = ((m - 1) % 12 + 12) % 12 + 1;
  // The year is counted from March, which puts the leap day at its end. 1970-01-01 becomes year
  // 1969, day 306: era 4 gives 584388 days and the rest 135080, together 719468, so the result is
  // 0.
  int64_t yy = m <= 2 ? y - 1 : y;
  int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  int64_t yoe = yy - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;  // day 1 of the month
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (d - 1);
}

void civilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era even
  // on its last day.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March: 0 to 9 are March to December, 10 and 11 are January and February of the
  // next calendar year.
  int64_t mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2 ? 1 : 0);
}

// Negative, -24107, as 1904 lies before 1970.
const int64_t kEpochDays = daysFromCivil(1904, 1, 1);

struct Clock {
  std::mutex lock;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool isVirtual = false;
  uint32_t virtualTicks = 0;
  uint32_t virtualBaseTicks = 0;    // ticks when virtualBaseSeconds held
  uint32_t virtualBaseSeconds = 0;
  uint32_t realOffset = 0;          // keeps ticks from running back when leaving virtual time
};

Clock& theClock() {
  static Clock* c = new Clock;  // never destroyed: late callers during shutdown still read it
  return *c;
}

uint32_t realTicks(Clock& c) {
  auto elapsed = std::chrono::steady_clock::now() - c.start;
  // Multiplying before dividing keeps the fraction of a second: 50000 microseconds give 3 ticks.
  int64_t ticks = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 /
                  1000000;
  return uint32_t(ticks) + c.realOffset;
}

uint32_t realSeconds() { return SecondsFromUnixTime(int64_t(std::time(nullptr))); }

}  // namespace

extern "C" {

MANTLET_API uint32_t DateRecordToSeconds(const ClockRecord* r) {
  if (!r) return 0;
  int64_t days = daysFromCivil(r->year, r->month, r->day) - kEpochDays;
  // Out-of-range fields carry, so hour 25 lands in the next day.
  int64_t s = days * kSecondsPerDay + int64_t(r->hour) * 3600 + int64_t(r->minute) * 60 + r->second;
  return uint32_t(uint64_t(s));  // modulo 2^32, as the platform's seconds wrap
}

MANTLET_API void SecondsToDateRecord(uint32_t seconds, ClockRecord* r) {
  if (!r) return;
  int64_t days = seconds / kSecondsPerDay, rest = seconds % kSecondsPerDay;
  int64_t y;
  int m, d;
  civilFromDays(days + kEpochDays, &y, &m, &d);
  r->year = int16_t(y);
  r->month = int16_t(m);
  r->day = int16_t(d);
  r->hour = int16_t(rest / 3600);
  r->minute = int16_t(rest / 60 % 60);
  r->second = int16_t(rest % 60);
  r->dayOfWeek = int16_t((days + 5) % 7 + 1);  // 1904-01-01 was a Friday
}

MANTLET_API uint32_t SecondsFromUnixTime(int64_t unixTime) {
  std::time_t t = std::time_t(unixTime);
  std::tm tm{};
  // The fields are local time, so the result depends on the zone; UnixTimeFromSeconds goes back
  // through mktime for the same reason. A failed conversion gives 0.
  if (!localtime_r(&t, &tm)) return 0;
  ClockRecord r{int16_t(tm.tm_year + 1900), int16_t(tm.tm_mon + 1), int16_t(tm.tm_mday),
                int16_t(tm.tm_hour),        int16_t(tm.tm_min),     int16_t(tm.tm_sec), 0};
  return DateRecordToSeconds(&r);
}

MANTLET_API int64_t UnixTimeFromSeconds(uint32_t seconds) {
  ClockRecord r;
  SecondsToDateRecord(seconds, &r);
  std::tm tm{};
  tm.tm_year = r.year - 1900;
  tm.tm_mon = r.month - 1;
  tm.tm_mday = r.day;
  tm.tm_hour = r.hour;
  tm.tm_min = r.minute;
  tm.tm_sec = r.second;
  tm.tm_isdst = -1;  // the zone decides whether daylight time was in force then
  return int64_t(std::mktime(&tm));
}

MANTLET_API uint32_t CurrentTicks(void) {
  Clock& c = theClock();
  std::lock_guard<std::mutex> g(c.lock);
  return c.isVirtual ? c.virtualTicks : realTicks(c);
}

MANTLET_API uint32_t GetCurrentSeconds(void) {
  Clock& c = theClock();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.isVirtual) return realSeconds();
  // Only whole seconds count: 59 ticks after the base add nothing, 60 add one. The unsigned
  // difference stays right when ticks wrap.
  return c.virtualBaseSeconds + (c.virtualTicks - c.virtualBaseTicks) / 60;
}

MANTLET_API uint32_t WaitTicks(uint32_t n) {
  Clock& c = theClock();
  {
    std::lock_guard<std::mutex> g(c.lock);
    // Virtual time does not sleep; the wait itself moves the clock.
    if (c.isVirtual) return c.virtualTicks += n;
  }
  // The lock is released by now. Holding it would stall other callers for the whole wait, and
  // CurrentTicks takes it again.
  std::this_thread::sleep_for(std::chrono::microseconds(int64_t(n) * 1000000 / 60));
  return CurrentTicks();
}

MANTLET_API void UseVirtualClock(bool on) {
  Clock& c = theClock();
  std::lock_guard<std::mutex> g(c.lock);
  if (on == c.isVirtual) return;
  if (on) {
    // Virtual time starts from the real values, so entering it causes no jump.
    c.virtualTicks = c.virtualBaseTicks = realTicks(c);
    c.virtualBaseSeconds = realSeconds();
  } else {
    uint32_t now = realTicks(c);
    // The signed difference also works across a wrap. With virtual ticks at 700 and real ones at
    // 400, the offset grows by 300 and real time goes on from 700.
    if (int32_t(c.virtualTicks - now) > 0) c.realOffset += c.virtualTicks - now;
  }
  c.isVirtual = on;
}

MANTLET_API void AdvanceVirtualTicks(uint32_t n) {
  Clock& c = theClock();
  std::lock_guard<std::mutex> g(c.lock);
  if (c.isVirtual) c.virtualTicks += n;
}

MANTLET_API void SetVirtualSeconds(uint32_t seconds) {
  Clock& c = theClock();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.isVirtual) return;
  c.virtualBaseSeconds = seconds;
  // Moves the base along, or ticks already passed would be added to the new seconds.
  c.virtualBaseTicks = c.virtualTicks;
}

}  // extern "C"
