/*
 * Paints the list area that gArea points to, in rectangles the layout has already worked out, and
 * a stand-alone picture for the form editor that needs no gArea. A full update runs from the
 * outside in: frame lines, focus frame, header and footer bands, then the list, which is erased
 * once before its grid, cells and highlights go on. After a scroll the same cell code runs again,
 * limited to the bounds of the uncovered region. Highlights are inversions, so they come last and
 * once for each freshly drawn cell. Two file-level flags tell the inner steps what has been or is
 * about to be erased.
 */
#include "area/drawing.h"

#include <algorithm>
#include <cstring>

#include "area/cells.h"
#include "area/layout.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "list_host.h"

namespace gridmere {

// Rectangles that do not meet give a bottom above the top, which is pulled back to the top: rows 0
// to 10 and 20 to 30 give top 20, bottom 10, and so 20 to 20.
ShortRect Intersect(const ShortRect& a, const ShortRect& b) {
  ShortRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
  if (r.bottom < r.top) r.bottom = r.top;
  if (r.right < r.left) r.right = r.left;
  return r;
}

namespace {

// Set while a whole update draws: the list is erased in its background right after the frame,
// and its cells need no erasing of their own where their background is the list's.
bool fullUpdate_ = false;
// True only while DrawList runs DrawCells(true). In a partial redraw it is false, so there each
// cell erases itself.
bool listFresh_ = false;

const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// Also false before gGlobals exists. SetFore and SetBack then do nothing, and the port keeps the
// colours it has.
bool Colour() { return gGlobals && gGlobals->colourAvailable; }

void SetFore(const RGBColor& c) {
  if (Colour()) SetForeColorRGB(&c);
}
void SetBack(const RGBColor& c) {
  if (Colour()) SetBackColorRGB(&c);
}

// Saves both colours for a scope and gives them back.
class SavedColours {
 public:
  // Covers the two colours only; pen, clip and text settings stay as the drawing leaves them.
  SavedColours() { SaveColors(&fore_, &back_); }
  ~SavedColours() { RestoreColors(&fore_, &back_); }
  SavedColours(const SavedColours&) = delete;
  SavedColours& operator=(const SavedColours&) = delete;

 private:
  RGBColor fore_{0, 0, 0};
  RGBColor back_{0xFFFF, 0xFFFF, 0xFFFF};
};

// A line of the 1 x 1 pen from (h1, v1) to (h2, v2); straight lines are painted as the thin
// rectangles they cover, which is what the pen would paint, in one call.
void PenLine(int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
  // Right and bottom edges of a rectangle are exclusive, hence the + 1: a line from h 3 to h 7 at
  // v 5 becomes left 3, right 8, top 5, bottom 6, five pixels.
  if (h1 == h2 || v1 == v2) {
    ShortRect r{std::min(v1, v2), std::min(h1, h2), int16_t(std::max(v1, v2) + 1),
                int16_t(std::max(h1, h2) + 1)};
    PaintRectWithPen(&r);
    // Leaves the pen where DrawLineTo would have left it.
    MovePenTo(h2, v2);
    return;
  }
  MovePenTo(h1, v1);
  DrawLineTo(h2, v2);
}

void SolidLine(int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
  ResetPen();
  SetFore(kBlack);
  PenLine(h1, v1, h2, v2);
}

// The second ResetPen keeps the pattern out of later frames and lines. The foreground colour stays
// set, so callers hold a SavedColours.
void PatternLine(const Pattern& p, const RGBColor& colour, int16_t h1, int16_t v1, int16_t h2,
                 int16_t v2) {
  ResetPen();
  SetPenPattern(&p);
  SetFore(colour);
  PenLine(h1, v1, h2, v2);
  ResetPen();
}

// The exclusive right edge: the first pixel after the column, which is where a column line to its
// right is drawn.
int16_t ColumnRight(int16_t c) { return int16_t(gArea->columnLeft[c] + Columns()[c].width); }

// With one locked column, firstScrollColumn 3 and widths of 40 and 60 for columns 1 and 2, the
// result is 100. Columns() must not be null here; DrawBand and DrawCells check it first.
int32_t ScrollOffset() {
  // Edges of scrolling columns start at the locked boundary; the columns before
  // firstScrollColumn moved out by the sum of their widths.
  int32_t w = 0;
  ColumnRecord* c = Columns();
  for (int16_t i = gArea->lockedColumns; i < gArea->firstScrollColumn && i <= gArea->lastColumn; ++i)
    w += c[i].width;
  return w;
}

// With multiple selection the rows are bits in a block; a row beyond the end of the block counts
// as not selected. Row 17 lies in byte 2, so the block needs at least 3 bytes. Otherwise only
// currentRow can be selected.
bool RowSelected(int16_t row) {
  if (gArea->multipleRows) {
    if (!gArea->rowSelection) return false;
    int32_t size = GetRelocatableBlockSize(gArea->rowSelection);
    if (row < 0 || row / 8 >= size) return false;
    return TestBit(BlockData(gArea->rowSelection), row);
  }
  return row == gArea->currentRow;
}

// Cell mode 2: bit row x displayed columns + column, numbered from the top bit.
bool CellSelected(int16_t row, int16_t column) {
  // With 5 columns, row 2, column 3 is bit 13, in byte 1. The product is taken in 32 bits, as rows
  // times columns can exceed 16, and a bit past the end of the block reads as not selected.
  if (!gArea->cellSelection || row < 0 || column < 0) return false;
  int32_t bit = int32_t(row) * gArea->columnCount + column;
  if (bit / 8 >= GetRelocatableBlockSize(gArea->cellSelection)) return false;
  return TestBit(BlockData(gArea->cellSelection), bit);
}

bool RowVisible(int16_t row) {
  return row >= gArea->firstVisibleRow && row <= gArea->lastVisibleRow && row <= gArea->lastRow;
}

// With the list top at 20, rows 16 high and row 10 first, row 12 starts at 52. A row above the
// first visible one gets a top above the list.
int16_t RowTop(int16_t row) {
  return int16_t(gArea->listRect.top + int32_t(gArea->rowHeight) * (row - gArea->firstVisibleRow));
}

// Header and footer share this; `header` picks the fields.
void DrawBand(bool header) {
  ListAreaRecord& a = *gArea;
  ColumnRecord* c = Columns();
  if (!c) return;
  SavedColours saved;
  const ShortRect& band = header ? a.headerRect : a.footerRect;
  ShortRect er = band;
  // The band's background runs 15 pixels on over the vertical bar's strip. The footer does so only
  // if the horizontal bar is shown or there is no width box.
  bool extend = header ? a.verticalBarShown != 0
                       : (a.verticalBarShown && (a.horizontalBarShown || !a.widthBox));
  if (extend) er.right = int16_t(er.right + 15);
  SetBack(header ? a.headerBackground : a.footerBackground);
  ResetClipToPort();
  EraseRectArea(&er);
  // A negative result of NextVisibleColumn ends the walk as well as passing the last visible
  // column does.
  for (int16_t col = a.firstVisibleColumn; col >= 0 && col <= a.lastVisibleColumn;
       col = NextVisibleColumn(col)) {
    if (a.scrolledOut[col]) continue;
    const ColumnRecord& r = c[col];
    ShortRect cell{band.top, a.columnLeft[col], band.bottom, ColumnRight(col)};
    // The last visible column takes all the room up to the list's right edge, whatever its own
    // width, so its text is aligned within that space.
    if (col == a.lastVisibleColumn) cell.right = a.listRect.right;
    SetListClip(cell);
    // A cell of 5 pixels or less gets no text, but its separator is still drawn below.
    if (cell.right - cell.left > 5) {
      if (header) {
        int16_t style = r.headerStyle;
        // Exclusive-or flips the bit of value 4, so the sorted column's header differs from its
        // set style whether or not that style already has the bit. A single column gets no such
        // mark.
        if (col == a.sortedColumn && a.columnCount > 1) style = int16_t(style ^ 4);
        SetTextFont(r.headerFont);
        SetTextSize(r.headerSize);
        SetTextStyle(style);
        SetFore(r.headerColour);
        // Shows the column's width in place of its header text, as a single line whatever
        // headerLines says.
        if (a.widthNumbers) {
          uint8_t number[256];
          NumberToDecimalString(r.width, number);
          PlaceText(number + 1, number[0], cell, r.headerAlign, a.headerBaseline, a.headerInset, 1);
        } else {
          PlaceText(r.headerText + 1, r.headerText[0], cell, r.headerAlign, a.headerBaseline,
                    a.headerInset, a.headerLines);
        }
      } else {
        SetTextFont(r.footerFont);
        SetTextSize(r.footerSize);
        SetTextStyle(r.footerStyle);
        SetFore(r.footerColour);
        PlaceText(r.footerText + 1, r.footerText[0], cell, r.footerAlign, a.footerBaseline,
                  a.footerInset, a.footerLines);
      }
    }
    // The cell clip has to go first: a patterned column line lies at x + 1, just outside the cell.
    ResetClipToPort();
    if (col != a.lastVisibleColumn && band.bottom > band.top) {
      int16_t x = int16_t(ColumnRight(col) - 1);
      if (a.columnLines) {
        // Only scrolling columns shift the pattern, so the line moves along with its column; lines
        // of locked columns keep phase 0.
        Pattern p = ShiftedPattern(a.columnLinePattern, col >= a.lockedColumns ? ScrollOffset() : 0, 0);
        PatternLine(p, a.columnLineColour, int16_t(x + 1), band.top, int16_t(x + 1),
                    int16_t(band.bottom - 1));
      } else {
        SolidLine(x, band.top, x, int16_t(band.bottom - 1));
      }
    }
  }
  if (band.bottom > band.top) {
    // The line between locked and scrolling columns. If the first scrolling column starts at the
    // list's left edge, x falls one pixel outside and nothing is drawn.
    int16_t x = int16_t(a.columnLeft[a.firstScrollColumn] - 1);
    if (x >= a.listRect.left) SolidLine(x, band.top, x, int16_t(band.bottom - 1));
  }
  ResetClipToPort();
}

// Draws the row and column lines inside box. `cols` holds the columns chosen by DrawCells, so a
// partial redraw touches just the lines it needs.
void DrawGrid(const ShortRect& box, int16_t firstRow, int16_t lastRow,
              const int16_t* cols, int ncols) {
  ListAreaRecord& a = *gArea;
  int16_t boundary = std::max(a.columnLeft[a.firstScrollColumn], a.listRect.left);
  // Pixels of content above the first visible row, used as the vertical pattern phase: rows 15
  // high with row 3 first give 45, a shift of 5 in the 8-pixel pattern.
  int32_t dv = int32_t(a.rowHeight) * a.firstVisibleRow;
  int32_t dh = ScrollOffset();
  // Two passes: the locked columns, then the scrolling ones, each with its own phase.
  for (int pass = 0; pass < 2; ++pass) {
    ShortRect part = box;
    if (pass == 0) part.right = std::min(part.right, boundary);
    else part.left = std::max(part.left, boundary);
    // Empty when box lies wholly on the other side of the boundary.
    if (RectIsEmpty(&part)) continue;
    SetListClip(part);
    int32_t ph = pass == 0 ? 0 : dh;
    if (a.rowLines) {
      Pattern p = ShiftedPattern(a.rowLinePattern, ph, dv);
      int16_t last = lastRow;
      // With nothing to scroll vertically, the row lines go on through the empty slots below the
      // data: a list 160 high with rows of 16 has 10 slots, so from row 0 the lines run to row 9.
      if (a.verticalBarMax == 0) {
        int32_t slots = a.rowHeight > 0 ? (a.listRect.bottom - a.listRect.top) / a.rowHeight : 0;
        last = int16_t(std::max<int32_t>(last, a.firstVisibleRow + slots - 1));
      }
      for (int16_t r = firstRow; r <= last; ++r) {
        if (r == a.lastRow) continue;
        // The line takes the bottom pixel of the row; DrawCells and HighlightCell make their
        // rectangles one pixel shorter to spare it.
        int16_t y = int16_t(RowTop(r) + a.rowHeight - 1);
        if (y < box.top || y >= box.bottom) continue;
        PatternLine(p, a.rowLineColour, a.listRect.left, y, int16_t(a.listRect.right - 1), y);
      }
    }
    if (a.columnLines) {
      Pattern p = ShiftedPattern(a.columnLinePattern, ph, dv);
      for (int k = 0; k < ncols; ++k) {
        int16_t c = cols[k];
        // A column line takes the first pixel of its column, which cells leave free. Column 0 has
        // none.
        if (c == 0 || a.scrolledOut[c]) continue;
        int16_t x = a.columnLeft[c];
        PatternLine(p, a.columnLineColour, x, a.listRect.top, x, int16_t(a.listRect.bottom - 1));
      }
    }
  }
  ResetClipToPort();
}

}  // namespace

Pattern ShiftedPattern(const Pattern& p, int32_t dh, int32_t dv) {
  Pattern out;
  // The double remainder brings negative offsets into 0 to 7 too: -3 gives 5.
  int sh = int(((dh % 8) + 8) % 8);
  int sv = int(((dv % 8) + 8) % 8);
  for (int r = 0; r < 8; ++r) {
    // Rows wrap round vertically, then each is rotated left. With sh 3 the row 0x80 becomes 0x04:
    // its pixel 0 now appears at pixel 5, since 5 + 3 wraps to 0.
    uint8_t row = p.bits[(r + sv) % 8];
    // Bit 7 is the leftmost pixel: pixel x of the result is pixel x + sh of the row.
    out.bits[r] = uint8_t(((row << sh) | (row >> ((8 - sh) % 8))) & 0xFF);
    if (sh == 0) out.bits[r] = row;
  }
  return out;
}

void DrawFrameLines(const ShortRect& rect) {
  ListAreaRecord& a = *gArea;
  SavedColours saved;
  ResetClipToPort();
  // Reaches below the footer by 15 pixels when the horizontal bar is shown, so that strip is
  // erased as well.
  ShortRect er{rect.top, rect.left, int16_t(a.footerRect.bottom + (a.horizontalBarShown ? 15 : 0)),
               rect.right};
  SetBack(kWhite);
  // The list's own rectangle is erased by the list drawing that follows in the same update, in
  // its background: only the frame around it is erased here.
  const ShortRect& l = a.listRect;
  if (RectIsEmpty(&l) || !fullUpdate_) {
    EraseRectArea(&er);
  } else {
    // Above, below, left and right of the list. The side strips span only the list's height, so
    // the four do not overlap; each is then cut to the area to erase.
    ShortRect strips[4] = {{er.top, er.left, l.top, er.right},
                           {l.bottom, er.left, er.bottom, er.right},
                           {l.top, er.left, l.bottom, l.left},
                           {l.top, l.right, l.bottom, er.right}};
    for (const ShortRect& s : strips) {
      ShortRect c = Intersect(s, er);
      if (!RectIsEmpty(&c)) EraseRectArea(&c);
    }
  }
  int16_t right = int16_t(rect.right - 1);
  if (!a.headersHidden) SolidLine(rect.left, a.headerRect.bottom, right, a.headerRect.bottom);
  SolidLine(rect.left, a.listRect.bottom, a.horizontalBar ? right : a.listRect.right,
            a.listRect.bottom);
  if (a.footerShown) SolidLine(rect.left, a.footerRect.bottom, right, a.footerRect.bottom);
  if (a.widthBox && !RectIsEmpty(&a.widthBoxRect)) {
    // Left edge, top edge, then a diagonal from top right to bottom left, the one line here that
    // PenLine draws with the pen itself.
    const ShortRect& b = a.widthBoxRect;
    SolidLine(int16_t(b.left - 1), int16_t(b.top - 1), int16_t(b.left - 1), int16_t(b.bottom - 1));
    SolidLine(int16_t(b.left - 1), int16_t(b.top - 1), int16_t(b.right - 1), int16_t(b.bottom - 1));
    SolidLine(int16_t(b.right - 1), b.top, int16_t(b.left - 1), int16_t(b.bottom - 1));
  }
  if (!RectIsEmpty(&a.lockHandleRect)) {
    SetFore(kBlack);
    PaintRectWithPen(&a.lockHandleRect);
  }
}

// Draws outside rect, which is why the clip is opened to the port. Style 1 puts a one-pixel ring
// directly around the inner frame; style 2 puts a two-pixel ring with a one-pixel gap.
void DrawFocusFrame(const ShortRect& rect) {
  ListAreaRecord& a = *gArea;
  SavedColours saved;
  ResetClipToPort();
  ShortRect f{rect.top, rect.left, int16_t(a.footerRect.bottom + (a.horizontalBarShown ? 15 : 0)),
              int16_t(rect.right - 1)};
  if (a.headersHidden) f.top = int16_t(f.top + 1);
  ResetPen();
  if (a.focusFrame == 1 || a.focusFrame == 2) {
    int16_t grow = a.focusFrame == 1 ? 2 : 4;
    int16_t pen = a.focusFrame == 1 ? 1 : 2;
    ShortRect g = f;
    InsetRectBy(&g, int16_t(-grow), int16_t(-grow));
    SetPenSize(pen, pen);
    // Without focus the ring is painted white instead of skipped, which wipes out the ring left
    // from when the area had focus.
    SetFore(a.hasFocus ? kBlack : kWhite);
    // SetFore does nothing without colour, so black or white is chosen by number here.
    if (!Colour()) SetForeColorNumber(a.hasFocus ? kBasicBlack : kBasicWhite);
    FrameRectangle(&g);
    ResetPen();
  }
  // The inner one-pixel frame is black with or without focus, and is drawn for every focusFrame
  // value.
  ShortRect g = f;
  InsetRectBy(&g, -1, -1);
  SetFore(kBlack);
  FrameRectangle(&g);
}

void DrawHeader() {
  if (gArea->headersHidden) return;
  DrawBand(true);
}

void DrawFooter() {
  if (!gArea->footerShown) return;
  DrawBand(false);
}

void DrawList() {
  SavedColours saved;
  ResetClipToPort();
  SetBack(gArea->listBackground);
  EraseRectArea(&gArea->listRect);
  // Set only after the erase, and cleared once DrawCells returns, since the skipped cell erasing
  // relies on a list just filled with its background.
  listFresh_ = true;
  DrawCells(true);
  listFresh_ = false;
}

// Draws all visible rows, or with `full` false those that touch the bounds of updateRegion. The
// order matters: grid, then for each row its cells, the space right of them, and last the row
// highlight.
void DrawCells(bool full) {
  ListAreaRecord& a = *gArea;
  ColumnRecord* c = Columns();
  if (!c || a.rowCount <= 0 || a.columnCount <= 0 || a.rowHeight < 1) return;
  SavedColours saved;
  ShortRect box = a.listRect;
  int16_t firstRow = a.firstVisibleRow;
  int16_t lastRow = std::min(a.lastVisibleRow, a.lastRow);
  if (!full) {
    ShortRect b;
    GetRegionBounds(a.updateRegion, &b);
    box = Intersect(b, a.listRect);
    if (RectIsEmpty(&box)) return;
    // With the list top at 100, rows 20 high and row 5 first, bounds from 130 to 171 give r0 = 1,
    // so box.top moves up to 120 and firstRow is 6. The last pixel, 170, lies in row 8, which
    // becomes lastRow.
    int32_t r0 = (box.top - a.listRect.top) / a.rowHeight;
    box.top = int16_t(a.listRect.top + r0 * a.rowHeight);
    firstRow = int16_t(r0 + a.firstVisibleRow);
    int32_t r1 = (box.bottom - 1 - a.listRect.top) / a.rowHeight + a.firstVisibleRow;
    lastRow = int16_t(std::min<int32_t>(r1, a.lastRow));
  }
  // The columns to draw, in display order.
  int16_t cols[256];
  int ncols = 0;
  for (int16_t col = a.firstVisibleColumn; col >= 0 && col <= a.lastVisibleColumn;
       col = NextVisibleColumn(col)) {
    if (!full) {
      // Finds the column under the box's left edge. With left edges 0, 50, 110 and 180 and
      // box.left 120, the first two are skipped because the next one also starts at or before 120,
      // and the third is kept.
      int16_t next = NextVisibleColumn(col);
      bool startsLeftOfBox = a.columnLeft[col] <= box.left;
      bool nextAlsoLeft = next >= 0 && next <= a.lastVisibleColumn && !a.scrolledOut[next] &&
                          a.columnLeft[next] <= box.left;
      if (startsLeftOfBox && nextAlsoLeft) continue;   // a later one starts at or left of it
      if (a.columnLeft[col] >= box.right) break;
    }
    if (ncols < 256) cols[ncols++] = col;
  }
  if (a.rowLines || a.columnLines) DrawGrid(box, firstRow, lastRow, cols, ncols);
  {
    SetListClip(box);
    // If x falls left of the list, the clip to box keeps the line from showing.
    int16_t x = int16_t(a.columnLeft[a.firstScrollColumn] - 1);
    SolidLine(x, a.listRect.top, x, int16_t(a.listRect.bottom - 1));
  }
  // columnLeft has one entry past the last column: the right edge of the columns as displayed.
  int16_t displayedRight = int16_t(a.columnLeft[a.lastColumn + 1]);
  for (int16_t row = firstRow; row <= lastRow; ++row) {
    int16_t top = RowTop(row);
    for (int k = 0; k < ncols; ++k) {
      int16_t col = cols[k];
      if (a.scrolledOut[col]) continue;
      ShortRect cell{top, a.columnLeft[col], int16_t(top + a.rowHeight), ColumnRight(col)};
      // Cells are cut to the list, never to the part being redrawn: a cell drawn after a scroll
      // places its text as a full draw does, and the clip keeps it inside the box.
      if (cell.left < a.listRect.left) cell.left = a.listRect.left;
      else if (a.columnLines) cell.left = int16_t(cell.left + 1);
      // The last locked column gives up its last pixel to the boundary line drawn above.
      if (cell.right > a.listRect.right) cell.right = a.listRect.right;
      else if (col == a.lockedColumns - 1) cell.right = int16_t(cell.right - 1);
      if (a.rowLines) cell.bottom = int16_t(cell.bottom - 1);
      ShortRect clip = Intersect(cell, box);
      if (RectIsEmpty(&clip)) continue;
      SetListClip(clip);
      // Must come before the background is read back below, as that check needs the colour this
      // cell is drawn on.
      SetCellDrawingState(col, row);
      bool plain = false;
      // Erasing is skipped only if the list was just erased and the port's background equals the
      // list's. Without colour, white stands for the port's background.
      if (listFresh_) {
        RGBColor back{0xFFFF, 0xFFFF, 0xFFFF};
        if (Colour()) GetBackColorRGB(&back);
        plain = std::memcmp(&back, &a.listBackground, sizeof back) == 0;
      }
      if (!plain) EraseRectArea(&cell);
      if (cell.right - cell.left > 4) RenderCell(row, col, cell);
      // Mode 1 marks the one current cell, mode 2 the cells whose bits are set. Inverting has to
      // follow the erasing and the text, or they would paint over it.
      if ((a.cellMode == 1 && row == a.currentCellRow && col == a.currentCellColumn) ||
          (a.cellMode == 2 && CellSelected(row, col))) {
        HighlightCell(col, row);
        SetListClip(clip);
      }
    }
    // Space right of the last column belongs to no cell. The list's background is set again, as a
    // cell may have left its own, and the row line's pixel is spared.
    if (displayedRight < box.right) {
      ShortRect rest{top, std::max(displayedRight, box.left), int16_t(top + a.rowHeight), box.right};
      if (a.rowLines) rest.bottom = int16_t(rest.bottom - 1);
      SetListClip(box);
      SetBack(a.listBackground);
      EraseRectArea(&rest);
    }
    // Comes after the strip to the right is erased, because HighlightRow inverts that strip too.
    // The clip to box limits the inversion to pixels just redrawn.
    if (a.cellMode == 0 && RowSelected(row)) {
      SetListClip(box);
      HighlightRow(row);
    }
  }
  ResetClipToPort();
}

// Inverts, so a second call on the same cell takes the highlight away. The rectangle leaves out
// the grid lines and the locked boundary, and the inversion obeys whatever clip the caller has
// set.
void HighlightCell(int16_t column, int16_t row) {
  ListAreaRecord& a = *gArea;
  if (column < a.firstVisibleColumn || column > a.lastVisibleColumn || column < 0) return;
  if (a.scrolledOut[column] || !RowVisible(row)) return;
  int16_t top = RowTop(row);
  ShortRect r{top, a.columnLeft[column], int16_t(top + a.rowHeight), ColumnRight(column)};
  if (a.columnLines) r.left = int16_t(r.left + 1);
  if (r.right > a.listRect.right) r.right = a.listRect.right;
  if (column == a.lockedColumns - 1) r.right = int16_t(r.right - 1);
  if (a.rowLines) r.bottom = int16_t(r.bottom - 1);
  SetBack(a.listBackground);
  InvertRectArea(&r);
}

void HighlightRow(int16_t row) {
  ListAreaRecord& a = *gArea;
  if (a.hideHighlight || !RowVisible(row) || !Columns()) return;
  for (int16_t col = a.firstVisibleColumn; col >= 0 && col <= a.lastVisibleColumn;
       col = NextVisibleColumn(col))
    HighlightCell(col, row);
  // Carries the highlight on from the last column to the list's right edge, so the whole row looks
  // selected.
  int16_t displayedRight = a.columnLeft[a.lastColumn + 1];
  if (displayedRight < a.listRect.right) {
    int16_t top = RowTop(row);
    ShortRect rest{top, displayedRight, int16_t(top + a.rowHeight - (a.rowLines ? 1 : 0)),
                   a.listRect.right};
    InvertRectArea(&rest);
  }
}

// Call with the scroll fields of gArea already at the new position: the uncovered part is redrawn
// from them. ScrollRect moves the pixels and leaves that part in updateRegion, whose bounds
// DrawCells(false) then uses.
void ScrollAndRedraw(const ShortRect& rect, int16_t dh, int16_t dv) {
  SavedColours saved;
  ResetClipToPort();
  SetBack(gArea->listBackground);
  ScrollRect(&rect, dh, dv, gArea->updateRegion);
  // The bands follow the columns, so only a horizontal scroll changes them.
  if (dh != 0) {
    DrawHeader();
    DrawFooter();
  }
  DrawCells(false);
}

// The frame step comes first because it erases the areas of the header and footer. fullUpdate_
// covers just that step, which may leave the list unerased since DrawList ends the sequence.
void DrawWholeArea(const ShortRect& rect) {
  fullUpdate_ = true;
  DrawFrameLines(rect);
  fullUpdate_ = false;
  DrawFocusFrame(rect);
  DrawHeader();
  DrawFooter();
  gArea->drawPort = GetCurrentDrawingPort();
  DrawList();
}

void DrawDesignView(const ShortRect& rect, const uint8_t* name) {
  RGBColor fore, back;
  SaveColors(&fore, &back);
  ResetClipToPort();
  ResetPen();
  uint8_t geneva[] = "\x06geneva";
  int16_t font = 0;
  FontNumberFromName(geneva, &font);
  SetTextFont(font);
  SetTextSize(9);
  SetTextStyle(0);
  SetForeColorRGB(&kBlack);
  SetBackColorRGB(&kWhite);
  EraseRectArea(&rect);
  uint8_t number[256];
  // A ruler along the top: a tick every 10 pixels, longer at each 50, with the distance from the
  // left edge centred under the long ones except at 0.
  for (int32_t x = 0; rect.left + x < rect.right; x += 10) {
    int16_t h = int16_t(rect.left + x);
    bool big = x % 50 == 0;
    MovePenTo(h, rect.top);
    DrawLineTo(h, int16_t(rect.top + (big ? 5 : 2)));
    if (big && x > 0) {
      NumberToDecimalString(x, number);
      MovePenTo(int16_t(h - PascalStringWidth(number) / 2), int16_t(rect.top + 17));
      DrawPascalString(number);
    }
  }
  uint8_t line[256];
  // Appends to the Pascal string in `line`, whose first byte is its length; text beyond 255
  // characters is cut. line[0] must be set to 0 before the first call.
  auto add = [&](const char* s, size_t n) {
    size_t room = 255 - line[0];
    n = std::min(n, room);
    std::memcpy(line + 1 + line[0], s, n);
    line[0] = uint8_t(line[0] + n);
  };
  line[0] = 0;
  add(reinterpret_cast<const char*>(name + 1), name[0]);
  add("  w: ", 5);
  NumberToDecimalString(rect.right - rect.left, number);
  add(reinterpret_cast<const char*>(number + 1), number[0]);
  add(", h: ", 5);
  NumberToDecimalString(rect.bottom - rect.top, number);
  add(reinterpret_cast<const char*>(number + 1), number[0]);
  MovePenTo(int16_t(rect.left + 5), int16_t(rect.top + 29));
  DrawPascalString(line);
  static const char* const kLines[3] = {"Gridmere\xAA list area, edition 1, version 1.0",
                                        "Host arrays and fields as a scrolling grid.",
                                        "Shown here while the form is edited."};
  for (int i = 0; i < 3; ++i) {
    line[0] = 0;
    add(kLines[i], std::strlen(kLines[i]));
    MovePenTo(int16_t(rect.left + 5), int16_t(rect.top + 42 + 11 * i));
    DrawPascalString(line);
  }
  // Mock scroll bars, left out where the area is too small for them.
  if (rect.right - rect.left > 150 && rect.bottom - rect.top > 80) {
    Pattern gray;
    GetStandardPattern(2, &gray);
    ShortRect v{int16_t(rect.top + 1), int16_t(rect.right - 16), int16_t(rect.bottom - 15),
                int16_t(rect.right - 1)};
    ShortRect h{int16_t(rect.bottom - 16), int16_t(rect.left + 1), int16_t(rect.bottom - 1),
                int16_t(rect.right - 15)};
    for (const ShortRect* bar : {&v, &h}) {
      bool vertical = bar == &v;
      FillRectWithPattern(bar, &gray);
      FrameRectangle(bar);
      ShortRect a1 = *bar, a2 = *bar, thumb = *bar;
      if (vertical) {
        a1.bottom = int16_t(a1.top + 16);
        a2.top = int16_t(a2.bottom - 16);
        thumb.top = a1.bottom;
        thumb.bottom = int16_t(thumb.top + 17);
      } else {
        a1.right = int16_t(a1.left + 16);
        a2.left = int16_t(a2.right - 16);
        thumb.left = a1.right;
        thumb.right = int16_t(thumb.left + 17);
      }
      for (const ShortRect* arrow : {&a1, &a2}) {
        EraseRectArea(arrow);
        FrameRectangle(arrow);
        int16_t cx = int16_t((arrow->left + arrow->right) / 2);
        int16_t cy = int16_t((arrow->top + arrow->bottom) / 2);
        bool first = arrow == &a1;
        ShortPoint pts[4];
        if (vertical) {
          // The sign of d turns the triangle: -4 puts the tip above the centre and the base below
          // it, 4 the reverse. For the horizontal bar the same values point left and right.
          int16_t d = first ? -4 : 4;
          pts[0] = {int16_t(cy + d), cx};
          pts[1] = {int16_t(cy - d), int16_t(cx - 4)};
          pts[2] = {int16_t(cy - d), int16_t(cx + 4)};
        } else {
          int16_t d = first ? -4 : 4;
          pts[0] = {cy, int16_t(cx + d)};
          pts[1] = {int16_t(cy - 4), int16_t(cx - d)};
          pts[2] = {int16_t(cy + 4), int16_t(cx - d)};
        }
        // Repeats the first point so that the framed outline closes.
        pts[3] = pts[0];
        PolygonHandle poly = NewPolygon(pts, 4);
        if (poly) {
          FramePolygon(poly);
          FreePolygon(poly);
        }
      }
      EraseRectArea(&thumb);
      FrameRectangle(&thumb);
    }
  }
  // Drawn last, so the border lies over the ruler ticks and the edges of the bars.
  FrameRectangle(&rect);
  RestoreColors(&fore, &back);
}

}  // namespace gridmere
