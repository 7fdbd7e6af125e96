/*
 * Formats numbers by a picture of '0' and '#' places, and dates and times by a format number.
 * FormatNumber rounds the absolute value to a digit string, fits the integer digits into the
 * picture from right to left and the fraction digits from left to right, and adds the minus sign
 * last. FormatDate and FormatTime build their text in a local buffer and assign out only for a
 * format number they know; for others they return false and leave out alone.
 */
#include "runtime/ostra/format.h"

#include <cmath>
#include <cstdio>

#include "runtime/ostra/values.h"

namespace ostra {

namespace {

bool isPlace(char c) { return c == '0' || c == '#'; }

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",
                               "June",    "July",     "August",    "September", "October",
                               "November", "December"};
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

}  // namespace

// For example, 1234.5 with "#,##0.00" has two decimals and scales to 123450, which becomes
// "1234.50". The integer places give "1,234", the fraction places ".50".
std::string FormatNumber(double value, const std::string& format) {
  if (format.empty()) return DefaultText(Value::Real(value));
  if (!std::isfinite(value)) return DefaultText(Value::Real(value));
  size_t point = format.find('.');
  std::string intFmt = format.substr(0, point);
  std::string fracFmt = point == std::string::npos ? "" : format.substr(point + 1);
  int decimals = 0;
  for (char c : fracFmt) decimals += isPlace(c);
  bool group = intFmt.find(',') != std::string::npos;

  bool negative = value < 0;
  // Halves round away from zero, as people count; printf would round them to even.
  std::string digits;
  double scaled = std::fabs(value) * std::pow(10.0, decimals);
  // Below this limit a double still holds whole numbers exactly and llround cannot overflow;
  // larger values are printed directly.
  if (scaled < 9e15) {
    digits = std::to_string(std::llround(scaled));
    // Pads so that at least one digit stands before the point: 0.05 with two decimals is "5", then
    // "005", then "0.05".
    if (int(digits.size()) <= decimals) digits.insert(0, size_t(decimals + 1 - digits.size()), '0');
    if (decimals) digits.insert(digits.size() - size_t(decimals), ".");
  } else {
    char buf[400];
    snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    digits = buf;
  }
  std::string intDigits = digits.substr(0, digits.find('.'));
  std::string fracDigits = decimals ? digits.substr(digits.find('.') + 1) : "";
  if (intDigits == "0") intDigits.clear();  // a leading zero shows only through a '0' place
  bool allZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
  // A value that rounds to zero loses its sign: -0.004 with "0.00" gives "0.00".
  if (allZero) negative = false;

  // Integer part, filled from the right.
  std::string out;
  int places = 0;
  for (char c : intFmt) places += isPlace(c);
  int d = int(intDigits.size()) - 1;  // next digit to place, from the right
  int seen = 0;                       // integer digits placed so far
  int placeIndex = 0;                 // places met so far from the right
  // Called before a digit goes in front, so a comma only ever stands between digits. Where the
  // commas stand in the format does not matter; one is enough to group by threes. Filled zeros
  // count too: 5 with "0,000" gives "0,005".
  auto groupSep = [&]() {
    if (group && seen > 0 && seen % 3 == 0) out.insert(out.begin(), ',');
  };
  for (int i = int(intFmt.size()) - 1; i >= 0; i--) {
    char c = intFmt[i];
    if (c == ',') continue;
    if (!isPlace(c)) {
      out.insert(out.begin(), c);
      continue;
    }
    placeIndex++;
    bool last = placeIndex == places;
    if (d >= 0) {
      // The leftmost place takes every digit that is left.
      int take = last ? d + 1 : 1;
      for (int k = 0; k < take; k++) {
        groupSep();
        out.insert(out.begin(), intDigits[d--]);
        seen++;
      }
    } else if (c == '0') {
      groupSep();
      out.insert(out.begin(), '0');
      seen++;
    }
  }
  // A format with no integer place, such as ".00", still shows the integer digits: 12.5 gives
  // "12.50".
  if (places == 0 && d >= 0) out = intDigits + out;

  // Fraction part: '#' places drop trailing zeros.
  if (point != std::string::npos) {
    // For 1.25 with "0.0##" the digits are "250": the '0' place needs index 0, the 5 makes it
    // index 1, and the last zero is dropped, which leaves "1.25".
    int lastNeeded = -1;  // index in fracDigits of the last digit that must show
    int k = 0;
    for (char c : fracFmt) {
      if (!isPlace(c)) continue;
      if (c == '0' || fracDigits[k] != '0') lastNeeded = k;
      k++;
    }
    // A '#' place before a shown digit shows too.
    std::string frac;
    k = 0;
    for (char c : fracFmt) {
      if (isPlace(c)) {
        if (k <= lastNeeded) frac += fracDigits[k];
        k++;
      } else {
        frac += c;
      }
    }
    // With no fraction digit to show, the point goes as well: 3 with "0.##" gives "3".
    if (lastNeeded >= 0) out += "." + frac;
    else {
      // Literal characters after the places still stand.
      std::string lit;
      for (char c : fracFmt)
        if (!isPlace(c)) lit += c;
      out += lit;
    }
  }
  // The sign goes before literal characters too: -5 with "$0" gives "-$5".
  if (negative) out.insert(out.begin(), '-');
  return out;
}

bool FormatDate(DateValue d, int32_t format, std::string& out) {
  char buf[80];
  bool null = d.day == 0 && d.month == 0 && d.year == 0;
  // The formats with month names index kMonths by month - 1, so they give an empty text unless the
  // date is valid. The numeric formats print the fields as they are, a null date as "00/00/0000".
  bool named = null ? false : IsValidDate(d);
  switch (format) {
    case 0:
    case 1:
      snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
      break;
    case 4:
      // The second step keeps the remainder from 0 to 99 when the year is negative.
      snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, ((d.year % 100) + 100) % 100);
      break;
    case 6:
      snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
      break;
    case 2:
    case 3:
    case 5:
      if (!named) {
        buf[0] = 0;
        break;
      }
      if (format == 2)
        snprintf(buf, sizeof buf, "%.3s %d, %d", kMonths[d.month - 1], d.day, d.year);
      else if (format == 3)
        snprintf(buf, sizeof buf, "%s %d, %d", kMonths[d.month - 1], d.day, d.year);
      else {
        int64_t n = DayNumber(d);  // 1970-01-01, day 0, was a Thursday
        // Adding 7 keeps the index positive for days before 1970: day -1 gives 10 % 7 = 3,
        // Wednesday.
        int wd = int(((n % 7) + 7 + 4) % 7);
        snprintf(buf, sizeof buf, "%s, %s %d, %d", kDays[wd], kMonths[d.month - 1], d.day,
                 d.year);
      }
      break;
    default: return false;
  }
  out = buf;
  return true;
}

bool FormatTime(int32_t seconds, int32_t format, std::string& out) {
  char buf[64];
  // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
  int64_t s = seconds;
  const char* sign = s < 0 ? "-" : "";
  if (s < 0) s = -s;
  // Hours do not wrap at a day here: 90000 seconds is "25:00:00" in format 0. Formats 3 and 4
  // reduce them to a 24-hour clock below.
  int64_t h = s / 3600, m = s / 60 % 60, sec = s % 60;
  switch (format) {
    case 0:
    case 1:
      snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", sign, (long long)h, (long long)m,
               (long long)sec);
      break;
    case 2:
      snprintf(buf, sizeof buf, "%s%02lld:%02lld", sign, (long long)h, (long long)m);
      break;
    case 3:
    case 4: {
      int64_t hd = h % 24;
      const char* half = hd < 12 ? "AM" : "PM";
      // Hours 0 and 12 both show as 12, with AM and PM; hour 13 shows as 1 PM.
      int64_t h12 = hd % 12 == 0 ? 12 : hd % 12;
      if (format == 3)
        snprintf(buf, sizeof buf, "%lld:%02lld %s", (long long)h12, (long long)m, half);
      else
        snprintf(buf, sizeof buf, "%lld:%02lld:%02lld %s", (long long)h12, (long long)m,
                 (long long)sec, half);
      break;
    }
    default: return false;
  }
  out = buf;
  return true;
}

}  // namespace ostra
