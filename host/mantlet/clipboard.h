// The clipboard of the platform layer: typed entries ('TEXT', 'PICT', any other four-char type)
// in memory, one clipboard for the whole process. Entries keep the order they were written in.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/mantlet/memory.h"
#include "host/ostra.h"

extern "C" {

constexpr LayerError kErrNoClipboardType = -102;   // no entry of that type

// The size of the entry of that type, or kErrNoClipboardType. With a destination block (not 0)
// the block is resized to the entry's size and receives its bytes (-109 for a bad block, -108
// when it cannot grow).
MANTLET_API int32_t ReadClipboardData(BlockHandle destination, FourCharCode type);
// Adds the bytes as the entry of that type, replacing an entry of the same type.
MANTLET_API LayerError WriteClipboardData(int32_t length, FourCharCode type, const void* data);
MANTLET_API LayerError ClearClipboard(void);
MANTLET_API bool ClipboardHasType(FourCharCode type);
MANTLET_API int16_t ClipboardTypeCount(void);
// Goes up by one at every clear; callers tell a new clipboard from the one they saw.
MANTLET_API int32_t ClipboardChangeCount(void);

}  // extern "C"
