#include "codec/extended_real.h"

#include <cstring>

namespace varstore {

namespace {

double DoubleFromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

}  // namespace

double DoubleFromExtended(const uint8_t ext[10]) {
  uint64_t m;
  std::memcpy(&m, ext, 8);
  uint32_t signExp = uint32_t(ext[8]) | (uint32_t(ext[9]) << 8);
  uint64_t sign = uint64_t(signExp >> 15) << 63;
  int32_t e = int32_t(signExp & 0x7FFF);
  int32_t i = e - 15360;  // 16383 - 1023, the difference of the two biases
  constexpr uint64_t kLeadingBit = uint64_t(1) << 63;
  constexpr uint64_t kInfinity = uint64_t(2047) << 52;

  if (e == 32767) {
    // The leading bit is explicit: an infinity has it set and nothing below it.
    if ((m & ~kLeadingBit) == 0) return DoubleFromBits(sign | kInfinity);
    uint64_t f = ((m >> 63) & 1) << 51;
    f |= ((m >> 52) & 0x1F) << 40;
    f |= ((m >> 49) & 0x7) << 37;
    // Those few bits may all be clear in a NaN; it must not come back as an infinity.
    if (f == 0) f = uint64_t(1) << 51;
    return DoubleFromBits(sign | kInfinity | f);
  }
  if (i >= 2047) return DoubleFromBits(sign | kInfinity);
  if (e == 0 && m == 0) return DoubleFromBits(sign);
  if (i >= 1) {
    // Normal: the 52 bits below the leading bit; the lower 11 bits are dropped, not rounded.
    uint64_t f = (m >> 11) & ((uint64_t(1) << 52) - 1);
    return DoubleFromBits(sign | (uint64_t(i) << 52) | f);
  }
  if (i < -51) return DoubleFromBits(sign);
  // Denormal: the top 52 bits of the mantissa, rounded on the first dropped bit, then shifted
  // down one bit at a time with a carry when the two lowest bits are both set.
  uint64_t v = m >> 12;
  if ((m >> 11) & 1) v += 1;
  for (int32_t k = 0; k < -i; ++k) {
    if ((v & 3) == 3) v += 1;
    v >>= 1;
  }
  return DoubleFromBits(sign | v);
}

}  // namespace varstore
