// The calendar that Date cells pop up: a column of ten years that scrolls, the twelve months,
// the days of the chosen month under the weekday initials, and a line with the chosen date.
// The plug-in's exported menu definition procedure draws and tracks it; its state lives in a
// block that the menu's definition stub holds.
#pragma once

#include <cstdint>

#include "host/mantlet/menus.h"
#include "host/ostra.h"

namespace gridmere {

#pragma pack(push, 2)
struct CalendarState {
  int16_t day;              // 0: none chosen
  int16_t month;            // 1..12
  int16_t year;
  BlockHandle dateNames;    // the platform's long-date names (international resource 1)
  int16_t firstYear;        // the first year the year column shows
  int16_t daysInMonth;
  ShortRect yearColumn, monthColumn, dayGrid;
  ShortRect dayCells[31];   // days 1..31 of the month shown
  uint32_t lastScrollTicks;
};
#pragma pack(pop)
static_assert(sizeof(CalendarState) == 290, "the calendar state is a 290-byte block");

// The calendar shows the years the platform's seconds can hold whole.
constexpr int16_t kCalendarFirstYear = 1904;
constexpr int16_t kCalendarLastYear = 2039;
// The id of the temporary menu that a cell pops up.
constexpr int16_t kCellPopupMenuId = 24876;

// A new state on today's date; 0 when memory is short.
BlockHandle NewCalendarState();
// Taken only for a year the calendar shows, a month 1..12 and a day 0..31.
void PresetCalendarDate(BlockHandle state, int16_t day, int16_t month, int16_t year);
DateValue ChosenCalendarDate(BlockHandle state);
void FreeCalendarState(BlockHandle state);

int16_t DaysInMonth(int16_t month, int16_t year);
// Seconds from 1904-01-01 00:00 of a date and a time of day, in 64 bits: day 0 is the last
// day of the month before, as the platform reads it.
int64_t CalendarSeconds(int32_t year, int32_t month, int32_t day, int64_t secondsOfDay);

// Moves a pop-up's rectangle onto the screen that holds p (the point it pops up from): up from
// the bottom or down from the top to 5 pixels inside, and to the left of p when it would run
// past the right edge.
void KeepPopupOnScreen(ShortRect* r, ShortPoint p);

// The menu definition procedure (messages 0 draw, 1 choose, 2 size, 3 placement).
void DateMenuProc(int16_t message, MenuHandle menu, ShortRect* menuRect, ShortPoint hitPoint,
                  int16_t* item);

// Pops up the calendar at `where` (global), preset from `preset` (may be null). True when a
// date was chosen (the mouse released inside the calendar).
bool ChooseDate(ShortPoint where, const DateValue* preset, DateValue* chosen);

}  // namespace gridmere
