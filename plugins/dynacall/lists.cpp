// The lists of module handles and descriptor references that Dynacall handed out, so that what
// host code hands back is checked before it is used.
#include <cstring>

#include "dynacall.h"
#include "host/mantlet/memory.h"

namespace dynacall {

BlockHandle moduleList = 0;
BlockHandle procedureList = 0;

BlockHandle NewHandleList() { return AllocRelocatableBlock(0); }

void DisposeHandleList(BlockHandle list) { FreeRelocatableBlock(list); }

void AppendToList(BlockHandle list, uint32_t value) {
  int32_t size = GetRelocatableBlockSize(list);
  if (!IsValidBlock(list) || ResizeRelocatableBlock(list, size + 4) != kNoErr) return;
  std::memcpy(static_cast<uint8_t*>(BlockData(list)) + size, &value, 4);
}

static int32_t IndexInList(BlockHandle list, uint32_t value) {
  if (!IsValidBlock(list)) return -1;
  int32_t count = GetRelocatableBlockSize(list) / 4;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(list));
  for (int32_t i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    if (v == value) return i;
  }
  return -1;
}

void RemoveFromList(BlockHandle list, uint32_t value) {
  int32_t i = IndexInList(list, value);
  if (i < 0) return;
  int32_t size = GetRelocatableBlockSize(list);
  uint8_t* p = static_cast<uint8_t*>(BlockData(list));
  std::memmove(p + 4 * i, p + 4 * (i + 1), size_t(size - 4 * (i + 1)));
  ResizeRelocatableBlock(list, size - 4);
}

bool ListContains(BlockHandle list, uint32_t value) { return IndexInList(list, value) >= 0; }

}  // namespace dynacall
