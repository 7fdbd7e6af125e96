// Extended reals of other writers become the host's doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "codec/extended_real.h"
#include "testing/foreign_writer.h"

using varstore::DoubleFromExtended;
using varstore::testing::ExtendedFromDouble;

namespace {

// The ten bytes are the 64-bit mantissa first, then the 16-bit word of sign and exponent, as Make
// lays them down. A byte array keeps the size at exactly 10, free of padding and of the compiler's
// own long double.
struct Ext {
  uint8_t b[10];
};

Ext Make(bool negative, uint32_t exponent, uint64_t mantissa) {
  Ext e;
  std::memcpy(e.b, &mantissa, 8);
  // The sign takes bit 15 and the exponent the 15 bits below it, so Make(true, 16383, kLead)
  // stores 0xBFFF over the mantissa and stands for -1.0.
  uint16_t se = uint16_t((negative ? 0x8000 : 0) | (exponent & 0x7FFF));
  std::memcpy(e.b + 8, &se, 2);
  return e;
}

// Comparing bit patterns tells -0.0 from 0.0, which == would call equal.
uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

constexpr uint64_t kLead = uint64_t(1) << 63;

}  // namespace

TEST(ExtendedReal, DoublesComeBackExactly) {
  const double values[] = {0.0, 1.0, -1.0, 0.1, -123456.789, 1e300, -1e-300, 3.141592653589793,
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(), 4.9e-320, -2.5e-310};
  for (double v : values) {
    Ext e;
    ExtendedFromDouble(v, e.b);
    EXPECT_EQ(Bits(DoubleFromExtended(e.b)), Bits(v)) << v;
  }
}

TEST(ExtendedReal, SpecialValues) {
  // The exponent bias is 16383. 15360 + 2047 is 16383 + 1024, so that row is 2^1024, the first
  // power past the largest double. Rounding to nearest would carry the truncated row up to
  // 0x4000000000000000, which is 2.0.
  struct Case {
    const char* what;
    Ext ext;
    uint64_t bits;
  } cases[] = {
      // An infinity has its explicit leading bit set, as extended reals are written.
      {"infinity with leading bit", Make(false, 32767, kLead), 0x7FF0000000000000},
      {"negative infinity with leading bit", Make(true, 32767, kLead), 0xFFF0000000000000},
      {"infinity without leading bit", Make(false, 32767, 0), 0x7FF0000000000000},
      {"beyond the double range", Make(false, 15360 + 2047, kLead), 0x7FF0000000000000},
      {"negative zero", Make(true, 0, 0), 0x8000000000000000},
      {"below 2^-1074", Make(false, 16383 - 1075, kLead), 0},
      {"negative below 2^-1074", Make(true, 16383 - 1075, kLead), 0x8000000000000000},
      {"2^-1074", Make(false, 16383 - 1074, kLead), 1},
      {"extended denormal", Make(false, 0, 12345), 0},
      // Normal values are truncated toward zero: all-ones below the double's precision.
      {"truncated", Make(false, 16383, ~uint64_t(0)), 0x3FFFFFFFFFFFFFFF},
      {"negative truncated", Make(true, 16383, ~uint64_t(0)), 0xBFFFFFFFFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(Bits(DoubleFromExtended(c.ext.b)), c.bits) << c.what;
}

TEST(ExtendedReal, NaNsStayNaN) {
  // In kLead | 1 the set payload bit lies below a double's 52 fraction bits. Simply shifting it
  // out would leave a zero fraction, which is infinity and not NaN.
  const uint64_t mantissas[] = {kLead | (uint64_t(1) << 62), kLead | 1, uint64_t(1) << 62, 1};
  for (uint64_t m : mantissas) {
    for (bool neg : {false, true}) {
      Ext e = Make(neg, 32767, m);
      double d = DoubleFromExtended(e.b);
      EXPECT_TRUE(std::isnan(d)) << std::hex << m;
      EXPECT_EQ(std::signbit(d), neg);
    }
  }
}
