/*
 * Computes where everything in the list area lies and keeps that geometry true while it scrolls.
 * LayoutArea rebuilds it from fonts, formats, widths and counts, always from an unscrolled state,
 * and then puts the saved scroll position back through ScrollRows and ScrollColumns. The column
 * edges in columnLeft are the shared state: hit testing, scroll limits and the lock handle read
 * them, and ScrollColumns shifts them. ScrollBy adds the redraw to a scroll, while the two scroll
 * functions it calls change only state, cached records and bar values.
 */
#include "area/layout.h"

#include <algorithm>
#include <cstring>

#include "area/cells.h"
#include "area/drawing.h"
#include "area/field_mode.h"
#include "area/sort.h"
#include "cell_text.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "list_host.h"

namespace gridmere {

namespace {

// Holds a result at the 16-bit limit, so that a very wide or tall list does not wrap round to a
// negative coordinate.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

// Leaves the port set to this font, size and style; ascent may be null.
int16_t LineHeightOf(int16_t font, int16_t size, int16_t style, int16_t* ascent) {
  SetTextFont(font);
  SetTextSize(size);
  SetTextStyle(style);
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  if (ascent) *ascent = m.ascent;
  return int16_t(m.ascent + m.descent + m.leading);
}

int16_t ListWidth() { return int16_t(gArea->listRect.right - gArea->listRect.left); }

// Creates, moves or removes one scroll bar.
void PlaceBar(ControlRef* bar, bool shown, const ShortRect& r, int32_t refCon) {
  WindowRef w = AreaWindow();
  if (!shown) {
    if (*bar) FreeControl(*bar);
    *bar = 0;
    return;
  }
  // A handle that is no longer a valid control is forgotten without being freed, and a new bar is
  // made. That bar starts invisible with an empty range, which SetBar fills in afterwards; nothing
  // here shows a new or moved bar.
  if (*bar && !IsValidControl(*bar)) *bar = 0;
  if (!*bar) {
    static const uint8_t kNoTitle[1] = {0};
    if (w) *bar = NewControlInWindow(w, &r, kNoTitle, false, 0, 0, 0, kControlScrollBar, refCon);
    return;
  }
  ShortRect now;
  GetControlRect(*bar, &now);
  if (!RectsEqual(&now, &r)) {
    HideControl(*bar);
    MoveControlTo(*bar, r.left, r.top);
    ResizeControl(*bar, int16_t(r.right - r.left), int16_t(r.bottom - r.top));
  }
}

void SetBar(ControlRef bar, int16_t max, int16_t value) {
  if (!bar) return;
  // The maximum goes first, because a control holds its value within its range: with an old
  // maximum of 0, a value of 5 would end as 0.
  SetControlMaximum(bar, max);
  SetControlValue(bar, value);
}

}  // namespace

WindowRef AreaWindow() { return gArea && gArea->window ? WindowOfPort(gArea->window) : 0; }

void InvalidateAreaRect(const ShortRect& r) {
  WindowRef w = AreaWindow();
  if (w) AddWindowRectToUpdate(w, &r);
}

void RedrawArea(bool relayout) {
  ShortRect r = gArea->areaRect;
  // The negative inset grows the rectangle by 4 pixels on each side, to repaint what is drawn just
  // outside the area too. A relayout is only marked as pending here, not run.
  InsetRectBy(&r, -4, -4);
  InvalidateAreaRect(r);
  if (relayout) gArea->relayoutPending = 1;
}

int16_t DefaultAlignment(int16_t column) {
  switch (gArea->arrayInfo[column].type) {
    case kListReal:
    case kListDouble:
    case kListInteger:
    case kListLongint:
    case kListDate: return 3;
    default: return 1;
  }
}

// Measures one sample cell, the header and the footer, each in its own font, and answers the
// widest. Numbers, times and dates use a fixed long value in place of the data, so the width does
// not depend on the rows. Strings and texts are compared by length in bytes, and just the longest
// is measured in pixels. The port keeps the last font set.
int16_t AutoColumnWidth(int16_t column, int16_t rows) {
  ColumnRecord& col = Columns()[column];
  const ColumnArrayInfo& info = gArea->arrayInfo[column];
  SetTextFont(col.listFont);
  SetTextSize(col.listSize);
  SetTextStyle(col.listStyle);
  int32_t sample = 30;
  uint8_t text[256];
  if (rows > 0) {
    switch (info.type) {
      case kListReal:
      case kListDouble:
        FormatRealValue(444333.333444, col.format, text);
        sample = PascalStringWidth(text) + 14;
        break;
      case kListInteger:
        FormatIntegerValue(-32768, col.format, text);
        sample = PascalStringWidth(text) + 14;
        break;
      case kListLongint:
        if (IsTimeFormat(kListLongint, col.format)) {
          FormatLongintValue(45030, col.format, text);
          sample = PascalStringWidth(text);
        } else {
          FormatLongintValue(int32_t(-2147483647 - 1), col.format, text);
          sample = PascalStringWidth(text) + 14;
        }
        break;
      case kListDate:
        FormatDateValue(DateValue{24, 9, 1958}, DateFormatNumber(col.format), text);
        sample = PascalStringWidth(text);
        break;
      case kListText: {
        // Starting below zero lets an empty text, of length 0, be chosen too.
        int32_t best = -1;
        int16_t bestRow = -1;
        for (int16_t r = 0; r < rows; ++r) {
          int32_t length;
          TextCellBlock(r, column, &length);
          if (length > best) {
            best = length;
            bestRow = r;
          }
        }
        int32_t length = 0;
        BlockHandle h = bestRow >= 0 ? TextCellBlock(bestRow, column, &length) : 0;
        if (h) {
          // The block is held in place while its bytes are measured; the measuring call takes a
          // 16-bit count, hence the limit of 32767.
          BlockLock lock(h);
          sample = TextBytesWidth(lock.bytes(), 0, int16_t(std::min<int32_t>(length, 32767)));
        } else {
          sample = 30;
        }
        break;
      }
      case kListPicture: {
        sample = 0;
        for (int16_t r = 0; r < rows; ++r) {
          ShortRect f;
          BlockHandle p = PictureCell(r, column);
          if (p && GetPictureFrame(p, &f) == kNoErr) sample = std::max<int32_t>(sample, f.right - f.left);
        }
        break;
      }
      case kListString: {
        int best = -1;
        int16_t bestRow = 0;
        for (int16_t r = 0; r < rows; ++r) {
          int32_t k = CellElementIndex(r);
          // The element index is a ring slot in field mode, so it is checked against the array
          // before the length byte is read.
          if (!info.data || k >= info.elements || info.elementWidth < 1) break;
          int n = info.data[int64_t(k) * info.elementWidth];
          if (n > best) {
            best = n;
            bestRow = r;
          }
        }
        CellText(bestRow, column, text);
        sample = PascalStringWidth(text);
        break;
      }
      case kListBoolean:
        sample = std::max(PascalStringWidth(BooleanTrueText(col.format)),
                          PascalStringWidth(BooleanFalseText(col.format)));
        break;
      default:
        break;
    }
  }
  // With the list inset at 3, a sample of 50 gives 63, or 83 in entry modes 2 and 3.
  int32_t listWidth = gArea->listInset + sample + 10;
  if (col.entryMode == 2 || col.entryMode == 3) listWidth += 20;
  int32_t headerWidth = 0;
  if (!gArea->headersHidden) {
    SetTextFont(col.headerFont);
    SetTextSize(col.headerSize);
    SetTextStyle(col.headerStyle);
    headerWidth = PascalStringWidth(col.headerText) + gArea->headerInset + 10;
  }
  int32_t footerWidth = 0;
  if (gArea->footerShown) {
    SetTextFont(col.footerFont);
    SetTextSize(col.footerSize);
    SetTextStyle(col.footerStyle);
    footerWidth = PascalStringWidth(col.footerText) + gArea->footerInset + 10;
  }
  return Clamp16(std::max({listWidth, headerWidth, footerWidth}));
}

// Finds the largest scroll that still fills the list, walking left from the end until the columns
// from i on no longer fit. With five columns of 100 pixels, none locked and 250 of room, columns 3
// and 4 fit but 2 to 4 do not, so the answer is 3. firstScrollColumn must be set before the call,
// as the room is measured from its left edge.
int16_t MaxScrollColumns() {
  int32_t room = gArea->listRect.right - gArea->columnLeft[gArea->firstScrollColumn];
  int16_t last = int16_t(gArea->columnCount - 1);
  for (int16_t i = int16_t(gArea->columnCount - 2); i >= gArea->lockedColumns && i >= 0; --i) {
    if (gArea->columnLeft[last + 1] - gArea->columnLeft[i] > room)
      return int16_t(i - gArea->lockedColumns + 1);
  }
  return 0;
}

int16_t NextVisibleColumn(int16_t c) {
  int16_t n = int16_t(c + 1);
  if (n > gArea->lastColumn) return -1;
  // Scrolled-out columns lie together right after the locked ones, so meeting one means jumping to
  // the first scrolling column.
  if (gArea->scrolledOut[n]) return gArea->firstScrollColumn;
  return n;
}

int16_t LastVisibleColumn() {
  for (int16_t c = gArea->lastColumn; c >= 1; --c)
    if (gArea->columnLeft[c] < gArea->listRect.right) return c;
  return 0;
}

// Answers -4 left of the list and -3 right of it. Scrolled-out columns must be skipped, because
// their edges are shifted left underneath the locked ones. With edges 0, 50, 100, 200, two columns
// locked and one scrolled out, column 2 now starts at 0 and column 3 at 100; position 60 belongs
// to column 1, though column 2 would match first. Space after the last column counts as that
// column.
int16_t ColumnAt(ShortPoint p) {
  if (p.h <= gArea->listRect.left) return -4;
  if (p.h >= gArea->listRect.right) return -3;
  for (int16_t c = gArea->lastVisibleColumn; c >= gArea->firstVisibleColumn && c >= 0; --c)
    if (!gArea->scrolledOut[c] && gArea->columnLeft[c] <= p.h) return c;
  return gArea->firstVisibleColumn;
}

int16_t RowAt(int16_t v) {
  if (v <= gArea->listRect.top) return -2;
  if (v >= gArea->listRect.bottom) return -1;
  if (gArea->rowHeight < 1) return -1;
  // With the list top at 20, rows of 12 and row 5 first, position 50 gives 30 / 12 + 5 = 7. Space
  // below the last row answers the last row, which is -1 in an empty list.
  int32_t row = (v - gArea->listRect.top) / gArea->rowHeight + gArea->firstVisibleRow;
  return int16_t(std::min<int32_t>(row, gArea->lastRow));
}

// Answers how many columns may be locked: the first scrolling column must start at least 60 pixels
// before the right edge, and at least two columns stay unlocked. With edges 0, 100, 200, 300 and a
// right edge of 250, the limit is 190 and the answer 1.
int16_t MaxLockedColumns() {
  for (int16_t i = int16_t(gArea->lastColumn - 1); i >= 1; --i)
    if (gArea->columnLeft[i] <= gArea->listRect.right - 60) return i;
  return 0;
}

void ShiftColumnEdges(int16_t from, int16_t dx) {
  // Runs one past the last column, since that entry is the last column's right edge.
  for (int16_t i = from; i <= gArea->lastColumn + 1 && i < 256; ++i)
    gArea->columnLeft[i] = Clamp16(gArea->columnLeft[i] + dx);
}

void PlaceLockHandle() {
  ListAreaRecord& a = *gArea;
  RGBColor fore, back;
  SaveColors(&fore, &back);
  // The handle is erased at its old place before its rectangle moves, and the bar stays hidden
  // until it has its new place and range.
  EraseRectArea(&a.lockHandleRect);
  RestoreColors(&fore, &back);
  if (a.horizontalBar) HideControl(a.horizontalBar);
  a.lockHandleRect.left = int16_t(a.columnLeft[a.firstScrollColumn] - 1);
  a.lockHandleRect.right = a.lockDivider ? int16_t(a.lockHandleRect.left + 5) : a.lockHandleRect.left;
  if (a.horizontalBar) {
    MoveControlTo(a.horizontalBar, a.lockHandleRect.right, a.footerRect.bottom);
    ResizeControl(a.horizontalBar, int16_t(a.listRect.right + 1 - a.lockHandleRect.right), 16);
    // A different number of locked columns changes how far the rest can scroll.
    a.horizontalBarMax = MaxScrollColumns();
    SetControlMaximum(a.horizontalBar, a.horizontalBarMax);
  }
  ShortRect strip{a.footerRect.bottom, int16_t(a.listRect.left - 1), int16_t(a.footerRect.bottom + 16),
                  a.lockHandleRect.right};
  InvalidateAreaRect(strip);
  if (a.horizontalBar) ShowControl(a.horizontalBar);
}

int16_t FocusFrameStyle() {
  if (!gArea->hasFocus) return 1;
  if (gArea->focusFrame == 1) return 2;
  if (gArea->focusFrame == 2) return 4;
  return 1;
}

// Brings column target to the spot where the first scrolling column stood and answers the pixel
// shift, negative when going right. Edges 100 and 200 for the old and new column give -100. The
// target is held only to 0 to 255, so callers keep n within horizontalBarMax.
int16_t ScrollColumns(int16_t n) {
  if (n == 0) return 0;
  // With locked columns, column 0 stays the first visible one.
  if (gArea->lockedColumns == 0) gArea->firstVisibleColumn = int16_t(gArea->firstVisibleColumn + n);
  int16_t target = int16_t(std::clamp<int32_t>(gArea->firstScrollColumn + n, 0, 255));
  int16_t dx = int16_t(gArea->columnLeft[gArea->firstScrollColumn] - gArea->columnLeft[target]);
  gArea->firstScrollColumn = target;
  ShiftColumnEdges(gArea->lockedColumns, dx);
  gArea->lastVisibleColumn = LastVisibleColumn();
  for (int16_t c = gArea->lockedColumns; c <= gArea->lastColumn; ++c)
    gArea->scrolledOut[c] = c < gArea->firstScrollColumn ? 1 : 0;
  gArea->scrollColumns = int16_t(gArea->firstScrollColumn - gArea->lockedColumns);
  if (gArea->horizontalBar) SetControlValue(gArea->horizontalBar, gArea->scrollColumns);
  return dx;
}

// Moves the row window without drawing, so LayoutArea can use it as well. The window is updated
// before the load, which needs the new rows together with the distance moved.
void ScrollRows(int16_t n) {
  gArea->firstVisibleRow = int16_t(gArea->firstVisibleRow + n);
  gArea->lastVisibleRow = int16_t(gArea->lastVisibleRow + n);
  gArea->topRow = gArea->firstVisibleRow;
  // Field mode: the records of the rows that came into view.
  if (n != 0 && FieldModeOn()) LoadFieldWindow(gArea->firstVisibleRow, gArea->lastVisibleRow, n);
  if (gArea && gArea->verticalBar) SetControlValue(gArea->verticalBar, gArea->firstVisibleRow);
}

void ScrollBy(int16_t columns, int16_t rows) {
  if (columns != 0) {
    int16_t dx = ScrollColumns(columns);
    ShortRect r = gArea->listRect;
    // Locked columns stay still, so only the part from the first scrolling column on is moved.
    r.left = std::max(gArea->columnLeft[gArea->firstScrollColumn], gArea->listRect.left);
    ScrollAndRedraw(r, dx, 0);
  }
  if (rows != 0) {
    ScrollRows(rows);
    // The content moves against the scroll: 3 rows of 12 pixels forward shift it by -36.
    ScrollAndRedraw(gArea->listRect, 0, Clamp16(-int32_t(rows) * gArea->rowHeight));
  }
}

// Later steps read what earlier ones set: formats come before widths, widths before the need for a
// horizontal bar, and that bar before the list height. One-time requests such as applyPresetWidths
// and pendingRow are used up here.
void LayoutArea() {
  ListAreaRecord& a = *gArea;
  ColumnRecord* c = Columns();
  int16_t bound = BoundColumns();
  a.lastColumn = int16_t(a.columnCount - 1);
  a.lastRow = int16_t(a.rowCount - 1);
  // 2. Horizontal frame.
  a.listRect.left = a.areaRect.left;
  a.listRect.right = int16_t(a.areaRect.right - 1 - (a.verticalBarShown ? 15 : 0));
  a.headerRect.left = a.footerRect.left = a.listRect.left;
  a.headerRect.right = a.footerRect.right = a.listRect.right;
  a.headerInset = a.listInset = a.footerInset = 3;
  a.headerBaseline = a.listBaseline = a.footerBaseline = 0;
  // 3. Header height.
  int32_t headerHeight = 0;
  if (a.headersHidden) {
    a.columnResize = 0;
  } else if (c) {
    int16_t tallest = 0, ascent = 0;
    for (int16_t i = 0; i < a.columnCount; ++i) {
      int16_t asc;
      int16_t h = LineHeightOf(c[i].headerFont, c[i].headerSize, c[i].headerStyle, &asc);
      if (h > tallest) {
        tallest = h;
        ascent = asc;
      }
    }
    a.headerBaseline = ascent;
    headerHeight = int32_t(a.headerLines) * tallest + a.headerExtra;
    // Half of the extra height goes above the text. Two lines of 12 with 4 extra make a header of
    // 28, its baseline 2 below the ascent.
    a.headerBaseline = int16_t(a.headerBaseline + a.headerExtra / 2);
  }
  // 4. Row height.
  a.rowHeight = 0;
  if (c) {
    for (int16_t i = 0; i < a.columnCount; ++i) {
      if (a.arrayInfo[i].type == kListPicture) {
        // A picture column asks for at least 10 pixels and looks through every row only when
        // pictureFit is set. It leaves the text baseline alone.
        int32_t h = 10;
        if (c[i].pictureFit) {
          for (int16_t r = 0; r < a.rowCount; ++r) {
            ShortRect f;
            BlockHandle p = PictureCell(r, i);
            if (p && GetPictureFrame(p, &f) == kNoErr) h = std::max<int32_t>(h, f.bottom - f.top);
          }
        }
        if (h > a.rowHeight) a.rowHeight = Clamp16(h);
        continue;
      }
      // For a line height of 12, an ascent of 9 and two lines, the row is 26 high with its
      // baseline at 10. An extra of 4 and row lines then make it 31, with the baseline at 12.
      int16_t asc;
      int32_t h = int32_t(LineHeightOf(c[i].listFont, c[i].listSize, c[i].listStyle, &asc)) *
                      a.listLines + 2;
      if (h > a.rowHeight) {
        a.rowHeight = Clamp16(h);
        a.listBaseline = int16_t(asc + 1);
      } else if (a.listBaseline < asc + 1) {
        a.listBaseline = int16_t(asc + 1);
      }
    }
  }
  a.rowHeight = Clamp16(a.rowHeight + a.listExtra);
  a.listBaseline = int16_t(a.listBaseline + a.listExtra / 2);
  if (a.rowLines) a.rowHeight = int16_t(a.rowHeight + 1);
  // 5. Footer height.
  int32_t footerHeight = 0;
  if (a.footerShown && c) {
    int16_t tallest = 0, ascent = 0;
    for (int16_t i = 0; i < a.columnCount; ++i) {
      int16_t asc;
      int16_t h = LineHeightOf(c[i].footerFont, c[i].footerSize, c[i].footerStyle, &asc);
      if (h > tallest) {
        tallest = h;
        ascent = asc;
      }
    }
    a.footerBaseline = int16_t(ascent + a.footerExtra / 2);
    footerHeight = int32_t(a.footerLines) * tallest + a.footerExtra;
  }
  // 6. Formats.
  for (int16_t i = 0; i < bound; ++i) {
    // Must come before the widths, as AutoColumnWidth measures its samples through the column's
    // format.
    if (c[i].formatPending) {
      CompleteColumnFormat(i);
      c[i].formatPending = 0;
    }
  }
  // 7. Columns.
  int32_t listWidth = ListWidth();
  a.columnLeft[0] = a.listRect.left;
  for (int16_t i = 0; i < bound && i < kMaxColumns; ++i) {
    ColumnRecord& col = c[i];
    if (col.listAlign < 1 || col.listAlign > 3) col.listAlign = DefaultAlignment(i);
    if (col.headerAlign < 1 || col.headerAlign > 3) col.headerAlign = col.listAlign == 2 ? 2 : 1;
    if (col.footerAlign < 1 || col.footerAlign > 3) col.footerAlign = col.listAlign;
    a.scrolledOut[i] = 0;
    int32_t w = (a.applyPresetWidths || a.presetWidthsAlways) ? col.presetWidth : col.width;
    // Width 0 asks for automatic sizing. The result is stored in col.width, so later layouts reuse
    // it unless the width is 0 again or preset widths apply.
    if (w == 0) w = AutoColumnWidth(i, a.rowCount);
    if (a.columnCount == 1 && i == 0) {
      // A single column fills the list, so there is nothing to resize.
      w = listWidth;
      a.columnResize = 0;
    } else {
      if (w < 3) w = 3;
      // Leaves 20 pixels of the list for a neighbour: in a list of 300, a width of 500 becomes
      // 280.
      if (w > listWidth - 20) w = std::max<int32_t>(listWidth - 20, 3);
    }
    col.width = Clamp16(w);
    a.columnLeft[i + 1] = Clamp16(a.columnLeft[i] + w);
  }
  a.applyPresetWidths = 0;
  AutoSortAtRelayout();
  // 9. Horizontal bar need.
  if (!a.horizontalBarFixed) {
    a.horizontalBarShown = a.columnResize ? 1 :
        (a.columnCount > 0 && a.columnLeft[a.columnCount] > a.listRect.right ? 1 : 0);
  }
  // 10-12. Header, list, footer.
  if (a.headersHidden) {
    a.headerRect.top = a.headerRect.bottom = int16_t(a.areaRect.top + 1);
    a.listRect.top = a.headerRect.bottom;
  } else {
    a.headerRect.top = a.areaRect.top;
    a.headerRect.bottom = Clamp16(a.headerRect.top + headerHeight);
    a.listRect.top = int16_t(a.headerRect.bottom + 1);
  }
  int32_t listHeight = a.areaRect.bottom - a.listRect.top - footerHeight -
                       (a.footerShown ? 1 : 0) - (a.horizontalBarShown ? 15 : 0);
  // Without room for one full row, the row shrinks to what there is. Otherwise the height is cut
  // to whole rows: 200 with rows of 13 becomes 195, which is 15 rows.
  if (listHeight < a.rowHeight) {
    a.rowHeight = Clamp16(std::max<int32_t>(listHeight, 1));
    if (listHeight < 0) listHeight = 0;
  } else {
    listHeight -= listHeight % a.rowHeight;
  }
  a.listRect.bottom = Clamp16(a.listRect.top + listHeight);
  if (a.footerShown) {
    a.footerRect.top = int16_t(a.listRect.bottom + 1);
    a.footerRect.bottom = Clamp16(a.footerRect.top + footerHeight);
  } else {
    a.footerRect.top = a.footerRect.bottom = a.listRect.bottom;
  }
  // 13. Visible rows and columns.
  int32_t fit = a.rowHeight > 0 ? listHeight / a.rowHeight : 0;
  // Never more than the rows that exist; with none, lastVisibleRow becomes -1.
  a.visibleRowCount = int16_t(std::clamp<int32_t>(fit, 0, std::max<int16_t>(a.rowCount, 0)));
  a.firstVisibleRow = a.firstVisibleColumn = 0;
  a.firstScrollColumn = 0;
  a.lastVisibleColumn = LastVisibleColumn();
  a.lastVisibleRow = int16_t(a.visibleRowCount - 1);
  // 14. Width box and vertical bar.
  a.widthBoxRect.left = int16_t(a.listRect.right + 1);
  a.widthBoxRect.right = int16_t(a.listRect.right + 15);
  ShortRect vbar{int16_t(a.listRect.top - 1), a.listRect.right, 0, int16_t(a.listRect.right + 16)};
  // The vertical bar's lower end depends on the corner: it stops above a width or grow box beside
  // the footer, and otherwise ends with the list.
  if (a.horizontalBarShown) {
    a.widthBoxRect.top = int16_t(a.footerRect.bottom + 1);
    a.widthBoxRect.bottom = int16_t(a.widthBoxRect.top + 14);
    vbar.bottom = int16_t(a.listRect.bottom + 1);
  } else if (a.widthBox || a.growBox) {
    a.widthBoxRect.top = int16_t(a.footerRect.bottom - 14);
    a.widthBoxRect.bottom = int16_t(a.widthBoxRect.top + 14);
    vbar.bottom = a.widthBoxRect.top;
  } else {
    a.widthBoxRect.top = a.widthBoxRect.bottom = int16_t(a.footerRect.bottom + 1);
    vbar.bottom = int16_t(a.listRect.bottom + 1);
  }
  // 15. Vertical bar.
  PlaceBar(&a.verticalBar, a.verticalBarShown != 0, vbar, 1);
  a.verticalBarMax = int16_t(std::max<int32_t>(a.rowCount - a.visibleRowCount, 0));
  // The saved top row outlives the layout, within the new limit: with 100 rows and 15 visible, 90
  // becomes 85. ScrollRows then counts from row 0, where the window was just set.
  a.topRow = int16_t(std::clamp<int32_t>(a.topRow, 0, a.verticalBarMax));
  SetBar(a.verticalBar, a.verticalBarMax, 0);
  if (a.topRow > 0) ScrollRows(a.topRow);
  // 16. Locked columns.
  if (a.columnCount > 2) {
    // Limited while the edges are still unscrolled, since MaxLockedColumns reads them.
    a.lockedColumns = std::min(a.lockedColumns, MaxLockedColumns());
  } else {
    a.lockDivider = 0;
    a.lockedColumns = 0;
  }
  a.firstScrollColumn = a.lockedColumns;
  // 17. Lock handle.
  a.lockHandleRect.left = int16_t(a.columnLeft[a.firstScrollColumn] - 1);
  a.lockHandleRect.right = (a.lockDivider && a.horizontalBarShown)
                               ? int16_t(a.lockHandleRect.left + 5) : a.lockHandleRect.left;
  a.lockHandleRect.top = a.footerRect.bottom;
  a.lockHandleRect.bottom = int16_t(a.lockHandleRect.top + 16);
  // 18. Horizontal bar.
  ShortRect hbar{a.footerRect.bottom, a.lockHandleRect.right, int16_t(a.footerRect.bottom + 16),
                 int16_t(a.listRect.right + 1)};
  PlaceBar(&a.horizontalBar, a.horizontalBarShown != 0 && hbar.right > hbar.left, hbar, 0);
  a.horizontalBarMax = MaxScrollColumns();
  // The saved scroll is taken out and zeroed first; ScrollColumns writes it back as it moves from
  // the unscrolled state.
  int16_t scroll = int16_t(std::clamp<int32_t>(a.scrollColumns, 0, a.horizontalBarMax));
  a.scrollColumns = 0;
  SetBar(a.horizontalBar, a.horizontalBarMax, 0);
  if (scroll > 0) ScrollColumns(scroll);
  // 19. Selection.
  if (a.multipleRows) {
    // The flag spares the selection for one layout only.
    if (a.keepSelection) {
      a.keepSelection = 0;
    } else {
      ResetRowSelection();
      a.anchorRow = a.extendRow = a.currentRow = 0;
    }
  } else if (a.pendingRow != -2) {
    // -2 stands for no request, which leaves -1 free to ask for no current row.
    a.currentRow = std::min(a.pendingRow, a.lastRow);
    a.pendingRow = -2;
  } else {
    a.currentRow = 0;
  }
  // 20.
  if (!a.widthBox) a.widthNumbers = 0;
}

}  // namespace gridmere
