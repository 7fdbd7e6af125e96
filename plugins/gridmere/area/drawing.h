// Drawing of a laid-out area: frame lines, focus frame, header and footer, the list body with
// its grid and highlighted rows, the partial redraw after a scroll, and the design view.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

// The common part of two rectangles; where they do not meet, an empty rectangle at the edge.
ShortRect Intersect(const ShortRect& a, const ShortRect& b);

void DrawFrameLines(const ShortRect& rect);
void DrawFocusFrame(const ShortRect& rect);
void DrawHeader();
void DrawFooter();
void DrawList();
void DrawCells(bool full);
void ScrollAndRedraw(const ShortRect& rect, int16_t dh, int16_t dv);
void HighlightRow(int16_t row);
void HighlightCell(int16_t column, int16_t row);
void DrawDesignView(const ShortRect& rect, const uint8_t* name);
// Everything of an update after the layout: frame, focus frame, header, footer, list.
void DrawWholeArea(const ShortRect& rect);

// Pattern p as seen from a content origin moved by (dh, dv): pixel (x, y) of the result is
// pixel (x + dh, y + dv) of p, so lines keep their pattern phase when the content scrolls.
Pattern ShiftedPattern(const Pattern& p, int32_t dh, int32_t dv);

}  // namespace gridmere
