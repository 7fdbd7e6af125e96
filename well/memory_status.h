// One figure of the machine's memory status, as the Well plug-ins that report memory read it.
#pragma once

#include <cstdint>

namespace well {

// n: 1 memory load, 2 total physical, 3 available physical, 4 total page file, 5 available page
// file, 6 total virtual, 7 available virtual; any other number gives 0.
int32_t MemoryStatusField(int16_t n);

}  // namespace well
