// Native menu bars of Windows windows: the parent chain of windows and the menu each top-level
// window shows. Window and menu handles are 32-bit numbers of the layer's own registries; any
// window number not 0 is a window, top-level unless SetParent gave it a parent.
#pragma once

#include <cstdint>

#include "host/win32/api.h"
#include "host/win32/base.h"

typedef uint32_t HMENU;

extern "C" {

// A new, empty menu; 0 when the registry is full.
WIN32_API HMENU CreateMenu(void);
WIN32_API BOOL DestroyMenu(HMENU menu);
WIN32_API BOOL IsMenu(HMENU menu);
// The window's menu bar, 0 when it has none.
WIN32_API HMENU GetMenu(HWND window);
// Gives the window that menu bar (0: none); fails for window 0 or a menu that was never made.
WIN32_API BOOL SetMenu(HWND window, HMENU menu);
// The window's parent, 0 for a top-level window.
WIN32_API HWND GetParent(HWND window);
// Answers the previous parent, 0 for window 0 or a window that would become its own ancestor.
WIN32_API HWND SetParent(HWND child, HWND parent);
// Forgets every menu and parent (tests start from a machine without menu bars).
WIN32_API void ResetNativeMenus(void);

}  // extern "C"
