// GlobalAlloc and its kin, for every caller of the process. Each block is its own mapping below
// 2 GB (MAP_32BIT), so that the address GlobalLock answers survives the trip through a 32-bit
// longint of host code. Handles count up and are not given out again while the counter has
// numbers left, so a handle kept after its block was freed finds nothing rather than another
// block. DDE peers may call from their own turn, so the registry has a lock.
#include "runtime/win32/memory/global_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "host/win32/global_memory.h"

namespace {

struct GlobalBlock {
  uint8_t* bytes = nullptr;
  size_t mapped = 0;  // whole pages
  DWORD size = 0;
  int32_t locks = 0;
};

struct Registry {
  std::mutex lock;
  std::map<HGLOBAL, GlobalBlock> blocks;
  HGLOBAL next = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Runs `use` on the block under the registry's lock; a number that is no block answers `bad`,
// with ERROR_INVALID_HANDLE.
template <class T, class Use>
T WithBlock(HGLOBAL h, T bad, Use use) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.blocks.find(h);
  if (it == r.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return bad;
  }
  return use(r, it->second);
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

// Larger than a 32-bit process could ever have: refused before mapping.
bool TooLarge(DWORD bytes) {
  if (bytes <= 0x7FFFFFFFu) return false;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

// The next number not in use; 0 when every number is (the registry is full).
HGLOBAL NewHandle(Registry& r) {
  for (uint64_t tries = 0; tries <= 0xFFFFFFFFu; ++tries) {
    HGLOBAL h = r.next++;
    if (h != 0 && !r.blocks.count(h)) return h;
  }
  return 0;
}

}  // namespace

namespace w32mem {

int32_t BlockCount() {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  return int32_t(r.blocks.size());
}

void FreeAllBlocks() {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (auto& [h, b] : r.blocks) munmap(b.bytes, b.mapped);
  r.blocks.clear();
}

}  // namespace w32mem

extern "C" HGLOBAL GlobalAlloc(UINT, DWORD bytes) {
  if (TooLarge(bytes)) return 0;
  size_t mapped = PagesFor(bytes);
  uint8_t* p = MapLow(mapped);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  HGLOBAL h = NewHandle(r);
  if (!h) {
    munmap(p, mapped);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  r.blocks[h] = GlobalBlock{p, mapped, bytes, 0};
  return h;
}

extern "C" HGLOBAL GlobalFree(HGLOBAL h) {
  return WithBlock(h, h, [h](Registry& r, GlobalBlock& b) {
    munmap(b.bytes, b.mapped);
    r.blocks.erase(h);
    return HGLOBAL(0);
  });
}

extern "C" void* GlobalLock(HGLOBAL h) {
  return WithBlock(h, static_cast<void*>(nullptr), [](Registry&, GlobalBlock& b) {
    ++b.locks;
    return static_cast<void*>(b.bytes);
  });
}

extern "C" BOOL GlobalUnlock(HGLOBAL h) {
  return WithBlock(h, BOOL(0), [](Registry&, GlobalBlock& b) {
    if (b.locks > 0) --b.locks;
    if (b.locks > 0) return BOOL(1);
    SetLastError(ERROR_SUCCESS);
    return BOOL(0);
  });
}

extern "C" DWORD GlobalSize(HGLOBAL h) {
  return WithBlock(h, DWORD(0), [](Registry&, GlobalBlock& b) { return b.size; });
}

extern "C" HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
  return WithBlock(h, HGLOBAL(0), [=](Registry&, GlobalBlock& b) {
    if (flags & GMEM_MODIFY) return h;
    if (TooLarge(bytes)) return HGLOBAL(0);
    if (bytes <= b.mapped) {
      // Bytes given up are cleared, so a later growth shows zeros as a new block would.
      if (bytes < b.size) std::memset(b.bytes + bytes, 0, b.size - bytes);
      b.size = bytes;
      return h;
    }
    uint8_t* p = b.locks > 0 ? nullptr : MapLow(PagesFor(bytes));
    if (!p) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // locked blocks do not move
      return HGLOBAL(0);
    }
    std::memcpy(p, b.bytes, b.size);
    munmap(b.bytes, b.mapped);
    b = GlobalBlock{p, PagesFor(bytes), bytes, b.locks};
    return h;
  });
}
