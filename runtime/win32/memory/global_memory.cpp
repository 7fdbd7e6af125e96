// GlobalAlloc and its kin. Each block is its own mapping below 2 GB (MAP_32BIT), so that the
// address GlobalLock answers survives the trip through a 32-bit longint of host code.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/win32/modules.h"

namespace {

struct GlobalBlock {
  uint8_t* bytes = nullptr;  // null: a free slot
  size_t mapped = 0;         // whole pages
  DWORD size = 0;
  int32_t locks = 0;
  bool inUse = false;
};

std::vector<GlobalBlock>& Blocks() {
  static std::vector<GlobalBlock> blocks;
  return blocks;
}

GlobalBlock* FindBlock(HGLOBAL h) {
  auto& blocks = Blocks();
  if (h == 0 || h > blocks.size() || !blocks[h - 1].inUse) return nullptr;
  return &blocks[h - 1];
}

size_t PagesFor(DWORD bytes) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  size_t n = bytes == 0 ? 1 : bytes;
  return (n + page - 1) / page * page;
}

uint8_t* MapLow(size_t length) {
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                 -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

}  // namespace

extern "C" HGLOBAL GlobalAlloc(UINT, DWORD bytes) {
  // Larger than a 32-bit process could ever have: refused before mapping.
  if (bytes > 0x7FFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  size_t mapped = PagesFor(bytes);
  uint8_t* p = MapLow(mapped);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto& blocks = Blocks();
  GlobalBlock block{p, mapped, bytes, 0, true};
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!blocks[i].inUse) {
      blocks[i] = block;
      return HGLOBAL(i + 1);
    }
  }
  blocks.push_back(block);
  return HGLOBAL(blocks.size());
}

extern "C" HGLOBAL GlobalFree(HGLOBAL h) {
  GlobalBlock* b = FindBlock(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  munmap(b->bytes, b->mapped);
  *b = GlobalBlock{};
  return 0;
}

extern "C" void* GlobalLock(HGLOBAL h) {
  GlobalBlock* b = FindBlock(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  return b->bytes;
}

extern "C" BOOL GlobalUnlock(HGLOBAL h) {
  GlobalBlock* b = FindBlock(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (b->locks > 0) --b->locks;
  SetLastError(ERROR_SUCCESS);
  return b->locks > 0 ? 1 : 0;
}

extern "C" DWORD GlobalSize(HGLOBAL h) {
  GlobalBlock* b = FindBlock(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

extern "C" HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
  GlobalBlock* b = FindBlock(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (flags & GMEM_MODIFY) return h;
  if (bytes > 0x7FFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (bytes <= b->mapped) {
    // Bytes given up are cleared, so a later growth shows zeros as a new block would.
    if (bytes < b->size) std::memset(b->bytes + bytes, 0, b->size - bytes);
    b->size = bytes;
    return h;
  }
  if (b->locks > 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  size_t mapped = PagesFor(bytes);
  uint8_t* p = MapLow(mapped);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::memcpy(p, b->bytes, b->size);
  munmap(b->bytes, b->mapped);
  b->bytes = p;
  b->mapped = mapped;
  b->size = bytes;
  return h;
}
