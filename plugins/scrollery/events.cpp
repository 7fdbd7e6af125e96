// The pick-list dialog's modal loop: keys and clicks to items, row selection, type-ahead,
// scrolling, column resizing and sorting by a header click.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "list_support.h"
#include "modal_loop.h"
#include "scrollery.h"

namespace scrollery {
namespace {

// Runs the open dialog until an item closes it. PickListEventLoop turns each press or key into an
// item number, HandleItemHit acts on it, and list events pass on to the key, click or header
// handlers. These change the selection bits, chosenRow and the scroll position in shared state,
// and redraw what changed. The outcome is left in chosenRow, the selection bits and closingItem,
// with chosenRow at -1 after a cancel.
constexpr uint16_t kLoopMask = 0x3E;      // mouse down and up, key down and up, auto-key
constexpr uint16_t kDiscardMask = 0xFF81;  // everything else of kinds 0..15 but updates

PickDialogState& D() { return Dialog(); }

// Tests against the window of rows, not the data: in a short list lastVisibleRow can lie beyond
// lastRow.
bool IsVisible(int32_t row) { return row >= D().topRow && row <= D().lastVisibleRow; }

// Erases the row and draws it again with its highlight taken from the current state, so the
// selection must be changed before the call. The erase matters because the highlight inverts what
// is already there.
void RedrawRow(int32_t row) {
  if (!IsVisible(row)) return;
  PickDialogState& d = D();
  ShortRect r{int16_t(d.listRect.top + d.rowHeight * (row - d.topRow)), d.listRect.left, 0,
              d.listRect.right};
  r.bottom = int16_t(r.top + d.rowHeight);
  SetListColours();
  EraseRectArea(&r);
  DrawRowRange(row, row);
}

// Scrolls by the least amount needed. With rows 10 to 19 showing, row 25 scrolls by 6 and ends up
// at the bottom, and row 7 scrolls by -3 and ends up at the top.
void ScrollRowIntoView(int32_t row) {
  PickDialogState& d = D();
  if (row < d.topRow)
    ScrollListBy(0, int16_t(row - d.topRow));
  else if (row > d.lastVisibleRow)
    ScrollListBy(0, int16_t(row - d.lastVisibleRow));
}

// Makes a row current. In single selection the one highlight moves. In multiple selection a new
// click replaces or toggles, while Shift or a drag extends from the anchor. Rows outside the data
// are ignored.
void SelectRow(int32_t row, const InputEvent& event, bool newClick) {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  if (row < 0 || row > d.lastRow) return;
  SetListColours();
  if (!s->multipleSelection) {
    // The current row is handled again when it is out of sight, so that it gets scrolled back into
    // view.
    if (row != d.chosenRow || !IsVisible(row)) {
      if (IsVisible(d.chosenRow)) HighlightRow(d.chosenRow);
      // Set before any scrolling, because the redraw there highlights whichever row chosenRow
      // names.
      d.chosenRow = int16_t(row);
      if (IsVisible(row))
        HighlightRow(row);
      else
        ScrollRowIntoView(row);
    }
    return;
  }
  bool shift = (event.modifiers & kModShift) != 0;
  bool command = (event.modifiers & kModCommand) != 0;
  if (newClick && !shift) {
    if (command) {
      SetRowSelected(s, row, !RowSelected(s, row));
    } else {
      // Visible rows are deselected and redrawn one by one. ClearRowSelection then drops those out
      // of sight, which need no drawing.
      for (int32_t r = d.topRow; r <= d.lastVisibleRow; ++r)
        if (RowSelected(s, r) && r != row) {
          SetRowSelected(s, r, false);
          RedrawRow(r);
        }
      ClearRowSelection(s);
      SetRowSelected(s, row, true);
    }
    RedrawRow(row);
    d.anchorRow = int16_t(row);
  } else {
    // Rows entering the span between the anchor and the moving end toggle; rows leaving it
    // toggle back; the anchor keeps its state.
    int32_t a = d.anchorRow;
    auto inSpan = [a](int32_t r, int32_t end) {
      return r != a && ((r > a && r <= end) || (r < a && r >= end));
    };
    // The range covers the anchor, the old end and the new end, so rows on both sides of the
    // anchor are looked at.
    int32_t lo = std::min({a, int32_t(d.extendRow), row});
    int32_t hi = std::max({a, int32_t(d.extendRow), row});
    for (int32_t r = lo; r <= hi; ++r) {
      // With anchor 5 and the end moving from 8 to 3, the old span is 6..8 and the new one 3..4,
      // so all five rows toggle. Moving from 8 to 6 toggles only 7 and 8.
      if (inSpan(r, d.extendRow) != inSpan(r, row)) {
        SetRowSelected(s, r, !RowSelected(s, r));
        RedrawRow(r);
      }
    }
  }
  // extendRow keeps the end of this span for the next extension. After a plain click it equals the
  // anchor, so the span starts out empty.
  d.chosenRow = d.extendRow = int16_t(row);
  ScrollRowIntoView(row);
}

// Finds the first row from the starting point whose value is not below the typed letters, which
// relies on the search column being in ascending order. Only string and text columns are searched.
void TypeAhead(const InputEvent& event) {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  if (d.searchIndex < 0) return;
  const SortKeyEntry* e = d.entry(d.searchIndex);
  if (e->type != kListString && e->type != kListText) return;
  uint8_t ch = uint8_t(event.message & 0xFF);
  int32_t start;
  // A pause longer than the double-click time begins a new word. Otherwise the letter is added and
  // the search goes on from the last match.
  if (d.typeAhead[0] == 0 || event.when - d.typeAheadTime > uint32_t(d.doubleClickTime)) {
    d.typeAhead[0] = 0;
    start = 0;
  } else {
    start = d.typeAheadRow;
  }
  d.typeAheadTime = event.when;
  // Letters beyond kTitleMax are dropped, though they still renew the time.
  if (d.typeAhead[0] < kTitleMax) d.typeAhead[++d.typeAhead[0]] = ch;
  uint8_t prefix[256];
  memcpy(prefix, d.typeAhead, size_t(d.typeAhead[0]) + 1);
  UpperCaseBytes(prefix + 1, prefix[0]);
  // When every value sorts below the prefix, the last row is the result.
  int32_t match = d.lastRow;
  for (int32_t r = start; r <= d.lastRow; ++r) {
    uint8_t value[256];
    const auto* base = static_cast<const uint8_t*>(e->data);
    if (e->type == kListString) {
      // Row r is array element r + 1, as element 0 is not a row. The length is held to width - 1
      // so that the copy stays inside the element.
      const uint8_t* v = base + size_t(r + 1) * size_t(e->width);
      int n = std::min<int>(v[0], e->width - 1);
      value[0] = uint8_t(std::max(n, 0));
      memcpy(value + 1, v + 1, value[0]);
    } else {
      TextValue t;
      // Text elements are 6 bytes each and are copied out, so no aligned access is needed.
      memcpy(&t, base + size_t(r + 1) * 6, 6);
      int32_t n = t.length < 0 ? 0 : std::min<int32_t>(t.length, 255);
      // A missing handle, or a block shorter than the stated length, counts as empty text.
      if (!t.handle || GetRelocatableBlockSize(t.handle) < n) n = 0;
      value[0] = uint8_t(n);
      if (n) memcpy(value + 1, BlockData(t.handle), size_t(n));
    }
    // Empty values are passed over and can't be the match.
    if (value[0] == 0) continue;
    // Cutting the value to the prefix's length makes "Smithson" compare equal to "SMI", while a
    // shorter "Sm" still sorts below it.
    if (value[0] > prefix[0]) value[0] = prefix[0];
    UpperCaseBytes(value + 1, value[0]);
    if (CompareStringsForOrder(value, prefix) >= 0) {
      match = r;
      break;
    }
  }
  d.typeAheadRow = int16_t(match);
  // In multiple selection typing only scrolls to the match and leaves the selected rows as they
  // are.
  if (!s->multipleSelection) {
    SelectRow(match, event, true);
  } else if (match < d.topRow) {
    ScrollListBy(0, int16_t(match - d.topRow));
  } else if (match > d.lastVisibleRow) {
    ScrollListBy(0, int16_t(match - d.lastVisibleRow));
  }
}

void HandleListKey(const InputEvent& event) {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  bool option = (event.modifiers & kModOption) != 0;
  uint8_t ch = uint8_t(event.message & 0xFF);
  // The highest topRow that still fills the list: 20 rows with 8 visible give 12, and 0 when all
  // rows fit.
  int16_t largestTop = int16_t(std::max(0, d.lastRow + 1 - d.visibleRows));
  // Codes 28 to 31 are the left, right, up and down arrows, and Option goes all the way. Up and
  // down move the chosen row in single selection but only scroll in multiple selection. Other
  // characters go to TypeAhead.
  switch (ch) {
    case 28:
      if (option)
        ScrollListBy(int16_t(-d.firstColumn), 0);
      else if (d.firstColumn > 0)
        ScrollListBy(-1, 0);
      break;
    case 29:
      if (option)
        ScrollListBy(int16_t(d.lastScrollableColumn - d.firstColumn), 0);
      else if (d.firstColumn < d.lastScrollableColumn)
        ScrollListBy(1, 0);
      break;
    case 30:
      if (!s->multipleSelection) {
        if (option)
          SelectRow(0, event, true);
        else if (d.chosenRow > 0)
          SelectRow(d.chosenRow - 1, event, true);
      } else if (option) {
        ScrollListBy(0, int16_t(-d.topRow));
      } else if (d.topRow > 0) {
        ScrollListBy(0, -1);
      }
      break;
    case 31:
      if (!s->multipleSelection) {
        if (option)
          SelectRow(d.lastRow, event, true);
        else if (d.chosenRow < d.lastRow)
          SelectRow(d.chosenRow + 1, event, true);
      } else if (option) {
        ScrollListBy(0, int16_t(largestTop - d.topRow));
      } else if (d.lastVisibleRow < d.lastRow) {
        ScrollListBy(0, 1);
      }
      break;
    default:
      TypeAhead(event);
      break;
  }
}

// True on a double-click.
bool HandleListClick(const InputEvent& event, ShortPoint point) {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  ControlRef control = 0;
  int16_t part = ControlPartAtPoint(d.dialog, point, &control);
  if (control && (control == d.verticalBar || control == d.horizontalBar)) {
    if (part == kControlPartThumb) {
      int16_t before = GetControlValue(control);
      TrackControlPress(control, point, nullptr);
      int16_t after = GetControlValue(control);
      if (control == d.verticalBar) {
        // The old value is put back first, since ScrollListBy sets the bar itself from the clamped
        // position.
        SetControlValue(control, before);
        ScrollListBy(0, int16_t(after - d.topRow));
      } else {
        SetControlValue(control, before);
        ScrollListBy(int16_t(after - d.firstColumn), 0);
      }
    } else if (part) {
      // For the arrows and page areas the scrolling happens in HandleScrollBar while the press is
      // tracked.
      TrackControlPress(control, point, HandleScrollBar);
    }
    return false;
  }
  if (point.h >= d.listRect.right || point.v >= d.listRect.bottom || point.v < d.listRect.top)
    return false;
  // With the list at 40, rows 16 high and topRow 5, a click at 75 gives 35 / 16 = 2 and so row 7.
  int32_t row = (point.v - d.listRect.top) / d.rowHeight + d.topRow;
  // A click in the blank space below the last row changes nothing.
  if (row > d.lastRow) return false;
  bool modifiers = (event.modifiers & (kModShift | kModCommand)) != 0;
  // A second click counts as double when it is soon enough and within 4 pixels both ways. With
  // modifiers in multiple selection it stays a single click, so rows can be toggled quickly.
  if (d.lastClickTime != 0 && int64_t(event.when) - d.lastClickTime <= d.doubleClickTime &&
      std::abs(point.h - d.lastClickPoint.h) <= 4 && std::abs(point.v - d.lastClickPoint.v) <= 4 &&
      (!s->multipleSelection || !modifiers))
    return true;
  d.lastClickTime = int32_t(event.when);
  // 0 means that no click has been made yet, so a click stamped 0 is stored as 1.
  if (d.lastClickTime == 0) d.lastClickTime = 1;
  d.lastClickPoint = point;
  SelectRow(row, event, true);
  InputEvent drag = event;
  while (MouseStillDown()) {
    ShortPoint p;
    GetMouseLocation(&p);
    drag.modifiers = CurrentModifierFlags();
    if (p.v >= d.listRect.top && p.v < d.listRect.bottom && p.h >= d.listRect.left &&
        p.h < d.listRect.right) {
      // The pointer may be over the blank space under a short list, which counts as the last row.
      int32_t r = std::min<int32_t>((p.v - d.listRect.top) / d.rowHeight + d.topRow, d.lastRow);
      if (r != d.chosenRow) SelectRow(r, drag, false);
    } else if (p.h < d.listRect.left) {
      if (d.firstColumn > 0) ScrollListBy(-1, 0);
    } else if (p.v < d.listRect.top) {
      if (d.chosenRow > 0) SelectRow(d.chosenRow - 1, drag, false);
    } else if (p.h >= d.listRect.right) {
      if (d.firstColumn < d.lastScrollableColumn) ScrollListBy(1, 0);
    } else if (p.v >= d.listRect.bottom) {
      if (d.chosenRow < d.lastRow) SelectRow(d.chosenRow + 1, drag, false);
    }
  }
  return false;
}

void RedrawHeaderAndList() {
  DrawHeader();
  DrawList();
}

void ResizeColumn(int c, int16_t offset) {
  PickDialogState& d = D();
  // Shifting every boundary to the right of the column changes only its own width: 0, 100, 180
  // with c = 0 and offset 20 becomes 0, 120, 200.
  for (int i = c + 1; i <= d.displayedColumns; ++i) d.columnLeft[i] = int16_t(d.columnLeft[i] + offset);
  RecomputeColumns();
  if (d.horizontalBar) SetControlMaximum(d.horizontalBar, d.lastScrollableColumn);
  RedrawHeaderAndList();
}

void HandleHeaderClick(const InputEvent& event, ShortPoint point) {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  // Boundaries are tried before titles, so a press within 2 pixels of one resizes and never sorts,
  // even if the mouse does not move.
  for (int c = d.firstColumn; c <= d.lastVisibleColumn; ++c) {
    int16_t right = d.columnLeft[c + 1];
    if (s->columnResize && std::abs(point.h - right) <= 2) {
      int16_t listWidth = int16_t(d.listRect.right - d.listRect.left);
      // The boundary stays at least 10 pixels right of the column's left edge and inside the list.
      // With a list of 0..300 and a column at 50, the range is 60..299.
      ShortRect limit{d.headerRect.top, int16_t(d.columnLeft[c] + 10), d.listRect.bottom,
                      std::min<int16_t>(int16_t(d.columnLeft[c] + listWidth - 20),
                                        int16_t(d.listRect.right - 1))};
      ShortRect slop = limit;
      InsetRectBy(&slop, -30, -30);
      ShortRect outline{d.headerRect.top, int16_t(right - 1), d.listRect.bottom, int16_t(right + 1)};
      RegionHandle rgn = NewRegion();
      SetRegionToRect(rgn, &outline);
      int32_t moved = DragRegionOutline(rgn, point, &limit, &slop, 1);
      FreeRegion(rgn);
      // A release beyond the slop rectangle abandons the drag. Otherwise the low 16 bits hold the
      // horizontal distance, which is the only part used.
      if (moved != kDragOutsideSlop) {
        int16_t dh = int16_t(moved & 0xFFFF);
        if (dh != 0) ResizeColumn(c, dh);
      }
      return;
    }
  }
  if (!s->headerSort) return;
  for (int c = d.firstColumn; c <= d.lastVisibleColumn; ++c) {
    ShortRect cell{d.headerRect.top, d.columnLeft[c], d.headerRect.bottom, d.columnLeft[c + 1]};
    if (c == d.lastVisibleColumn) cell.right = d.listRect.right;
    if (!PointInRect(point, &cell)) continue;
    bool inverted = true;
    InvertRectArea(&cell);
    ShortPoint p = point;
    while (MouseStillDown()) {
      GetMouseLocation(&p);
      bool inside = PointInRect(p, &cell);
      // Inverting only when the pointer crosses the edge keeps the title steady, as each inversion
      // undoes the last.
      if (inside != inverted) {
        InvertRectArea(&cell);
        inverted = inside;
      }
    }
    if (inverted) InvertRectArea(&cell);
    // Letting go outside the title gives up the sort.
    if (!PointInRect(p, &cell)) return;
    SortByColumn(c, (event.modifiers & kModOption) ? 2 : 1);
    // Type-ahead now searches the sorted column, and DrawHeader underlines its title when several
    // are shown.
    d.searchIndex = int16_t(c);
    ShowArrowCursor();
    // The rows have new contents after the sort, so the old selection would point at other data.
    // It starts again at row 0.
    if (s->multipleSelection) {
      ClearRowSelection(s);
      SetRowSelected(s, 0, true);
    }
    d.chosenRow = 0;
    d.anchorRow = d.extendRow = 0;
    d.topRow = 0;
    // Row position, last visible row and scroll bar must agree before the redraw.
    d.lastVisibleRow = int16_t(d.visibleRows - 1);
    SetControlValue(d.verticalBar, 0);
    RedrawHeaderAndList();
    return;
  }
}

bool HandleListEvent(const InputEvent& event, ShortPoint point) {
  if (event.what == kKeyDown || event.what == kAutoKey) {
    HandleListKey(event);
    return false;
  }
  return HandleListClick(event, point);
}

// Tracks the press like a button and switches only when the mouse is let go inside the prompt. The
// header then shows column widths in pixels instead of titles, or the titles again.
void ToggleWidthNumbers() {
  PickDialogState& d = D();
  ShortRect r;
  int16_t type;
  ControlRef c;
  GetDialogItemInfo(d.dialog, kItemPrompt, &type, &c, &r);
  bool inverted = true;
  InvertRectArea(&r);
  ShortPoint p{};
  // Read once before the loop, so that a press already released still has a position to test.
  GetMouseLocation(&p);
  while (MouseStillDown()) {
    GetMouseLocation(&p);
    bool inside = PointInRect(p, &r);
    if (inside != inverted) {
      InvertRectArea(&r);
      inverted = inside;
    }
  }
  if (inverted) InvertRectArea(&r);
  if (PointInRect(p, &r)) {
    d.widthNumbers = !d.widthNumbers;
    DrawHeader();
  }
}

void PressButton(int16_t item) {
  if (ControlRef c = GetDialogItemControl(D().dialog, item)) {
    HighlightControl(c, kControlPartButton);
    HighlightControl(c, kControlActive);
  }
}

bool HandleItemHit(const InputEvent& event, int16_t item, ShortPoint point) {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  bool done = false;
  switch (item) {
    case kItemOk:
      // Return reaches this even while the button is inactive, so an empty selection has to be
      // refused here too.
      if (s->multipleSelection && !AnyRowSelected()) break;
      done = true;
      PressButton(item);
      break;
    case kItemCancel:
      // A cancel title that starts with "-" turns off cancelling, for the keys as well as the
      // button.
      if (s->cancelTitle[0] && s->cancelTitle[1] == '-') break;
      done = true;
      // The row -1 tells the caller that nothing was chosen. The bits are cleared so that command
      // 18 reports no rows either.
      d.chosenRow = -1;
      if (s->multipleSelection) ClearRowSelection(s);
      PressButton(item);
      break;
    case 3: case 4: case 5: case 6:
      done = true;
      PressButton(item);
      break;
    case kItemPrompt:
      if (s->promptTogglesWidths && event.what == kMouseDown) ToggleWidthNumbers();
      break;
    case kItemList:
      // The header counts as part of the list item, and is told apart by its own rectangle.
      if (event.what == kMouseDown && PointInRect(point, &d.headerRect))
        HandleHeaderClick(event, point);
      else
        done = HandleListEvent(event, point);
      break;
    default: break;
  }
  // A double-click in the list is recorded as OK. While the dialog stays open, the OK button
  // follows the selection.
  if (done)
    s->closingItem = item == kItemList ? int16_t(kItemOk) : item;
  else if (s->multipleSelection)
    UpdateOkButton();
  return done;
}

// The item a mouse-down names (0 none): the list and the prompt by their rectangles, the
// buttons through the dialog's own tracking.
int16_t ItemOfMouseDown(const InputEvent& event, ShortPoint local) {
  PickDialogState& d = D();
  ShortRect r;
  int16_t type;
  ControlRef c;
  if (GetDialogItemInfo(d.dialog, kItemList, &type, &c, &r) && PointInRect(local, &r)) return kItemList;
  ShortRect vr;
  if (d.verticalBar) {
    GetControlRect(d.verticalBar, &vr);
    // Both bars report the list item, so HandleListClick deals with them rather than the dialog's
    // own tracking.
    if (PointInRect(local, &vr)) return kItemList;
  }
  if (d.horizontalBar) {
    GetControlRect(d.horizontalBar, &vr);
    if (PointInRect(local, &vr)) return kItemList;
  }
  if (GetDialogItemInfo(d.dialog, kItemPrompt, &type, &c, &r) && PointInRect(local, &r))
    return kItemPrompt;
  int16_t item = 0;
  if (HandleDialogEvent(d.dialog, &event, &item) && item >= kItemOk && item <= kItemExtra6) return item;
  return 0;
}

void UpdateCursor() {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  if (!s->columnResize) return;
  ShortPoint p;
  GetMouseLocation(&p);
  bool resize = false;
  // The 2-pixel reach matches HandleHeaderClick, so the cursor shows exactly where a press would
  // resize. Change both together.
  if (PointInRect(p, &d.headerRect))
    for (int c = d.firstColumn; c <= d.lastVisibleColumn; ++c)
      if (std::abs(p.h - d.columnLeft[c + 1]) <= 2) resize = true;
  BlockHandle cursor = resize ? LoadCursorResource(Globals()->resizeCursorId) : 0;
  if (cursor)
    SetCursorShape(cursor);
  else
    ShowArrowCursor();
}

}  // namespace

bool AnyRowSelected() {
  PickSettings* s = CurrentSettings();
  const uint8_t* bits = SelectionBits(s);
  for (int i = 0; i < s->selectionBytes; ++i)
    if (bits[i]) return true;
  return false;
}

void UpdateOkButton() {
  if (ControlRef ok = GetDialogItemControl(D().dialog, kItemOk))
    HighlightControl(ok, AnyRowSelected() ? kControlActive : kControlInactive);
}

// Scrolls by a relative amount, held within the list, and brings the column positions, visible
// rows and bars in step before drawing. Callers may pass more than there is left to scroll.
void ScrollListBy(int16_t columns, int16_t rows) {
  PickDialogState& d = D();
  if (columns) {
    int16_t first = int16_t(std::clamp<int>(d.firstColumn + columns, 0, std::max<int>(0, d.lastScrollableColumn)));
    // Boundaries are window coordinates, so all of them move until the new first column stands
    // where the old one did. Going from column 0 to 1 with 10, 110, 190 shifts by -100 and gives
    // -90, 10, 90.
    int16_t shift = int16_t(d.columnLeft[d.firstColumn] - d.columnLeft[first]);
    d.firstColumn = first;
    for (int i = 0; i <= d.displayedColumns; ++i) d.columnLeft[i] = int16_t(d.columnLeft[i] + shift);
    RecomputeColumns();
    if (d.horizontalBar) SetControlValue(d.horizontalBar, d.firstColumn);
    DrawHeader();
  }
  if (rows) {
    int16_t largestTop = int16_t(std::max(0, d.lastRow + 1 - d.visibleRows));
    d.topRow = int16_t(std::clamp<int>(d.topRow + rows, 0, largestTop));
    d.lastVisibleRow = int16_t(d.topRow + d.visibleRows - 1);
    SetControlValue(d.verticalBar, d.topRow);
  }
  // Drawn once at the end, so a scroll both ways does not paint the list twice.
  if (columns || rows) DrawList();
}

void PickListEventLoop() {
  PickDialogState& d = D();
  PickSettings* s = CurrentSettings();
  DrawPickDialog(true);
  // Presses from before the dialog opened are not for it; those scripted for it are stamped
  // from now on.
  ModalLoopState loop = StartModalLoop();
  FlushEvents(1 << kUpdateEvent);
  if (s->multipleSelection) UpdateOkButton();
  bool done = false;
  while (!done) {
    // Fetched again on each pass, so the loop follows the settings if their address changes.
    s = CurrentSettings();
    UpdateCursor();
    FlushEvents(kDiscardMask);
    RunBackgroundTasks();
    // The dialog's own updates; other windows keep theirs for the host after the dialog.
    if (NextWindowToUpdate() == d.dialog) DrawPickDialog(true);
    InputEvent event;
    // The wait is short, so the cursor and background tasks are served even when no input comes.
    if (!WaitForNextEvent(kLoopMask, &event, 6, 0)) {
      // Nothing scripted is left to come and nobody can answer: the dialog is cancelled.
      if (NothingLeftToAnswer(&loop, "the pick-list dialog")) {
        // Same outcome as the Cancel item, but set directly, so it also works when the cancel
        // title turns that item off.
        d.chosenRow = -1;
        if (s->multipleSelection) ClearRowSelection(s);
        s->closingItem = kItemCancel;
        done = true;
      }
      continue;
    }
    int16_t item = 0;
    ShortPoint local = event.where;
    GlobalPointToLocal(&local);
    if (event.what == kMouseDown) {
      if (!TakeDialogMouseDown(&loop, d.dialog, event, &local)) continue;
      item = ItemOfMouseDown(event, local);
    } else if (event.what == kKeyDown) {
      uint8_t ch = uint8_t(event.message & 0xFF);
      // With Command held, a period cancels and other keys are compared with the extra buttons. A
      // key that matches none is dropped and does not reach type-ahead.
      if (event.modifiers & kModCommand) {
        if (ch == '.') {
          item = kItemCancel;
        } else {
          uint8_t lower = ch >= 'A' && ch <= 'Z' ? uint8_t(ch + 32) : ch;
          for (int b = 0; b < 4 && !item; ++b)
            if (s->extra[b].key && s->extra[b].key == lower) item = int16_t(kItemExtra3 + b);
        }
      } else if (ch == 13 || ch == 3) {
        // Both Return (13) and Enter (3) mean OK; Escape (27) and Tab (9) below cancel.
        item = kItemOk;
      } else if (ch == 27 || ch == 9) {
        item = kItemCancel;
      } else {
        item = kItemList;
      }
    } else if (event.what == kAutoKey) {
      // Repeats go to the list whatever the key, so holding Return down can't press OK again.
      item = kItemList;
    }
    if (item) done = HandleItemHit(event, item, local);
  }
}

}  // namespace scrollery

// Called back by TrackControlPress while an arrow or page area is held, so it finds the dialog
// through shared state. Each call makes one scroll step.
extern "C" OSTRA_EXPORT void HandleScrollBar(ControlRef control, int16_t part) {
  using namespace scrollery;
  PickDialogState& d = Dialog();
  if (!d.dialog || !control) return;
  if (control == d.verticalBar) {
    switch (part) {
      case kControlPartUpArrow:
        if (d.topRow > 0) ScrollListBy(0, -1);
        break;
      case kControlPartDownArrow:
        if (d.lastVisibleRow < d.lastRow) ScrollListBy(0, 1);
        break;
      case kControlPartPageUp:
        // A page is one row less than the visible count, so one row stays in sight: with 8 visible
        // and topRow 20 it moves by -7. With topRow 3 it moves by -3.
        ScrollListBy(0, int16_t(-std::min<int>(d.topRow, std::max(1, d.visibleRows - 1))));
        break;
      case kControlPartPageDown:
        ScrollListBy(0, int16_t(std::min<int>(d.lastRow - d.lastVisibleRow,
                                              std::max(1, d.visibleRows - 1))));
        break;
      default: break;
    }
  } else if (control == d.horizontalBar) {
    switch (part) {
      case kControlPartUpArrow:
        if (d.firstColumn > 0) ScrollListBy(-1, 0);
        break;
      case kControlPartDownArrow:
        if (d.firstColumn < d.lastScrollableColumn) ScrollListBy(1, 0);
        break;
      case kControlPartPageUp: {
        // As many columns as fit in the list's width to the left of the first visible one.
        int16_t width = int16_t(d.listRect.right - d.listRect.left);
        int n = 0;
        for (int c = d.firstColumn - 1; c >= 0; --c) {
          // With columns of 80, 90 and 100 pixels to the left and a list 200 wide, 100 and 190 fit
          // but 270 does not, so n is 2.
          if (d.columnLeft[d.firstColumn] - d.columnLeft[c] > width) break;
          ++n;
        }
        // Moves at least one column when there is one to the left, even if it is wider than the
        // list.
        ScrollListBy(int16_t(-std::max(n, d.firstColumn > 0 ? 1 : 0)), 0);
        break;
      }
      case kControlPartPageDown:
        // One visible column is kept in sight where possible, and the step stops at the last
        // scrollable column.
        ScrollListBy(int16_t(std::min<int>(d.lastScrollableColumn - d.firstColumn,
                                           std::max(1, d.visibleColumns - 1))),
                     0);
        break;
      default: break;
    }
  }
}
