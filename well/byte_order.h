// Four-char codes given as strings, and byte swaps.
//
// A code that arrives as a string is its first four bytes in storage order (first character at
// the lowest address). The platform layer and the 'ExtW' and 'XRMP' resources hold codes with the
// first character in the most significant byte; SwapBytes32 turns one form into the other.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace well {

// 0 when the string has fewer than four characters.
FourCharCode FourCharCodeFromPascal(const uint8_t* string);
void StoreFourCharCode(const uint8_t* string, FourCharCode* out);
// A string of length 4 made of the code's bytes in storage order.
void PascalFromFourCharCode(FourCharCode code, uint8_t* out);

uint16_t SwapBytes16(uint16_t value);
uint32_t SwapBytes32(uint32_t value);

}  // namespace well
