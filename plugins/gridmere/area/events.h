// The area procedure: creation and destruction of list areas, the platform events (mouse,
// keys, update, copy) and the host's own area events, the replies written into the event, the
// event codes published to host code in `GRQEvt`, and the cursor shapes.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

// Selector 1: params[0] the AreaEvent, [1] the rectangle, [2] the area's name, [3] the
// longint variable holding the area's handle.
void AreaProcedure(void** params);
// The alert of a list area that could not get the memory it needs.
void MemoryAlert();

// Posts the notification keystroke; the caller stored the code in eventCode first.
void Notify();
// GRQEvt := eventCode, then eventCode = 0.
void PublishEventCode();
void RunFocusMethod(bool gaining);
void SetAreaCursor(ShortPoint local);
// The 68-byte cursor with a three-digit number (the last three digits of n).
void NumberCursorData(int32_t n, uint8_t out[68]);

// The action of the scroll bars while an arrow or page part is held.
void ScrollBarAction(ControlRef control, int16_t part);

}  // namespace gridmere
