// The host's drag library as the list area uses it: loaded when the plug-in starts, freed when it
// stops, each of its six entry points looked up by name the first time it is called. When the
// library or an entry point is missing the call does nothing and reports failure.
#pragma once

#include <cstdint>

#include "host/drag.h"

namespace gridmere {

// Where the library is looked for: with bit 0x04000000 of the host's environment flags, the
// Windows folder, "\ZQV\" and the structure file's name; otherwise the current folder and
// "\WINOPK"; then "\WQZ_DRAG.DLL". False (and *path empty) when the host reports an error.
bool DragLibraryPath(char* path, int32_t capacity);
// Loads it; true when it was found.
bool LoadDragLibrary();
void FreeDragLibrary();
bool DragLibraryIsLoaded();

int16_t DragInstallTrackingHandler(DragTrackingHandler handler, WindowRef window, int32_t refCon);
int16_t DragInstallReceiveHandler(DragReceiveHandler handler, WindowRef window, int32_t refCon);
int16_t DragRemoveTrackingHandler(DragTrackingHandler handler, WindowRef window);
int16_t DragRemoveReceiveHandler(DragReceiveHandler handler, WindowRef window);
// The error of the library, or kDragParamError when it cannot be called.
int16_t DragTrack(DragDescriptor* descriptor, const InputEvent* mouseDown, RegionHandle region);
bool DragWaitMouseMoved(ShortPoint globalPoint);

}  // namespace gridmere
