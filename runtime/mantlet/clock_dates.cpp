// Date texts: the platform's date formats and the date reader behind ParseDateText.
#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace {

// Turns seconds into date texts, reads dates out of text, and hands out two blocks of number and
// date formats built on first request. The same English names serve all three. Texts built here
// are Pascal strings, a length byte followed by at most 255 characters. ParseDateText looks names
// up in a DateParseCache, so InitDateParseCache has to fill that first; an unready cache is
// refused.
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// Adds to what is there, so the length byte must be set before the first call. Text past 255
// characters is dropped, which keeps the length byte from wrapping.
void append(uint8_t* out, const char* s, int n = -1) {
  if (n < 0) n = int(std::strlen(s));
  for (int i = 0; i < n && out[0] < 255; ++i) out[++out[0]] = uint8_t(s[i]);
}

void appendNumber(uint8_t* out, int v) {
  uint8_t digits[16];
  NumberToDecimalString(v, digits);
  append(out, reinterpret_cast<const char*>(digits + 1), digits[0]);
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// January and February count with the year before, so the leap day comes last. For 1904-01-01:
// 1903 + 475 - 19 + 4 + 0 + 1 = 2364, which leaves 5 modulo 7, giving 6, Friday.
int dayOfWeek(int y, int m, int d) {  // 1 Sunday .. 7 Saturday
  static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7 + 1;
}

void setName(uint8_t* out, const char* name) {
  out[0] = 0;
  append(out, name);
}

// digits counts the whole run, even the digits that value no longer takes in, so an overlong
// number can be recognised.
struct Token {
  bool number = false;
  int32_t value = 0;
  int digits = 0;
  int32_t start = 0, end = 0;  // byte positions in the text
};

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isSeparator(uint8_t c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '-' || c == '.';
}

// Up to four tokens; stops at the first character that is no digit, letter or separator.
int tokenize(const uint8_t* s, int32_t n, Token* tokens, int max) {
  int count = 0;
  int32_t i = 0;
  while (count < max) {
    while (i < n && isSeparator(s[i])) ++i;
    // A colon ends the scan, so 12:30 yields the single token 12.
    if (i >= n || !(isDigit(s[i]) || isLetter(s[i]))) break;
    Token& t = tokens[count++];
    t.start = i;
    t.number = isDigit(s[i]);
    // A change between digits and letters ends a token without a separator: 5May2024 gives 5, May
    // and 2024.
    while (i < n && (t.number ? isDigit(s[i]) : isLetter(s[i]))) {
      // Nine digits always fit in 32 bits; further ones are only counted.
      if (t.number && t.digits < 9) t.value = t.value * 10 + (s[i] - '0');
      if (t.number) ++t.digits;
      ++i;
    }
    t.end = i;
  }
  return count;
}

// Whether a word token names an entry of the list (the full name, or its first three letters
// and more), ignoring case; gives the entry's index from 0, or -1.
int findName(const uint8_t* s, const Token& t, const uint8_t (*names)[16], int count) {
  int len = t.end - t.start;
  // Two letters would be ambiguous, as in Ma for March and May, and 15 is what fits after the
  // length byte in a 16-byte name.
  if (len < 3 || len > 15) return -1;
  uint8_t word[16];
  word[0] = uint8_t(len);
  std::memcpy(word + 1, s + t.start, size_t(len));
  for (int k = 0; k < count; ++k) {
    // The name is cut to the word's length before comparing, so Sept matches September, while a
    // word longer than the name cannot match.
    if (names[k][0] < len) continue;
    uint8_t prefix[16];
    prefix[0] = uint8_t(len);
    std::memcpy(prefix + 1, names[k] + 1, size_t(len));
    if (PascalStringsEqual(word, prefix, false, true)) return k;
  }
  return -1;
}

int32_t fullYear(const Token& t) {
  // Two-digit years run from 1969 to 2068: 69 gives 1969 and 68 gives 2068. Longer numbers are
  // taken as they stand.
  if (t.digits <= 2) return t.value >= 69 ? 1900 + t.value : 2000 + t.value;
  return t.value;
}

}  // namespace

extern "C" {

// For seconds 0, form 1 gives Friday, January 1, 1904, form 2 gives Fri, Jan 1, 1904, and any
// other form gives 1/1/1904.
MANTLET_API void FormatDateText(uint32_t seconds, int16_t form, uint8_t* out) {
  if (!out) return;
  ClockRecord r;
  SecondsToDateRecord(seconds, &r);
  out[0] = 0;
  if (form == 1 || form == 2) {
    const char* weekday = kWeekdays[r.dayOfWeek - 1];
    const char* month = kMonths[r.month - 1];
    append(out, weekday, form == 2 ? 3 : -1);
    append(out, ", ");
    append(out, month, form == 2 ? 3 : -1);
    append(out, " ");
    appendNumber(out, r.day);
    append(out, ", ");
    appendNumber(out, r.year);
    return;
  }
  appendNumber(out, r.month);
  append(out, "/");
  appendNumber(out, r.day);
  append(out, "/");
  appendNumber(out, r.year);
}

MANTLET_API LayerError InitDateParseCache(DateParseCache* cache) {
  if (!cache) return kErrParam;
  for (int m = 0; m < 12; ++m) setName(cache->monthNames[m], kMonths[m]);
  for (int d = 0; d < 7; ++d) setName(cache->weekdayNames[d], kWeekdays[d]);
  cache->ready = 1;
  return kNoErr;
}

// Returns -1 when no valid date is found, 0 when the date takes up the whole text and 1 when
// something follows it. The record is written only on success.
MANTLET_API int16_t ParseDateText(const void* text, int32_t length, const DateParseCache* cache,
                                  LongDateRecord* out) {
  auto* s = static_cast<const uint8_t*>(text);
  if (!s || length <= 0 || !cache || !cache->ready || !out) return -1;
  // Room for a weekday and the three parts of a date.
  Token t[4];
  int n = tokenize(s, length, t, 4);
  int first = 0;
  // A leading weekday is skipped; the record's day of the week is computed from the date.
  if (n > 0 && !t[0].number && findName(s, t[0], cache->weekdayNames, 7) >= 0) first = 1;
  int32_t y = 0, m = 0, d = 0;
  int used = 0;
  const Token* a = t + first;
  int left = n - first;
  if (left >= 1 && a[0].number && a[0].digits == 8 &&
      (left == 1 || !a[1].number)) {  // YYYYMMDD
    // 20240105 splits into 2024, 1 and 5.
    y = a[0].value / 10000, m = a[0].value / 100 % 100, d = a[0].value % 100;
    used = 1;
  } else if (left >= 3 && a[0].number && a[1].number && a[2].number) {
    // Four digits in front mean year, month, day, as in 2024-1-5; otherwise the month leads, so
    // 1/5/24 is January 5, 2024.
    if (a[0].digits == 4)
      y = a[0].value, m = a[1].value, d = a[2].value;
    else
      m = a[0].value, d = a[1].value, y = fullYear(a[2]);
    used = 3;
  } else if (left >= 3 && !a[0].number && a[1].number && a[2].number) {
    // An unknown name gives -1 + 1 = 0, which the month check below refuses.
    m = findName(s, a[0], cache->monthNames, 12) + 1;
    d = a[1].value, y = fullYear(a[2]);
    used = 3;
  } else if (left >= 3 && a[0].number && !a[1].number && a[2].number) {
    d = a[0].value, y = fullYear(a[2]);
    m = findName(s, a[1], cache->monthNames, 12) + 1;
    used = 3;
  }
  if (used == 0) return -1;
  for (int k = 0; k < used; ++k)
    if (a[k].number && a[k].digits > 8) return -1;
  // The month is checked before the day because daysInMonth indexes its table with it.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return -1;
  LongDateRecord r{};
  r.year = int16_t(y), r.month = int16_t(m), r.day = int16_t(d);
  r.dayOfWeek = int16_t(dayOfWeek(y, m, d));
  r.dayOfYear = int16_t(d);
  // Adds the full months before: March 1, 2024 is 1 + 31 + 29 = 61.
  for (int k = 1; k < m; ++k) r.dayOfYear = int16_t(r.dayOfYear + daysInMonth(y, k));
  *out = r;
  // Trailing blanks do not count as remaining text, but the time in 1/5/2024 10:30 does.
  int32_t end = a[used - 1].end;
  while (end < length && (s[end] == ' ' || s[end] == '\t')) ++end;
  return end < length ? 1 : 0;
}

}  // extern "C"

namespace {

// The layer's international resources, made on first use and kept (made again should a caller
// have freed one against the rules).
BlockHandle gInternational[2] = {0, 0};

// Sets only some of the 32 bytes; the others stay zero because the block was allocated zeroed.
void fillNumberFormats(uint8_t* p) {
  p[0] = '.';
  p[1] = ',';
  p[2] = ';';
  p[3] = '$';
  p[7] = 0;      // month, day, year
  p[9] = '/';
  p[10] = 255;   // a 12-hour clock
  std::memcpy(p + 12, "AM", 2);
  std::memcpy(p + 16, "PM", 2);
  p[20] = ':';
  p[31] = 1;
}

// Each name has a 16-byte slot: weekdays fill bytes 0 to 111 and months 112 to 303.
void fillDateNames(uint8_t* p) {
  for (int d = 0; d < 7; ++d) setName(p + 16 * d, kWeekdays[d]);
  for (int m = 0; m < 12; ++m) setName(p + 112 + 16 * m, kMonths[m]);
  p[307] = 3;    // abbreviations keep three characters
}

}  // namespace

extern "C" {

MANTLET_API BlockHandle GetInternationalResource(int16_t number) {
  if (number != 0 && number != 1) return 0;
  // A reference, so a newly made block is remembered for later calls. A failed allocation leaves 0
  // there and the next call tries again.
  BlockHandle& h = gInternational[number];
  if (h && IsValidBlock(h)) return h;
  h = AllocZeroedRelocatableBlock(number == 0 ? 32 : 332);
  if (!h) return 0;
  uint8_t* p = static_cast<uint8_t*>(BlockData(h));
  if (number == 0) fillNumberFormats(p);
  else fillDateNames(p);
  return h;
}

}  // extern "C"
