// Panewell's private Windows window calls over the platform layer's windows.
#include "plugins/system/panewell/native.h"

#include <map>

#include "host/mantlet/resources.h"

namespace panewell {

namespace {

enum class NativeState { kNormal, kMinimised, kMaximised };

// By native handle; a handle whose window has closed is forgotten when it is next asked about.
std::map<HWND, NativeState>& States() {
  static std::map<HWND, NativeState> states;
  return states;
}

bool IsWindowHandle(HWND window) { return window != 0 && WindowOfNativeHandle(window) != 0; }

NativeState StateOf(HWND window) {
  if (!IsWindowHandle(window)) {
    States().erase(window);
    return NativeState::kNormal;
  }
  auto it = States().find(window);
  return it == States().end() ? NativeState::kNormal : it->second;
}

}  // namespace

BOOL GetWindowRect(HWND window, RECT* out) {
  NativeRect r;
  if (!out || !GetNativeWindowRect(window, &r)) return 0;
  out->left = r.left;
  out->top = r.top;
  out->right = r.right;
  out->bottom = r.bottom;
  return 1;
}

HWND GetParent(HWND) { return 0; }  // every window here is a top-level one

BOOL IsIconic(HWND window) { return StateOf(window) == NativeState::kMinimised ? 1 : 0; }

BOOL IsZoomed(HWND window) { return StateOf(window) == NativeState::kMaximised ? 1 : 0; }

BOOL ShowWindow(HWND window, int32_t command) {
  if (!IsWindowHandle(window)) return 0;
  bool wasVisible = IsWindowVisible(WindowOfNativeHandle(window));
  switch (command) {
    case SW_RESTORE: States()[window] = NativeState::kNormal; break;
    case SW_SHOWMAXIMIZED: States()[window] = NativeState::kMaximised; break;
    case SW_MINIMIZE: States()[window] = NativeState::kMinimised; break;
    default: break;
  }
  return wasVisible ? 1 : 0;
}

BOOL OffsetRect(RECT* r, int32_t dx, int32_t dy) {
  if (!r) return 0;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return 1;
}

BlockHandle LoadPalette(int16_t id) {
  constexpr FourCharCode kPaletteType = 0x706C7474;  // 'pltt'
  return FindResourceByIdAllFiles(kPaletteType, id);
}

}  // namespace panewell
