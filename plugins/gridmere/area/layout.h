// Layout geometry: every rectangle of an area, the heights of header, rows and footer, the
// widths and edges of the columns, the visible rows and columns, the scroll bars and the
// locked-column boundary; and the small geometry queries that drawing and clicks use.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

void LayoutArea();
int16_t DefaultAlignment(int16_t column);
int16_t AutoColumnWidth(int16_t column, int16_t rows);
int16_t MaxScrollColumns();
int16_t NextVisibleColumn(int16_t c);
int16_t LastVisibleColumn();
int16_t ColumnAt(ShortPoint p);
int16_t RowAt(int16_t v);
int16_t MaxLockedColumns();
void ShiftColumnEdges(int16_t from, int16_t dx);
// After lockedColumns changed: the lock handle moves to the new boundary and the horizontal bar
// starts right of it, with its maximum recomputed.
void PlaceLockHandle();
// The outline width that insertion marks keep clear: 1 without the focus, else by focusFrame.
int16_t FocusFrameStyle();

// The window the area lives in, and invalidation of part of it.
WindowRef AreaWindow();
void InvalidateAreaRect(const ShortRect& r);
// The area rectangle grown by 4, and, when asked, a full layout owed at the next update.
void RedrawArea(bool relayout);

// View moves without pixel scrolling; the bars follow.
int16_t ScrollColumns(int16_t n);   // answers the horizontal offset of the columns
void ScrollRows(int16_t n);
// Scrolls by columns and rows and draws what was uncovered.
void ScrollBy(int16_t columns, int16_t rows);

}  // namespace gridmere
