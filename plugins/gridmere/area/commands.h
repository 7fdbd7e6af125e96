// The command table: validation of the area handle, and every command of the table that the
// area's records, layout and drawing own. Commands of other parts of the plug-in (selection
// lists, sorting, settings records, attributes, cell entry, drags, field mode) do nothing yet
// and leave the result cell alone.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

// Reads parameter i (from 0) of the host's array as the type a command declares; a missing
// parameter reads as 0 or the empty string.
struct Params {
  void** p;
  int16_t Integer(int i) const { return p && p[i] ? *static_cast<int16_t*>(p[i]) : int16_t(0); }
  int32_t Longint(int i) const { return p && p[i] ? *static_cast<int32_t*>(p[i]) : 0; }
  const uint8_t* String(int i) const {
    static const uint8_t kEmpty[1] = {0};
    return p && p[i] ? static_cast<const uint8_t*>(p[i]) : kEmpty;
  }
  bool Has(int i) const { return p && p[i]; }
  int16_t* IntegerVar(int i) const { return p ? static_cast<int16_t*>(p[i]) : nullptr; }
  int32_t* LongintVar(int i) const { return p ? static_cast<int32_t*>(p[i]) : nullptr; }
  VariableRecord* Variable(int i) const { return p ? static_cast<VariableRecord*>(p[i]) : nullptr; }
};

// Validation of p1 for selectors from 7 on: 0 when the handle is one of our areas, else the
// code (2 bad handle, 3 bad signature, 4 an area of the sibling product).
int16_t ValidateAreaHandle(BlockHandle h);

// Runs command `selector` (7 and up) on the current area.
void RunAreaCommand(int32_t selector, const Params& p, ResultCell* result);

// One array to bind as a column: its ListElementType, its data block (0: none yet) and the
// variable name it was bound by (empty for an array passed itself).
struct ColumnBinding {
  int32_t type;
  BlockHandle data;
  uint8_t name[16];
};
// The binding of commands 7 to 10 once the arrays are known: k columns set (or inserted) from
// the 0-based position, the first columns of an empty area giving it `rows` rows. 5 when
// memory runs out, otherwise 0.
int16_t InstallColumns(int16_t position, bool insert, const ColumnBinding* found, int k,
                       int32_t rows);
// Command 11 on a range already clamped to the bound columns.
void RemoveColumnRange(int16_t position, int16_t count);
// The row selection, the attribute stores and the cell selection made again for the row count.
void RebuildRowStores();

// The columns (0-based) a command's p2 names: below 1 every column, otherwise the one column
// min(p2, n); last < first when there are none.
void ColumnRange2(const Params& p, int16_t* first, int16_t* last);

// The row count the bound arrays allow (32767 without columns).
int32_t ArrayRowCount();
// A variable by name: "name{3}" takes row 3 of a two-dimensional array; a leading 0xD7 or "<>"
// names an interprocess variable. Type 5 when there is none.
void ResolveVariableName(const uint8_t* name, VariableRecord* out);

}  // namespace gridmere
