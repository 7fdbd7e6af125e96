// Row and cell selection: the click, Shift, Command and drag rules, the keyboard step, select
// all, and the commands that set and read the selection.
#pragma once

#include <cstdint>

#include "area/commands.h"
#include "area/records.h"

namespace gridmere {

// Bits are numbered from the top bit of byte 0; n outside the block is never touched.
bool SelectionBit(BlockHandle bits, int32_t n);
void ToggleSelectionBit(BlockHandle bits, int32_t n);

// firstClick: 1 for a mouse-down, 0 for drag and keyboard steps. `mouse` tells a drag step
// from a keyboard step.
void SelectAreaRow(int16_t row, const AreaEvent* event, bool firstClick, bool mouse);
void ClearRowSelection();
bool RowSelectionEmpty();
void SelectAllRows();

void ResetCellSelection();
void ClearCellSelection(bool redraw);
bool CellSelectionEmpty();
void SelectAllCells();
bool SelectCellRange(int16_t c, int16_t r, int16_t c2, int16_t r2);
// One step of a cell click (first click or drag step) at (column, row).
void CellClickStep(int16_t column, int16_t row, uint16_t modifiers, bool firstClick);

void SetSelectedRows(const Params& p);
void GetSelectedRows(const Params& p, ResultCell* result);
void SelectCells(const Params& p);
void GetCellSelection(const Params& p, ResultCell* result);

}  // namespace gridmere
