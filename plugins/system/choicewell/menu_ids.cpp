// Menu parameters. Host code names a menu either by its place in the bar or by its id; places
// are counted in the copy of the menu list the platform gives, entries of 6 bytes from byte 6.
#include "menu_ids.h"

#include <cstring>

#include "host/mantlet/memory.h"

namespace choicewell {
namespace {

constexpr int32_t kListEntrySize = 6;
constexpr int16_t kHighestFreeId = 235;
constexpr int16_t kLowestFreeId = 2;

}  // namespace

int16_t MenuIdFromParam(int16_t p) {
  BlockHandle list = CopyMenuBarList();
  if (!list) return -1;
  int16_t id = p;
  int32_t size = GetRelocatableBlockSize(list);
  if (p == 0) {
    id = kEndOfBarId;
  } else if (size >= 2) {
    BlockLock lock(list);
    const uint8_t* bytes = lock.bytes();
    int16_t length;
    std::memcpy(&length, bytes, 2);
    int32_t n = length / kListEntrySize;
    if (p > 0 && p < n) {
      // Position 1 is the first entry; from position 2 on, the bar's second entry is passed
      // over, as host code counts the bar.
      int32_t index = p == 1 ? 1 : p + 1;
      int32_t offset = index * kListEntrySize;
      if (offset + 4 <= size) {
        BlockHandle menu;
        std::memcpy(&menu, bytes + offset, 4);
        id = GetMenuId(menu);
      }
    }
  }
  FreeRelocatableBlock(list);
  return id;
}

int16_t NewMenuId(int16_t requested) {
  // An id below 1 could never be named again by a command; it is treated as taken.
  if (requested >= 1 && !FindMenuById(requested)) return requested;
  for (int16_t id = kHighestFreeId; id >= kLowestFreeId; --id)
    if (!FindMenuById(id)) return id;
  return -1;
}

MenuHandle MenuFromParam(int16_t p) {
  int16_t id = MenuIdFromParam(p);
  return id < 1 ? 0 : FindMenuById(id);
}

}  // namespace choicewell
