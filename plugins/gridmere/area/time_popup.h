// The time grid that time-of-day cells pop up: AM and PM (with a 12-hour clock), the hours, the
// minutes in steps of 5 and a line with the chosen time, drawn and tracked by the plug-in's
// exported menu definition procedure.
#pragma once

#include <cstdint>

#include "host/mantlet/clock.h"
#include "host/mantlet/menus.h"
#include "host/ostra.h"

namespace gridmere {

// Pops up the time grid at `where` (global coordinates), preset from `presetSeconds` (a time of
// day in seconds; -1 for now). True when a time was chosen: *chosenSeconds is then a time of day
// in seconds, a multiple of 300.
bool ChooseTime(ShortPoint where, int32_t presetSeconds, int32_t* chosenSeconds);

// The state of one open time grid, in a block that the menu's definition stub holds.
#pragma pack(push, 2)
struct TimeState {
  ClockRecord clock;          // today's date and the time being chosen
  BlockHandle timeFormats;    // the platform's international resource 0
  uint8_t morningText[33];    // Pascal strings, built when the grid is drawn
  uint8_t eveningText[33];
  int16_t halfSelected;       // 0 with a 24-hour clock, 1 morning, 2 evening
  int16_t hourRow;            // 1-based rows
  int16_t minuteRow;
  ShortRect halfColumn, hourColumn, minuteColumn;
};
#pragma pack(pop)
static_assert(sizeof(TimeState) == 114, "the time state is a 114-byte block");

// A new state on the current date and time; 0 when memory is short.
BlockHandle NewTimeState();
// Taken for a time of day (0 to 86399 seconds); other values leave the state as it is.
void PresetTime(BlockHandle state, int32_t seconds);
// The time the rows give, in seconds, a multiple of 300.
int32_t ChosenTimeSeconds(BlockHandle state);
void FreeTimeState(BlockHandle state);

// Moves a pop-up's rectangle onto the screen that holds p (the point it pops up from): up from
// the bottom or down from the top to 5 pixels inside, and to the left of p when it would run
// past the right edge. Nothing changes when no screen holds p.
void KeepTimePopupOnScreen(ShortRect* r, ShortPoint p);

}  // namespace gridmere

// The menu definition procedure of the time grid (messages 0 draw, 1 choose, 2 size, 3
// placement), exported for the platform layer.
extern "C" OSTRA_EXPORT void TimeMenuDef(int16_t message, MenuHandle menu, ShortRect* menuRect,
                                         ShortPoint hitPoint, int16_t* item);
