// Field mode: a list area that shows fields of the records of a table's current selection, one
// column per field and one row per record, with a window of records cached in the columns' arrays
// as a ring. What cell entry, drawing and sorting need of it is here.
#pragma once

#include <cstdint>

#include "area/commands.h"

namespace gridmere {

// Commands 82 to 87; false for other selectors.
bool RunFieldCommand(int32_t selector, const Params& p, ResultCell* result);

// True while the current area shows fields instead of host arrays.
bool FieldModeOn();

// The column's field belongs to another table than the area's main table (never editable).
bool FieldColumnReadOnly(int32_t column);

// The element of a column's array that holds row `row` (0-based): row + 1 in array mode, the
// row's ring slot in field mode.
int32_t CellElementIndex(int32_t row);

// Field mode: makes the record of `row` current; true when it can be edited (it became current
// and is not locked). Array mode: true.
bool GoToFieldRecord(int32_t row);

// The longest text a String cell of `column` takes in field mode (the field's alpha length);
// -1 in array mode.
int32_t FieldAlphaLength(int32_t column);

// Field mode: after a cell's value was committed into its element, writes it to the record's
// field (when `changed`) and saves the record. Nothing in array mode.
void WriteFieldValue(int32_t column, int32_t row, bool changed);

}  // namespace gridmere
