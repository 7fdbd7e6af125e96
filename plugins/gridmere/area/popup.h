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

}  // namespace gridmere
