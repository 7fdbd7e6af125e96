/*
 * Draws single cells from the bound column arrays: it finds the element for a row, turns it into
 * text or a picture, and places that within the cell's rectangle. RenderCell ties the steps
 * together and picks the path by the column's data type. It sets no font or colour, so
 * SetCellDrawingState has to run first for the same cell. Clipping goes through gClip, a copy of
 * the port's clip that is narrowed for a cell and put back afterwards.
 */
#include "area/cells.h"

#include <algorithm>
#include <cstring>

#include "area/attributes.h"
#include "area/drawing.h"
#include "area/field_mode.h"
#include "area/popup.h"
#include "cell_text.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace gridmere {

namespace {

// Clip changes should go through SetListClip; a direct SetClipRect would leave this copy stale,
// and the next restore would bring the old clip back.
ShortRect gClip{-32768, -32768, 32767, 32767};

// The element slot of a row, or null when the column's data does not reach it.
const uint8_t* ElementSlot(int16_t column, int16_t row, int32_t* element) {
  // The pointer returned is the start of the column's array, not the row's element: callers scale
  // the index by the element size. The index is written only on success.
  if (!gArea || column < 0 || column >= BoundColumns()) return nullptr;
  const ColumnArrayInfo& info = gArea->arrayInfo[column];
  int32_t k = CellElementIndex(row);
  if (!info.data || row < 0 || k >= info.elements) return nullptr;
  *element = k;
  return info.data;
}

}  // namespace

void SetListClip(const ShortRect& r) {
  gClip = r;
  SetClipRect(&r);
}

const ShortRect& ListClip() { return gClip; }

void ResetClipToPort() {
  ShortRect port;
  GetPortRect(GetCurrentDrawingPort(), &port);
  gClip = port;
  SetClipRect(&port);
}

void CompleteColumnFormat(int16_t column) {
  ColumnRecord* c = Columns();
  if (!c) return;
  CompleteFormat(gArea->arrayInfo[column].type, c[column].format,
                 gGlobals ? gGlobals->formatListId : 0);
}

void SetCellDrawingState(int16_t column, int16_t row) {
  if (!Columns()) return;
  CellLook look;
  GetCellLook(column, row, &look);
  // Without colour the port keeps its own colours, but font, size and style are still set.
  if (gGlobals && gGlobals->colourAvailable) {
    SetForeColorRGB(&look.fore);
    SetBackColorRGB(&look.back);
  }
  SetTextFont(look.font);
  SetTextSize(look.size);
  SetTextStyle(look.style);
}

void PlaceText(const uint8_t* text, int32_t length, const ShortRect& rect, int16_t alignment,
               int16_t baseline, int16_t inset, int16_t lines) {
  if (length <= 0) return;
  if (lines <= 1) {
    int16_t count = int16_t(std::min<int32_t>(length, 32767));
    int16_t width = TextBytesWidth(text, 0, count);
    int32_t x;
    // For a rectangle from 10 to 110, inset 4 and text 30 wide, right alignment starts at 76,
    // centred at 46 and left at 15.
    switch (alignment) {
      case 3: x = rect.right - inset - width; break;
      case 2: x = (rect.left + rect.right - width) / 2 + 1; break;
      default: x = rect.left + inset + 1; break;
    }
    MovePenTo(int16_t(std::clamp<int32_t>(x, -32768, 32767)), int16_t(rect.top + baseline));
    DrawTextBytes(text, 0, count);
    return;
  }
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  ShortRect box = rect;
  // A text box puts its first baseline one ascent below its top, so baseline 12 with ascent 9
  // moves the top down by 3 and matches the single-line case.
  box.top = int16_t(box.top + baseline - m.ascent);
  int16_t justify = kJustifyLeft;
  switch (alignment) {
    case 3:
      box.right = int16_t(box.right - inset);
      box.left = int16_t(box.left + 1);
      justify = kJustifyRight;
      break;
    case 2:
      box.left = int16_t(box.left + 1);
      box.right = int16_t(box.right - 1);
      justify = kJustifyCentre;
      break;
    default:
      box.left = int16_t(box.left + inset);
      box.right = int16_t(box.right - 1);
      break;
  }
  if (box.right <= box.left || box.bottom <= box.top) return;
  DrawTextBox(text, length, &box, justify);
}

void DrawPictureInCell(BlockHandle picture, const ShortRect& rect, int32_t mode) {
  if (!picture || !IsValidBlock(picture)) return;
  ShortRect frame;
  if (GetPictureFrame(picture, &frame) != kNoErr) return;
  int32_t pw = frame.right - frame.left;
  int32_t ph = frame.bottom - frame.top;
  int32_t rw = rect.right - rect.left;
  int32_t rh = rect.bottom - rect.top;
  ShortRect r;
  switch (mode) {
    case 1:
      r.left = int16_t(rect.left + (rw - pw) / 2);
      r.top = int16_t(rect.top + (rh - ph) / 2);
      break;
    case 2:
      r = rect;
      break;
    case 3: {
      // An empty frame has no proportions to keep: nothing is drawn.
      if (pw <= 0 || ph <= 0 || rw <= 0 || rh <= 0) return;
      // Capping at the picture's own size means it is shrunk but not enlarged. A 200 by 100
      // picture in a 100 by 80 cell has 200 * 80 >= 100 * 100, so the width decides and it is
      // drawn 100 by 50.
      int32_t aw = std::min(pw, rw);
      int32_t ah = std::min(ph, rh);
      int32_t w, h;
      if (int64_t(pw) * ah >= int64_t(aw) * ph) {
        w = aw;
        h = int32_t(int64_t(aw) * ph / pw);
      } else {
        h = ah;
        w = int32_t(int64_t(ah) * pw / ph);
      }
      r = ShortRect{rect.top, rect.left, int16_t(rect.top + h), int16_t(rect.left + w)};
      break;
    }
    default:
      r.left = rect.left;
      r.top = rect.top;
      break;
  }
  if (mode != 2 && mode != 3) {
    r.bottom = int16_t(std::clamp<int32_t>(r.top + ph, -32768, 32767));
    r.right = int16_t(std::clamp<int32_t>(r.left + pw, -32768, 32767));
  }
  // A picture at its own size can be larger than the cell, so the clip is narrowed to the cell and
  // then restored.
  ShortRect saved = gClip;
  SetListClip(Intersect(saved, rect));
  if (!RectIsEmpty(&gClip)) DrawPictureInRect(picture, &r);
  SetListClip(saved);
}

// Row comes before column here, while ElementSlot and SetCellDrawingState take the column first;
// both are int16_t, so a swap compiles silently. The block returned is the array's own, not a
// copy, and the length is cut to the block's real size.
BlockHandle TextCellBlock(int16_t row, int16_t column, int32_t* length) {
  *length = 0;
  int32_t k;
  const uint8_t* data = ElementSlot(column, row, &k);
  if (!data || gArea->arrayInfo[column].type != kListText) return 0;
  TextValue t;
  // Elements are 6 bytes apart and so not always aligned for a handle, which is why the bytes are
  // copied out.
  std::memcpy(&t, data + int64_t(k) * 6, 6);
  // A text without a block, or with one the layer does not know, is empty text.
  if (!t.handle || !IsValidBlock(t.handle) || t.length <= 0) return 0;
  *length = std::min<int32_t>(t.length, GetRelocatableBlockSize(t.handle));
  return t.handle;
}

BlockHandle PictureCell(int16_t row, int16_t column) {
  int32_t k;
  const uint8_t* data = ElementSlot(column, row, &k);
  if (!data || gArea->arrayInfo[column].type != kListPicture) return 0;
  BlockHandle p;
  std::memcpy(&p, data + int64_t(k) * 4, 4);
  // The handle goes back unchecked; DrawPictureInCell tests it before use.
  return p;
}

// out needs room for 256 bytes: a length byte and up to 255 characters, to which longer text is
// cut.
void CellText(int16_t row, int16_t column, uint8_t* out) {
  out[0] = 0;
  int32_t k;
  const uint8_t* data = ElementSlot(column, row, &k);
  ColumnRecord* c = Columns();
  if (!data || !c) return;
  const ColumnArrayInfo& info = gArea->arrayInfo[column];
  if (info.type == kListText) {
    int32_t length;
    BlockHandle h = TextCellBlock(row, column, &length);
    if (!h) return;
    int32_t n = std::min<int32_t>(length, 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, BlockData(h), size_t(n));
    return;
  }
  FormatCellText(info.type, data, info.elementWidth, k, c[column].format, out);
}

void RenderCell(int16_t row, int16_t column, const ShortRect& rect) {
  ColumnRecord* c = Columns();
  if (!c || !gArea) return;
  const ColumnRecord& col = c[column];
  const ColumnArrayInfo& info = gArea->arrayInfo[column];
  ShortRect r = rect;
  ShortRect saved = gClip;
  bool popup = col.entryMode == 2 || col.entryMode == 3;
  if (popup) {
    // The right 20 pixels are kept for the pop-up arrow, and the clip stops long content from
    // running under it.
    r.right = int16_t(r.right - 20);
    SetListClip(Intersect(saved, r));
  }
  int16_t lines = 1;
  if (info.type == kListPicture) {
    ShortRect p = r;
    p.left = int16_t(p.left + gArea->listInset);
    if (column == gArea->lockedColumns - 1) p.right = int16_t(p.right - 1);
    p.top = int16_t(p.top + gArea->listExtra / 2);
    // An odd listExtra gives its spare pixel to the bottom: 5 is split into 2 above and 3 below,
    // plus 1 for the row line when there is one.
    p.bottom = int16_t(p.bottom - (gArea->listExtra + 1) / 2 - (gArea->rowLines ? 1 : 0));
    int32_t mode = DecimalStringToNumber(col.format);
    DrawPictureInCell(PictureCell(row, column), p, mode);
  } else if (info.type == kListText) {
    // Text is drawn straight from its block rather than through CellText, whose 255-character
    // limit would cut it.
    lines = gArea->listLines;
    int32_t length;
    BlockHandle h = TextCellBlock(row, column, &length);
    if (h) {
      BlockLock lock(h);
      PlaceText(lock.bytes(), length, r, col.listAlign, gArea->listBaseline, gArea->listInset,
                lines);
    }
  } else {
    uint8_t text[256];
    CellText(row, column, text);
    // Types other than text and string keep a single line, however many lines a row has.
    if (info.type == kListString) lines = gArea->listLines;
    PlaceText(text + 1, text[0], r, col.listAlign, gArea->listBaseline, gArea->listInset, lines);
  }
  if (popup) {
    // The full clip must be back before the arrow is drawn, since the arrow lies in the strip that
    // was clipped away.
    SetListClip(saved);
    DrawPopupArrow(rect);
  }
}

}  // namespace gridmere
