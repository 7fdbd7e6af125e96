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

// --- what the area's other parts call

// The field list as the area keeps it: a header, then one entry per field in column order.
struct FieldEntry {
  int16_t table;
  int16_t field;
  uint8_t attribute;       // the host's attribute byte of the field
  uint8_t type;            // the host's field type
  int16_t alphaLength;     // alpha fields
  uint8_t arrayName[16];   // the interprocess array that carries the field's values
};
struct FieldListHeader {
  int16_t fieldCount;
  int32_t firstRecord;     // selection position (0-based) of row 0
  int32_t recordCount;     // rows shown, at most kMaxFieldRecords
  int16_t ringCapacity;    // elements of the loaded window
  int16_t ringHead;
  int16_t typeCounters[12];
};
constexpr int32_t kMaxFieldRecords = 32750;
constexpr int32_t kMaxFields = 255;

// The header and entry `column` of the current area's list; null outside field mode or past
// the entries. The pointers hold until the next host service or change of the list.
const FieldListHeader* FieldList();
const FieldEntry* FieldOfColumn(int32_t column);

// Loads the records of rows `first`..`last` (0-based) into the column arrays: after a scroll by
// `delta` rows only those that scrolled in. 0 when loaded, 1 when no field belongs to the main
// table, otherwise the host's error; the cache is left as it was on an error. Column arrays
// that were locked are locked again afterwards.
int16_t LoadFieldWindow(int32_t first, int32_t last, int32_t delta);

// Before the area is laid out again: the first rows (0 to 19) loaded; 0 when loaded or
// outside field mode, otherwise as LoadFieldWindow.
int16_t LoadFieldLayoutWindow();
// Field mode after a relayout: the visible rows loaded again when the ring holds fewer.
void FitFieldWindowToRows();

// The sort of the selection by the host (the sort order is validated here); true when sorted.
bool SortFieldMode();

// A column moved from `from` to `to` (0-based) takes its field entry along, the entries
// between shifting by one. Nothing outside field mode.
void MoveFieldEntry(int32_t from, int32_t to);

// The attribute byte of the column's field; 0 outside field mode.
uint8_t FieldAttribute(int32_t column);

// Frees the field list and the columns' cached records; the area shows no table any more.
void EndFieldMode();

}  // namespace gridmere
