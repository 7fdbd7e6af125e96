// Drawing the pick-list dialog: frames, header, rows with their grid lines, cells, highlights.
#include <algorithm>
#include <cstring>

#include "host/mantlet/graphics_text.h"
#include "host/mantlet/text.h"
#include "list_support.h"
#include "scrollery.h"

namespace scrollery {
namespace {

// Paints the dialog from the shared dialog state and the running settings, without changing
// either. DrawPickDialog selects the window's port and then draws the dialog items, the frames,
// the header and the list. DrawList erases the list area and leaves the rest to DrawRowRange,
// which lays down grid lines, then cell text, then highlights. Row and column positions must have
// been worked out before any of this runs.
PickDialogState& D() { return Dialog(); }

void SetFont(const FontSpec& f) {
  SetTextFont(f.number);
  SetTextSize(f.size);
  SetTextStyle(f.style);
}

void ClipToPort() {
  ShortRect port;
  GetPortRect(GetWindowPort(D().dialog), &port);
  SetClipRect(&port);
}

// Gives the y of a row's top edge: with the list at 40, rows 16 high and topRow 5, row 7 starts at
// 72. Rows above topRow give a y above the list, so callers clamp or test the row first.
int16_t RowTop(int32_t row) { return int16_t(D().listRect.top + D().rowHeight * (row - D().topRow)); }

struct SavedColours {
  RGBColor fore, back;
  bool saved = false;
  void Save() {
    if (!Globals()->colourAvailable) return;
    GetForeColorRGB(&fore);
    GetBackColorRGB(&back);
    saved = true;
  }
  void Restore() {
    // Without a completed Save the two colours were not filled in, so nothing may be set from
    // them.
    if (!saved) return;
    SetForeColorRGB(&fore);
    SetBackColorRGB(&back);
  }
};

void SetColours(const ColourPair& c) {
  if (!Globals()->colourAvailable) return;
  SetForeColorRGB(&c.fore);
  SetBackColorRGB(&c.back);
}

// Changes the pen pattern and, for an active line, the foreground colour. Callers must set their
// text colours again afterwards.
void LinePen(const LineSpec& lines) {
  if (lines.on) {
    SetPenPattern(&lines.pattern);
    if (Globals()->colourAvailable) SetForeColorRGB(&lines.colour);
  } else {
    Pattern black;
    GetStandardPattern(4, &black);
    SetPenPattern(&black);
  }
}

}  // namespace

void SetListColours() { SetColours(CurrentSettings()->listColours); }

void DrawPickDialog(bool update) {
  PickDialogState& d = D();
  SetCurrentDrawingPort(GetWindowPort(d.dialog));
  if (update) BeginWindowUpdate(d.dialog);
  // The port still holds the list or header font from earlier drawing, so the dialog's own items
  // need theirs set again.
  SetTextFont(0);
  SetTextSize(12);
  SetTextStyle(0);
  DrawDialog(d.dialog);
  DrawFrames();
  DrawHeader();
  DrawList();
  if (update) EndWindowUpdate(d.dialog);
}

void DrawFrames() {
  PickDialogState& d = D();
  PenState pen;
  SavePenState(&pen);
  ResetPen();
  ShortRect r;
  int16_t type;
  ControlRef c;
  if (GetDialogItemInfo(d.dialog, kItemOk, &type, &c, &r)) {
    SetPenSize(3, 3);
    FrameRoundedRectangle(&r, 16, 16);
    SetPenSize(1, 1);
  }
  if (GetDialogItemInfo(d.dialog, kItemList, &type, &c, &r)) {
    // Growing the rectangle by a pixel puts the frame outside the item: 10..100 is framed as
    // 9..101.
    InsetRectBy(&r, -1, -1);
    FrameRectangle(&r);
  }
  if (d.headerRect.bottom > d.headerRect.top) {
    r = d.headerRect;
    InsetRectBy(&r, -1, -1);
    FrameRectangle(&r);
  }
  RestorePenState(&pen);
}

void DrawHeader() {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  if (d.headerRect.bottom <= d.headerRect.top) return;
  SavedColours saved;
  saved.Save();
  SetColours(s->headerColours);
  PenState pen;
  SavePenState(&pen);
  ShortRect erase = d.headerRect;
  erase.right = int16_t(erase.right + 15);
  ClipToPort();
  EraseRectArea(&erase);
  SetFont(s->headerFont);
  for (int c = d.firstColumn; c <= d.lastVisibleColumn; ++c) {
    ShortRect cell{d.headerRect.top, d.columnLeft[c], d.headerRect.bottom, d.columnLeft[c + 1]};
    // The last visible column takes all the space up to the list's right edge, wherever its own
    // boundary lies.
    if (c == d.lastVisibleColumn) cell.right = d.listRect.right;
    ShortRect clip;
    if (!IntersectRects(&cell, &d.headerRect, &clip)) continue;
    SetClipRect(&clip);
    int16_t style = s->headerFont.style;
    // Toggling marks the search column even when the header font is itself underlined.
    if (c == d.searchIndex && d.displayedColumns > 1) style = int16_t(style ^ kStyleUnderline);
    SetTextStyle(style);
    MovePenTo(int16_t(cell.left + d.headerInset), int16_t(d.headerRect.top + d.headerBaseline));
    uint8_t text[256];
    if (d.widthNumbers)
      NumberToDecimalString(d.columnLeft[c + 1] - d.columnLeft[c], text);
    else
      memcpy(text, s->columnTitles[c], size_t(s->columnTitles[c][0]) + 1);
    DrawPascalString(text);
    if (c != d.lastVisibleColumn) {
      // The divider takes the cell's last pixel column, so a right edge of 120 gives x 119. Pen
      // and colours are put back afterwards, or the next title would be drawn in the line's
      // colour.
      LinePen(s->columnLines);
      int16_t x = int16_t(cell.right - 1);
      SetClipRect(&d.headerRect);
      MovePenTo(x, d.headerRect.top);
      DrawLineTo(x, int16_t(d.headerRect.bottom - 1));
      RestorePenState(&pen);
      SetColours(s->headerColours);
    }
  }
  SetTextStyle(s->headerFont.style);
  ClipToPort();
  RestorePenState(&pen);
  saved.Restore();
}

void DrawList() {
  PickDialogState& d = D();
  SavedColours saved;
  saved.Save();
  SetListColours();
  ClipToPort();
  EraseRectArea(&d.listRect);
  DrawRows(true);
  saved.Restore();
}

void DrawRows(bool all) {
  (void)all;  // partial updates are clipped by the window's update region
  DrawRowRange(D().topRow, D().lastVisibleRow);
}

void DrawRowRange(int32_t first, int32_t last) {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  // With topRow 5, lastVisibleRow 14 and lastRow 9, a request for 0..20 becomes 5..9.
  first = std::max<int32_t>(first, d.topRow);
  last = std::min<int32_t>({last, int32_t(d.lastVisibleRow), int32_t(d.lastRow)});
  if (first > last || d.visibleRows <= 0) return;
  PenState pen;
  SavePenState(&pen);
  ResetPen();
  ShortRect box{RowTop(first), d.listRect.left, int16_t(RowTop(last) + d.rowHeight), d.listRect.right};
  ShortRect listBox;
  if (!IntersectRects(&box, &d.listRect, &listBox)) {
    RestorePenState(&pen);
    return;
  }
  if (s->rowLines.on || s->columnLines.on) SetClipRect(&listBox);
  if (s->rowLines.on) {
    LinePen(s->rowLines);
    for (int32_t r = first; r <= last; ++r) {
      // The last row of the data gets no line beneath it.
      if (r == d.lastRow) continue;
      int16_t y = int16_t(RowTop(r) + d.rowHeight - 1);
      MovePenTo(d.listRect.left, y);
      DrawLineTo(int16_t(d.listRect.right + 8), y);
    }
  }
  if (s->columnLines.on) {
    LinePen(s->columnLines);
    for (int c = std::max<int>(d.firstColumn, 1); c <= d.lastVisibleColumn; ++c) {
      int16_t x = d.columnLeft[c];
      MovePenTo(x, d.listRect.top);
      DrawLineTo(x, int16_t(d.listRect.bottom + 8));
    }
  }
  // The lines may have left their own pattern and colour, which the cell text must not inherit.
  ResetPen();
  SetListColours();
  SetFont(s->listFont);
  for (int32_t r = first; r <= last; ++r) {
    int16_t top = RowTop(r);
    for (int c = d.firstColumn; c <= d.lastVisibleColumn; ++c) {
      ShortRect cell{top, d.columnLeft[c], int16_t(top + d.rowHeight), d.columnLeft[c + 1]};
      ShortRect clip;
      if (!IntersectRects(&cell, &listBox, &clip)) continue;
      SetClipRect(&clip);
      DrawCell(r, c, ShortPoint{int16_t(top + d.listBaseline), int16_t(cell.left + d.listInset)});
    }
    // The clip still covers just the last cell drawn, and the highlight has to span the whole row.
    ClipToPort();
    bool lit = s->multipleSelection ? RowSelected(s, r) : r == d.chosenRow;
    if (lit) HighlightRow(r);
  }
  ClipToPort();
  RestorePenState(&pen);
}

void DrawCell(int32_t row, int column, ShortPoint pen) {
  PickDialogState& d = D();
  int32_t type = d.entry(column)->type;
  if (type == kListPicture) return;
  uint8_t text[256];
  FormatCellText(column, row, text);
  int16_t x = pen.h;
  // Numbers align right: a right boundary of 200, an inset of 4 and a text width of 30 start the
  // text at 166.
  if (d.numericColumn[column])
    x = int16_t(d.columnLeft[column + 1] - d.listInset - PascalStringWidth(text));
  MovePenTo(x, pen.v);
  DrawPascalString(text);
}

// Inverting is its own undo, so a second call removes the highlight. After a redraw it must run
// once, on top of the finished text.
void HighlightRow(int32_t row) {
  PickDialogState& d = D();
  if (row < d.topRow || row > d.lastVisibleRow) return;
  ShortRect r{RowTop(row), d.listRect.left, int16_t(RowTop(row) + d.rowHeight), d.listRect.right};
  InvertRectArea(&r);
}

}  // namespace scrollery
