// The global memory registry as the rest of the win32 layer sees it: counted and emptied by the
// DDE layer's test calls (GetDdeCounts, ResetDde).
#pragma once

#include <cstdint>

namespace w32mem {

int32_t BlockCount();
void FreeAllBlocks();

}  // namespace w32mem
