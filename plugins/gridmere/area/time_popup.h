// The time grid that time-of-day cells pop up: AM and PM (with a 12-hour clock), the hours, the
// minutes in steps of 5 and a line with the chosen time, drawn and tracked by the plug-in's
// exported menu definition procedure.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace gridmere {

// Pops up the time grid at `where` (global coordinates), preset from `presetSeconds` (a time of
// day in seconds; -1 for now). True when a time was chosen: *chosenSeconds is then a time of day
// in seconds, a multiple of 300.
bool ChooseTime(ShortPoint where, int32_t presetSeconds, int32_t* chosenSeconds);

}  // namespace gridmere
