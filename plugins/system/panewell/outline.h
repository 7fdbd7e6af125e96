// The outline area: the rounded three-pixel outline that marks a form's default button.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace panewell {

// The state the host keeps in the area's variable: a 4-byte block.
struct OutlineAreaState {
  uint8_t redrawPending;  // the outline is drawn at the next idle event
  uint8_t dimmed;         // drawn gray
  int16_t interfaceCode;  // the outline is drawn only while it is 0
};

// The area procedure: params are the event, the area's rectangle, its name and its variable.
void OutlineAreaEvent(void** params);
// Selector 43: enables or dims the outline of the area whose state block is `handle`.
void EnableOutline(BlockHandle handle, bool enabled);

}  // namespace panewell
