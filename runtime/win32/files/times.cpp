// File times: FILETIME and SYSTEMTIME, local time, and the times of open files.
#include <sys/stat.h>
#include <time.h>

#include "runtime/win32/files/internal.h"

namespace win32::files {
namespace {

// Converts between FILETIME ticks, Unix times, calendar fields and local time, and reads or sets
// the times of an open file. FileTimeOfUnix and UnixOfFileTime are the hub: calendar calls go
// through seconds and then whole days, which the two civil-date helpers turn into dates and back.
// Access and write times go through the file's descriptor, while the creation time is kept apart
// and reached by path.
constexpr int64_t kEpochDifference = 116444736000000000LL;  // 1601 to 1970 in 100 ns
constexpr int64_t kTicksPerSecond = 10000000LL;

int64_t ValueOf(const FILETIME& t) {
  return int64_t((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

FILETIME FileTimeOf(int64_t v) {
  return FILETIME{DWORD(uint64_t(v)), DWORD(uint64_t(v) >> 32)};
}

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years here start in March, so January and February belong to the year before and the leap day
  // comes last, where it cannot shift another month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 becomes year 1969 with era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080
  // - 719468 is 0.
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes the leap days out before dividing by 365; without this the last days of a 400-year era
  // would land in a later year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = int64_t(yoe) + era * 400 + (*m <= 2);
}

// Rounds down where C++ division rounds toward zero: -1 by 10 gives -1, not 0. Times before 1970
// depend on it.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

FILETIME FileTimeOfUnix(int64_t seconds, int64_t nanoseconds) {
  return FileTimeOf(seconds * kTicksPerSecond + nanoseconds / 100 + kEpochDifference);
}

// The nanoseconds are never negative, even before 1970: one tick before the epoch gives -1 seconds
// and 999999900 nanoseconds.
void UnixOfFileTime(const FILETIME& t, int64_t* seconds, int64_t* nanoseconds) {
  int64_t v = ValueOf(t) - kEpochDifference;
  *seconds = FloorDiv(v, kTicksPerSecond);
  *nanoseconds = (v - *seconds * kTicksPerSecond) * 100;
}

}  // namespace win32::files

using namespace win32::files;

extern "C" {

WIN32_API BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* out) {
  // With the top bit set, ValueOf would turn negative, so such times are refused first.
  if (!time || !out || (time->dwHighDateTime & 0x80000000u)) return Fail(ERROR_INVALID_PARAMETER, 0);
  int64_t s, ns;
  UnixOfFileTime(*time, &s, &ns);
  int64_t days = FloorDiv(s, 86400);
  int64_t rest = s - days * 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  out->wYear = WORD(y);
  out->wMonth = WORD(m);
  out->wDay = WORD(d);
  // Adding 11, which is 4 modulo 7, also keeps the sum positive for days before 1970: day -1 gives
  // 10 % 7 = 3, a Wednesday.
  out->wDayOfWeek = WORD(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  out->wHour = WORD(rest / 3600);
  out->wMinute = WORD(rest / 60 % 60);
  out->wSecond = WORD(rest % 60);
  out->wMilliseconds = WORD(ns / 1000000);
  return 1;
}

WIN32_API BOOL SystemTimeToFileTime(const SYSTEMTIME* t, FILETIME* out) {
  if (!t || !out) return Fail(ERROR_INVALID_PARAMETER, 0);
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (t->wYear % 4 == 0 && t->wYear % 100 != 0) || t->wYear % 400 == 0;
  // The month is checked before it indexes kDays. wDayOfWeek is ignored, as the date alone fixes
  // it.
  if (t->wYear < 1601 || t->wYear > 30827 || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 ||
      t->wDay > kDays[t->wMonth - 1] + (t->wMonth == 2 && leap) || t->wHour > 23 ||
      t->wMinute > 59 || t->wSecond > 59 || t->wMilliseconds > 999)
    return Fail(ERROR_INVALID_PARAMETER, 0);
  int64_t days = DaysFromCivil(t->wYear, t->wMonth, t->wDay);
  int64_t s = days * 86400 + t->wHour * 3600 + t->wMinute * 60 + t->wSecond;
  *out = FileTimeOfUnix(s, int64_t(t->wMilliseconds) * 1000000);
  return 1;
}

WIN32_API BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  if (!utc || !local) return Fail(ERROR_INVALID_PARAMETER, 0);
  int64_t s, ns;
  UnixOfFileTime(*utc, &s, &ns);
  time_t tt = time_t(s);
  struct tm tm;
  // tm_gmtoff is the offset in force at that moment, so a summer time gets the summer offset even
  // when converted in winter.
  if (!localtime_r(&tt, &tm)) return Fail(ERROR_INVALID_PARAMETER, 0);
  *local = FileTimeOf(ValueOf(*utc) + int64_t(tm.tm_gmtoff) * kTicksPerSecond);
  return 1;
}

WIN32_API BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  if (!local || !utc) return Fail(ERROR_INVALID_PARAMETER, 0);
  int64_t s, ns;
  UnixOfFileTime(*local, &s, &ns);
  time_t tt = time_t(s);
  struct tm tm;
  // Reads the local ticks as if they were UTC, only to split them into calendar fields; mktime
  // then takes those fields as local time.
  if (!gmtime_r(&tt, &tm)) return Fail(ERROR_INVALID_PARAMETER, 0);
  // Lets mktime work out whether daylight saving applied on that date; gmtime_r has left 0 here,
  // which would claim it did not.
  tm.tm_isdst = -1;
  time_t u = mktime(&tm);
  *utc = FileTimeOfUnix(int64_t(u), ns);
  return 1;
}

WIN32_API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write) {
  int fd = -1;
  std::string path = LinuxPathOfHandle(file, &fd);
  if (fd < 0) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0) return Fail(WindowsErrorOfErrno(errno), 0);
  // Creation times carry whole seconds only, while the other two keep their fraction.
  if (creation) *creation = FileTimeOfUnix(CreationUnixTime(path), 0);
  if (access) *access = FileTimeOfUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  if (write) *write = FileTimeOfUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return 1;
}

WIN32_API BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access,
                           const FILETIME* write) {
  int fd = -1;
  std::string path = LinuxPathOfHandle(file, &fd);
  if (fd < 0) return 0;
  struct timespec times[2];
  const FILETIME* given[2] = {access, write};
  for (int i = 0; i < 2; ++i) {
    if (given[i]) {
      int64_t s, ns;
      UnixOfFileTime(*given[i], &s, &ns);
      times[i].tv_sec = time_t(s);
      times[i].tv_nsec = long(ns);
    } else {
      times[i].tv_sec = 0;
      // Leaves this time of the file unchanged, so a caller can set one without the other.
      times[i].tv_nsec = UTIME_OMIT;
    }
  }
  // Runs before the creation time is stored, so a failure here leaves that untouched.
  if ((access || write) && futimens(fd, times) != 0) return Fail(WindowsErrorOfErrno(errno), 0);
  if (creation) {
    int64_t s, ns;
    UnixOfFileTime(*creation, &s, &ns);
    SetCreationUnixTime(path, s);
  }
  return 1;
}

}  // extern "C"
