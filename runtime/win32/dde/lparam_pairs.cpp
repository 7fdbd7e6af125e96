// The DDE lParam pairs: a registry of 32-bit numbers, each standing for two values.
#include <map>

#include "runtime/win32/dde/internal.h"

namespace w32dde {

namespace {

struct Pair {
  uintptr_t low;
  uintptr_t high;
};

std::map<uint32_t, Pair>& pairs() {
  static std::map<uint32_t, Pair> table;
  return table;
}
uint32_t nextPair = 0x10000;

}  // namespace

// Called with RegistryLock held, like PairCount. The numbering goes on after a reset.
void ResetPairs() { pairs().clear(); }
int32_t PairCount() { return int32_t(pairs().size()); }

}  // namespace w32dde

using namespace w32dde;

LPARAM PackDDElParam(UINT message, uintptr_t low, uintptr_t high) {
  (void)message;
  std::lock_guard<std::mutex> hold(RegistryLock());
  uint32_t id = nextPair++;
  // Skips 0 when the counter wraps, since UnpackDDElParam refuses 0.
  if (!id) id = nextPair++;
  pairs()[id] = Pair{low, high};
  return LPARAM(id);
}

BOOL UnpackDDElParam(UINT message, LPARAM l, uintptr_t* low, uintptr_t* high) {
  (void)message;
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = pairs().find(uint32_t(l));
  // The lookup uses only the low 32 bits, so this range test keeps 0x100010000 from passing as
  // pair 0x10000.
  if (l <= 0 || l > LPARAM(0xFFFFFFFFu) || it == pairs().end()) {
    if (low) *low = 0;
    if (high) *high = 0;
    return 0;
  }
  // Unpacking leaves the pair registered, so it can be read again until FreeDDElParam erases it.
  if (low) *low = it->second.low;
  if (high) *high = it->second.high;
  return 1;
}

BOOL FreeDDElParam(UINT message, LPARAM l) {
  (void)message;
  std::lock_guard<std::mutex> hold(RegistryLock());
  return pairs().erase(uint32_t(l)) ? 1 : 0;
}
