// The host's drag library, as the plug-ins see it: the records that travel through it, the
// handlers a plug-in installs, and the six entry points. A plug-in never links the library: it
// loads "WQZ_DRAG.DLL" with LoadLibraryA and binds each entry point by name with GetProcAddress,
// so these declarations are the types to cast the looked-up addresses to.
#pragma once

#include <cstdint>

#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/windows.h"

extern "C" {

#pragma pack(push, 2)
// Filled by the receiver of a drop; owned by the plug-in that starts the drag.
struct DropResultRecord {  // 6 bytes
  int32_t area;            // +0 handle of the area that took the drop, 0 when none
  int16_t process;         // +4 host process that owns that area, 0 when none
};

// Handed to WQZ_TrackDrag and to every handler. The first field is an address that only passes
// inside the process, so it is pointer-sized (4 bytes on 32 bits): the count sits at +8 and the
// names at +10 here, where they sat at +4 and +6.
struct DragDescriptor {
  DropResultRecord* result;   // +0 the source's drop result record
  int16_t flavourCount;       // +4 (+8 here) number of flavour names
  uint8_t flavours[10][16];   // +6 (+10 here) PascalStrings of at most 15 characters; an empty
                              //    name ends the list
};
#pragma pack(pop)
static_assert(sizeof(DropResultRecord) == 6, "the drop result record is 6 bytes");
static_assert(sizeof(DragDescriptor) == sizeof(void*) + 2 + 160, "descriptor layout");

// Tracking messages.
enum : int16_t {
  kDragEnterWindow = 2,
  kDragInWindow = 3,
  kDragLeaveWindow = 4,
};

// Results.
enum : int16_t {
  kDragNoError = 0,
  kDragParamError = -50,          // bad descriptor, event, window or handler
  kDragHandlerMissing = -1850,    // removing a handler that is not installed
  kDragAlreadyTracking = -1852,   // a drag was started while one was being tracked
  kDragNotAccepted = -1857,       // what a receive handler answers when it does not take a drop
};

// A tracking handler answers 0; a receive handler 0 when it took the drop (after filling the
// result record), kDragNotAccepted when not.
typedef int16_t (*DragTrackingHandler)(int16_t message, WindowRef window, int32_t refCon,
                                       DragDescriptor* descriptor);
typedef int16_t (*DragReceiveHandler)(WindowRef window, int32_t refCon, DragDescriptor* descriptor);

// The entry points, by the names a plug-in looks up.
typedef int16_t (*DragInstallTrackingFn)(DragTrackingHandler, WindowRef, int32_t refCon);
typedef int16_t (*DragInstallReceiveFn)(DragReceiveHandler, WindowRef, int32_t refCon);
typedef int16_t (*DragRemoveTrackingFn)(DragTrackingHandler, WindowRef);
typedef int16_t (*DragRemoveReceiveFn)(DragReceiveHandler, WindowRef);
// The event's point and the region are global.
typedef int16_t (*DragTrackFn)(DragDescriptor*, const InputEvent* mouseDown, RegionHandle region);
// 1 when the mouse moved more than 2 pixels with the button still down, 0 when it was released.
typedef int32_t (*DragWaitMouseMovedFn)(ShortPoint globalPoint);

}
