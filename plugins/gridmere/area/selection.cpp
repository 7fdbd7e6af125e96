/*
 * Keeps the row and cell selections of the current area and exchanges them with the host. Multiple
 * selections are bit blocks, one bit per row or per cell; single selections are just the current
 * row or cell. Click steps change the bits and the highlight on screen together, touching only
 * what differs, while the host commands rewrite the bits and then ask for a redraw of the list.
 * Indexes are 0-based here and 1-based in the host's arrays and variables. All of it reads gArea
 * without a test, so an area must be current.
 */
#include "area/selection.h"

#include <algorithm>
#include <cstring>

#include "area/drawing.h"
#include "area/layout.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "list_host.h"

namespace gridmere {

namespace {

int32_t BitBytes(BlockHandle bits) { return bits ? GetRelocatableBlockSize(bits) : 0; }

// Bit 0 is the highest bit of byte 0: row 10 lies in byte 1 under mask 0x80 >> 2 = 0x20.
// SelectionBit reads through TestBit, so both must number bits the same way. A bit outside the
// block is ignored, which also covers a missing block.
void SetSelectionBit(BlockHandle bits, int32_t n, bool on) {
  if (!bits || n < 0 || n / 8 >= BitBytes(bits)) return;
  uint8_t* p = static_cast<uint8_t*>(BlockData(bits));
  uint8_t mask = uint8_t(0x80 >> (n % 8));
  p[n / 8] = uint8_t(on ? p[n / 8] | mask : p[n / 8] & ~mask);
}

bool RowVisibleNow(int16_t row) {
  return row >= gArea->firstVisibleRow && row <= gArea->lastVisibleRow;
}

// Scrolls a row outside the visible rows to the first or last visible position.
bool ScrollRowIntoView(int16_t row) {
  ListAreaRecord& a = *gArea;
  // The distance is signed: with rows 10 to 20 visible, row 7 scrolls by -3 and row 23 by 3.
  if (row < a.firstVisibleRow) {
    ScrollBy(0, int16_t(row - a.firstVisibleRow));
    return true;
  }
  if (row > a.lastVisibleRow) {
    ScrollBy(0, int16_t(row - a.lastVisibleRow));
    return true;
  }
  return false;
}

// Redraws only a list that is drawn and awaits no new layout; otherwise keepSelection is set
// instead.
void Invalidate() {
  if (!gArea->notDrawn && !gArea->relayoutPending) InvalidateAreaRect(gArea->listRect);
  else gArea->keepSelection = 1;
}

// Both corners count as inside and may come in any order, so a range can run up or to the left of
// its anchor.
bool InRect(int16_t c, int16_t r, int16_t c1, int16_t r1, int16_t c2, int16_t r2) {
  return c >= std::min(c1, c2) && c <= std::max(c1, c2) && r >= std::min(r1, r2) &&
         r <= std::max(r1, r2);
}

// Cells are numbered row by row: column 2 of row 3 in a list of 5 columns is bit 17. The column
// count is the stride, so when it changes the old bits name other cells and the block has to be
// rebuilt.
int32_t CellBit(int16_t c, int16_t r) { return int32_t(r) * gArea->columnCount + c; }

// An Integer array's elements (1-based) of a variable; null when it is no Integer array.
int16_t* IntegerElements(VariableRecord* v, int32_t* count) {
  if (!v || v->type != kTypeIntegerArray) return nullptr;
  HostArray* arr = ArrayOfVariable(v);
  BlockHandle data = arr->data;
  int32_t n = arr->count;
  if (!data || n < 0) {
    *count = 0;
    return nullptr;
  }
  // Element 0 takes two bytes as well, so a block of 12 bytes holds 5 usable elements. The smaller
  // of this and the array's own count is used, which keeps readers inside the block.
  int32_t have = GetRelocatableBlockSize(data) / 2 - 1;
  *count = std::clamp<int32_t>(n, 0, std::max<int32_t>(have, 0));
  return static_cast<int16_t*>(BlockData(data));
}

// Resizes an Integer array variable to n elements (element 0 kept); false when memory is short.
bool ResizeIntegerArray(VariableRecord* v, int32_t n) {
  HostArray* arr = ArrayOfVariable(v);
  BlockHandle data = arr->data;
  int32_t bytes = (n + 1) * 2;
  if (!data) {
    data = AllocZeroedRelocatableBlock(bytes);
    if (!data) return false;
    arr->data = data;
  } else if (ResizeRelocatableBlock(data, bytes) != kNoErr) {
    return false;
  }
  // The count changes only once the block has its new size, so a failure leaves the array as it
  // was.
  arr->count = n;
  return true;
}

}  // namespace

// A bit outside the block reads as not selected, so callers may loop over rows or cells without
// testing the block first.
bool SelectionBit(BlockHandle bits, int32_t n) {
  if (!bits || n < 0 || n / 8 >= BitBytes(bits)) return false;
  return TestBit(BlockData(bits), n);
}

void ToggleSelectionBit(BlockHandle bits, int32_t n) { SetSelectionBit(bits, n, !SelectionBit(bits, n)); }

void ClearRowSelection() {
  if (gArea->rowSelection)
    std::memset(BlockData(gArea->rowSelection), 0, size_t(BitBytes(gArea->rowSelection)));
}

bool RowSelectionEmpty() {
  if (!gArea->rowSelection) return true;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(gArea->rowSelection));
  int32_t n = BitBytes(gArea->rowSelection);
  for (int32_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

void SelectAllRows() {
  ClearRowSelection();
  // Rows are set one by one so that the spare bits of the last byte stay 0; RowSelectionEmpty
  // tests whole bytes and would count them.
  for (int32_t r = 0; r < gArea->rowCount; ++r) SetSelectionBit(gArea->rowSelection, r, true);
}

// Takes one step of a selection: firstClick starts it, later steps drag it on or come from
// elsewhere than the mouse. HighlightRow serves both to mark and to unmark a row, so it must be
// called exactly once for each row whose state changes. A null event means no modifiers.
void SelectAreaRow(int16_t row, const AreaEvent* event, bool firstClick, bool mouse) {
  ListAreaRecord& a = *gArea;
  if (row < 0 || row > a.lastRow) return;
  uint16_t mods = event ? event->modifiers : 0;
  if (!a.multipleRows) {
    if (firstClick) {
      if (row != a.currentRow) {
        if (a.currentRow >= 0) HighlightRow(a.currentRow);
        a.currentRow = row;
        HighlightRow(row);
      } else if ((mods & kModCommand) && a.commandDeselects) {
        HighlightRow(row);
        a.currentRow = -1;
      }
      return;
    }
    if (row == a.currentRow && RowVisibleNow(row)) return;
    // After a Command click has cleared the current row, the steps of the same mouse press must
    // not select one again.
    if (a.currentRow < 0 && mouse) return;
    if (!mouse && row != a.currentRow) {
      a.eventCode = 1;
      a.lastClickTime = event ? event->when : 0;
      // A selection made without the mouse has no click point, so the lowest 16-bit coordinates
      // are stored, far from where a click can fall.
      a.lastClickPoint = ShortPoint{-32768, -32768};
      a.clickedColumn = -1;
    }
    // The old row is unmarked before currentRow changes and before the scroll moves the picture.
    if (a.currentRow >= 0) HighlightRow(a.currentRow);
    a.currentRow = row;
    // The scroll redraws the uncovered rows with the new current row highlighted.
    if (!ScrollRowIntoView(row)) HighlightRow(row);
    return;
  }
  if (!a.rowSelection) return;
  // Shift extends an existing selection; with nothing selected it acts as a plain click.
  bool shift = (mods & kModShift) && !RowSelectionEmpty();
  if (firstClick && !shift) {
    if (mods & kModCommand) {
      ToggleSelectionBit(a.rowSelection, row);
      HighlightRow(row);
    } else {
      // Runs before the bits are cleared because it reads them to find the marked rows. The
      // clicked row is left out: if it was already selected it stays marked, and a further
      // HighlightRow would unmark it.
      for (int16_t r = a.firstVisibleRow; r <= a.lastVisibleRow && r <= a.lastRow; ++r)
        if (r != row && SelectionBit(a.rowSelection, r)) HighlightRow(r);
      bool was = SelectionBit(a.rowSelection, row);
      ClearRowSelection();
      SetSelectionBit(a.rowSelection, row, true);
      if (!was) HighlightRow(row);
    }
    a.anchorRow = row;
  } else if (row != a.currentRow) {
    // The list may have become shorter since these were stored, so they are brought back to
    // existing rows.
    int16_t anchor = std::clamp<int16_t>(a.anchorRow, 0, a.lastRow);
    int16_t extend = std::clamp<int16_t>(a.extendRow, 0, a.lastRow);
    int16_t lo = std::min({anchor, extend, row}), hi = std::max({anchor, extend, row});
    bool scrolled = !firstClick && (row < a.firstVisibleRow || row > a.lastVisibleRow);
    // Only rows in exactly one of the old and new ranges change. With anchor 5, old end 8 and new
    // row 3, rows 6 to 8 are toggled off and rows 3 and 4 on; the anchor itself is never touched.
    for (int16_t r = lo; r <= hi; ++r) {
      if (r == anchor) continue;
      bool inOld = (r - anchor) * (extend - anchor) > 0 && std::abs(r - anchor) <= std::abs(extend - anchor);
      bool inNew = (r - anchor) * (row - anchor) > 0 && std::abs(r - anchor) <= std::abs(row - anchor);
      if (inOld != inNew) {
        ToggleSelectionBit(a.rowSelection, r);
        if (!scrolled) HighlightRow(r);
      }
    }
    if (scrolled) {
      // Rows that stay visible were redrawn above; the scroll draws the uncovered ones.
      ScrollRowIntoView(row);
      InvalidateAreaRect(a.listRect);
    }
  }
  // The row reached becomes the old end of the range for the next step.
  a.currentRow = a.extendRow = row;
}

void ResetCellSelection() {
  ListAreaRecord& a = *gArea;
  if (a.cellSelection) FreeRelocatableBlock(a.cellSelection);
  a.cellSelection = 0;
  if (a.cellMode != 2 || a.rowCount < 1 || a.columnCount < 1) return;
  int32_t cells = int32_t(a.rowCount) * a.columnCount;
  // Rounds up to whole bytes: 8 cells take 1 byte, 9 take 2. The test above ensures at least one
  // cell. When the allocation fails the handle stays 0, which the other cell methods treat as an
  // empty selection.
  a.cellSelection = AllocZeroedRelocatableBlock((cells - 1) / 8 + 1);
  if (!a.cellSelection) {
    uint8_t text[256];
    GetListString(6, 6, text);
    if (text[0]) ShowMessageAlert(text);
  }
}

// With redraw the visible selected cells are unmarked first, while their bits can still be read. A
// caller that redraws the whole list afterwards passes false.
void ClearCellSelection(bool redraw) {
  ListAreaRecord& a = *gArea;
  if (!a.cellSelection) return;
  if (redraw) {
    for (int16_t r = a.firstVisibleRow; r <= a.lastVisibleRow && r <= a.lastRow; ++r)
      for (int16_t c = 0; c < a.columnCount; ++c)
        if (SelectionBit(a.cellSelection, CellBit(c, r))) HighlightCell(c, r);
  }
  std::memset(BlockData(a.cellSelection), 0, size_t(BitBytes(a.cellSelection)));
}

bool CellSelectionEmpty() {
  if (!gArea->cellSelection) return true;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(gArea->cellSelection));
  for (int32_t i = 0, n = BitBytes(gArea->cellSelection); i < n; ++i)
    if (p[i]) return false;
  return true;
}

void SelectAllCells() {
  ListAreaRecord& a = *gArea;
  for (int32_t i = 0, n = int32_t(a.rowCount) * a.columnCount; i < n; ++i)
    SetSelectionBit(a.cellSelection, i, true);
}

// Adds a range to the bits without clearing the old ones. False means that no start cell was
// given, which makes SelectCells turn to its array parameter; an empty list answers true with
// nothing selected.
bool SelectCellRange(int16_t c, int16_t r, int16_t c2, int16_t r2) {
  ListAreaRecord& a = *gArea;
  if (c < 0 || r < 0) return false;
  // The bounds of the selection as it stands now, not as the last layout saw them.
  int16_t lastColumn = int16_t(a.columnCount - 1), lastRow = int16_t(a.rowCount - 1);
  if (lastColumn < 0 || lastRow < 0) return true;
  c = std::min(c, lastColumn);
  r = std::min(r, lastRow);
  // Without an end cell the range is the start cell alone.
  if (c2 < 0 || r2 < 0) {
    c2 = c;
    r2 = r;
  } else {
    c2 = std::min(c2, lastColumn);
    r2 = std::min(r2, lastRow);
  }
  for (int16_t y = std::min(r, r2); y <= std::max(r, r2); ++y)
    for (int16_t x = std::min(c, c2); x <= std::max(c, c2); ++x)
      SetSelectionBit(a.cellSelection, CellBit(x, y), true);
  a.anchorCellColumn = c;
  a.anchorCellRow = r;
  a.currentCellColumn = c2;
  a.currentCellRow = r2;
  return true;
}

// Handles the first click and each later step of a drag. Mode 1 keeps a single current cell and no
// bits; mode 2 needs the block from ResetCellSelection and does nothing without it.
void CellClickStep(int16_t column, int16_t row, uint16_t modifiers, bool firstClick) {
  ListAreaRecord& a = *gArea;
  if (column < 0 || row < 0 || column >= a.columnCount || row > a.lastRow) return;
  if (a.cellMode == 1) {
    if (firstClick && (modifiers & kModCommand) && column == a.currentCellColumn &&
        row == a.currentCellRow) {
      HighlightCell(column, row);
      a.currentCellColumn = a.currentCellRow = -1;
      return;
    }
    // A drag that stays within the cell must not call HighlightCell again, as that would unmark
    // it.
    if (column == a.currentCellColumn && row == a.currentCellRow) return;
    if (a.currentCellColumn >= 0 && a.currentCellRow >= 0)
      HighlightCell(a.currentCellColumn, a.currentCellRow);
    a.currentCellColumn = column;
    a.currentCellRow = row;
    HighlightCell(column, row);
    return;
  }
  if (a.cellMode != 2 || !a.cellSelection) return;
  // Without a current cell, the top left one serves as the old end of the range.
  if (a.currentCellColumn < 0) a.currentCellColumn = 0;
  if (a.currentCellRow < 0) a.currentCellRow = 0;
  bool shift = (modifiers & kModShift) && !CellSelectionEmpty();
  if (firstClick && !shift) {
    if (modifiers & kModCommand) {
      ToggleSelectionBit(a.cellSelection, CellBit(column, row));
      HighlightCell(column, row);
    } else {
      ClearCellSelection(true);
      SetSelectionBit(a.cellSelection, CellBit(column, row), true);
      HighlightCell(column, row);
    }
    a.anchorCellColumn = column;
    a.anchorCellRow = row;
  } else {
    int16_t ac = std::clamp<int16_t>(a.anchorCellColumn, 0, int16_t(a.columnCount - 1));
    int16_t ar = std::clamp<int16_t>(a.anchorCellRow, 0, a.lastRow);
    int16_t pc = std::min<int16_t>(a.currentCellColumn, int16_t(a.columnCount - 1));
    int16_t pr = std::min<int16_t>(a.currentCellRow, a.lastRow);
    // The loop covers the box around anchor, old end and new end, and toggles cells in just one of
    // the two rectangles. With anchor (1,1), old end (3,1) and new end (2,2), given as column and
    // row, cell (3,1) goes off and (1,2) and (2,2) go on.
    int16_t c0 = std::min({ac, pc, column}), c1 = std::max({ac, pc, column});
    int16_t r0 = std::min({ar, pr, row}), r1 = std::max({ar, pr, row});
    for (int16_t y = r0; y <= r1; ++y)
      for (int16_t x = c0; x <= c1; ++x)
        if (InRect(x, y, ac, ar, pc, pr) != InRect(x, y, ac, ar, column, row)) {
          ToggleSelectionBit(a.cellSelection, CellBit(x, y));
          HighlightCell(x, y);
        }
  }
  a.currentCellColumn = column;
  a.currentCellRow = row;
}

void SetSelectedRows(const Params& p) {
  ListAreaRecord& a = *gArea;
  if (!a.rowSelection) return;
  int32_t n = 0;
  int16_t* e = IntegerElements(p.Variable(1), &n);
  if (!e) return;
  // Cleared only after the array was accepted, so a parameter of another type leaves the selection
  // alone. An array with 0 elements clears it.
  ClearRowSelection();
  // Numbers outside the list are skipped. With 2 and 5 in a list of 10 rows, bits 1 and 4 are set,
  // the anchor is row 1 and the current row 4.
  for (int32_t k = 1; k <= n; ++k)
    if (e[k] >= 1 && e[k] <= a.rowCount) SetSelectionBit(a.rowSelection, e[k] - 1, true);
  if (n >= 1) {
    // Anchors always name a row of the list.
    a.anchorRow = int16_t(std::clamp<int32_t>(e[1] - 1, 0, std::max<int32_t>(a.rowCount - 1, 0)));
    a.extendRow = int16_t(std::clamp<int32_t>(e[n] - 1, 0, std::max<int32_t>(a.rowCount - 1, 0)));
    a.currentRow = a.extendRow;
  }
  Invalidate();
}

void GetSelectedRows(const Params& p, ResultCell* result) {
  ListAreaRecord& a = *gArea;
  if (!a.multipleRows) return;
  VariableRecord* v = p.Variable(1);
  if (!v || v->type != kTypeIntegerArray) {
    // Nothing is written into an array of another type.
    if (result) result->value = 0;
    return;
  }
  int32_t selected = 0;
  // The rows are counted first so that the array gets its final size before any element is
  // written.
  for (int32_t r = 0; r < a.rowCount; ++r) selected += SelectionBit(a.rowSelection, r);
  if (!ResizeIntegerArray(v, selected)) {
    if (result) result->value = 0;
    return;
  }
  // Fetched only after the resize, which may have moved or first created the block.
  int16_t* e = static_cast<int16_t*>(BlockData(ArrayOfVariable(v)->data));
  int32_t k = 1;
  for (int32_t r = 0; r < a.rowCount; ++r)
    if (SelectionBit(a.rowSelection, r)) e[k++] = int16_t(r + 1);
  if (result) result->value = 1;
}

void SelectCells(const Params& p) {
  ListAreaRecord& a = *gArea;
  if (a.cellMode == 0) return;
  // The host counts from 1, so a parameter of 0 becomes -1, which stands for no cell.
  int16_t c = int16_t(p.Integer(1) - 1), r = int16_t(p.Integer(2) - 1);
  if (a.cellMode == 1) {
    a.currentCellColumn = std::min<int16_t>(c, int16_t(a.columnCount - 1));
    a.currentCellRow = std::min<int16_t>(r, int16_t(a.rowCount - 1));
  } else {
    ClearCellSelection(false);
    if (!SelectCellRange(c, r, int16_t(p.Integer(3) - 1), int16_t(p.Integer(4) - 1))) {
      VariableRecord* v = p.Variable(5);
      if (v && v->type == kTypeArray2D && v->value.array.count == 2 && v->value.array.data) {
        BlockHandle rows = v->value.array.data;
        // The block holds an array header for element 0 as well, so two rows need three headers.
        // The copy below skips the first.
        if (GetRelocatableBlockSize(rows) >= 3 * int32_t(sizeof(HostArray))) {
          HostArray rowArrays[2];
          std::memcpy(rowArrays, static_cast<uint8_t*>(BlockData(rows)) + sizeof(HostArray),
                      sizeof rowArrays);
          VariableRecord cols{}, rws{};
          // The header is copied to the start of an empty variable so that IntegerElements can
          // check and read it like an ordinary array. This relies on both structures beginning
          // with the same layout.
          std::memcpy(&cols, &rowArrays[0], sizeof(HostArray));
          std::memcpy(&rws, &rowArrays[1], sizeof(HostArray));
          int32_t n1 = 0, n2 = 0;
          int16_t* ec = IntegerElements(&cols, &n1);
          int16_t* er = IntegerElements(&rws, &n2);
          // The arrays are read in pairs, column and row, so their lengths must match. The first
          // pair inside the list becomes the anchor and the last one the current cell.
          if (ec && er && n1 == n2) {
            bool first = true;
            for (int32_t i = 1; i <= n1; ++i) {
              int16_t x = int16_t(ec[i] - 1), y = int16_t(er[i] - 1);
              if (x < 0 || y < 0 || x >= a.columnCount || y >= a.rowCount) continue;
              SetSelectionBit(a.cellSelection, CellBit(x, y), true);
              if (first) {
                a.anchorCellColumn = x;
                a.anchorCellRow = y;
                first = false;
              }
              a.currentCellColumn = x;
              a.currentCellRow = y;
            }
          }
        }
      }
    }
  }
  Invalidate();
}

void GetCellSelection(const Params& p, ResultCell* result) {
  ListAreaRecord& a = *gArea;
  if (a.cellMode == 0) return;
  int16_t* out[4];
  for (int i = 0; i < 4; ++i) out[i] = p.IntegerVar(1 + i);
  auto put = [&](int i, int32_t v) {
    if (out[i]) *out[i] = int16_t(v);
  };
  if (a.cellMode == 1) {
    // With no current cell the stored -1 is reported as 0.
    put(0, a.currentCellColumn + 1);
    put(1, a.currentCellRow + 1);
    put(2, 0);
    put(3, 0);
    if (result) result->value = 1;
    return;
  }
  // Rectangle test.
  int16_t cols = a.columnCount;
  int32_t rows = a.rowCount;
  int16_t c0 = -1, c1 = -1;
  bool ok = true;
  // Finds the first and last column with a selected cell. A column without one between two others
  // rules out a rectangle and ends the search.
  for (int16_t c = 0; c < cols && ok; ++c) {
    bool any = false;
    for (int32_t r = 0; r < rows && !any; ++r) any = SelectionBit(a.cellSelection, CellBit(c, int16_t(r)));
    if (any) {
      if (c1 >= 0 && c1 != c - 1) ok = false;
      if (c0 < 0) c0 = c;
      c1 = c;
    }
  }
  int32_t r0 = -1, r1 = -1;
  if (c0 < 0) ok = false;
  for (int32_t r = 0; r < rows && ok; ++r) {
    int n = 0;
    for (int16_t c = c0; c <= c1; ++c) n += SelectionBit(a.cellSelection, CellBit(c, int16_t(r)));
    if (n == 0) continue;
    // Each row in use must have all columns of the span selected and follow directly on the
    // previous one. For columns 1 to 3, a row with only 2 cells selected fails.
    if (n != c1 - c0 + 1 || (r1 >= 0 && r1 != r - 1)) ok = false;
    if (r0 < 0) r0 = r;
    r1 = r;
  }
  if (ok) {
    bool single = c0 == c1 && r0 == r1;
    put(0, c0 + 1);
    put(1, r0 + 1);
    // A single cell reports 0 as its second corner, which SelectCells reads back as no end cell.
    put(2, single ? 0 : c1 + 1);
    put(3, single ? 0 : r1 + 1);
    if (result) result->value = 1;
    return;
  }
  // An empty or irregular selection reports zeros here, and its cells go into the two arrays of
  // the fifth parameter when that has the right shape.
  for (int i = 0; i < 4; ++i) put(i, 0);
  VariableRecord* v = p.Variable(5);
  if (v && v->type == kTypeArray2D && v->value.array.count == 2 && v->value.array.data &&
      GetRelocatableBlockSize(v->value.array.data) >= 3 * int32_t(sizeof(HostArray))) {
    int32_t selected = 0;
    for (int32_t i = 0, n = rows * cols; i < n; ++i) selected += SelectionBit(a.cellSelection, i);
    uint8_t* base = static_cast<uint8_t*>(BlockData(v->value.array.data));
    VariableRecord rec[2]{};
    for (int k = 0; k < 2; ++k) std::memcpy(&rec[k], base + (k + 1) * sizeof(HostArray), sizeof(HostArray));
    if (rec[0].type != kTypeIntegerArray || rec[1].type != kTypeIntegerArray) {
      if (result) result->value = 1;
      return;
    }
    for (int k = 0; k < 2; ++k) {
      if (!ResizeIntegerArray(&rec[k], selected)) {
        if (result) result->value = 0;
        return;
      }
      // The resize may have moved blocks, so the base is read again. The copied header then goes
      // back at once, since only it knows the new data handle and count.
      base = static_cast<uint8_t*>(BlockData(v->value.array.data));
      std::memcpy(base + (k + 1) * sizeof(HostArray), &rec[k], sizeof(HostArray));
    }
    int16_t* ec = static_cast<int16_t*>(BlockData(rec[0].value.array.data));
    int16_t* er = static_cast<int16_t*>(BlockData(rec[1].value.array.data));
    int32_t k = 1;
    for (int32_t r = 0; r < rows; ++r)
      for (int16_t c = 0; c < cols; ++c)
        if (SelectionBit(a.cellSelection, CellBit(c, int16_t(r)))) {
          // Pairs are written row by row, from left to right. Both arrays were sized to the number
          // of set bits, so k stays within them.
          ec[k] = int16_t(c + 1);
          er[k] = int16_t(r + 1);
          ++k;
        }
  }
  if (result) result->value = 1;
}

}  // namespace gridmere
