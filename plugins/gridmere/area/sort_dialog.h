// The sort dialog: the user builds up to 15 sort levels by dragging column names into a level
// list, reorders and removes them and flips their directions; OK stores them as the area's sort
// order and sorts. It runs its own modal loop over the current area.
#pragma once

#include <cstdint>

namespace gridmere {

// 1 after OK (the area is sorted), 0 after Cancel or when the sort failed, -1 when a sort
// dialog is already open.
int16_t RunSortDialog();

}  // namespace gridmere
