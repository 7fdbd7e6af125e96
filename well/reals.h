// Real numbers. The host's reals, the ServiceBlock's real slot and the elements of real arrays are
// 8-byte doubles. The 10-byte extended form (80-bit IEEE 754, little-endian: 64-bit significand
// with its integer bit, then sign and 15-bit exponent) appears only at borders that keep it, and
// is converted here without relying on long double.
#pragma once

#include <cstdint>

namespace well {

constexpr int kExtendedSize = 10;

// Every double converts exactly; NaN stays NaN, infinities stay infinite.
void ExtendedFromReal(double value, uint8_t* extended);
// Rounded to the nearest double; values beyond its range become infinite or zero.
double RealFromExtended(const uint8_t* extended);

// Whether the host's reals are 8-byte doubles: host service 153 for the key 'real', asked afresh
// on every use.
bool HostRealsAreDoubles();
// The host's real of a 10-byte extended value.
double HostRealFromExtended(const uint8_t* extended);

}  // namespace well
