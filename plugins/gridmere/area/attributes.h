// Row and cell attributes: the two stores of styles, fonts, colours and the enterable state that
// override a column's look for whole rows or single cells, the commands that fill and read them,
// and the order in which drawing and cell entry consult them.
#pragma once

#include <cstdint>

#include "area/commands.h"
#include "area/records.h"

namespace gridmere {

struct CellAttributeEntry {
  int16_t column;
  uint8_t flags;
  uint8_t style;
  int16_t font;
  RGBColor foreColour, backColour;
};
static_assert(sizeof(CellAttributeEntry) == 18);

struct RowAttributeRecord {
  uint8_t flags;
  uint8_t style;
  int16_t font;
  RGBColor foreColour, backColour;
};
static_assert(sizeof(RowAttributeRecord) == 16);

enum : uint8_t {
  kStyleSet = 0x01,
  kFontSet = 0x02,
  kForeSet = 0x04,
  kBackSet = 0x08,
  kEnterableSet = 0x10,
  kEnterableValue = 0x20,
};

// Rows and columns are 0-based here.
bool FindCellEntry(int16_t column, int16_t row, CellAttributeEntry* out);
bool FindRowRecord(int16_t row, RowAttributeRecord* out);

// Called whenever the row count changed: the stores take one slot per row again.
void FitAttributesToRows();
// Every block of both stores disposed.
void FreeAttributeStores();

// The look of a cell as drawing uses it, in the order cell, row (while in use), column.
struct CellLook {
  RGBColor fore, back;
  int16_t font, size, style;
};
void GetCellLook(int16_t column, int16_t row, CellLook* out);
// The cell's own enterable state: 1 or 0 when set, -1 when the column decides.
int16_t CellEnterableState(int16_t column, int16_t row);

// Commands 42, 43 and 51 to 56; false for other selectors.
bool RunAttributeCommand(int32_t selector, const Params& p);

}  // namespace gridmere
