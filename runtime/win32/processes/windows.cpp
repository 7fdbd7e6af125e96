// Top-level windows, the foreground, messages and the user's attention, over the platform
// layer's windows (all of them the host's own).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/win32/process_windows.h"
#include "runtime/win32/processes/internal.h"

namespace {

using namespace win32::processes;

// A number no window of the platform layer gets.
constexpr HWND kDesktopWindow = 0xFFFF0001u;

}  // namespace

extern "C" {

HWND GetDesktopWindow(void) { return kDesktopWindow; }

HWND GetTopWindow(HWND parent) {
  if (parent != 0 && parent != kDesktopWindow) return 0;  // no window has children
  return FrontWindowHandle();
}

HWND GetWindow(HWND window, UINT relation) {
  if (relation != GW_HWNDNEXT || !WindowHandleIsLive(window)) return 0;
  return NextWindowHandle(window);
}

BOOL IsWindow(HWND window) { return window == kDesktopWindow || WindowHandleIsLive(window); }

BOOL IsWindowVisible(HWND window) {
  return window == kDesktopWindow || WindowHandleIsVisible(window);
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* process) {
  if (!WindowHandleIsLive(window)) {
    if (process) *process = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Every window is the host's, served by its main thread, whose id is the process id.
  if (process) *process = DWORD(getpid());
  return DWORD(getpid());
}

int32_t GetWindowTextA(HWND window, LPSTR text, int32_t size) {
  if (!text || size <= 0) return 0;
  std::string title = WindowHandleTitle(window);
  size_t n = std::min(title.size(), size_t(size - 1));
  std::memcpy(text, title.data(), n);
  text[n] = '\0';
  return int32_t(n);
}

HWND GetForegroundWindow(void) { return ActiveWindowHandle(); }

BOOL SetForegroundWindow(HWND window) {
  if (RaiseWindowHandle(window)) return 1;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM w, LPARAM l) {
  (void)message;
  (void)w;
  (void)l;
  if (!IsWindow(window)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM w, LPARAM l) {
  (void)thread;
  (void)message;
  (void)w;
  (void)l;
  SetLastError(ERROR_INVALID_THREAD_ID);
  return 0;
}

BOOL FlashWindow(HWND window, BOOL invert) {
  Record("flash", "", "", window, uint32_t(invert));
  return 0;
}

BOOL MessageBeep(UINT type) {
  Record("beep", "", "", 0, type);
  return 1;
}

int32_t MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "";
  Record("message", c, t, owner, type);
  std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  return IDOK;
}

}  // extern "C"
