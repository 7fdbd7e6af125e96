// Drag feedback inside a window: the XOR pen, the outlines of a dragged row or column, the
// insertion markers of a target list area, the search for the target under the pointer, and the
// loop that follows an internal move once it has left its source area.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

// While it lives: pen 1 x 1, exclusive-or, 50 % gray, clip to the current port's rectangle.
// Pen and clip come back as they were.
class FeedbackPen {
 public:
  FeedbackPen();
  ~FeedbackPen();
  FeedbackPen(const FeedbackPen&) = delete;
  FeedbackPen& operator=(const FeedbackPen&) = delete;

 private:
  PenState pen_;
  RegionHandle clip_;
};

// A list area made current for a while (a target under the pointer), its records and arrays
// locked; the previous current area comes back.
class AreaScope {
 public:
  explicit AreaScope(BlockHandle h);
  ~AreaScope();
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

 private:
  BlockHandle previous_, h_, columns_ = 0;
};

// Paints a mark with the feedback pen: painting it twice leaves the pixels as they were.
void ToggleMark(RegionHandle mark);

// The region of the frame of r, one pixel wide (two with `width` 2).
void FrameOfRect(const ShortRect& r, int16_t width, RegionHandle out);

// Of the current area, at a point of its window.
void RowOutline(ShortPoint p, RegionHandle out);
void ColumnOutline(ShortPoint p, RegionHandle out);
// The marker region and the insertion row or column (0-based).
int16_t RowInsertMarker(ShortPoint p, RegionHandle out);
int16_t ColumnInsertMarker(ShortPoint p, RegionHandle out);
// The visible, not scrolled-out column whose left edge is at or left of h, else the first
// visible column.
int16_t VisibleColumnAt(int16_t h);

// The first registered list area or drop area of the source's window that takes a row (or
// column) move at p.
bool FindDropTarget(ShortPoint p, bool rows, BlockHandle source, BlockHandle* target);

// Follows the pointer outside the source (the current area) until the release, or with mode 3
// until it comes back into `home` (then *returned is set and the result is false). True when
// released over a target: its handle and the insertion index (-1 for a drop area).
bool TrackDragOutside(ShortPoint start, int16_t mode, int16_t rows, const ShortRect& home,
                      int16_t* targetIndex, BlockHandle* targetArea, bool* returned = nullptr);

}  // namespace gridmere
