// Pop-up menus of cells: command 60 binds a column to its pop-up (a value list from a host array
// or a menu set prepared by host code); Date columns pop up the calendar and time-of-day Longint
// columns the time grid. The pop-up answers the chosen value as the text to put into the cell's
// editor.
#pragma once

#include <cstdint>
#include <string>

#include "area/commands.h"

namespace gridmere {

// Command 60; false for other selectors.
bool RunPopupCommand(int32_t selector, const Params& p);

// Shows the pop-up of `column` (0-based) of the current area at `where` (the click, in the
// window's coordinates). `current` is the text in the cell's editor, used to preset the choice.
// True when a value was chosen; its text (as the cell's editor takes it) is in *chosen.
bool ShowCellPopup(int32_t column, ShortPoint where, const std::string& current, std::string* chosen);

// The arrow at the right end of a cell whose column offers a pop-up, in the current port.
void DrawPopupArrow(const ShortRect& cell);

// A value list as command 60 recorded it: the host array's element block (element 0 first;
// String arrays begin with their width word), its type and the number of elements taken.
struct ValueList {
  BlockHandle data;
  int32_t type;
  int32_t count;
};

// The elements of the list that its block still holds, at most its count: 0 for a block that
// was freed or never held one. Every reading of a list goes through this first.
int32_t UsableListCount(const ValueList& list);
// Element index + 1 of the list as the menu shows it (index from 0), with the column's format;
// empty for an element the list no longer holds and for Boolean and Picture lists.
void FormatListValue(const ValueList& list, int32_t index, const uint8_t* format, uint8_t* out);
// The first element (1-based) equal to the value; 0 when none is. The value is read as the
// list's type: a double for reals, an int64_t for Integer and Longint, a Pascal string for
// String, and the text's bytes for Text.
int32_t FindValueInList(const ValueList& list, const void* value, int32_t length);

// A number as a cell commit reads it: "+", "-", the digits, "E" and "e" kept, the decimal
// separator read as ".", everything else dropped; 0 when nothing is left.
double ListValueNumber(const std::string& text, uint8_t decimalSeparator);
// A time of day ("14:05", "14:05:09", "2:05 PM") as seconds; -1 when the text is no time.
int32_t PresetTimeFromText(const std::string& text);

}  // namespace gridmere
