// Hiding the native menu bar takes the menu from the host's top-level window and keeps it, so
// that restoring gives back the very menu that was there first.
#include "native_menu_bar.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/win32/native_menus.h"
#include "well/host_records.h"

namespace choicewell {
namespace {

constexpr int32_t kSavedMenuOffset = 0;
constexpr int32_t kWindowOffset = 4;

// A block whose bytes cannot be reached reads as 0, which callers take as nothing saved.
uint32_t ReadField(BlockHandle state, int32_t offset) {
  uint32_t v = 0;
  BlockLock lock(state);
  if (lock.bytes()) std::memcpy(&v, lock.bytes() + offset, 4);
  return v;
}

void WriteField(BlockHandle state, int32_t offset, uint32_t v) {
  BlockLock lock(state);
  if (lock.bytes()) std::memcpy(lock.bytes() + offset, &v, 4);
}

// The size check keeps the 4-byte accesses at offsets 0 and 4 inside the block.
bool Usable(BlockHandle state) {
  return state && GetRelocatableBlockSize(state) >= kMenuBarStateSize;
}

HWND TopLevelHostWindow() {
  HWND window = well::NativeWindowFromHostWindow(nullptr);
  // Climbs until a window has no parent: window 1 inside frame 500 gives 500. Without a host
  // window the result is 0.
  for (HWND parent = window ? GetParent(window) : 0; parent; parent = GetParent(window))
    window = parent;
  return window;
}

}  // namespace

// Zeroed memory matters: a nonzero first field would make hiding return early.
BlockHandle NewMenuBarState() { return AllocZeroedRelocatableBlock(kMenuBarStateSize); }

void HideNativeMenuBar(BlockHandle state) {
  if (!Usable(state) || ReadField(state, kSavedMenuOffset) != 0) return;
  HWND window = TopLevelHostWindow();
  if (!window) return;
  HMENU menu = GetMenu(window);
  // Saving only after the menu is detached keeps a failed call from leaving a menu to restore.
  if (!menu || !SetMenu(window, 0)) return;
  WriteField(state, kSavedMenuOffset, menu);
  WriteField(state, kWindowOffset, window);
}

void RestoreNativeMenuBar(BlockHandle state) {
  if (!Usable(state)) return;
  HMENU menu = ReadField(state, kSavedMenuOffset);
  if (!menu) return;
  SetMenu(ReadField(state, kWindowOffset), menu);
  // Clearing the field makes a repeated restore do nothing and lets the next hide save again.
  WriteField(state, kSavedMenuOffset, 0);
  WriteField(state, kWindowOffset, 0);
}

}  // namespace choicewell
