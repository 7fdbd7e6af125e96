// Mouse-downs in the header (column resizing, sorting clicks), in the width box and on the
// locked-column divider, and the column resize itself.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

void HeaderClick(AreaEvent* event, ShortPoint local);
void WidthBoxClick();
void LockDividerClick(AreaEvent* event, ShortPoint local);
void ResizeColumn(int16_t column, int16_t dx);

}  // namespace gridmere
