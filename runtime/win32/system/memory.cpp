// GlobalMemoryStatus from sysinfo and the process's own size, as a 32-bit process sees memory.
#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

#include "host/win32/system.h"

namespace {

// A 32-bit process that is not large-address aware sees at most 2 GB of anything.
constexpr uint64_t kCap = 0x7FFFFFFFu;
// Its user address space: 2 GB less the two 64 KB guard areas.
constexpr uint64_t kUserSpace = 0x7FFE0000u;

DWORD capped(uint64_t bytes) { return DWORD(bytes > kCap ? kCap : bytes); }

// The process's virtual size in bytes, 0 when /proc cannot tell.
uint64_t processVirtualSize() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long pages = 0;
  int n = std::fscanf(f, "%lu", &pages);
  std::fclose(f);
  return n == 1 ? uint64_t(pages) * 4096u : 0;
}

}  // namespace

extern "C" WIN32_API void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  std::memset(status, 0, sizeof *status);
  status->dwLength = sizeof *status;
  struct sysinfo info;
  if (sysinfo(&info) != 0) return;
  uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  uint64_t total = uint64_t(info.totalram) * unit;
  uint64_t avail = (uint64_t(info.freeram) + uint64_t(info.bufferram)) * unit;
  if (avail > total) avail = total;
  uint64_t swapTotal = uint64_t(info.totalswap) * unit;
  uint64_t swapFree = uint64_t(info.freeswap) * unit;
  status->dwMemoryLoad = total ? DWORD(100 - avail * 100 / total) : 0;
  status->dwTotalPhys = capped(total);
  status->dwAvailPhys = capped(avail);
  // The page file of Windows counts memory and swap together.
  status->dwTotalPageFile = capped(total + swapTotal);
  status->dwAvailPageFile = capped(avail + swapFree);
  status->dwTotalVirtual = DWORD(kUserSpace);
  uint64_t used = processVirtualSize();
  status->dwAvailVirtual = DWORD(used >= kUserSpace ? 0 : kUserSpace - used);
}
