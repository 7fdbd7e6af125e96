// The platform layer's windows for the window calls of windows.cpp.
#include "host/mantlet/windows.h"
#include "runtime/win32/processes/internal.h"

namespace win32::processes {

// Lets window calls work with 32-bit handles by turning each one into a platform window on every
// call, so no window reference is held between calls.
uint32_t FrontWindowHandle() { return NativeHandleOfWindow(FirstWindowInList()); }

// Answers 0 for a handle that no longer names a window, so a walk ends early if its current window
// has gone.
uint32_t NextWindowHandle(uint32_t handle) {
  WindowRef w = WindowOfNativeHandle(handle);
  return w ? NativeHandleOfWindow(NextWindowInList(w)) : 0;
}

bool WindowHandleIsLive(uint32_t handle) { return handle && WindowOfNativeHandle(handle) != 0; }

bool WindowHandleIsVisible(uint32_t handle) {
  WindowRef w = WindowOfNativeHandle(handle);
  return w && IsWindowVisible(w);
}

std::string WindowHandleTitle(uint32_t handle) {
  WindowRef w = WindowOfNativeHandle(handle);
  if (!w) return "";
  // The title is a Pascal string: a length byte, then up to 255 characters, hence 256 bytes.
  // Zeroing makes it empty if nothing is written.
  uint8_t title[256] = {};
  GetWindowTitle(w, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

uint32_t ActiveWindowHandle() { return NativeHandleOfWindow(ActiveWindow()); }

bool RaiseWindowHandle(uint32_t handle) {
  WindowRef w = WindowOfNativeHandle(handle);
  if (!w) return false;
  ActivateAndRaiseWindow(w);
  return true;
}

}  // namespace win32::processes
