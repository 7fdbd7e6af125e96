// Shared inside the platform layer's text files only: the Mac Roman list behind every table.
#pragma once

#include <cstdint>

namespace mantlet_text {
// The code point of a host (Mac Roman) byte.
uint32_t HostCodePoint(uint8_t b);
// The host byte of a code point; *found false (and '?') when Mac Roman has none.
uint8_t HostByteOf(uint32_t cp, bool* found);
}  // namespace mantlet_text
