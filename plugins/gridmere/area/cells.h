// Cell formats and the cell renderer: a column's format completed from the defaults, a cell's
// colours and font, its value drawn as text or a picture, and the placement of text in a cell.
#pragma once

#include <cstdint>

#include "area/records.h"

namespace gridmere {

// Drawing inside the list is clipped to rectangles; this is the clip in force, so that a
// cell's inner parts (the pop-up strip, a picture) can clip to what is left of it.
void SetListClip(const ShortRect& r);
const ShortRect& ListClip();
void ResetClipToPort();

void CompleteColumnFormat(int16_t column);
void SetCellDrawingState(int16_t column, int16_t row);
void RenderCell(int16_t row, int16_t column, const ShortRect& rect);
void PlaceText(const uint8_t* text, int32_t length, const ShortRect& rect, int16_t alignment,
               int16_t baseline, int16_t inset, int16_t lines);
void DrawPictureInCell(BlockHandle picture, const ShortRect& rect, int32_t mode);

// The text a cell shows (Text cells: their first 255 characters), as the export and the
// width rules read it.
void CellText(int16_t row, int16_t column, uint8_t* out);
// The element's text block and length of a Text cell; 0 when it has none.
BlockHandle TextCellBlock(int16_t row, int16_t column, int32_t* length);
BlockHandle PictureCell(int16_t row, int16_t column);

}  // namespace gridmere
