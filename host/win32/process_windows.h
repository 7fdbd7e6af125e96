// The Windows calls for top-level windows, the foreground, messages and the user's attention,
// over the platform layer's windows, which are all the host's own: other programs have no
// windows here. The parent chain is the native menus' (host/win32/native_menus.h, GetParent).
// Kept apart from host/mantlet/windows.h, which has an IsWindowVisible of its own
// (the symbols differ; a source includes one of the two headers).
#pragma once

#include "host/win32/processes.h"

extern "C" {

// Windows: the platform layer's, by native handle, front to back.
HWND GetDesktopWindow(void) PROCESS_ENTRY(GetDesktopWindow);
HWND GetTopWindow(HWND parent) PROCESS_ENTRY(GetTopWindow);   // the desktop's or 0: the frontmost
HWND GetWindow(HWND window, UINT relation) PROCESS_ENTRY(GetWindow);
BOOL IsWindow(HWND window) PROCESS_ENTRY(IsWindow);
BOOL IsWindowVisible(HWND window) PROCESS_ENTRY(IsWindowVisible);
DWORD GetWindowThreadProcessId(HWND window, DWORD* process) PROCESS_ENTRY(GetWindowThreadProcessId);
int32_t GetWindowTextA(HWND window, LPSTR text, int32_t size) PROCESS_ENTRY(GetWindowTextA);
HWND GetForegroundWindow(void) PROCESS_ENTRY(GetForegroundWindow);
BOOL SetForegroundWindow(HWND window) PROCESS_ENTRY(SetForegroundWindow);
// No window here has a window procedure: every message answers 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM w, LPARAM l) PROCESS_ENTRY(SendMessageA);
// Threads of other programs do not exist here, and the host's own is not asked to quit from
// outside: FALSE, ERROR_INVALID_THREAD_ID.
BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM w,
                                                          LPARAM l) PROCESS_ENTRY(PostThreadMessageA);

// Attention: recorded. FlashWindow answers whether the window was shown flashed before.
BOOL FlashWindow(HWND window, BOOL invert) PROCESS_ENTRY(FlashWindow);
BOOL MessageBeep(UINT type) PROCESS_ENTRY(MessageBeep);
// Writes "caption: text" to stderr (the ostra program's terminal) and answers IDOK.
int32_t MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) PROCESS_ENTRY(MessageBoxA);

}  // extern "C"
