// The memory status through the Windows call, the record's length set as the call expects.
#include "well/memory_status.h"

#include "host/win32/system.h"

namespace well {

int32_t MemoryStatusField(int16_t n) {
  MEMORYSTATUS status{};
  status.dwLength = 32;
  GlobalMemoryStatus(&status);
  switch (n) {
    case 1: return int32_t(status.dwMemoryLoad);
    case 2: return int32_t(status.dwTotalPhys);
    case 3: return int32_t(status.dwAvailPhys);
    case 4: return int32_t(status.dwTotalPageFile);
    case 5: return int32_t(status.dwAvailPageFile);
    case 6: return int32_t(status.dwTotalVirtual);
    case 7: return int32_t(status.dwAvailVirtual);
    default: return 0;
  }
}

}  // namespace well
