// Dragging rows, columns and cells out of a list area, through the drag library or as a move
// inside the area, and the commands that set the flavours and read the outcome.
#pragma once

#include <cstdint>

#include "area/commands.h"

namespace gridmere {

// Commands 37, 38 and 73 to 81; false for other selectors.
bool RunDragCommand(int32_t selector, const Params& p, ResultCell* result);

// A press on a row of the list (row selection mode) that starts a drag: a library drag or an
// internal move, by the modifiers. True when the press was taken (selection included).
bool RowPressDrag(AreaEvent* event, int16_t row);
// A press on a cell (cell selection mode, after the click's selection step): a library drag of
// the cell. True when the press was taken.
bool CellPressDrag(AreaEvent* event, int16_t column, int16_t row);
// A header press on a column that left the header cell by more than 20 pixels sideways or 30
// up or down: a library drag of the column, else an internal column move. False when neither
// is possible.
bool HeaderPressLeft(AreaEvent* event, int16_t column);
// A header press without sorting clicks: followed until it leaves the header cell (then as
// above) or ends. False when no column drag is possible.
bool TrackHeaderPress(AreaEvent* event, int16_t column);

// Moves row s to position t (0-based) through every column's array and the attribute stores
// that follow rows.
void MoveRow(int16_t s, int16_t t);
// Moves column a to position b (0-based) with its array, attributes and sort levels.
void MoveColumn(int16_t a, int16_t b);

}  // namespace gridmere
