/*
 * Draws the feedback of a drag and follows the mouse while it is outside the source area. Marks
 * are regions painted in XOR through FeedbackPen, so painting one again removes it, and a region
 * must be erased before it is changed or freed. TrackDragOutside asks FindDropTarget what lies
 * under the pointer, enters a list through AreaScope to scroll it and mark the insertion point,
 * and shows a drop area by inverting it. The outline and marker functions read gArea, so the area
 * they are meant for must be current first.
 */
#include "area/drag_track.h"

#include <algorithm>

#include "area/drop_areas.h"
#include "area/layout.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"

namespace gridmere {

namespace {

const Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

int16_t BandBottom() {
  ListAreaRecord& a = *gArea;
  return a.footerShown ? a.footerRect.bottom : a.listRect.bottom;
}

// Rounds down for a positive b, where plain division rounds toward zero: -1 by 16 gives -1 instead
// of 0. A point just above the list thus falls in the slot above it, not in the first row.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A triangle from its tip by three moves, as a region.
void Triangle(ShortPoint tip, int16_t h1, int16_t v1, int16_t h2, int16_t v2, RegionHandle out) {
  ShortPoint pts[4];
  pts[0] = tip;
  pts[1] = ShortPoint{int16_t(tip.v + v1), int16_t(tip.h + h1)};
  // The second move starts from the corner just reached, not from the tip: moves of -5, 5 and 0,
  // -10 give corners 5 pixels left of the tip, 5 below and 5 above it.
  pts[2] = ShortPoint{int16_t(pts[1].v + v2), int16_t(pts[1].h + h2)};
  pts[3] = tip;
  PolygonHandle poly = NewPolygon(pts, 4);
  if (!poly) {
    SetEmptyRegion(out);
    return;
  }
  PolygonToRegion(poly, out);
  FreePolygon(poly);
}

bool SameWindow(BlockHandle h, DrawingPort port) {
  // The kind of handle must be known before its block is read, as the two records differ; a handle
  // that is neither matches no window.
  if (IsLiveArea(h)) return static_cast<ListAreaRecord*>(BlockData(h))->window == port;
  if (IsLiveDropArea(h)) return static_cast<DropAreaRecord*>(BlockData(h))->window == port;
  return false;
}

}  // namespace

// Makes h current for the life of the scope, with its record, column records and arrays locked so
// that pointers into them stay valid. The columns handle is remembered, so the block that was
// locked is also the one unlocked.
AreaScope::AreaScope(BlockHandle h) : previous_(gAreaHandle), h_(h) {
  LockBlock(h_);
  SetCurrentArea(h_);
  if (!gArea) return;
  columns_ = gArea->columns;
  if (columns_) LockBlock(columns_);
  LockColumnArrays();
}

AreaScope::~AreaScope() {
  // Code run within the scope may have destroyed the area; its locks are then left alone. The lock
  // counts are tested so that a block already let go is not unlocked twice.
  if (IsLiveArea(h_)) {
    SetCurrentArea(h_);
    UnlockColumnArrays();
    if (columns_ && IsValidBlock(columns_) && BlockLockCount(columns_) > 0) UnlockBlock(columns_);
    if (BlockLockCount(h_) > 0) UnlockBlock(h_);
  }
  SetCurrentArea(previous_);
}

// The clip is widened to the whole port because outlines and triangles lie partly outside the
// list. Clip and pen are put back by the destructor, so a scope should end before ordinary drawing
// starts.
FeedbackPen::FeedbackPen() : clip_(NewRegion()) {
  SavePenState(&pen_);
  if (clip_) GetClipRegion(clip_);
  SetPenSize(1, 1);
  SetPenMode(kModePatXor);
  SetPenPattern(&kGray);
  ShortRect port;
  GetPortRect(GetCurrentDrawingPort(), &port);
  SetClipRect(&port);
}

FeedbackPen::~FeedbackPen() {
  if (clip_) {
    SetClipRegion(clip_);
    FreeRegion(clip_);
  }
  RestorePenState(&pen_);
}

void ToggleMark(RegionHandle mark) {
  if (mark && !RegionIsEmpty(mark)) PaintRegion(mark);
}

void FrameOfRect(const ShortRect& r, int16_t width, RegionHandle out) {
  SetRegionToRect(out, &r);
  RegionHandle inner = NewRegion();
  if (!inner) return;
  ShortRect in = r;
  InsetRectBy(&in, width, width);
  // A rectangle too small to have an inside stays a solid region.
  if (!RectIsEmpty(&in)) {
    SetRegionToRect(inner, &in);
    SubtractRegions(out, inner, out);
  }
  FreeRegion(inner);
}

int16_t VisibleColumnAt(int16_t h) {
  ListAreaRecord& a = *gArea;
  int16_t last = std::min<int16_t>(a.lastVisibleColumn, 254);
  // Going from right to left, the first column that starts at or before h is the one under it. A
  // point past the last column gives that last column, and one left of them all gives the first
  // visible.
  for (int16_t c = last; c >= a.firstVisibleColumn && c >= 0; --c)
    if (!a.scrolledOut[c] && a.columnLeft[c] <= h) return c;
  return a.firstVisibleColumn;
}

void RowOutline(ShortPoint p, RegionHandle out) {
  ListAreaRecord& a = *gArea;
  SetEmptyRegion(out);
  if (a.rowHeight < 1) return;
  int16_t width = int16_t(a.listRect.right - a.listRect.left);
  ShortRect r;
  // Within the list's width the outline lies exactly on it; beside the list it is centred on the
  // pointer.
  if (p.h >= a.listRect.left && p.h < a.listRect.right) {
    r.left = a.listRect.left;
    r.right = a.listRect.right;
  } else {
    r.left = int16_t(p.h - width / 2);
    r.right = int16_t(r.left + width);
  }
  // Slots go on above and below the list at the row height. With the top at 40 and rows 16 high, v
  // = 35 gives slot -1 and an outline from 24 to 40.
  int32_t slot = FloorDiv(p.v - a.listRect.top, a.rowHeight);
  r.top = int16_t(a.listRect.top + slot * a.rowHeight);
  r.bottom = int16_t(r.top + a.rowHeight - (a.rowLines ? 1 : 0));
  FrameOfRect(r, 1, out);
}

void ColumnOutline(ShortPoint p, RegionHandle out) {
  ListAreaRecord& a = *gArea;
  SetEmptyRegion(out);
  ColumnRecord* cols = Columns();
  int16_t c = VisibleColumnAt(p.h);
  if (!cols || c < 0) return;
  int16_t left = a.columnLeft[c];
  int16_t right = std::min<int16_t>(int16_t(left + cols[c].width), a.listRect.right);
  int16_t width = int16_t(right - left);
  ShortRect r;
  if (p.h >= a.listRect.left && p.h < a.listRect.right) {
    r.left = left;
    r.right = right;
  } else {
    r.left = int16_t(p.h - width / 2);
    r.right = int16_t(r.left + width);
  }
  int16_t top = a.headerRect.top, bottom = BandBottom();
  // Vertically the same rule holds: level with the column band the outline fills it, elsewhere it
  // is centred on the pointer at full height.
  if (p.v >= top && p.v < bottom) {
    r.top = top;
    r.bottom = bottom;
  } else {
    r.top = int16_t(p.v - (bottom - top) / 2);
    r.bottom = int16_t(r.top + (bottom - top));
  }
  if (a.columnLines) ShiftRect(&r, 1, 0);
  FrameOfRect(r, 1, out);
}

int16_t RowInsertMarker(ShortPoint p, RegionHandle out) {
  ListAreaRecord& a = *gArea;
  SetEmptyRegion(out);
  if (a.rowHeight < 1) return 0;
  int16_t row, y;
  if (p.v < a.listRect.bottom) {
    // Above the list the slot is 0, so the first visible row is the target. The limit of lastRow +
    // 1 lets the empty space below a short list mean "at the end".
    int32_t slot = std::max<int32_t>(0, (p.v - a.listRect.top) / a.rowHeight);
    row = int16_t(std::min<int32_t>(a.firstVisibleRow + slot, a.lastRow + 1));
    y = int16_t(a.listRect.top + (row - a.firstVisibleRow) * a.rowHeight);
  } else {
    // At or below the bottom edge the target is the end if the last row is in view, otherwise the
    // last visible row, which follows along as the list scrolls.
    row = a.lastVisibleRow >= a.lastRow ? int16_t(a.lastRow + 1) : a.lastVisibleRow;
    y = a.listRect.bottom;
  }
  if (row < 0) row = 0;
  ShortPoint tip{y, int16_t(a.listRect.left - FocusFrameStyle())};
  Triangle(tip, -5, 5, 0, -10, out);
  return row;
}

int16_t ColumnInsertMarker(ShortPoint p, RegionHandle out) {
  ListAreaRecord& a = *gArea;
  SetEmptyRegion(out);
  ColumnRecord* cols = Columns();
  int16_t c = VisibleColumnAt(p.h);
  if (!cols || c < 0 || a.lastVisibleColumn < 0) return 0;
  int16_t last = a.lastVisibleColumn;
  int16_t lastRight = std::min<int16_t>(int16_t(a.columnLeft[last] + cols[last].width), a.listRect.right);
  int16_t column, x;
  if (p.h < lastRight) {
    column = c;
    x = a.columnLeft[c];
  } else {
    // Right of the last visible column the target is the place after the last column of all, even
    // when more columns are scrolled out of view.
    column = int16_t(a.lastColumn + 1);
    x = int16_t(lastRight - 1);
  }
  if (a.columnLines) ++x;
  x = std::min(x, a.listRect.right);
  int16_t y = int16_t(a.headerRect.top - FocusFrameStyle());
  if ((x + y) % 2 == 0) --x;
  Triangle(ShortPoint{y, x}, 5, -5, -10, 0, out);
  return column;
}

bool FindDropTarget(ShortPoint p, bool rows, BlockHandle source, BlockHandle* target) {
  *target = 0;
  if (!gGlobals || !IsLiveArea(source)) return false;
  DrawingPort port = static_cast<ListAreaRecord*>(BlockData(source))->window;
  for (BlockHandle h : gGlobals->areaRegistry) {
    // Points are local to a window, so p can be compared just with areas in the source's own
    // window. The source itself is not a target.
    if (!h || h == source || !SameWindow(h, port)) continue;
    if (IsLiveArea(h)) {
      const ListAreaRecord& t = *static_cast<ListAreaRecord*>(BlockData(h));
      if (!(rows ? t.acceptsRowDrops : t.acceptsColumnDrops) || !t.contentBound) continue;
      ShortRect zone = t.listRect;
      if (!rows) zone.top = t.headerRect.top;
      // A list accepts the pointer up to 30 pixels outside, a drop area just within its bounds.
      // Where zones overlap, the first match in the registry wins.
      InsetRectBy(&zone, -30, -30);
      if (!PointInRect(p, &zone)) continue;
    } else {
      const DropAreaRecord& d = *static_cast<DropAreaRecord*>(BlockData(h));
      if (!(rows ? d.acceptsRowMoves : d.acceptsColumnMoves)) continue;
      if (!PointInRect(p, &d.bounds)) continue;
    }
    *target = h;
    return true;
  }
  return false;
}

bool TrackDragOutside(ShortPoint start, int16_t mode, int16_t rows, const ShortRect& home,
                      int16_t* targetIndex, BlockHandle* targetArea, bool* returned) {
  if (returned) *returned = false;
  BlockHandle source = gAreaHandle;
  RegionHandle outline = NewRegion(), marker = NewRegion(), fresh = NewRegion();
  auto freeAll = [&] {
    for (RegionHandle r : {outline, marker, fresh})
      if (r) FreeRegion(r);
  };
  if (!gArea || !outline || !marker || !fresh) {
    freeAll();
    return false;
  }
  if (rows) RowOutline(start, outline);
  else ColumnOutline(start, outline);
  {
    FeedbackPen pen;
    ToggleMark(outline);
  }
  ShortPoint last = start;
  BlockHandle lit = 0;     // the drop area shown highlighted
  ShortRect litRect{0, 0, 0, 0};
  bool over = false, back = false;
  BlockHandle lastTarget = 0;
  int16_t lastIndex = 0;
  auto unlight = [&] {
    // Inverting the same pixels twice restores them, so the rectangle used first is kept rather
    // than read again from the drop area.
    if (lit) InvertRectArea(&litRect);
    lit = 0;
  };
  while (MouseStillDown()) {
    if (!IsLiveArea(source)) break;
    SetCurrentArea(source);
    ShortPoint p;
    GetMouseLocation(&p);
    // Only mode 3 can go home; the caller then resumes its own tracking with the button still
    // down.
    if (mode == 3 && PointInRect(p, &home)) {
      back = true;
      break;
    }
    bool moved = p.h != last.h || p.v != last.v;
    BlockHandle t = 0;
    bool found = FindDropTarget(p, rows != 0, source, &t);
    if (found && IsLiveArea(t)) {
      // Until the end of this branch gArea is the target, so the scrolling and the marker
      // functions act on it and not on the source.
      AreaScope scope(t);
      if (!gArea) continue;
      ListAreaRecord& a = *gArea;
      int16_t top = rows ? a.listRect.top : a.headerRect.top;
      int16_t dv = 0, dh = 0;
      if (p.v <= top && a.topRow > 0) dv = -1;
      else if (p.v >= a.listRect.bottom && a.topRow < a.verticalBarMax) dv = 1;
      if (p.h <= a.listRect.left && a.scrollColumns > 0) dh = -1;
      else if (p.h >= a.listRect.right && a.scrollColumns < a.horizontalBarMax) dh = 1;
      int16_t index = rows ? RowInsertMarker(p, fresh) : ColumnInsertMarker(p, fresh);
      // At an edge that can scroll, dv or dh keeps the passes going while the pointer rests. The
      // order matters: both marks are erased, the list scrolls, and the marker is then worked out
      // anew for the scrolled content.
      if (moved || dv || dh || !RegionsEqual(fresh, marker)) {
        WaitTicks(1);
        {
          FeedbackPen pen;
          ToggleMark(outline);
          ToggleMark(marker);
          unlight();
        }
        if (dv || dh) {
          ScrollBy(dh, dv);
          if (!gArea) continue;
          index = rows ? RowInsertMarker(p, fresh) : ColumnInsertMarker(p, fresh);
        }
        // The outline is shifted by the pointer's step instead of being rebuilt, so it keeps its
        // place relative to the pointer.
        OffsetRegion(outline, int16_t(p.h - last.h), int16_t(p.v - last.v));
        CopyRegion(fresh, marker);
        FeedbackPen pen;
        ToggleMark(marker);
        ToggleMark(outline);
      }
      over = true;
      lastTarget = t;
      lastIndex = index;
    } else {
      if (moved) {
        WaitTicks(1);
        FeedbackPen pen;
        ToggleMark(outline);
        ToggleMark(marker);
        // Off a list there is no insertion point; an empty marker makes the later toggles paint
        // nothing.
        SetEmptyRegion(marker);
        if (found) {
          if (lit != t) {
            unlight();
            litRect = static_cast<DropAreaRecord*>(BlockData(t))->bounds;
            InvertRectArea(&litRect);
            lit = t;
          }
        } else {
          unlight();
        }
        OffsetRegion(outline, int16_t(p.h - last.h), int16_t(p.v - last.v));
        ToggleMark(outline);
      }
      over = found;
      lastTarget = t;
      // A drop area has no row or column position, so -1 is handed back with it.
      lastIndex = -1;
    }
    last = p;
  }
  SetCurrentArea(source);
  {
    // What is still on the screen has to be painted away while the regions exist, so this comes
    // before freeAll.
    FeedbackPen pen;
    unlight();
    ToggleMark(outline);
    ToggleMark(marker);
  }
  freeAll();
  if (back) {
    if (returned) *returned = true;
    return false;
  }
  // The last target may have been destroyed since it was found, so it is tested again before it is
  // handed out.
  if (over && (IsLiveArea(lastTarget) || IsLiveDropArea(lastTarget))) {
    *targetIndex = lastIndex;
    *targetArea = lastTarget;
    return true;
  }
  return false;
}

}  // namespace gridmere
