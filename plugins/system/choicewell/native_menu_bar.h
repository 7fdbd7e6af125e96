// The native Windows menu bar of the host's main window, hidden and restored.
//
// MenuBarState, 10 bytes in a relocatable block kept in the data cell: +0 the saved native
// menu (32 bits, 0 while the native bar is shown), +4 the top-level window it was taken from
// (32 bits), +8 two bytes not used.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace choicewell {

constexpr int32_t kMenuBarStateSize = 10;

// 0 when memory is short; the commands below then have nothing to save in.
BlockHandle NewMenuBarState();
void HideNativeMenuBar(BlockHandle state);
void RestoreNativeMenuBar(BlockHandle state);

}  // namespace choicewell
