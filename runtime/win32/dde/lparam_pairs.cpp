// Global memory blocks and the DDE lParam pairs: both registries of 32-bit numbers. A block's
// bytes never move here, so a lock only counts.
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "runtime/win32/dde/internal.h"

namespace w32dde {

namespace {

struct Block {
  std::vector<uint8_t> bytes;
  int32_t locks;
};

struct Pair {
  uintptr_t low;
  uintptr_t high;
};

std::map<HGLOBAL, Block>& blocks() {
  static std::map<HGLOBAL, Block> table;
  return table;
}
std::map<uint32_t, Pair>& pairs() {
  static std::map<uint32_t, Pair> table;
  return table;
}
HGLOBAL nextBlock = 0x1000;
uint32_t nextPair = 0x10000;

}  // namespace

void ResetBlocks() { blocks().clear(); }
void ResetPairs() { pairs().clear(); }
int32_t BlockCount() { return int32_t(blocks().size()); }
int32_t PairCount() { return int32_t(pairs().size()); }

}  // namespace w32dde

using namespace w32dde;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  (void)flags;  // every block is zeroed, movable or not
  if (bytes > 0x7FFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::lock_guard<std::mutex> hold(RegistryLock());
  HGLOBAL h = nextBlock++;
  if (!h) h = nextBlock++;
  blocks()[h] = Block{std::vector<uint8_t>(bytes, 0), 0};
  return h;
}

void* GlobalLock(HGLOBAL block) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = blocks().find(block);
  if (it == blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  it->second.locks++;
  // A block of 0 bytes still answers an address, one that must not be read.
  static uint8_t empty;
  return it->second.bytes.empty() ? &empty : it->second.bytes.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = blocks().find(block);
  if (it == blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (it->second.locks > 0) it->second.locks--;
  if (it->second.locks == 0) SetLastError(ERROR_SUCCESS);
  return it->second.locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  if (!blocks().erase(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  return 0;
}

DWORD GlobalSize(HGLOBAL block) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = blocks().find(block);
  if (it == blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return DWORD(it->second.bytes.size());
}

LPARAM PackDDElParam(UINT message, uintptr_t low, uintptr_t high) {
  (void)message;
  std::lock_guard<std::mutex> hold(RegistryLock());
  uint32_t id = nextPair++;
  if (!id) id = nextPair++;
  pairs()[id] = Pair{low, high};
  return LPARAM(id);
}

BOOL UnpackDDElParam(UINT message, LPARAM l, uintptr_t* low, uintptr_t* high) {
  (void)message;
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = pairs().find(uint32_t(l));
  if (l <= 0 || l > LPARAM(0xFFFFFFFFu) || it == pairs().end()) {
    if (low) *low = 0;
    if (high) *high = 0;
    return 0;
  }
  if (low) *low = it->second.low;
  if (high) *high = it->second.high;
  return 1;
}

BOOL FreeDDElParam(UINT message, LPARAM l) {
  (void)message;
  std::lock_guard<std::mutex> hold(RegistryLock());
  return pairs().erase(uint32_t(l)) ? 1 : 0;
}
