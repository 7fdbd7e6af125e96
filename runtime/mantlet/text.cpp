// Pascal strings, case, comparison and decimal numbers in the host's character set (Mac Roman).
//
// Case and accents are worked out on code points and mapped back to Mac Roman bytes once, into
// three 256-entry tables: upper case, lower case and base letter (the letter without its accent).
#include "host/mantlet/text.h"
#include "runtime/mantlet/text_internal.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

using mantlet_text::HostByteOf;
using mantlet_text::HostCodePoint;

// Base letters of Latin-1 0xC0..0xFF; '-' where the letter has no accent to take away.
constexpr char kLatinBase[] =
    "AAAAAA-CEEEEIIII-NOOOOO--UUUUY--aaaaaa-ceeeeiiii-nooooo--uuuuy-y";

uint32_t upperCodePoint(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 0x20;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  if (cp == 0xFF) return 0x178;
  if (cp == 0x153) return 0x152;
  return cp;
}

uint32_t baseCodePoint(uint32_t cp) {
  if (cp >= 0xC0 && cp <= 0xFF && kLatinBase[cp - 0xC0] != '-') return uint8_t(kLatinBase[cp - 0xC0]);
  if (cp == 0x178) return 'Y';
  return cp;
}

struct CaseTables {
  std::array<uint8_t, 256> upper{}, lower{}, base{};
  std::array<uint8_t, 256> primary{};  // sort weight ignoring case and accents
};

const CaseTables& caseTables() {
  static const CaseTables t = [] {
    CaseTables x;
    for (int b = 0; b < 256; ++b) x.upper[b] = x.lower[b] = x.base[b] = uint8_t(b);
    for (int b = 0; b < 256; ++b) {
      uint32_t cp = HostCodePoint(uint8_t(b));
      bool found = false;
      uint8_t u = HostByteOf(upperCodePoint(cp), &found);
      if (found && u != b) {
        x.upper[b] = u;
        x.lower[u] = uint8_t(b);
      }
      uint8_t base = HostByteOf(baseCodePoint(cp), &found);
      if (found) x.base[b] = base;
    }
    for (int b = 0; b < 256; ++b) x.primary[b] = x.upper[x.base[b]];
    // Ligatures and letters without a decomposition still sort beside their letter.
    auto alias = [&](uint32_t cp, uint8_t letter) {
      bool found = false;
      uint8_t b = HostByteOf(cp, &found);
      if (found) x.primary[b] = letter;
    };
    alias(0xC6, 'A'), alias(0xE6, 'A'), alias(0x152, 'O'), alias(0x153, 'O');
    alias(0xD8, 'O'), alias(0xF8, 'O'), alias(0xDF, 'S');
    return x;
  }();
  return t;
}

void mapBytes(void* bytes, int32_t length, const std::array<uint8_t, 256>& map) {
  if (!bytes || length <= 0) return;
  auto* p = static_cast<uint8_t*>(bytes);
  for (int32_t i = 0; i < length; ++i) p[i] = map[p[i]];
}

int16_t sign(int v) { return int16_t(v < 0 ? -1 : v > 0 ? 1 : 0); }

// Compares two strings after mapping each byte through a key; shorter prefix first.
int compareBy(const uint8_t* a, int32_t na, const uint8_t* b, int32_t nb, auto key) {
  int32_t n = na < nb ? na : nb;
  for (int32_t i = 0; i < n; ++i) {
    int ka = key(a[i]), kb = key(b[i]);
    if (ka != kb) return ka - kb;
  }
  return na - nb;
}

}  // namespace

extern "C" {

MANTLET_API bool PascalStringsEqual(const uint8_t* a, const uint8_t* b, bool caseSensitive,
                                    bool diacriticsSensitive) {
  if (!a || !b) return a == b;
  if (a[0] != b[0]) return false;
  const CaseTables& t = caseTables();
  for (int i = 1; i <= a[0]; ++i) {
    uint8_t x = a[i], y = b[i];
    if (!diacriticsSensitive) x = t.base[x], y = t.base[y];
    if (!caseSensitive) x = t.upper[x], y = t.upper[y];
    if (x != y) return false;
  }
  return true;
}

MANTLET_API int16_t CompareTextForOrder(const void* a, const void* b, int32_t aLength,
                                        int32_t bLength) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  if (!x || aLength < 0) aLength = 0;
  if (!y || bLength < 0) bLength = 0;
  const CaseTables& t = caseTables();
  int c = compareBy(x, aLength, y, bLength, [&](uint8_t c) { return t.primary[c]; });
  if (c == 0)  // accents: the plain letter first, then the accented ones by their byte
    c = compareBy(x, aLength, y, bLength,
                  [&](uint8_t c) { return t.base[c] == c ? 0 : t.upper[c]; });
  if (c == 0)  // case: upper case first
    c = compareBy(x, aLength, y, bLength, [&](uint8_t c) { return t.upper[c] == c ? 0 : 1; });
  if (c == 0) c = compareBy(x, aLength, y, bLength, [](uint8_t c) { return c; });
  return sign(c);
}

MANTLET_API int16_t CompareStringsForOrder(const uint8_t* a, const uint8_t* b) {
  return CompareTextForOrder(a ? a + 1 : nullptr, b ? b + 1 : nullptr, a ? a[0] : 0,
                             b ? b[0] : 0);
}

MANTLET_API void UpperCaseBytes(void* bytes, int32_t length) {
  mapBytes(bytes, length, caseTables().upper);
}

MANTLET_API void FoldTextToUpperCase(void* bytes, int32_t length) {
  mapBytes(bytes, length, caseTables().upper);
}

MANTLET_API void FoldTextToLowerCase(void* bytes, int32_t length) {
  mapBytes(bytes, length, caseTables().lower);
}

MANTLET_API int32_t DecimalStringToNumber(const uint8_t* string) {
  if (!string) return 0;
  int n = string[0], i = 1;
  while (i <= n && (string[i] == ' ' || string[i] == '\t')) ++i;
  bool negative = false;
  if (i <= n && (string[i] == '-' || string[i] == '+')) negative = string[i++] == '-';
  int64_t v = 0;
  for (; i <= n && string[i] >= '0' && string[i] <= '9'; ++i) {
    v = v * 10 + (string[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;  // held, not wrapped
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return int32_t(v);
}

MANTLET_API void NumberToDecimalString(int32_t number, uint8_t* out) {
  if (!out) return;
  char digits[12];
  int n = 0;
  int64_t v = number;
  bool negative = v < 0;
  if (negative) v = -v;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  int k = 0;
  if (negative) out[++k] = '-';
  while (n) out[++k] = uint8_t(digits[--n]);
  out[0] = uint8_t(k);
}

}  // extern "C"
