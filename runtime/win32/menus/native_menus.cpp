// Native menu bars: a registry of menus and the window each one is shown in, and the parent
// chain of windows, enough for code that hides and restores a window's menu bar.
#include "host/win32/native_menus.h"

#include <map>
#include <mutex>
#include <set>

namespace {

// Keeps menus, the menu bar of each window and the parent links of windows as plain numbers in one
// shared state; nothing is drawn. Each exported call takes the state's lock for its whole run, and
// none calls another, as the mutex is not recursive. A menu must come from CreateMenu before
// SetMenu accepts it, but window numbers are only checked for being nonzero.
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorInvalidMenuHandle = 1401;

struct NativeMenus {
  std::mutex lock;
  std::set<HMENU> menus;
  std::map<HWND, HMENU> bars;
  std::map<HWND, HWND> parents;
  HMENU next = 0x100;
};

NativeMenus& state() {
  static NativeMenus s;
  return s;
}

}  // namespace

extern "C" {

HMENU CreateMenu(void) {
  NativeMenus& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // The counter stops here instead of wrapping, so 0 is never given out and no number is used
  // twice.
  if (s.next == 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  HMENU menu = s.next++;
  s.menus.insert(menu);
  return menu;
}

BOOL DestroyMenu(HMENU menu) {
  NativeMenus& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.menus.erase(menu)) {
    SetLastError(kErrorInvalidMenuHandle);
    return 0;
  }
  // The same menu may be the bar of several windows, so the whole map is searched; GetMenu then
  // never answers a destroyed menu.
  for (auto it = s.bars.begin(); it != s.bars.end();)
    it = it->second == menu ? s.bars.erase(it) : std::next(it);
  return 1;
}

BOOL IsMenu(HMENU menu) {
  NativeMenus& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.menus.count(menu) ? 1 : 0;
}

HMENU GetMenu(HWND window) {
  NativeMenus& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.bars.find(window);
  return it == s.bars.end() ? 0 : it->second;
}

// A menu of 0 takes the bar away but leaves the menu alive, so the caller can put it back later.
BOOL SetMenu(HWND window, HMENU menu) {
  NativeMenus& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!window) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  if (menu && !s.menus.count(menu)) {
    SetLastError(kErrorInvalidMenuHandle);
    return 0;
  }
  if (menu) s.bars[window] = menu;
  else s.bars.erase(window);
  return 1;
}

HWND GetParent(HWND window) {
  NativeMenus& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.parents.find(window);
  return it == s.parents.end() ? 0 : it->second;
}

// Answers the previous parent, or 0 when there was none. A parent of 0 makes the child top-level
// again.
HWND SetParent(HWND child, HWND parent) {
  NativeMenus& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!child) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  // A window cannot hang below itself or its own descendants.
  for (HWND w = parent; w; ) {
    // This check keeps the links free of cycles, which is also what lets this walk end. If B hangs
    // below A, putting A below B finds A on the way up and is refused.
    if (w == child) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    auto it = s.parents.find(w);
    w = it == s.parents.end() ? 0 : it->second;
  }
  auto it = s.parents.find(child);
  HWND previous = it == s.parents.end() ? 0 : it->second;
  if (parent) s.parents[child] = parent;
  else s.parents.erase(child);
  return previous;
}

// The counter is left as it is, so menu numbers from before the reset stay invalid.
void ResetNativeMenus(void) {
  NativeMenus& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.menus.clear();
  s.bars.clear();
  s.parents.clear();
}

}  // extern "C"
