/*
 * Carries a drag of a row, column or cell from the mouse press to the rearranged data and the
 * event for the host. The press functions choose between LibraryDrag, which leaves the tracking to
 * the external library, and InternalMove, which follows the mouse itself and hands over to
 * TrackDragOutside beyond the area. A row or column dropped in its own area goes through MoveRow
 * or MoveColumn before PostDragEvent reports it. All of this works on the current area gArea,
 * which can be gone after a call that runs other code, so it is tested again at such points.
 * RunDragCommand sets the flavours and reads back the recorded outcome.
 */
#include "area/drag_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "area/attributes.h"
#include "area/drag_binding.h"
#include "area/drag_track.h"
#include "area/drop_areas.h"
#include "area/events.h"
#include "area/field_mode.h"
#include "area/layout.h"
#include "area/selection.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "list_support.h"

namespace gridmere {

namespace {

// The values also serve as 1-based rows of the flavour table, hence kind - 1 in the lookups, and
// command 73 takes the same numbers.
enum DragKind : int { kRows = 1, kColumns = 2, kCells = 3 };

int16_t BandBottom() {
  ListAreaRecord& a = *gArea;
  return a.footerShown ? a.footerRect.bottom : a.listRect.bottom;
}

// The destination is a 16-byte slot: a length byte and up to 15 characters, longer names being
// cut. Clearing it first leaves nothing of an earlier name, and a length of 0 marks the slot as
// unused.
void CopyName(uint8_t* dst, const uint8_t* src) {
  int n = std::min<int>(src[0], 15);
  std::memset(dst, 0, 16);
  dst[0] = uint8_t(n);
  std::memcpy(dst + 1, src + 1, size_t(n));
}

// Testing the first slot is enough, because LibraryDrag copies names up to the first empty one.
bool LibraryDragPossible(int kind) {
  return gGlobals && gGlobals->dragLibraryLoaded && gArea->flavours[kind - 1][0][0] != 0;
}

void ShowWatchCursor() {
  if (BlockHandle c = LoadCursorResource(4)) SetCursorShape(c);
}

// -5 and -8 are only set when the click has already posted its notification.
void PostDragEvent(int16_t code) {
  ListAreaRecord& a = *gArea;
  a.eventCode = code;
  // With clickNotify 1 and clickEntry 0, codes -5 and -8 are left in eventCode without a further
  // Notify; -7 notifies in either case.
  bool clickPosted = a.clickNotify == 1 && a.clickEntry == 0;
  if (code == -7 || !clickPosted) Notify();
}

// Element i of an array, moved to j, the elements between shifted by one toward i.
void RotateElements(ColumnArrayInfo& info, int32_t i, int32_t j) {
  // A position outside the array leaves it untouched rather than being clamped, so an array
  // shorter than the others keeps its order.
  if (!info.data || i == j || i < 0 || j < 0 || i >= info.elements || j >= info.elements) return;
  // Booleans are packed as bits and have no byte address of their own, so they are copied one by
  // one. For i = 1 and j = 3, bits 2 and 3 go to 1 and 2, then the saved bit goes to 3.
  if (info.type == kListBoolean) {
    uint8_t saved = 0;
    CopyBooleanBit(&saved, 0, info.data, i);
    if (i < j) {
      for (int32_t k = i; k < j; ++k) CopyBooleanBit(info.data, k, info.data, k + 1);
    } else {
      for (int32_t k = i; k > j; --k) CopyBooleanBit(info.data, k, info.data, k - 1);
    }
    CopyBooleanBit(info.data, j, &saved, 0);
    return;
  }
  // The width of a string element belongs to the array, so it comes from info; for other types the
  // type decides it.
  int32_t size = info.type == kListString ? info.elementWidth : ElementSize(info.type);
  if (size <= 0) return;
  std::vector<uint8_t> saved(static_cast<size_t>(size));
  uint8_t* d = info.data;
  std::memcpy(saved.data(), d + size_t(i) * size, size_t(size));
  // From A B C D, i = 0 and j = 2 give B C A D, while i = 2 and j = 0 give C A B D. The ranges
  // overlap, which is why memmove is used and the moved element is saved first.
  if (i < j) std::memmove(d + size_t(i) * size, d + size_t(i + 1) * size, size_t(j - i) * size);
  else std::memmove(d + size_t(j + 1) * size, d + size_t(j) * size, size_t(i - j) * size);
  std::memcpy(d + size_t(j) * size, saved.data(), size_t(size));
}

// A store of fixed elements (attribute index, attribute table) rotated the same way.
void RotateStore(BlockHandle store, int32_t each, int32_t type, int32_t i, int32_t j) {
  if (!store || !IsValidBlock(store)) return;
  // The block stays locked while info.data points into it, since a relocatable block may otherwise
  // be moved in memory.
  LockBlock(store);
  ColumnArrayInfo info{};
  info.data = static_cast<uint8_t*>(BlockData(store));
  // The type sets how many bytes are moved and each sets the count, so they must agree: 2 goes
  // with kListInteger and 4 with kListLongint.
  info.type = type;
  info.elements = GetRelocatableBlockSize(store) / each;
  RotateElements(info, i, j);
  UnlockBlock(store);
}

// The row selection bits follow the moved row, so the highlight stays on it.
void RotateSelectionBits(int16_t s, int16_t t) {
  ListAreaRecord& a = *gArea;
  if (!a.rowSelection || !a.multipleRows) return;
  // A bit is toggled when it differs from the neighbour whose value it takes over. For s = 1 and t
  // = 3, bits 1 and 2 take the values of 2 and 3, and bit 3 ends with the saved value. These bits
  // count rows from 0, unlike the arrays.
  bool was = SelectionBit(a.rowSelection, s);
  if (s < t) {
    for (int16_t k = s; k < t; ++k)
      if (SelectionBit(a.rowSelection, k) != SelectionBit(a.rowSelection, k + 1))
        ToggleSelectionBit(a.rowSelection, k);
  } else {
    for (int16_t k = s; k > t; --k)
      if (SelectionBit(a.rowSelection, k) != SelectionBit(a.rowSelection, k - 1))
        ToggleSelectionBit(a.rowSelection, k);
  }
  if (SelectionBit(a.rowSelection, t) != was) ToggleSelectionBit(a.rowSelection, t);
}

// The frame of a row, in local coordinates.
ShortRect RowRect(int16_t row, bool shorter) {
  ListAreaRecord& a = *gArea;
  ShortRect r;
  r.left = a.listRect.left;
  r.right = a.listRect.right;
  // With the list's top at 40, rows 16 high and row 10 first in view, row 12 runs from 72 to 88. A
  // row above the first visible one gives a frame above the list.
  r.top = int16_t(a.listRect.top + (row - a.firstVisibleRow) * a.rowHeight);
  r.bottom = int16_t(r.top + a.rowHeight - (shorter ? 1 : 0));
  return r;
}

int16_t ColumnRight(int16_t c) {
  ListAreaRecord& a = *gArea;
  ColumnRecord* cols = Columns();
  // A column cut off by the list ends at the list's right edge; without column records the width
  // counts as 0.
  return std::min<int16_t>(int16_t(a.columnLeft[c] + (cols ? cols[c].width : 0)), a.listRect.right);
}

// The drag region of a library drag in local coordinates.
void DragRegion(int kind, int16_t column, int16_t row, RegionHandle out) {
  ListAreaRecord& a = *gArea;
  SetEmptyRegion(out);
  RegionHandle one = NewRegion();
  if (!one) return;
  if (kind == kRows) {
    bool shorter = a.rowLines || a.dragSelectedRows;
    if (a.dragSelectedRows && a.multipleRows) {
      // Selected rows scrolled out of view add nothing to the outline, which covers just what can
      // be seen.
      for (int16_t r = a.firstVisibleRow; r <= a.lastVisibleRow && r <= a.lastRow; ++r) {
        if (!SelectionBit(a.rowSelection, r)) continue;
        FrameOfRect(RowRect(r, shorter), 1, one);
        UnionRegions(out, one, out);
      }
    } else {
      FrameOfRect(RowRect(row, shorter), 1, out);
    }
  } else if (kind == kColumns) {
    // ShortRect is filled as top, left, bottom, right. A column at 50 that is 80 wide gives 50 to
    // 129, and the shift for column lines makes that 51 to 130.
    ShortRect r{a.headerRect.top, a.columnLeft[column], BandBottom(), int16_t(ColumnRight(column) - 1)};
    if (a.columnLines) ShiftRect(&r, 1, 0);
    r.right = std::min(r.right, a.listRect.right);
    FrameOfRect(r, 1, out);
  } else {
    ShortRect r = RowRect(row, false);
    r.left = a.columnLeft[column];
    r.right = ColumnRight(column);
    FrameOfRect(r, 1, out);
  }
  FreeRegion(one);
}

// A drag through the library of the row, column or cell the press was on; the outcome as the
// source sees it. The source may be destroyed by host code while the library follows the mouse:
// then nothing more is done.
void LibraryDrag(int kind, AreaEvent* event, int16_t column, int16_t row) {
  BlockHandle source = gAreaHandle;
  RegionHandle region = NewRegion();
  if (!region) return;
  // Starting from zero lets a drag that nobody answers be told from a drop by the test after
  // DragTrack.
  DropResultRecord result{0, 0};
  DragDescriptor d;
  std::memset(&d, 0, sizeof d);
  d.result = &result;
  int16_t count = 0;
  for (int i = 0; i < 10 && gArea->flavours[kind - 1][i][0] != 0; ++i) {
    std::memcpy(d.flavours[i], gArea->flavours[kind - 1][i], 16);
    ++count;
  }
  d.flavourCount = count;
  DragRegion(kind, column, row, region);
  // The region was built in local coordinates; the global position of local (0, 0) is the offset
  // that makes it global.
  ShortPoint origin{0, 0};
  LocalPointToGlobal(&origin);
  OffsetRegion(region, origin.h, origin.v);
  InputEvent down{};
  down.what = kMouseDown;
  down.when = uint32_t(event->when);
  down.where = event->where;
  down.modifiers = event->modifiers;
  int16_t error = DragTrack(&d, &down, region);
  FreeRegion(region);
  // Code run during the drag may have left another area current, so the source is selected again
  // before gArea is read.
  SetCurrentArea(source);
  if (!gArea) return;
  // Host code run by the handlers may have resized or declared anew the bound arrays: what is
  // known of their elements is read again (each lock let go and taken back, so none is lost).
  UnlockColumnArrays();
  LockColumnArrays();
  ListAreaRecord& a = *gArea;
  // A failed or unanswered drag leaves the source and target fields as they were and posts no
  // event.
  if (error != 0 || result.area == 0 || result.process == 0) return;
  if (kind != kColumns) a.dragSourceRow = row;
  if (kind != kRows) a.dragSourceColumn = column;
  a.dropTargetArea = BlockHandle(result.area);
  a.dropTargetProcess = result.process;
  bool here = BlockHandle(result.area) == source;
  if (kind == kRows) {
    if (here && a.dropKind == 1 && !a.dragSelectedRows) {
      // The drop row is an insertion point counted with the dragged row still in place. Row 2
      // dropped before row 5 therefore ends at 4, while 2 or 3 as target leaves it where it is,
      // without an event.
      int16_t t = std::min<int16_t>(a.dropTargetRow, int16_t(a.lastVisibleRow + 1));
      if (row < t) --t;
      if (t == row) return;
      // In field mode no data is rearranged here; the event alone tells the host of the drop.
      if (!FieldModeOn()) {
        ShowWatchCursor();
        MoveRow(row, t);
        ShowArrowCursor();
        InvalidateAreaRect(a.listRect);
        a.currentRow = t;
      }
    }
    PostDragEvent(-5);
  } else if (kind == kColumns) {
    if (here && a.dropKind == 2) {
      int16_t t = std::min<int16_t>(a.dropTargetColumn, int16_t(a.lastVisibleColumn + 1));
      if (column < t) --t;
      if (t == column) return;
      ShowWatchCursor();
      // Cell positions hold column numbers that would name other columns after the move, so they
      // are cleared before it.
      if (a.cellMode == 1) a.currentCellRow = a.currentCellColumn = -1;
      else if (a.cellMode == 2) ClearCellSelection(false);
      MoveColumn(column, t);
      ShowArrowCursor();
      RedrawArea(false);
    }
    PostDragEvent(-7);
  } else {
    // A cell dropped on itself is ignored. Other cell drops are reported without moving data here.
    if (here && a.dropKind == 3 && a.dropTargetRow == row && a.dropTargetColumn == column) return;
    PostDragEvent(-8);
  }
}

// The mark of an internal move at p and the target it shows (0-based; columns: `after` tells a
// target right of the column).
int16_t InternalRowMark(ShortPoint p, RegionHandle out) {
  ListAreaRecord& a = *gArea;
  SetEmptyRegion(out);
  if (a.rowHeight < 1 || a.lastRow < 0) return -1;
  // The clamped v picks the row, so a pointer above or below the list still marks a row at its
  // edge. The raw p.v is kept for the test of the place after the last row.
  int16_t v = std::clamp<int16_t>(p.v, a.listRect.top, int16_t(a.listRect.bottom - 1));
  // With the top at 40, rows 16 high and row 10 first in view, v = 75 gives 35 / 16 = 2 and so row
  // 12.
  int16_t row = int16_t(a.firstVisibleRow + (v - a.listRect.top) / a.rowHeight);
  if (row > a.lastRow) row = a.lastRow;
  ShortRect r = RowRect(row, a.rowLines != 0);
  // Below the last row while it shows: the target is the row after it.
  bool after = row == a.lastRow && a.lastVisibleRow >= a.lastRow && p.v >= r.top + a.rowHeight;
  int16_t target = after ? int16_t(row + 1) : row;
  FrameOfRect(r, 1, out);
  RegionHandle tri = NewRegion();
  if (!tri) return target;
  int16_t y = after ? int16_t(r.top + a.rowHeight) : r.top;
  // ShortPoint is filled as v, h. The triangle lies left of the focus frame and points right at
  // the row's upper edge, or at its lower edge for a target after the last row.
  ShortPoint tip{y, int16_t(a.listRect.left - FocusFrameStyle())};
  ShortPoint pts[4] = {tip, {int16_t(y + 5), int16_t(tip.h - 5)}, {int16_t(y - 5), int16_t(tip.h - 5)}, tip};
  if (PolygonHandle poly = NewPolygon(pts, 4)) {
    PolygonToRegion(poly, tri);
    FreePolygon(poly);
    UnionRegions(out, tri, out);
  }
  FreeRegion(tri);
  return target;
}

// Returns an insertion index as InternalRowMark does, but first pulls the target back where the
// dragged column would cross between the locked columns and the scrolling ones.
int16_t InternalColumnMark(ShortPoint p, int16_t dragged, RegionHandle out) {
  ListAreaRecord& a = *gArea;
  SetEmptyRegion(out);
  if (a.lastVisibleColumn < 0) return -1;
  int16_t c = VisibleColumnAt(p.h);
  if (c < 0) return -1;
  bool locked = dragged < a.lockedColumns;
  bool after = p.h > ColumnRight(a.lastVisibleColumn) - 1 && c == a.lastVisibleColumn;
  // A locked column held over the scrolling part is marked behind the last locked one: with 2
  // locked columns c becomes 1 and the result 2.
  if (locked && a.lockedColumns > 0 && p.h > a.columnLeft[a.firstScrollColumn]) {
    c = int16_t(a.lockedColumns - 1);
    after = true;
  }
  // A scrolling column held over the locked ones is marked in front of the first scrolling column
  // shown, so the drop does not put it among the locked columns.
  if (!locked && c < a.lockedColumns) {
    c = a.firstScrollColumn;
    after = false;
  }
  ColumnRecord* cols = Columns();
  int16_t width = cols ? cols[c].width : 0;
  ShortRect r{a.headerRect.top, a.columnLeft[c], BandBottom(), ColumnRight(c)};
  if (a.columnLines) ShiftRect(&r, 1, 0);
  FrameOfRect(r, 1, out);
  int16_t x = after ? int16_t(a.columnLeft[c] + width - 1) : a.columnLeft[c];
  if (a.columnLines) ++x;
  int16_t y = int16_t(a.headerRect.top - FocusFrameStyle());
  // The tip is kept on points whose coordinates add up to an odd number: x = 100 with y = 20
  // becomes x = 99.
  if ((x + y) % 2 == 0) --x;
  ShortPoint tip{y, x};
  ShortPoint pts[4] = {tip, {int16_t(y - 5), int16_t(x + 5)}, {int16_t(y - 5), int16_t(x - 5)}, tip};
  RegionHandle tri = NewRegion();
  if (tri) {
    if (PolygonHandle poly = NewPolygon(pts, 4)) {
      PolygonToRegion(poly, tri);
      FreePolygon(poly);
      UnionRegions(out, tri, out);
    }
    FreeRegion(tri);
  }
  return after ? int16_t(c + 1) : c;
}

// An internal move of a row (rows) or column from `from`, in mode 1 to 3; the outcome is
// reported with its event.
void InternalMove(bool rows, int16_t mode, int16_t from) {
  BlockHandle source = gAreaHandle;
  ListAreaRecord* a = gArea;
  ShortRect zone = a->listRect;
  if (!rows) zone.top = a->headerRect.top;
  // Negative insets enlarge the zone by 30 pixels on each side, so a small slip over the border
  // does not end the tracking inside.
  InsetRectBy(&zone, -30, -30);
  RegionHandle mark = NewRegion(), fresh = NewRegion();
  if (!mark || !fresh) {
    if (mark) FreeRegion(mark);
    if (fresh) FreeRegion(fresh);
    return;
  }
  // A target equal to from means no move, which is also the result when the button is released at
  // once.
  int16_t target = from;
  bool elsewhere = false, ended = false;
  int16_t outsideIndex = 0;
  BlockHandle outsideArea = 0;
  bool first = true;
  while (!ended && MouseStillDown()) {
    SetCurrentArea(source);
    if (!gArea) break;
    a = gArea;
    ShortPoint p;
    GetMouseLocation(&p);
    // Mode 1 keeps tracking inside wherever the pointer goes, mode 2 hands over to
    // TrackDragOutside at once, and mode 3 changes sides as the pointer crosses the zone's border.
    bool inside = mode == 1 || (mode == 3 && PointInRect(p, &zone));
    if (inside) {
      int16_t dh = 0, dv = 0;
      int16_t top = rows ? a->listRect.top : a->headerRect.top;
      // For columns the left scrolling edge is where the scrolling columns begin, and a locked
      // column does not trigger scrolling there.
      bool leftEdge = rows ? p.h <= a->listRect.left
                           : p.h <= a->columnLeft[a->firstScrollColumn] && from >= a->lockedColumns;
      if (leftEdge && a->scrollColumns > 0) dh = -1;
      else if (p.h >= a->listRect.right && a->scrollColumns < a->horizontalBarMax) dh = 1;
      if (p.v <= top && a->topRow > 0) dv = -1;
      else if (p.v >= a->listRect.bottom && a->topRow < a->verticalBarMax) dv = 1;
      int16_t t = rows ? InternalRowMark(p, fresh) : InternalColumnMark(p, from, fresh);
      // An unchanged mark is not redrawn, which avoids flicker. While scrolling is due the pass
      // goes on even with a still pointer, and first forces a drawing at the start and after a
      // return from outside.
      if (!first && dh == 0 && dv == 0 && RegionsEqual(fresh, mark)) continue;
      first = false;
      WaitTicks(1);
      {
        // The old mark is painted away before scrolling, which would otherwise carry its pixels
        // along. The block ends the pen here so that ScrollBy does not draw with the XOR mode and
        // the widened clip.
        FeedbackPen pen;
        ToggleMark(mark);
      }
      if (dh || dv) {
        ScrollBy(dh, dv);
        if (!gArea) break;
        // After scrolling another row or column lies under the same point, so mark and target are
        // worked out anew.
        t = rows ? InternalRowMark(p, fresh) : InternalColumnMark(p, from, fresh);
      }
      CopyRegion(fresh, mark);
      {
        FeedbackPen pen;
        ToggleMark(mark);
      }
      target = t;
      continue;
    }
    {
      // The inside mark is removed and emptied before the outside tracking draws its own, so a
      // later toggle of it paints nothing.
      FeedbackPen pen;
      ToggleMark(mark);
      SetEmptyRegion(mark);
    }
    first = true;
    bool back = false;
    int16_t index = 0;
    BlockHandle area = 0;
    bool dropped = TrackDragOutside(p, mode, rows ? 1 : 0, zone, &index, &area, &back);
    if (dropped) {
      elsewhere = true;
      outsideIndex = index;
      outsideArea = area;
    }
    // Tracking outside ends with the button released or, in mode 3, with the pointer back home. In
    // the second case the loop goes on; otherwise target is reset to from, so a release over
    // nothing moves nothing.
    if (!back) ended = true;
    target = from;
  }
  SetCurrentArea(source);
  if (gArea) {
    FeedbackPen pen;
    ToggleMark(mark);
  }
  FreeRegion(mark);
  FreeRegion(fresh);
  if (!gArea) return;
  ListAreaRecord& s = *gArea;
  // A drop elsewhere changes no data here; position and area are recorded for the host. For a drop
  // area the index is -1, which commands 37 and 38 report as 0.
  if (elsewhere) {
    if (rows) {
      s.movedRowFrom = from;
      s.movedRowTo = outsideIndex;
      s.movedRowArea = outsideArea;
      PostDragEvent(-5);
    } else {
      s.movedColumnFrom = from;
      s.movedColumnTo = outsideIndex;
      s.movedColumnArea = outsideArea;
      PostDragEvent(-7);
    }
    return;
  }
  if (target < 0) return;
  // The target counts the dragged item as still in place: from 1 with target 4 ends at 3, and
  // targets 1 and 2 change nothing.
  int16_t t = std::min<int16_t>(target, int16_t((rows ? s.lastVisibleRow : s.lastVisibleColumn) + 1));
  if (t > from) --t;
  if (t == from) return;
  if (rows) {
    s.movedRowFrom = from;
    if (!FieldModeOn()) {
      ShowWatchCursor();
      MoveRow(from, t);
      ShowArrowCursor();
      InvalidateAreaRect(s.listRect);
      s.currentRow = t;
    }
    s.movedRowTo = t;
    s.movedRowArea = source;
    PostDragEvent(-5);
  } else {
    ShowWatchCursor();
    // As after a library drag, cell positions are cleared while the column numbers still fit them.
    if (s.cellMode == 1) s.currentCellRow = s.currentCellColumn = -1;
    else if (s.cellMode == 2) ClearCellSelection(false);
    MoveColumn(from, t);
    ShowArrowCursor();
    RedrawArea(false);
    s.movedColumnFrom = from;
    s.movedColumnTo = t;
    s.movedColumnArea = source;
    PostDragEvent(-7);
  }
}

void SetFlavours(uint8_t (*table)[16], const Params& p) {
  // Parameter 1 is the kind, so the ten names are parameters 2 to 11.
  for (int i = 0; i < 10; ++i) CopyName(table[i], p.String(2 + i));
}

}  // namespace

void MoveRow(int16_t s, int16_t t) {
  ListAreaRecord& a = *gArea;
  if (s == t || s < 0 || t < 0) return;
  int16_t n = BoundColumns();
  // Element 0 of an array is not a row, so row s is element s + 1. The attribute stores are
  // indexed the same way, but the selection bits are not.
  for (int16_t i = 0; i < n; ++i) RotateElements(a.arrayInfo[i], s + 1, t + 1);
  if (a.rowAttributesFollowRows) RotateStore(a.rowAttributeIndex, 2, kListInteger, s + 1, t + 1);
  if (a.cellAttributesFollowRows) RotateStore(a.cellAttributeTable, 4, kListLongint, s + 1, t + 1);
  RotateSelectionBits(s, t);
}

void MoveColumn(int16_t from, int16_t to) {
  ListAreaRecord& a = *gArea;
  ColumnRecord* c = Columns();
  int16_t n = BoundColumns();
  // The position to is the final index, not an insertion point; the callers have already taken one
  // off for a move to the right. Both ends must be bound columns, or nothing changes.
  if (!c || from == to || from < 0 || to < 0 || from >= n || to >= n) return;
  // The records and the descriptions of the arrays change places; the elements of the arrays are
  // not touched.
  ColumnRecord saved = c[from];
  ColumnArrayInfo info = a.arrayInfo[from];
  if (from < to) {
    std::memmove(&c[from], &c[from + 1], size_t(to - from) * sizeof(ColumnRecord));
    std::memmove(&a.arrayInfo[from], &a.arrayInfo[from + 1], size_t(to - from) * sizeof(ColumnArrayInfo));
  } else {
    std::memmove(&c[to + 1], &c[to], size_t(from - to) * sizeof(ColumnRecord));
    std::memmove(&a.arrayInfo[to + 1], &a.arrayInfo[to], size_t(from - to) * sizeof(ColumnArrayInfo));
  }
  c[to] = saved;
  a.arrayInfo[to] = info;
  MoveFieldEntry(from, to);   // field mode: the column's field goes with it
  // Gives the new number of an old column. For from = 1 and to = 3, column 1 becomes 3, columns 2
  // and 3 become 1 and 2, and the rest keep their numbers.
  auto renumber = [from, to](int32_t col) -> int32_t {
    if (col == from) return to;
    if (from > to && col >= to && col < from) return col + 1;
    if (from < to && col > from && col <= to) return col - 1;
    return col;
  };
  if (a.cellAttributesFollowRows && a.cellAttributeTable) {
    BlockHandle table = a.cellAttributeTable;
    int32_t slots = GetRelocatableBlockSize(table) / 4;
    for (int32_t i = 0; i < slots; ++i) {
      BlockHandle list = static_cast<BlockHandle*>(BlockData(table))[i];
      if (!list || !IsValidBlock(list) || GetRelocatableBlockSize(list) < 2) continue;
      uint8_t* bytes = static_cast<uint8_t*>(BlockData(list));
      int16_t count = 0;
      std::memcpy(&count, bytes, 2);
      // A list is a 2-byte count followed by its entries. The count is held to what the block has
      // room for, so the loop stays within the block.
      int32_t room = (GetRelocatableBlockSize(list) - 2) / int32_t(sizeof(CellAttributeEntry));
      count = int16_t(std::clamp<int32_t>(count, 0, room));
      for (int16_t k = 0; k < count; ++k) {
        CellAttributeEntry* e = reinterpret_cast<CellAttributeEntry*>(bytes + 2) + k;
        e->column = int16_t(renumber(e->column));
      }
    }
  }
  // The layout again, with preset widths and the automatic sort held off.
  int16_t presets = a.presetWidthsAlways, autoSort = a.autoSort;
  a.presetWidthsAlways = a.autoSort = 0;
  int16_t firstScroll = a.firstScrollColumn, lastVisible = a.lastVisibleColumn;
  if (a.multipleRows) a.keepSelection = 1;
  else a.pendingRow = a.currentRow;
  LayoutArea();
  a.presetWidthsAlways = presets;
  a.autoSort = autoSort;
  // Taking a column out of the part scrolled off to the left lowers the numbers of the columns in
  // view by one. Scrolling back by one keeps the same columns showing.
  if (from >= a.lockedColumns && from < firstScroll && to > from && to <= lastVisible - 2 &&
      a.firstScrollColumn > a.lockedColumns)
    ScrollColumns(-1);
  // Sort levels are column numbers from 1, ended by 0, and the sign is kept apart from the number.
  // Moving column 0 to 2 turns -1 into -3.
  for (int k = 0; k < 15 && a.sortSpec[k] != 0; ++k) {
    int32_t col = std::abs(int32_t(a.sortSpec[k])) - 1;
    int32_t moved = renumber(col) + 1;
    a.sortSpec[k] = int16_t(a.sortSpec[k] < 0 ? -moved : moved);
  }
  if (a.sortSpec[0] != 0) a.sortedColumn = int16_t(std::abs(a.sortSpec[0]) - 1);
  FitFieldWindowToRows();
}

bool RowPressDrag(AreaEvent* event, int16_t row) {
  ListAreaRecord& a = *gArea;
  uint16_t mods = event->modifiers;
  // Here plain means none of the three modifiers and option means Option alone; dragNeedsOption
  // decides which of them starts a library drag.
  bool plain = !(mods & (kModCommand | kModShift | kModOption));
  bool option = (mods & kModOption) && !(mods & (kModCommand | kModShift));
  if (LibraryDragPossible(kRows) && (a.dragNeedsOption ? option : plain)) {
    if (a.dragSelectedRows && a.multipleRows) {
      // When selected rows are dragged together the selection is kept, and a pressed row outside
      // it is added, so the pressed row is part of the drag.
      if (!SelectionBit(a.rowSelection, row)) {
        ToggleSelectionBit(a.rowSelection, row);
        a.currentRow = row;
        InvalidateAreaRect(a.listRect);
      }
    } else {
      SelectAreaRow(row, event, true, true);
      if (!gArea) return true;
    }
    // The selection has been made by now, so the press counts as taken even if the mouse never
    // moves and no drag starts.
    if (DragWaitMouseMoved(event->where) && gArea) LibraryDrag(kRows, event, gArea->clickedColumn, row);
    return true;
  }
  int16_t mode = gArea->rowDragMode;
  // Modes 1 to 3 need Option and modes 4 to 6 need no modifier. InternalMove knows the first
  // three, so 5 is passed on as 2.
  bool internal = (mode >= 1 && mode <= 3 && option) || (mode >= 4 && mode <= 6 && plain);
  if (!internal) return false;
  SelectAreaRow(row, event, true, true);
  if (!gArea) return true;
  InternalMove(true, int16_t(mode > 3 ? mode - 3 : mode), row);
  return true;
}

bool CellPressDrag(AreaEvent* event, int16_t column, int16_t row) {
  // Cells have no internal move, so without the library or a flavour for cells the press is left
  // to the caller.
  if (!gArea || gArea->cellMode == 0 || !LibraryDragPossible(kCells)) return false;
  if (event->modifiers & (kModCommand | kModShift | kModOption)) return false;
  if (DragWaitMouseMoved(event->where) && gArea) LibraryDrag(kCells, event, column, row);
  return true;
}

bool HeaderPressLeft(AreaEvent* event, int16_t column) {
  if (!gArea || column < 0) return false;
  if (LibraryDragPossible(kColumns)) {
    // The row is 0 just to fill the parameter; a column drag does not read it. The library takes
    // precedence over the internal move.
    if (DragWaitMouseMoved(event->where) && gArea) LibraryDrag(kColumns, event, column, 0);
    return true;
  }
  if (gArea->columnDragMode > 0) {
    // Modes above 3 act as 3.
    InternalMove(false, std::min<int16_t>(gArea->columnDragMode, 3), column);
    return true;
  }
  return false;
}

bool TrackHeaderPress(AreaEvent* event, int16_t column) {
  ListAreaRecord& a = *gArea;
  if (!LibraryDragPossible(kColumns) && a.columnDragMode <= 0) return false;
  ShortRect away = a.headerRect;
  away.left = a.columnLeft[column];
  // The last visible column's cell is taken to reach the list's edge, so the empty space beside it
  // does not count as leaving.
  away.right = column == a.lastVisibleColumn ? a.listRect.right : a.columnLeft[column + 1];
  InsetRectBy(&away, -20, -30);
  while (gArea && MouseStillDown()) {
    ShortPoint p;
    GetMouseLocation(&p);
    if (!PointInRect(p, &away)) return HeaderPressLeft(event, column);
  }
  // The button came up close to the cell: there was no drag, but the press is used up.
  return true;
}

bool RunDragCommand(int32_t selector, const Params& p, ResultCell*) {
  if (!gArea) return false;
  ListAreaRecord& a = *gArea;
  auto setInteger = [&p](int i, int32_t v) {
    // A null pointer from the parameter is skipped, so that result is dropped without stopping the
    // others.
    if (int16_t* out = p.IntegerVar(i)) *out = int16_t(v);
  };
  auto setLongint = [&p](int i, int32_t v) {
    if (int32_t* out = p.LongintVar(i)) *out = v;
  };
  switch (selector) {
    case 73:
    case 74: {
      int16_t kind = p.Integer(1);
      if (kind < 1 || kind > 3) return true;
      // The table has one row per command and kind: command 73 fills rows 0 to 2, which the drags
      // here offer, and command 74 fills 3 to 5. Command 74 with kind 2 writes row 4.
      SetFlavours(a.flavours[(selector == 73 ? 0 : 3) + kind - 1], p);
      return true;
    }
    case 75:
      a.dragNeedsOption = p.Integer(1);
      a.dropMargin = int16_t(std::clamp<int32_t>(p.Integer(2), 0, 30));
      a.dragSelectedRows = p.Integer(3);
      return true;
    // Positions are kept from 0 and reported from 1, so a stored -1 reads as 0.
    case 76: setInteger(1, a.dragSourceRow + 1); return true;
    case 77: setInteger(1, a.dragSourceColumn + 1); return true;
    case 78:
      setLongint(1, int32_t(a.dropTargetArea));
      setInteger(2, a.dropTargetProcess);
      return true;
    case 79: setInteger(1, a.dropKind); return true;
    case 80: setInteger(1, a.dropTargetRow + 1); return true;
    case 81: setInteger(1, a.dropTargetColumn + 1); return true;
    case 37:
      setInteger(1, a.movedRowFrom + 1);
      setInteger(2, a.movedRowTo + 1);
      setLongint(3, int32_t(a.movedRowArea));
      return true;
    case 38:
      setInteger(1, a.movedColumnFrom + 1);
      setInteger(2, a.movedColumnTo + 1);
      setLongint(3, int32_t(a.movedColumnArea));
      return true;
    default: return false;
  }
}

}  // namespace gridmere
