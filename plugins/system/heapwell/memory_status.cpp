// The memory status that a 32-bit process is told: every amount capped at 2 GB less one byte,
// its address space 2 GB less the two 64 KB guard areas.
#include "memory_status.h"

#include <sys/sysinfo.h>

#include <cstdio>

namespace heapwell {
namespace {

constexpr uint64_t kCap = 0x7FFFFFFFu;
constexpr uint64_t kUserSpace = 0x7FFE0000u;

int32_t Capped(uint64_t bytes) { return int32_t(bytes > kCap ? kCap : bytes); }

// The process's virtual size in bytes, 0 when /proc cannot tell.
uint64_t ProcessVirtualSize() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long pages = 0;
  int n = std::fscanf(f, "%lu", &pages);
  std::fclose(f);
  return n == 1 ? uint64_t(pages) * 4096u : 0;
}

}  // namespace

int32_t MemoryStatusField(int16_t n) {
  if (n == 6) return int32_t(kUserSpace);
  if (n == 7) {
    uint64_t used = ProcessVirtualSize();
    return used >= kUserSpace ? 0 : int32_t(kUserSpace - used);
  }
  if (n < 1 || n > 5) return 0;
  struct sysinfo info;
  if (sysinfo(&info) != 0) return 0;
  uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  uint64_t total = uint64_t(info.totalram) * unit;
  uint64_t avail = (uint64_t(info.freeram) + uint64_t(info.bufferram)) * unit;
  if (avail > total) avail = total;
  // The page file of Windows counts memory and swap together.
  uint64_t swapTotal = uint64_t(info.totalswap) * unit;
  uint64_t swapFree = uint64_t(info.freeswap) * unit;
  switch (n) {
    case 1: return total ? int32_t(100 - avail * 100 / total) : 0;
    case 2: return Capped(total);
    case 3: return Capped(avail);
    case 4: return Capped(total + swapTotal);
    default: return Capped(avail + swapFree);
  }
}

}  // namespace heapwell
