/*
 * Tracks mouse-downs in the header, the width box and the lock divider until release, then applies
 * the result to the area in gArea. HeaderClick finds the column first and then chooses between a
 * divider drag, a sorting click and a plain header press. Divider and lock drags share DragStrip,
 * which answers a horizontal distance; the new geometry is laid out and redrawn before eventCode
 * is set and Notify runs. After these drags gArea is tested again before the area is used.
 */
#include "area/mouse.h"

#include <algorithm>
#include <cstdlib>

#include "area/drag_rows.h"
#include "area/drawing.h"
#include "area/events.h"
#include "area/layout.h"
#include "area/sort.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"

namespace gridmere {

namespace {

int16_t BandBottom() {
  ListAreaRecord& a = *gArea;
  return a.footerShown ? a.footerRect.bottom : a.listRect.bottom;
}

// Drags a strip of the given width from the header top to the footer bottom horizontally;
// answers dh, or 0 when released outside the slop rectangle or without movement.
int16_t DragStrip(int16_t left, int16_t width, ShortPoint start, ShortRect limit, int16_t slopGrow) {
  ListAreaRecord& a = *gArea;
  RegionHandle strip = NewRegion();
  if (!strip) return 0;
  ShortRect r{a.headerRect.top, left, BandBottom(), int16_t(left + width)};
  SetRegionToRect(strip, &r);
  ShortRect slop = limit;
  InsetRectBy(&slop, int16_t(-slopGrow), int16_t(-slopGrow));
  int32_t moved = DragRegionOutline(strip, start, &limit, &slop, 1);
  FreeRegion(strip);
  // This test comes before the cut to 16 bits, since the low half of the outside value would read
  // as a distance. A low half of 0xFFF4 is a move of 12 to the left.
  if (moved == kDragOutsideSlop) return 0;
  return int16_t(moved & 0xFFFF);
}

// The header cell of a column: the last visible column reaches to the list's right edge.
ShortRect HeaderCell(int16_t c) {
  ListAreaRecord& a = *gArea;
  ShortRect r = a.headerRect;
  r.left = a.columnLeft[c];
  r.right = c == a.lastVisibleColumn ? a.listRect.right : a.columnLeft[c + 1];
  return r;
}

// The cell is inverted exactly while inside is true, so a second inversion restores it on any way
// out. Leaving the cell merely drops the highlight; leaving the larger away rectangle hands the
// press to HeaderPressLeft.
void SortingClick(AreaEvent* event, int16_t column) {
  ShortRect cell = HeaderCell(column);
  ShortRect away = cell;
  InsetRectBy(&away, -20, -30);
  bool inside = true;
  InvertRectArea(&cell);
  while (gArea && MouseStillDown()) {
    ShortPoint p;
    GetMouseLocation(&p);
    if (!PointInRect(p, &away)) {
      // Column drags to other areas and reordering inside the area end the click here.
      if (inside) InvertRectArea(&cell);
      HeaderPressLeft(event, column);
      return;
    }
    bool now = PointInRect(p, &cell);
    if (now != inside) {
      InvertRectArea(&cell);
      inside = now;
    }
  }
  if (!gArea) return;
  if (inside) InvertRectArea(&cell);
  else return;
  // A release inside the header cell sorts by the column (or marks it).
  HeaderClickSort(gArea, column, event->modifiers);
}

}  // namespace

void ResizeColumn(int16_t column, int16_t dx) {
  ListAreaRecord& a = *gArea;
  ColumnRecord* c = Columns();
  if (!c || column < 0 || column > a.lastColumn) return;
  c[column].width = int16_t(c[column].width + dx);
  // The edge at column + 1 is this column's right edge, so shifting starts there.
  // LastVisibleColumn comes after it, when the edges are current.
  ShiftColumnEdges(int16_t(column + 1), dx);
  a.lastVisibleColumn = LastVisibleColumn();
  if (column < a.lockedColumns) {
    PlaceLockHandle();
  } else {
    a.horizontalBarMax = MaxScrollColumns();
    if (a.horizontalBar) SetControlMaximum(a.horizontalBar, a.horizontalBarMax);
  }
  // A narrower list may leave more columns scrolled out than the bar can reach.
  int16_t out = int16_t(a.firstScrollColumn - a.lockedColumns);
  // With 5 columns scrolled out and a new maximum of 3, this scrolls by -2.
  if (a.horizontalBarMax < out) ScrollColumns(int16_t(a.horizontalBarMax - out));
  DrawWholeArea(a.areaRect);
  for (ControlRef bar : {a.verticalBar, a.horizontalBar})
    if (bar && IsValidControl(bar)) DrawOneControl(bar);
}

void HeaderClick(AreaEvent* event, ShortPoint local) {
  ListAreaRecord& a = *gArea;
  if (local.h >= a.listRect.right) return;
  int16_t column = -1;
  // Going from right to left, the 2 pixels after an edge still count for the column on its left,
  // whose divider that edge is. With an edge at 100, clicks from 98 to 102 hit the divider and 103
  // belongs to the next column.
  for (int16_t c = a.lastVisibleColumn; c >= a.firstVisibleColumn && c >= 0; --c)
    if (!a.scrolledOut[c] && a.columnLeft[c] + 2 < local.h) {
      column = c;
      break;
    }
  if (column < 0) column = a.firstVisibleColumn;
  if (column < 0) return;
  bool divider = column != a.lastColumn && std::abs(local.h - a.columnLeft[column + 1]) <= 2;
  if (divider && a.columnResize) {
    int16_t left = a.columnLeft[column], right = a.columnLeft[column + 1];
    int16_t listWidth = int16_t(a.listRect.right - a.listRect.left);
    // A locked column pushes the scrolling part along and must leave it 60 pixels. With right at
    // 150, the scrolling part from 200 and the list ending at 500, the limit is 390: a growth of
    // 240 puts the boundary at 440.
    int16_t rightLimit;
    if (column < a.lockedColumns)
      rightLimit = int16_t(right + (a.listRect.right - a.columnLeft[a.firstScrollColumn]) - 60);
    else
      rightLimit = std::min<int16_t>(int16_t(left + listWidth - 20), int16_t(a.listRect.right - 1));
    ShortRect limit{a.headerRect.top, int16_t(left + 3), BandBottom(), rightLimit};
    int16_t dx = DragStrip(int16_t(right - 1), 2, local, limit, 30);
    if (dx != 0 && gArea) {
      ResizeColumn(column, dx);
      gArea->eventCode = -3;
      Notify();
    }
    return;
  }
  ShowArrowCursor();
  if ((event->modifiers & kModCommand) && a.headerDialogClick) {
    HeaderClickSort(gArea, column, event->modifiers);
    return;
  }
  if (a.headerSortMode >= 1 && a.headerSortMode <= 3) SortingClick(event, column);
  else TrackHeaderPress(event, column);
}

void WidthBoxClick() {
  ListAreaRecord& a = *gArea;
  ShortRect box = a.widthBoxRect;
  bool inside = true;
  InvertRectArea(&box);
  while (MouseStillDown()) {
    ShortPoint p;
    GetMouseLocation(&p);
    bool now = PointInRect(p, &box);
    if (now != inside) {
      InvertRectArea(&box);
      inside = now;
    }
  }
  if (!inside) return;
  InvertRectArea(&box);
  a.widthNumbers = int16_t(!a.widthNumbers);
  DrawHeader();
}

void LockDividerClick(AreaEvent* event, ShortPoint local) {
  ListAreaRecord& a = *gArea;
  (void)event;
  int16_t out = int16_t(a.firstScrollColumn - a.lockedColumns);
  // Scrolled-out columns come back first, because the boundary is matched against column edges
  // below.
  if (out > 0) ScrollBy(int16_t(-out), 0);
  ShortRect limit{a.headerRect.top, a.listRect.left, BandBottom(), a.columnLeft[MaxLockedColumns()]};
  int16_t width = int16_t(std::max(a.lockHandleRect.right - a.lockHandleRect.left, 1));
  int16_t dx = DragStrip(a.lockHandleRect.left, width, local, limit, 45);
  if (dx == 0 || !gArea) return;
  int16_t x = int16_t(a.columnLeft[a.firstScrollColumn] + dx);
  int16_t locked = 0;
  // The boundary snaps to the nearest edge, and a tie goes to the right one. With edges 0, 80,
  // 200, 300 and x at 150, edge 200 is 50 away and 80 is 70 away, so 2 columns are locked.
  for (int16_t i = 0; i <= a.lastVisibleColumn && i < a.lastColumn + 1; ++i) {
    if (std::abs(a.columnLeft[i] - x) < std::abs(a.columnLeft[i + 1] - x)) {
      locked = i;
      break;
    }
  }
  if (locked == a.lockedColumns) return;
  a.lockedColumns = a.firstScrollColumn = locked;
  PlaceLockHandle();
  RedrawArea(false);
  a.eventCode = -4;
  Notify();
}

}  // namespace gridmere
