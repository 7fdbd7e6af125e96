// The keys the list itself handles: Tab, the arrow keys (Option goes all the way) and
// type-ahead search in the sorted column.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

// Handles a key-down or auto-key event; Tab answers 110 or 111 in the event's message.
void ListKey(AreaEvent* event);
int16_t TypeAheadSearch(const AreaEvent* event, int16_t column);
// Up to n characters of a String or Text cell into out (no length byte); answers the count.
int16_t CellTextPrefix(int16_t row, int16_t column, int16_t n, uint8_t* out);

}  // namespace gridmere
