// Cell entry settings: the entry and exit method names, the entry mode that decides which
// click enters a cell and which clicks are reported, the keys' roles, the decimal separator and
// the Boolean style of columns.
#pragma once

#include <cstdint>

#include "area/commands.h"

namespace gridmere {

// Commands 62, 63 and 72; false for other selectors.
bool RunEntryCommand(int32_t selector, const Params& p, ResultCell* result);

}  // namespace gridmere
