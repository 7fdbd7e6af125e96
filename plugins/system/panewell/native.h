// Windows window calls that Panewell makes and the runtime's Windows layer does not offer, and
// the palette loader. They are Panewell's own, private to the plug-in, written for this machine:
//   - windows are the platform layer's; their native handles are top-level windows with no
//     parent, and a window's rectangle is its structure rectangle in screen coordinates;
//   - there is no native window manager to minimise or maximise them, so the state that
//     ShowWindow gives a window is kept here, by native handle, and IsIconic and IsZoomed
//     answer from it;
//   - a palette is the 'pltt' resource of that number, as the resource chain finds it.
#pragma once

#include <cstdint>

#include "host/mantlet/windows.h"
#include "host/win32/base.h"

namespace panewell {

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

constexpr int32_t SW_RESTORE = 9;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_MINIMIZE = 6;
constexpr uint32_t WM_MDIGETACTIVE = 0x0229;

BOOL GetWindowRect(HWND window, RECT* out);
HWND GetParent(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL ShowWindow(HWND window, int32_t command);
BOOL OffsetRect(RECT* r, int32_t dx, int32_t dy);

// The 'pltt' resource numbered id, or 0 with LastResourceError() telling why.
BlockHandle LoadPalette(int16_t id);

}  // namespace panewell
