// The 10-byte extended real of other writers' streams, converted to the host's 8-byte double.
// The extended form lives only at the stream border; nothing here uses long double.
#pragma once

#include <cstdint>

namespace varstore {

// ext: 10 bytes in own byte order: bytes 0-7 the 64-bit mantissa (explicit leading bit in the top
// bit of byte 7), byte 8 the low exponent byte, byte 9 the sign (bit 7) and the high exponent bits.
double DoubleFromExtended(const uint8_t ext[10]);

}  // namespace varstore
