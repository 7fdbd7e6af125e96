// Four-char codes given as strings, and byte swaps.
#include "well/byte_order.h"

#include <cstring>

namespace well {

FourCharCode FourCharCodeFromPascal(const uint8_t* string) {
  // A longer string is accepted and its characters after the fourth are ignored.
  if (string[0] < 4) return 0;
  FourCharCode code;
  std::memcpy(&code, string + 1, 4);
  return code;
}

void StoreFourCharCode(const uint8_t* string, FourCharCode* out) { *out = FourCharCodeFromPascal(string); }

void PascalFromFourCharCode(FourCharCode code, uint8_t* out) {
  out[0] = 4;
  std::memcpy(out + 1, &code, 4);
}

// The operands promote to int, so the cast is what drops the bits shifted above 16.
uint16_t SwapBytes16(uint16_t value) { return uint16_t((value >> 8) | (value << 8)); }

// For example, 0x11223344 becomes 0x44332211.
uint32_t SwapBytes32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

}  // namespace well
