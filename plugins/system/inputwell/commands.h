// Inputwell's commands, each reading its parameters from the host's parameter array. The entry
// point (inputwell.cpp) has checked that every parameter a command reads is there.
#pragma once

#include <cstdint>

#include "host/mantlet/events.h"
#include "host/ostra.h"

namespace inputwell {

// keys.cpp
// 1 when bit `bit` of the key map is set (60 Control, 61 Option, 48 Command, 63 Shift).
int16_t KeyMapBit(int32_t bit);
bool CapsLockOn();
// Posts a key-down of `character` with the modifier flags to the calling process through the
// host; answers the host's error word (0 when posted).
int16_t PostKeyToHost(int16_t character, uint16_t flags);
// Selector 13: p1 the character, p2-p6 command, shift, option, control, caps lock (absent: off).
void PostKeyCommand(void** params);
// Selectors 14-18: the key of the settings resource's pair for that selector; nothing when the
// resource is missing or too short.
void PostPresetKeyCommand(int32_t selector);

// mouse.cpp
void GlobalMouseCommand(void** params);
void LocalMouseCommand(void** params);
// The part code of the window under (h, v), given in the active window's coordinates; *window
// (may be null) gets the window, 0 when none.
int16_t WindowPartAtPoint(int16_t h, int16_t v, int32_t* window);
// Queues a mouse-down and a mouse-up at (h, v) of the current port.
void PostClick(int16_t h, int16_t v);

// waits.cpp
bool WaitForDoubleClick();
// Lets `ticks` ticks pass while the layer's background work runs; a negative count waits none.
void PauseTicks(int32_t ticks);
void WaitForMouseDown();
void BeepTimes(int32_t count);

// drags.cpp
// Moves the rectangle the least distance that brings the point within its edges.
void BringRectToPoint(ShortRect* r, ShortPoint p);
// The window under the drop point when it lands in a window's content, else 0; *h, *v the point.
int32_t DragOutline(const ShortRect& rect, int32_t* h, int32_t* v);
int32_t DragPicture(BlockHandle picture, int32_t* h, int32_t* v);

}  // namespace inputwell
