// Real numbers and the 10-byte extended form.
#include "well/reals.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "host/ostra.h"
#include "well/host_entry.h"

namespace well {

void ExtendedFromReal(double value, uint8_t* extended) {
  uint64_t significand = 0;
  uint16_t exponent = 0;
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  if (std::isnan(value)) {
    exponent = 0x7FFF, significand = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    exponent = 0x7FFF, significand = 0x8000000000000000ull;
  } else if (magnitude != 0) {
    int e = 0;
    double m = std::frexp(magnitude, &e);  // m in [0.5, 1): the integer bit is the top bit
    significand = uint64_t(std::ldexp(m, 64));
    exponent = uint16_t(e - 1 + 16383);
  }
  if (negative) exponent |= 0x8000;
  for (int i = 0; i < 8; ++i) extended[i] = uint8_t(significand >> (8 * i));
  extended[8] = uint8_t(exponent);
  extended[9] = uint8_t(exponent >> 8);
}

double RealFromExtended(const uint8_t* extended) {
  uint64_t significand = 0;
  for (int i = 0; i < 8; ++i) significand |= uint64_t(extended[i]) << (8 * i);
  uint16_t top = uint16_t(extended[8] | (extended[9] << 8));
  bool negative = top & 0x8000;
  int exponent = top & 0x7FFF;
  double v;
  if (exponent == 0x7FFF) {
    v = (significand << 1) == 0 ? std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::quiet_NaN();
  } else {
    // significand x 2^(exponent - bias - 63); the conversion of the 64-bit integer rounds to
    // the nearest double and the scaling is exact outside the subnormal range.
    v = std::ldexp(double(significand), (exponent == 0 ? 1 : exponent) - 16383 - 63);
  }
  return negative ? -v : v;
}

bool HostRealsAreDoubles() {
  ServiceBlock block{};
  block.longint = int32_t(FourCC("real"));
  return CallHostService(kServiceGetHostProperty, &block) == kHostNoError && block.integer == 8;
}

double HostRealFromExtended(const uint8_t* extended) { return RealFromExtended(extended); }

}  // namespace well
