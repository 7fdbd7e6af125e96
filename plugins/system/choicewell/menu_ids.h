// Menus as host code names them: a position in the bar or a menu id.
#pragma once

#include <cstdint>

#include "host/mantlet/menus.h"

namespace choicewell {

// The id for installing at the right end of the bar: no menu has it.
constexpr int16_t kEndOfBarId = 999;

// 0 gives kEndOfBarId; 1 .. (bar menus - 1) a menu of the bar by position; anything else is the
// id itself. -1 when the menu list cannot be copied.
int16_t MenuIdFromParam(int16_t p);
// The requested id when no installed menu has it, else the highest free id from 235 down to 2;
// -1 when all are taken.
int16_t NewMenuId(int16_t requested);
// The installed menu named by the parameter; 0 for an id below 1 or a menu not in the lists.
MenuHandle MenuFromParam(int16_t p);

}  // namespace choicewell
