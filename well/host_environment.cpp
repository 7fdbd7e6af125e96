// What the host tells about itself.
#include "well/host_environment.h"

#include "host/mantlet/memory.h"
#include "host/ostra.h"
#include "well/byte_order.h"
#include "well/host_entry.h"

namespace well {

bool TestHostEnvironmentBit(int16_t n) {
  // Numbers outside the 32-bit word answer false without calling the host.
  if (n < 0 || n > 31) return false;
  // The error is not checked: with no entry started, the zeroed value1 stays 0 and each bit reads
  // false.
  ServiceBlock block{};
  CallHostService(kServiceGetHostEnvironment, &block);
  uint32_t flags = SwapBytes32(uint32_t(block.value1));  // big-endian: bit 0 is the top bit
  return TestBit(&flags, n);
}

void* GetHostGlobalsTable() {
  ServiceBlock block{};
  if (CallHostService(kServiceGetGlobalsTable, &block) != kHostNoError) return nullptr;
  return block.pointer;
}

int16_t GetHostInterfaceCode() {
  ServiceBlock block{};
  CallHostService(kServiceGetInterfaceCode, &block);
  // Only the low 16 bits count, so 0x0000FFFF also becomes -1 and is reported as 2.
  int16_t code = int16_t(block.value1);
  return code == -1 ? 2 : code;
}

}  // namespace well
