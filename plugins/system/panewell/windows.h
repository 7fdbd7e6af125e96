// Panewell's window commands over the host's window list.
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"
#include "host/mantlet/windows.h"
#include "host/ostra.h"

namespace panewell {

// The head of the host's window list: the globals table's window-list cell, or the platform
// layer's list when the host names none.
WindowRef WindowListHead();
// The window is one of the host's window list.
bool IsListedWindow(WindowRef window);
// The first visible window after start (or from the head when start is not listed), floating
// windows skipped unless asked for; 0 when there is none.
WindowRef NextVisibleWindow(WindowRef start, bool includeFloating);
// Fills a longint array with the visible windows (at most 100), of one process when process is
// not 0; other arrays are left alone.
void ListVisibleWindows(HostArray* array, bool includeFloating, int16_t process);
// The host process that owns the window (host service 90); 0 when the host cannot say.
int16_t WindowProcess(WindowRef window);

void RedrawFrontWindow();
// A new picture of what the window shows; 0 when it cannot be made.
BlockHandle PictureOfWindowContent(WindowRef window);
void FreezeWindowContent(WindowRef window);
void ThawWindowContent(WindowRef window);
// 0, or the resource error of loading the palette.
int16_t SetPaletteOfWindow(WindowRef window, int16_t palette);

// The window's content and structure rectangles (global) and its frame margins, content less
// structure side by side.
void WindowRects(WindowRef window, ShortRect* content, ShortRect* structure);
// A rectangle of the window made relative to its top-level window.
void RelativeToTopLevel(WindowRef window, ShortRect* r);
void SetWindowContentRect(WindowRef window, const ShortRect& r, bool zoom);
// A gray outline moving from a to b in twelve steps.
void ZoomOutline(ShortRect a, ShortRect b, bool decelerating);

// -1 minimised, 1 maximised, 0 neither; window 0 is the active document window.
int16_t NativeWindowState(WindowRef window);
void SetNativeWindowState(WindowRef window, int16_t state);

// The host's gray pen pattern (or the layer's gray when the host names none).
void HostGrayPattern(Pattern* out);

}  // namespace panewell
