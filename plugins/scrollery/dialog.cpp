// The pick-list dialog from its arrival to its first drawing, and from its close to the result:
// the columns, the dialog's size and place, its buttons, prompt, header, list and scroll bars.
#include <algorithm>
#include <cstring>

#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "cell_text.h"
#include "list_support.h"
#include "scrollery.h"

namespace scrollery {
namespace {

// Runs a modal choice from parallel arrays and returns the chosen row counted from 1, or 0 for
// none. RunPickList locks the arrays, collects them as columns, opens and lays out the dialog,
// runs the event loop, and then closes and unlocks in reverse. The functions share this one state
// object, so a single dialog can exist at a time. Column entries point straight into the locked
// blocks, which therefore must stay locked until the dialog is closed. Layout reads the window's
// final size and fills in column edges, row counts and scroll limits in an order that later steps
// depend on.
PickDialogState gDialog;

int32_t ElementSize(int32_t type, int16_t width) {
  switch (type) {
    case kListDouble: return 8;
    case kListInteger: return 2;
    case kListLongint: return 4;
    case kListDate: return 6;
    case kListText: return 6;
    case kListPicture: return 4;
    case kListString: return width;
    default: return 0;
  }
}

bool IsLockable(const VariableRecord* v) {
  return v && v->type != 0 && v->type != kTypeUndefined && v->type >= kTypeRealArray &&
         v->type <= kTypeBooleanArray && v->type != 20;
}

// Column entries keep raw pointers into these blocks, and an unlocked relocatable block could move
// under them. The unlock applies the same test, so each lock is matched as long as the variable's
// type and data stay the same.
void LockVariableArray(VariableRecord* v) {
  if (IsLockable(v) && ArrayOfVariable(v)->data) LockBlock(ArrayOfVariable(v)->data);
}
void UnlockVariableArray(VariableRecord* v) {
  if (IsLockable(v) && ArrayOfVariable(v)->data) UnlockBlock(ArrayOfVariable(v)->data);
}

// 0 accepted, 1 refused.
int AddListColumn(SortDescriptor* columns, VariableRecord* v) {
  if (!v || columns->arrayCount >= kMaxColumns) return 1;
  int32_t type;
  switch (v->type) {
    case kTypeRealArray: type = kListDouble; break;
    case kTypeIntegerArray: case kTypeLongintArray: case kTypeDateArray: case kTypeTextArray:
    case kTypePictureArray: case kTypeStringArray: case kTypeBooleanArray:
      type = v->type;
      break;
    default: return 1;
  }
  HostArray* a = ArrayOfVariable(v);
  int32_t count = a->count;
  // Every refusal comes before the descriptor is written to, so a refused array leaves the columns
  // already accepted as they were.
  if (count < 0 || count > kMaxRows) return 1;
  auto* data = static_cast<uint8_t*>(BlockData(a->data));
  int64_t size = a->data ? GetRelocatableBlockSize(a->data) : 0;
  if (!data) return 1;
  int16_t width = 0;
  if (type == kListString) {
    if (size < 2) return 1;
    memcpy(&width, data, 2);
    if (width < 1) return 1;
    // Steps over the width so that data points at element 0, as it does for the other types; size
    // shrinks with it to keep the check below right.
    data += 2;
    size -= 2;
  }
  // Element 0 is counted too. Booleans are packed as bits and rounded up to bytes: 10 rows need 11
  // bits, so 2 bytes, while 10 longints need 44 bytes.
  int64_t need = type == kListBoolean ? (int64_t(count) + 1 + 7) / 8
                                      : (int64_t(count) + 1) * ElementSize(type, width);
  if (need > size) return 1;
  // The first accepted column sets the row count, and later ones must match it.
  if (columns->arrayCount == 0)
    columns->rowCount = count;
  else if (count != columns->rowCount)
    return 1;
  SortKeyEntry& e = SortEntries(columns)[columns->arrayCount];
  e.data = data;
  e.type = type;
  e.direction = 1;
  e.width = width;
  ++columns->arrayCount;
  return 0;
}

void SetFont(const FontSpec& f) {
  SetTextFont(f.number);
  SetTextSize(f.size);
  SetTextStyle(f.style);
}

void PortRect(ShortRect* r) { GetPortRect(GetWindowPort(gDialog.dialog), r); }

void SetItemAndControlRect(int16_t item, const ShortRect& r) {
  SetDialogItemRect(gDialog.dialog, item, &r);
  if (ControlRef c = GetDialogItemControl(gDialog.dialog, item)) {
    MoveControlTo(c, r.left, r.top);
    ResizeControl(c, int16_t(r.right - r.left), int16_t(r.bottom - r.top));
  }
}

// Places a button to the left of x and then moves x to its left edge, so successive calls fill the
// row from right to left. In a window 500 wide with width 108 and gap 12, the first button spans
// 380 to 488 and the next 260 to 368. An empty title keeps the text the dialog item already has.
void LayoutButton(int16_t item, const uint8_t* title, int16_t minWidth, int16_t gap, int16_t* x,
                  const ShortRect& window) {
  uint8_t text[256];
  if (title[0]) {
    memcpy(text, title, size_t(title[0]) + 1);
    SetDialogItemText(gDialog.dialog, item, text);
  } else {
    GetDialogItemText(gDialog.dialog, item, text);
  }
  int16_t width = std::max<int16_t>(int16_t(PascalStringWidth(text) + 10), minWidth);
  ShortRect r;
  r.right = int16_t(*x - gap);
  r.left = std::max<int16_t>(int16_t(r.right - width), gap);
  r.bottom = int16_t(window.bottom - 9);
  r.top = int16_t(r.bottom - 21);
  SetItemAndControlRect(item, r);
  *x = r.left;
}

// Moves the item far outside the window as well as hiding its control, so an item without a
// control also disappears.
void HideButton(int16_t item, int16_t at) {
  ShortRect r{at, at, int16_t(at + 21), int16_t(at + 60)};
  SetItemAndControlRect(item, r);
  if (ControlRef c = GetDialogItemControl(gDialog.dialog, item)) HideControl(c);
}

void LayoutButtons() {
  PickSettings* s = CurrentSettings();
  ShortRect window;
  PortRect(&window);
  // A Cancel title that begins with '-' removes the button.
  bool cancelShown = !(s->cancelTitle[0] && s->cancelTitle[1] == '-');
  int visible = 1 + (cancelShown ? 1 : 0);
  for (auto& b : s->extra) visible += b.title[0] ? 1 : 0;
  // These values serve three or four buttons; fewer get wider ones and more get narrower ones,
  // which is why the buttons are counted before the first is placed.
  int16_t minWidth = 93, gap = 11;
  if (visible <= 2) {
    minWidth = 108;
    gap = 12;
  } else if (visible > 4) {
    minWidth = 78;
    gap = 10;
  }
  int16_t x = window.right;
  LayoutButton(kItemOk, s->okTitle, minWidth, gap, &x, window);
  if (cancelShown)
    LayoutButton(kItemCancel, s->cancelTitle, minWidth, gap, &x, window);
  else
    HideButton(kItemCancel, -2000);
  for (int b = 0; b < 4; ++b) {
    int16_t item = int16_t(kItemExtra3 + b);
    if (s->extra[b].title[0])
      LayoutButton(item, s->extra[b].title, minWidth, gap, &x, window);
    else
      HideButton(item, int16_t(-3000 - 1000 * b));
  }
}

void LayoutPrompt() {
  PickSettings* s = CurrentSettings();
  ShortRect window;
  PortRect(&window);
  uint8_t text[256];
  if (s->promptText[0]) {
    memcpy(text, s->promptText, size_t(s->promptText[0]) + 1);
    SetDialogItemText(gDialog.dialog, kItemPrompt, text);
  } else {
    GetDialogItemText(gDialog.dialog, kItemPrompt, text);
  }
  ShortRect r;
  r.top = int16_t(window.top + 4);
  r.left = int16_t(window.left + 9);
  r.bottom = int16_t(r.top + 17);
  r.right = std::min<int16_t>(int16_t(r.left + PascalStringWidth(text) + 5), int16_t(window.right - 9));
  SetDialogItemRect(gDialog.dialog, kItemPrompt, &r);
}

// The order matters: fonts give the header and row heights, column widths decide whether a
// horizontal bar is needed, the bar affects how many rows fit, and the row count limits the first
// selection and the vertical bar. RecomputeColumns must run before the horizontal bar is made, as
// it supplies the bar's maximum.
void LayoutList() {
  PickDialogState& d = gDialog;
  PickSettings* s = CurrentSettings();
  SortDescriptor* cols = d.columns();
  ShortRect window;
  PortRect(&window);
  d.doubleClickTime = int32_t(DoubleClickInterval());
  d.typeAhead[0] = 0;
  d.typeAheadRow = 0;
  d.typeAheadTime = 0;
  d.updateRegion = NewRegion();
  d.widthNumbers = false;

  ShortRect item{27, 6, int16_t(window.bottom - 40), int16_t(window.right - 6)};
  d.listRect = ShortRect{27, 6, item.bottom, int16_t(item.right - 15)};
  d.headerRect = ShortRect{27, 6, 27, int16_t(item.right - 15)};
  FontMetrics m;
  // A single column still titled "A" is shown without a header: the header rectangle keeps zero
  // height, and column resizing and the prompt's width toggle are switched off.
  bool defaultTitle = s->columnTitles[0][0] == 1 && s->columnTitles[0][1] == 'A';
  if (d.displayedColumns == 1 && defaultTitle) {
    s->columnResize = 0;
    s->promptTogglesWidths = 0;
  } else {
    SetFont(s->headerFont);
    GetCurrentFontMetrics(&m);
    d.headerRect.bottom = int16_t(27 + m.ascent + m.descent + m.leading + 2);
    d.headerInset = 3;
    d.headerBaseline = int16_t(m.ascent + 1);
    d.listRect.top = int16_t(d.headerRect.bottom + 1);
  }
  SetFont(s->listFont);
  GetCurrentFontMetrics(&m);
  d.rowHeight = int16_t(m.ascent + m.descent + m.leading + (s->rowLines.on ? 1 : 0));
  // The row height is a divisor below, so it must not be zero.
  if (d.rowHeight < 1) d.rowHeight = 1;
  d.listInset = 3;
  d.listBaseline = m.ascent;

  int16_t listWidth = int16_t(d.listRect.right - d.listRect.left);
  d.columnLeft[0] = d.listRect.left;
  for (int c = 0; c < cols->arrayCount; ++c) {
    int32_t t = d.entry(c)->type;
    d.numericColumn[c] = t == kListDouble || t == kListInteger || t == kListLongint || t == kListDate;
    // Formats are completed for hidden columns as well, and before AutoColumnWidth, which measures
    // its samples with them.
    ApplyDefaultFormat(c);
  }
  for (int c = 0; c < d.displayedColumns; ++c) {
    int16_t width = s->presetWidths[c] ? s->presetWidths[c] : AutoColumnWidth(c);
    if (d.displayedColumns == 1) {
      width = listWidth;
      s->columnResize = 0;
    } else {
      // Keeps a column between 10 pixels and the list width less 20: in a list 229 wide, no column
      // opens wider than 209.
      width = std::max<int16_t>(width, 10);
      width = std::min<int16_t>(width, int16_t(std::max(10, listWidth - 20)));
    }
    d.columnLeft[c + 1] = int16_t(d.columnLeft[c] + width);
  }
  bool horizontal = d.columnLeft[d.displayedColumns] > d.listRect.right || s->columnResize;
  int16_t bar = horizontal ? 15 : 0;
  int16_t listHeight = int16_t(d.listRect.bottom - d.listRect.top);
  // Counts whole rows, then trims the list to them: a height of 180 less a 15-pixel bar, at 16 per
  // row, gives 10 rows and a list 160 high.
  d.visibleRows = int16_t(std::max(0, (listHeight - bar) / d.rowHeight));
  d.listRect.bottom = int16_t(d.listRect.top + d.visibleRows * d.rowHeight);
  item.bottom = int16_t(d.listRect.bottom + bar);
  SetDialogItemRect(d.dialog, kItemList, &item);

  int32_t rows = cols->rowCount;
  d.lastColumn = int16_t(d.displayedColumns - 1);
  d.lastRow = int16_t(rows - 1);

  // The search column.
  d.searchIndex = -1;
  // searchIndex stays -1 unless searching, sorting at open or header sorting is asked for. A
  // searchColumn in range counts from 1 and may name the hidden column; otherwise the first string
  // or text column is taken, or column 0 if there is none.
  if (s->searchColumn || s->sortAtOpen || s->headerSort) {
    if (s->searchColumn >= 1 && s->searchColumn <= cols->arrayCount) {
      d.searchIndex = int16_t(s->searchColumn - 1);
    } else {
      d.searchIndex = 0;
      for (int c = 0; c < cols->arrayCount; ++c)
        if (d.entry(c)->type == kListString || d.entry(c)->type == kListText) {
          d.searchIndex = int16_t(c);
          break;
        }
    }
    if (s->sortAtOpen > 0) SortByColumn(d.searchIndex, s->sortAtOpen);
  }

  if (d.visibleRows > rows) d.visibleRows = int16_t(rows);
  if (d.visibleRows < 1 && rows > 0) d.visibleRows = 0;
  int16_t largestTop = int16_t(std::max<int32_t>(0, rows - d.visibleRows));
  d.firstColumn = 0;
  RecomputeColumns();

  // The first selection.
  d.anchorRow = 0;
  d.extendRow = 0;
  if (s->multipleSelection) {
    PickSettings* grown = GrowSelection(s, rows);
    // Work continues through the returned pointer, and the preselection's address is fetched after
    // this call.
    if (grown) s = grown;
    d.chosenRow = 0;
    if (!s->preselection || s->preselectionCount == 0) {
      SetRowSelected(s, 0, true);
    } else {
      const auto* v = static_cast<const int16_t*>(BlockData(s->preselection));
      int16_t smallest = -1;
      // Element 0 is skipped, values are row numbers from 1, and those out of range are ignored.
      // With 100 rows, the values 7, 3 and 200 select rows 6 and 2 counted from 0, and chosenRow
      // becomes 2. If none is valid, chosenRow is 0 with no row selected here.
      for (int32_t i = 1; v && i <= s->preselectionCount; ++i) {
        if (v[i] < 1 || v[i] > rows) continue;
        SetRowSelected(s, v[i] - 1, true);
        if (smallest < 0 || v[i] - 1 < smallest) smallest = int16_t(v[i] - 1);
      }
      d.chosenRow = smallest < 0 ? 0 : smallest;
    }
  } else {
    d.chosenRow = std::min<int16_t>(s->initialRow, d.lastRow);
  }
  // Puts the chosen row on top unless that would leave space below the last row: row 95 of 100
  // with 10 visible gives a top row of 90 and a last visible row of 99.
  d.topRow = std::min<int16_t>(d.chosenRow, largestTop);
  d.lastVisibleRow = int16_t(d.topRow + d.visibleRows - 1);

  ShortRect vr{int16_t(d.listRect.top - 1), d.listRect.right, int16_t(d.listRect.bottom + 1),
               int16_t(d.listRect.right + 16)};
  d.verticalBar = NewControlInWindow(d.dialog, &vr, nullptr, true, d.topRow, 0, largestTop,
                                     kControlScrollBar, 0);
  d.horizontalBar = 0;
  if (horizontal) {
    ShortRect hr{d.listRect.bottom, int16_t(d.listRect.left - 1), int16_t(d.listRect.bottom + 16),
                 int16_t(d.listRect.right + 1)};
    d.horizontalBar = NewControlInWindow(d.dialog, &hr, nullptr, true, 0, 0,
                                         d.lastScrollableColumn, kControlScrollBar, 0);
  }
}

bool OpenPickDialog() {
  PickDialogState& d = gDialog;
  PickSettings* s = CurrentSettings();
  PickListGlobals* g = Globals();
  SortDescriptor* cols = d.columns();
  d.displayedColumns = cols->arrayCount;
  // The hidden last array remains a column for sorting and searching but is not displayed. With a
  // single array the setting is dropped, since nothing would be left to show.
  if (s->lastArrayHidden) {
    if (cols->arrayCount == 1)
      s->lastArrayHidden = 0;
    else
      d.displayedColumns = int16_t(cols->arrayCount - 1);
  }
  ShortRect front{};
  bool haveFront = false;
  // The front window is measured before the new dialog is created in front of it.
  if (WindowRef w = FrontmostWindow()) {
    GetWindowContentRect(w, &front);
    haveFront = true;
  }
  d.dialog = NewDialogFromResource(g->dialogId, kWindowInFront);
  if (!d.dialog) return false;
  SetCurrentDrawingPort(GetWindowPort(d.dialog));

  int16_t width = s->dialogWidth;
  // A width of 0 means automatic: three columns give 48 * 3 + 202 = 346, and more than five give
  // 490. One column gives 250.
  if (width == 0) width = int16_t(d.displayedColumns > 5 ? 490 : 48 * d.displayedColumns + 202);
  width = std::max<int16_t>(width, 250);
  int16_t height = s->dialogHeight ? s->dialogHeight : 262;
  height = std::max<int16_t>(height, 175);

  const ShortRect& screen = g->screenRect;
  int16_t screenWidth = int16_t(screen.right - screen.left);
  int16_t screenHeight = int16_t(screen.bottom - screen.top);
  int16_t bar = MenuBarHeight();
  int16_t left, top;
  bool placed = false;
  // Position 1 centers on the previous front window, provided that window with a 10-pixel margin
  // lies wholly on the desktop. Otherwise placed stays false and the dialog is centered on the
  // screen.
  if (s->dialogPosition == 1 && haveFront) {
    ShortRect grown = front;
    InsetRectBy(&grown, -10, -10);
    RegionHandle desktop = NewRegion();
    GetDesktopRegion(desktop);
    ShortRect bounds;
    GetRegionBounds(desktop, &bounds);
    // Wholly inside: the grown rectangle less the desktop leaves nothing.
    RegionHandle r = NewRegion();
    SetRegionToRect(r, &grown);
    SubtractRegions(r, desktop, r);
    bool inside = RegionIsEmpty(r);
    FreeRegion(r);
    FreeRegion(desktop);
    if (inside) {
      left = int16_t((front.left + front.right - width) / 2);
      top = int16_t((front.top + front.bottom - height) / 2);
      placed = true;
    }
  } else if (s->dialogPosition == 2) {
    left = 10;
    top = int16_t(bar + 10);
    width = std::min<int16_t>(width, int16_t(screenWidth - 20));
    height = std::min<int16_t>(height, int16_t(screenHeight - top - 10));
    placed = true;
  }
  if (!placed) {
    width = std::min<int16_t>(width, int16_t(screenWidth - 20));
    height = std::min<int16_t>(height, int16_t(screenHeight - bar - 20));
    left = int16_t((screenWidth - width) / 2);
    // Centers in the space below the menu bar: for a screen height of 768, a bar of 20 and a
    // dialog of 262, top is 263, leaving 243 both above and below.
    top = int16_t((screenHeight - height - bar) / 2 + bar);
  }
  // The size must be final before the layout calls, which read the port's rectangle. The font set
  // next is the one button and prompt texts are measured in, so LayoutList, which changes the
  // font, comes last.
  ChangeWindowSize(d.dialog, width, height, false);
  PlaceWindow(d.dialog, left, top, false);
  SetTextFont(0);
  SetTextSize(12);
  SetTextStyle(0);
  LayoutButtons();
  LayoutPrompt();
  LayoutList();
  return true;
}

void ClosePickDialog() {
  PickDialogState& d = gDialog;
  PickSettings* s = CurrentSettings();
  // The widths as the user left them are handed back through the settings; hidden and unused
  // columns report 0.
  for (int c = 0; c < kMaxColumns; ++c)
    s->finalWidths[c] = c < d.displayedColumns ? int16_t(d.columnLeft[c + 1] - d.columnLeft[c]) : 0;
  if (d.updateRegion) FreeRegion(d.updateRegion);
  d.updateRegion = 0;
  if (d.verticalBar) FreeControl(d.verticalBar);
  if (d.horizontalBar) FreeControl(d.horizontalBar);
  d.verticalBar = d.horizontalBar = 0;
  FreeDialog(d.dialog);
  d.dialog = 0;
}

}  // namespace

PickDialogState& Dialog() { return gDialog; }

// The edges of the visible columns from firstColumn on, and the columns that fit.
void RecomputeColumns() {
  PickDialogState& d = gDialog;
  int16_t listWidth = int16_t(d.listRect.right - d.listRect.left);
  int16_t n = d.displayedColumns;
  d.lastVisibleColumn = d.firstColumn;
  for (int c = d.firstColumn; c < n; ++c)
    if (d.columnLeft[c] < d.listRect.right) d.lastVisibleColumn = int16_t(c);
  d.visibleColumns = int16_t(d.lastVisibleColumn - d.firstColumn + 1);
  // Finds the first column from which all the remaining ones fit, so scrolling stops once the last
  // column is fully in view. With three columns of 100 in a list of 220 that is column 1, as 200
  // fits and 300 does not. A last column wider than the list never fits, so it becomes the limit
  // itself.
  d.lastScrollableColumn = 0;
  for (int c = 0; c < n; ++c)
    if (d.columnLeft[n] - d.columnLeft[c] <= listWidth) {
      d.lastScrollableColumn = int16_t(c);
      break;
    }
  if (n > 0 && d.columnLeft[n] - d.columnLeft[n - 1] > listWidth) d.lastScrollableColumn = int16_t(n - 1);
}

// Measures a sample value in the list font and the title in the header font, and returns the wider
// with its margins. Numbers and dates use fixed samples, so their rows are not read. The header
// font is left current.
int16_t AutoColumnWidth(int column) {
  PickDialogState& d = gDialog;
  PickSettings* s = CurrentSettings();
  const SortKeyEntry* e = d.entry(column);
  const uint8_t* format = s->columnFormats[column];
  SetFont(s->listFont);
  uint8_t text[256];
  int16_t sample = 0;
  switch (e->type) {
    case kListDouble:
      FormatRealValue(444333.333444, format, text);
      sample = int16_t(PascalStringWidth(text) + 14);
      break;
    case kListInteger:
      FormatIntegerValue(-32768, format, text);
      sample = int16_t(PascalStringWidth(text) + 14);
      break;
    case kListLongint:
      if (IsTimeFormat(kListLongint, format)) {
        FormatLongintValue(45030, format, text);
        sample = PascalStringWidth(text);
      } else {
        FormatLongintValue(int32_t(-2147483647 - 1), format, text);
        sample = int16_t(PascalStringWidth(text) + 14);
      }
      break;
    case kListDate: {
      DateValue date{24, 9, 1958};
      FormatDateValue(date, DateFormatNumber(format), text);
      sample = PascalStringWidth(text);
      break;
    }
    case kListText:
    case kListString: {
      // The longest value (the first of equal lengths).
      int32_t best = -1, bestLength = -1;
      // Length is compared in characters, so one text is measured rather than every row; another
      // text with fewer but wider characters may exceed it.
      for (int32_t r = 0; r < d.columns()->rowCount; ++r) {
        FormatCellText(column, r, text);
        if (text[0] > bestLength) {
          bestLength = text[0];
          best = r;
        }
      }
      if (best >= 0) {
        FormatCellText(column, best, text);
        sample = PascalStringWidth(text);
      }
      break;
    }
    case kListBoolean:
      sample = std::max(PascalStringWidth(BooleanTrueText(format)),
                        PascalStringWidth(BooleanFalseText(format)));
      break;
    default: break;
  }
  int16_t width = int16_t(d.listInset + sample + 10);
  SetFont(s->headerFont);
  int16_t title = int16_t(PascalStringWidth(s->columnTitles[column]) + d.headerInset + 10);
  return std::max(width, title);
}

int16_t RunPickList(PickSettings* settings, VariableRecord** variables) {
  PickDialogState& d = gDialog;
  (void)settings;
  // Clears everything left from the previous run, including its columns and selection.
  d = PickDialogState{};
  DrawingPort savedPort = GetCurrentDrawingPort();
  RegionHandle savedClip = NewRegion();
  GetClipRegion(savedClip);
  PenState pen;
  SavePenState(&pen);
  for (int i = 0; i < kMaxColumns; ++i) LockVariableArray(variables[i]);
  ShowArrowCursor();
  SortDescriptor* cols = d.columns();
  *cols = SortDescriptor{0, 0, 0, 0};
  bool firstAccepted = false;
  for (int i = 0; i < kMaxColumns; ++i) {
    // Stops at the first refusal, so later arrays are not used even if they would fit; a refused
    // first array means no dialog opens.
    if (AddListColumn(cols, variables[i]) != 0) break;
    if (i == 0) firstAccepted = true;
  }
  int16_t result = 0;
  if (firstAccepted && cols->rowCount > 0) {
    if (OpenPickDialog()) {
      RevealWindow(d.dialog);
      PickListEventLoop();
      // Converts to a row number from 1; a chosenRow of -1 thus becomes 0. When the dialog does
      // not open, result keeps its 0.
      result = int16_t(d.chosenRow + 1);
      ClosePickDialog();
    }
  }
  for (int i = 0; i < kMaxColumns; ++i) UnlockVariableArray(variables[i]);
  // The clip region and pen state were saved while this port was current, so the port is put back
  // before them.
  if (IsValidDrawingPort(savedPort)) SetCurrentDrawingPort(savedPort);
  SetClipRegion(savedClip);
  FreeRegion(savedClip);
  RestorePenState(&pen);
  return result < 0 ? 0 : result;
}

}  // namespace scrollery
