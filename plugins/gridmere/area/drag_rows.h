// Dragging rows, columns and cells out of a list area, through the drag library or as a move
// inside the area, and the commands that set the flavours and read the outcome.
#pragma once

#include <cstdint>

#include "area/commands.h"

namespace gridmere {

// Commands 37, 38 and 73 to 81; false for other selectors.
bool RunDragCommand(int32_t selector, const Params& p, ResultCell* result);

}  // namespace gridmere
