// Figures of the Windows memory status, as a 32-bit process sees them.
#pragma once

#include <cstdint>

namespace heapwell {

// 1 memory load, 2 total physical, 3 available physical, 4 total page file, 5 available page
// file, 6 total virtual, 7 available virtual; other numbers 0.
int32_t MemoryStatusField(int16_t n);

}  // namespace heapwell
