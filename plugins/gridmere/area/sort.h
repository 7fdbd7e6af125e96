// Sorting a list area: the sort order (up to 15 levels, +c column c ascending, -c
// descending, the first 0 ends it), its validation, the sort over the column arrays with the
// attribute arrays following the rows, what the area resets afterwards, the automatic sort at
// relayout and the sort that a click in a column header asks for.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

// Cuts the sort order at its first unusable level and at the first repeat of a column;
// answers the usable leading levels.
int16_t ValidateSortSpec();
// Whether the 0-based column is among the first `levels` levels of the sort order.
bool IsSortKeyColumn(int16_t levels, int16_t column);
// Sorts the rows in memory; true when they were sorted. The column arrays are locked.
bool SortInMemory();
// Sorts and resets the selection and scroll position; sets the sort mark. True when sorted.
bool SortNow();
// Command 30 after the sort order was stored.
void ApplySortSpec();
// The automatic sort of a relayout; the column arrays are locked.
void AutoSortAtRelayout();
// Command 40: the sort dialog's answer; 0 before the first drawing or without columns.
int32_t SortDialogCommand();
// A click released in the header cell of 0-based `column` of `area`, which is the current area;
// `modifiers` are the event's. Does what `headerSortMode` (and `headerDialogClick` for a
// Command-click) asks; true when the click was taken by the sort.
bool HeaderClickSort(ListAreaRecord* area, int16_t column, uint16_t modifiers);

}  // namespace gridmere
