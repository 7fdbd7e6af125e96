// What the host tells about itself: environment flags, its globals table, its interface code.
#pragma once

#include <cstdint>

namespace well {

// Bit n of the host's environment flags (host service 56), bit 0 being the most significant.
bool TestHostEnvironmentBit(int16_t n);
// The address of the host's globals table (host service 159); null when the host gives none.
void* GetHostGlobalsTable();
// The host's interface code (host service 164); -1 (all bits set) is reported as 2.
int16_t GetHostInterfaceCode();

}  // namespace well
