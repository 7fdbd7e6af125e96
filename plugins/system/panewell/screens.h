// Panewell's screens, frame margins and rectangle forms.
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"
#include "host/ostra.h"

namespace panewell {

// Content less structure of a window of that kind, side by side.
ShortRect FrameMarginsOfKind(int16_t kind);

// The active screen holding the largest part of r; the main device when none meets it.
GraphicsDevice DeviceForRect(const ShortRect& r);
// Screens count from 1 in the order of the device list.
int16_t ScreenNumberOfDevice(GraphicsDevice device);
int16_t ScreenCount();
int16_t MainScreenNumber();
GraphicsDevice ScreenByNumber(int16_t n);  // 0 when there is no such screen
int16_t ScreenDepth(int16_t n);
// The screen's bounds less the menu bar on the main screen; all zero for no such screen.
ShortRect UsableScreenRect(int16_t n);
// Moves (and, when too large, cuts) r onto the usable part of screen n.
void FitRectOnScreen(int16_t n, ShortRect* r);

}  // namespace panewell
