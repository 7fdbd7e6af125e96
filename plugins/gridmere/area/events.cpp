/*
 * Runs a list area from the host's event calls: it creates and destroys the area record, draws and
 * lays it out, tracks the mouse and reports back what the user did. AreaProcedure makes the called
 * area current, offers the event to cell entry first and then routes it to PlatformEvent or
 * HostEvent. The handlers share the area through gArea, which can be gone after a call that runs
 * host code, so several of them test it again. A user action is stored in eventCode, and Notify
 * posts a command key that returns through PlatformEvent, where PublishEventCode copies the code
 * into a host variable and clears it.
 */
#include "area/events.h"

#include <algorithm>
#include <cstring>

#include "area/attributes.h"
#include "area/cells.h"
#include "area/drawing.h"
#include "area/entry.h"
#include "area/field_mode.h"
#include "area/clipboard.h"
#include "area/drag_rows.h"
#include "area/drop_areas.h"
#include "area/keyboard.h"
#include "area/layout.h"
#include "area/mouse.h"
#include "area/selection.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/menus.h"
#include "list_host.h"

namespace gridmere {

namespace {

// The host reads the answer to an event from the message field of the same record, so a reply
// overwrites whatever the event brought in there.
void Reply(AreaEvent* e, int32_t v) { e->message = v; }

// Sets only the fields whose starting value is not zero, because Create hands over a zero-filled
// record. A new field that may start at 0 needs no line here.
void ApplyAreaDefaults(ListAreaRecord& a) {
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  a.currentRow = 0;
  a.clickedColumn = -1;
  a.sortedColumn = -1;
  a.pendingRow = -2;
  // Makes the first update do a full layout. Until that has succeeded, PlatformEvent drops
  // everything but updates.
  a.notDrawn = 1;
  a.applyPresetWidths = 1;
  a.rowAttributesFollowRows = 1;
  a.columnResize = 1;
  a.lockDivider = 1;
  a.eventKey = 92;
  a.fieldDelimiter = 9;
  a.recordDelimiter = 13;
  a.verticalBarShown = 1;
  a.horizontalBarShown = 1;
  a.headerBackground = a.listBackground = a.footerBackground = white;
  a.headerSortMode = 1;
  a.headerLines = 1;
  a.headerExtra = 2;
  a.listLines = 1;
  a.footerLines = 1;
  a.footerExtra = 2;
  a.headerInset = a.listInset = a.footerInset = 3;
  a.cellAttributesFollowRows = 1;
  a.cellAttributeStep = 10;
  a.currentCellRow = a.currentCellColumn = -1;
  a.anchorCellRow = a.anchorCellColumn = -1;
  // With 2 a single click is held back until the double-click time has passed, so the host gets
  // either a click or a double click; with 1 a click is reported at once, unless clickEntry is
  // set.
  a.clickNotify = 2;
  a.decimalSeparator = '.';
  a.editRow = a.editColumn = -1;
  a.dragSourceRow = a.dragSourceColumn = -1;
  SetEntryDefaults(a);
  a.dropMargin = 30;
}

// Each allocation is tried only when the one before it succeeded, so a single test covers every
// failure. The caller's variable receives the new handle, or 0 after a failure, which also lets a
// later create event try again.
void Create(AreaEvent* event, const uint8_t* name, int32_t* handleVar) {
  if (!handleVar) return;
  BlockHandle h = AllocZeroedRelocatableBlock(AreaRecordSize(2));
  RegionHandle region = h ? NewRegion() : 0;
  BlockHandle columns = region ? AllocZeroedRelocatableBlock(0) : 0;
  if (!h || !region || !columns) {
    // Nothing half-made is left behind: the area simply does not exist.
    if (columns) FreeRelocatableBlock(columns);
    if (region) FreeRegion(region);
    if (h) FreeRelocatableBlock(h);
    *handleVar = 0;
    MemoryAlert();
    return;
  }
  // The lock keeps the record in place while `a` refers to it; it is released once the last field
  // is set.
  LockBlock(h);
  *handleVar = int32_t(h);
  AddLiveArea(h);
  BlockHandle previous = gAreaHandle;
  SetCurrentArea(h);
  ListAreaRecord& a = *gArea;
  a.signature = kAreaSignature;
  // The name is a Pascal string, length byte first. At most 15 characters are kept, and a null
  // name gives an empty one.
  int n = std::min<int>(name ? name[0] : 0, 15);
  a.areaName[0] = uint8_t(n);
  if (n) std::memcpy(a.areaName + 1, name + 1, size_t(n));
  a.updateRegion = region;
  a.columns = columns;
  ApplyAreaDefaults(a);
  if (gGlobals) {
    // Takes the first free registry slot. When all slots are in use the area still exists and
    // works from its handle, but is not in the registry.
    for (int i = 0; i < kRegistrySlots; ++i)
      if (gGlobals->areaRegistry[i] == 0) {
        gGlobals->areaRegistry[i] = h;
        break;
      }
  }
  int16_t process = GetProcessNumber();
  RefreshCurrentArea();
  if (gArea) gArea->processNumber = process;
  UnlockBlock(h);
  SetCurrentArea(previous);
  (void)event;
}

// Frees what the area owns, then the record itself. A handle that is not a live area is left
// alone, so a second destroy does nothing. The area is made current first because the helpers
// called here take no area argument and work on the current one.
void Destroy(int32_t* handleVar) {
  BlockHandle h = BlockHandle(*handleVar);
  if (!IsLiveArea(h)) return;
  LockBlock(h);
  BlockHandle previous = gAreaHandle;
  SetCurrentArea(h);
  ListAreaRecord& a = *gArea;
  if (a.updateRegion) FreeRegion(a.updateRegion);
  if (a.dropMarkRegion) FreeRegion(a.dropMarkRegion);
  RemoveListHandlers(h);
  if (a.verticalBar && IsValidControl(a.verticalBar)) FreeControl(a.verticalBar);
  if (a.horizontalBar && IsValidControl(a.horizontalBar)) FreeControl(a.horizontalBar);
  EntryAreaDestroyed();
  FreeAttributeStores();
  EndFieldMode();
  for (BlockHandle* owned : {&a.rowSelection, &a.cellSelection, &a.fieldList}) {
    if (*owned) FreeRelocatableBlock(*owned);
    *owned = 0;
  }
  DisposeColumnBlock();
  if (gGlobals) {
    for (int i = 0; i < kRegistrySlots; ++i)
      if (gGlobals->areaRegistry[i] == h) gGlobals->areaRegistry[i] = 0;
  }
  // The area leaves the live list before its block is freed. An AreaProcedure call still running
  // for the same area then finds IsLiveArea false and skips its own unlocking. Such a call may
  // also hold locks on the block, which is why they are all released first.
  RemoveLiveArea(h);
  while (BlockLockCount(h) > 0) UnlockBlock(h);
  FreeRelocatableBlock(h);
  *handleVar = 0;
  // When the destroyed area was itself the current one, there is nothing to go back to and the
  // current area becomes none.
  SetCurrentArea(previous == h ? 0 : previous);
}

void AdjustGrowLimits() {
  ListAreaRecord& a = *gArea;
  // The minimum leaves at least 100 pixels for the area to the right of its left edge: with
  // areaRect.left at 20, a minWidth of 50 becomes 120, while one of 200 stays. The minima are
  // settled first because the maxima are compared with them.
  a.minWidth = std::max<int16_t>(a.minWidth, int16_t(a.areaRect.left + 100));
  a.minHeight = std::max<int16_t>(a.minHeight, int16_t(a.areaRect.top + 100));
  if (a.maxWidth < a.minWidth) a.maxWidth = a.minWidth;
  else if (a.areaRect.right < a.maxWidth) a.maxWidth = a.areaRect.right;
  if (a.maxHeight < a.minHeight) a.maxHeight = a.minHeight;
  else if (a.areaRect.bottom < a.maxHeight) a.maxHeight = a.areaRect.bottom;
}

// Draws the area, after a new layout when one is owed. The early returns leave notDrawn,
// relayoutPending and windowResized as they are, so a layout that could not be done is tried again
// at the next update.
void Update(AreaEvent* event, const ShortRect* rect) {
  ListAreaRecord& a = *gArea;
  if (!a.contentBound) return;
  WindowRef w = AreaWindow();
  ShortRect port{0, 0, 0, 0};
  if (a.window) GetPortRect(a.window, &port);
  if (!a.notDrawn && a.growBox && !a.windowResized && w) {
    if (port.right != a.areaRect.right || port.bottom != a.areaRect.bottom) {
      if (port.right < a.minWidth || port.bottom < a.minHeight) {
        // The window is smaller than the area allows. Nothing is drawn; the host is told the
        // smallest fitting size through newWidth and newHeight with event code -9.
        a.newWidth = std::max(port.right, a.minWidth);
        a.newHeight = std::max(port.bottom, a.minHeight);
        a.eventCode = -9;
        Notify();
        return;
      }
      a.windowResized = 1;
      // In row mode the selection has to outlive the coming layout: several rows through
      // keepSelection, a single row by making it the pending row.
      if (a.cellMode == 0) {
        if (a.multipleRows) a.keepSelection = 1;
        else a.pendingRow = a.currentRow;
      }
    }
  }
  bool relayout = a.notDrawn || a.relayoutPending || a.windowResized;
  if (relayout) {
    if (LoadFieldLayoutWindow() != 0) return;
    if (!LockColumnArrays()) {
      // A failed lock may have locked some of the arrays already, so the unlock is needed on this
      // path too.
      UnlockColumnArrays();
      return;
    }
    if (rect) a.areaRect = *rect;
    if (a.growBox) {
      if (!a.growLimitsSet) {
        AdjustGrowLimits();
        a.growLimitsSet = 1;
      }
      a.areaRect.right = int16_t(port.right + 1);
      a.areaRect.bottom = port.bottom;
    }
    LayoutArea();
    FitFieldWindowToRows();
    if (a.growBox && w) {
      // The right edge was set one past the port's, so 1 comes off again: a port edge of 400 gives
      // 401 above and a width of 400 here. The height ends at the footer, plus 15 pixels when the
      // horizontal bar is shown.
      int16_t width = int16_t(a.areaRect.right - 1);
      int16_t height = int16_t(a.footerRect.bottom + (a.horizontalBarShown ? 15 : 0));
      ChangeWindowSize(w, width, height, false);
    }
  } else {
    LockColumnArrays();
  }
  a.barsHidden = 0;
  ShortRect area = a.areaRect;
  DrawWholeArea(area);
  for (ControlRef bar : {a.verticalBar, a.horizontalBar}) {
    if (bar && IsValidControl(bar)) {
      ShowControl(bar);
      DrawOneControl(bar);
    }
  }
  UnlockColumnArrays();
  // Cleared only now, after layout and drawing have both been done.
  if (relayout) a.notDrawn = a.relayoutPending = a.windowResized = 0;
  a.drawnSinceIdle = 1;
  (void)event;
}

// Follows the pointer while the button is down: each new row under it is a drag step.
void TrackRowSelection(AreaEvent* event) {
  // The area is looked up anew on each pass and the loop ends when it is gone, since a selection
  // step is passed the event and can change the area. Above or below the list the selection moves
  // one row per pass, which keeps it going while the pointer rests outside.
  while (gArea && MouseStillDown()) {
    ListAreaRecord& a = *gArea;
    ShortPoint p;
    GetMouseLocation(&p);
    int16_t row = -1;
    if (p.v < a.listRect.top) {
      if (a.currentRow > 0) row = int16_t(a.currentRow - 1);
    } else if (p.v >= a.listRect.bottom) {
      if (a.currentRow < a.lastRow) row = int16_t(a.currentRow + 1);
    } else if (a.rowHeight > 0) {
      // A pointer below the last filled row but still inside the list counts as being on the last
      // row.
      row = int16_t(std::min<int32_t>((p.v - a.listRect.top) / a.rowHeight + a.firstVisibleRow, a.lastRow));
    }
    if (p.h < a.listRect.left && a.firstScrollColumn > a.lockedColumns) ScrollBy(-1, 0);
    else if (p.h >= a.listRect.right && a.scrollColumns < a.horizontalBarMax &&
             a.firstScrollColumn - a.lockedColumns < a.horizontalBarMax)
      ScrollBy(1, 0);
    if (row >= 0 && row != a.currentRow) SelectAreaRow(row, event, false, true);
  }
}

// Extends a cell selection while the button is down. Each axis is settled on its own, so a pointer
// beyond a corner scrolls both ways. CellClickStep runs only when the cell differs from the
// current one; a resting pointer inside the list causes no repeated steps.
void TrackCellSelection(AreaEvent* event) {
  while (gArea && MouseStillDown()) {
    ListAreaRecord& a = *gArea;
    ShortPoint p;
    GetMouseLocation(&p);
    int16_t column = a.currentCellColumn, row = a.currentCellRow;
    if (p.h >= a.listRect.right) {
      if (a.firstScrollColumn - a.lockedColumns >= a.horizontalBarMax) {
        column = int16_t(a.columnCount - 1);
      } else {
        column = std::min<int16_t>(int16_t(a.lastVisibleColumn + 1), int16_t(a.columnCount - 1));
        ScrollBy(1, 0);
      }
    } else if (p.h < a.listRect.left) {
      if (a.firstScrollColumn <= a.lockedColumns) {
        column = 0;
      } else {
        // Taken before the scroll, from the columns in view at that moment: the next column to the
        // left becomes the target and is then scrolled in. The other three edges work in the same
        // order.
        column = int16_t(a.firstScrollColumn - 1);
        ScrollBy(-1, 0);
      }
    } else {
      column = ColumnAt(p);
    }
    if (p.v >= a.listRect.bottom) {
      if (a.lastVisibleRow >= a.lastRow) {
        row = a.lastRow;
      } else {
        row = int16_t(a.lastVisibleRow + 1);
        ScrollBy(0, 1);
      }
    } else if (p.v < a.listRect.top) {
      if (a.firstVisibleRow == 0) {
        row = 0;
      } else {
        row = int16_t(a.firstVisibleRow - 1);
        ScrollBy(0, -1);
      }
    } else if (a.rowHeight > 0) {
      row = int16_t(std::min<int32_t>((p.v - a.listRect.top) / a.rowHeight + a.firstVisibleRow, a.lastRow));
    }
    if (column != a.currentCellColumn || row != a.currentCellRow)
      CellClickStep(column, row, event->modifiers, false);
  }
}

// The thumb is followed to its release and the list scrolls once, by the distance moved. For the
// other parts ScrollBarAction is called back while the button is held, so the list scrolls step by
// step.
void TrackScrollBar(ControlRef bar, int16_t part, ShortPoint local) {
  ListAreaRecord& a = *gArea;
  bool vertical = bar == a.verticalBar;
  if (part == kControlPartThumb) {
    int16_t before = GetControlValue(bar);
    TrackControlPress(bar, local, nullptr);
    int16_t after = GetControlValue(bar);
    LockColumnArrays();
    // The vertical bar's value is the first visible row: a value of 20 with row 12 on top scrolls
    // by 8.
    if (vertical) ScrollBy(0, int16_t(after - a.firstVisibleRow));
    else ScrollBy(int16_t(after - before), 0);
    UnlockColumnArrays();
    return;
  }
  LockColumnArrays();
  TrackControlPress(bar, local, &ScrollBarAction);
  UnlockColumnArrays();
}

// Handles a press in the list part: scroll bars first, then the click report, cell entry, and last
// dragging or selecting. The order matters, as each of these steps can use up the press and keep
// it from the ones after it.
void ListClick(AreaEvent* event, ShortPoint local) {
  ListAreaRecord& a = *gArea;
  WindowRef w = AreaWindow();
  if (w) {
    ControlRef control = 0;
    int16_t part = ControlPartAtPoint(w, local, &control);
    if (control && (control == a.verticalBar || control == a.horizontalBar)) {
      if (part != kControlPartNone) TrackScrollBar(control, part, local);
      return;
    }
  }
  if (local.h >= a.listRect.right || local.v >= a.listRect.bottom || local.v < a.listRect.top ||
      local.h < a.listRect.left || a.rowHeight < 1)
    return;
  // Whole rows below the top edge plus the first visible row: with the top at 40, rows 12 high and
  // row 5 on top, a press at 70 gives 30 / 12 = 2, so row 7. A press below the last row is ignored
  // rather than moved to it.
  int32_t row = (local.v - a.listRect.top) / a.rowHeight + a.firstVisibleRow;
  if (row > a.lastRow) return;
  a.clickedColumn = ColumnAt(local);
  if (a.clickedColumn < 0) a.clickedColumn = a.firstVisibleColumn;
  int32_t when = event->when;
  // The second click must come while the first is still unreported, which eventCode 1 shows,
  // within the double-click time and no more than 4 pixels away in either direction. A
  // lastClickTime of -1 marks the first click as already dealt with.
  bool twice = a.lastClickTime >= 0 && a.eventCode == 1 &&
               uint32_t(when - a.lastClickTime) <= DoubleClickInterval() &&
               std::abs(local.h - a.lastClickPoint.h) <= 4 &&
               std::abs(local.v - a.lastClickPoint.v) <= 4;
  a.lastClickTime = when;
  a.lastClickPoint = local;
  uint16_t mods = event->modifiers;
  if (!twice) {
    if (a.clickNotify == 1) {
      a.eventCode = 1;
      if (a.clickEntry == 0) {
        Notify();
        a.lastClickTime = -1;
      }
    } else if (a.clickNotify == 2) {
      // Only noted here, not sent. The idle event sends it once the double-click time is over,
      // unless a second click turns it into code 2 before that.
      a.eventCode = 1;
    }
  } else if (a.clickNotify == 2 && !(mods & (kModCommand | kModShift)) &&
             (!(mods & kModOption) || a.rowDragMode == 0)) {
    a.eventCode = 2;
    Notify();
    a.lastClickTime = -1;
  }
  if (EntryListClick(event, local, a.clickedColumn, int16_t(row), twice)) return;
  if (a.cellMode != 0) {
    CellClickStep(a.clickedColumn, int16_t(row), mods, true);
    if (gArea && CellPressDrag(event, a.clickedColumn, int16_t(row))) return;
    TrackCellSelection(event);
    return;
  }
  // Dragging gets its chance before the selection changes, so a press used for a drag leaves the
  // selected rows to the drag code.
  if (RowPressDrag(event, int16_t(row))) return;
  SelectAreaRow(int16_t(row), event, true, true);
  TrackRowSelection(event);
}

void MouseDown(AreaEvent* event) {
  ShortPoint local = event->where;
  GlobalPointToLocal(&local);
  // Leaving an edited cell may run host code: the area is found again after it.
  if (EntryMouseDown(event, local) || !gArea) return;
  ListAreaRecord& a = *gArea;
  if (a.growBox && a.window) {
    ShortRect port;
    GetPortRect(a.window, &port);
    ShortRect grow{int16_t(port.bottom - 15), int16_t(port.right - 15), port.bottom, port.right};
    if (PointInRect(local, &grow)) {
      // The fields of the limits are top, left, bottom and right, used here as least height, least
      // width, greatest height and greatest width.
      ShortRect limits{a.minHeight, a.minWidth, a.maxHeight, a.maxWidth};
      int32_t size = TrackWindowGrow(AreaWindow(), event->where, &limits);
      // The width is in the low word and the height in the high word: 0x00C80190 is 400 wide and
      // 200 high. Zero means the size did not change. The window is not resized here; the host
      // learns the wanted size with code -9.
      int16_t width = int16_t(size & 0xFFFF), height = int16_t(size >> 16);
      if (size == 0 || (width == port.right - port.left && height == port.bottom - port.top)) return;
      a.newWidth = width;
      a.newHeight = height;
      a.eventCode = -9;
      Notify();
      return;
    }
  }
  if (PointInRect(local, &a.headerRect)) {
    HeaderClick(event, local);
    return;
  }
  if (PointInRect(local, &a.widthBoxRect)) {
    if (a.widthBox) WidthBoxClick();
    return;
  }
  if (PointInRect(local, &a.lockHandleRect)) {
    LockDividerClick(event, local);
    return;
  }
  ListClick(event, local);
}

// Cell selection fills the whole bitmap, while row selection clears it and sets just the bits of
// existing rows. Bits count from the top of each byte: row 10 is bit 0x20 of byte 1. With a layout
// pending, nothing is selected.
void SelectAll() {
  ListAreaRecord& a = *gArea;
  if (a.relayoutPending) return;
  if (a.cellMode == 2 && a.cellSelection) {
    std::memset(BlockData(a.cellSelection), 0xFF, size_t(GetRelocatableBlockSize(a.cellSelection)));
  } else if (a.cellMode == 0 && a.multipleRows && a.rowSelection) {
    uint8_t* bits = static_cast<uint8_t*>(BlockData(a.rowSelection));
    int32_t size = GetRelocatableBlockSize(a.rowSelection);
    std::memset(bits, 0, size_t(size));
    for (int32_t r = 0; r < a.rowCount && r / 8 < size; ++r)
      bits[r / 8] = uint8_t(bits[r / 8] | (0x80 >> (r % 8)));
  }
  InvalidateAreaRect(a.listRect);
  a.eventCode = -2;
  Notify();
}

// With multiple rows, any byte that is not zero counts as a selection. This relies on bits past
// the last row staying clear, which SelectAll keeps to.
bool RowsSelected() {
  ListAreaRecord& a = *gArea;
  if (!a.multipleRows) return a.currentRow >= 0;
  if (!a.rowSelection) return false;
  const uint8_t* bits = static_cast<const uint8_t*>(BlockData(a.rowSelection));
  int32_t size = GetRelocatableBlockSize(a.rowSelection);
  for (int32_t i = 0; i < size; ++i)
    if (bits[i]) return true;
  return false;
}

void EnableMenu(AreaEvent* event) {
  ListAreaRecord& a = *gArea;
  MenuHandle menu = MenuHandle(event->message);
  if (!menu) return;
  SetMenuItemDisabled(menu, 3);
  SetMenuItemDisabled(menu, 6);
  bool rows = a.rowCount > 0;
  if (!a.fieldMode && rows && a.cellMode == 0 && RowsSelected()) SetMenuItemEnabled(menu, 4);
  else SetMenuItemDisabled(menu, 4);
  // Item 7 is enabled in exactly the modes that SelectAll handles, and only when there are rows.
  if (rows && ((a.cellMode == 0 && a.multipleRows) || a.cellMode == 2)) SetMenuItemEnabled(menu, 7);
  else SetMenuItemDisabled(menu, 7);
}

// A pure move shifts the stored rectangles, column edges and scroll bars by the same distance and
// needs no new layout. A change of size instead invalidates the new rectangle, widened by 4 pixels
// on each side, and leaves the work to the next update.
void Moved(const ShortRect* rect) {
  ListAreaRecord& a = *gArea;
  if (a.notDrawn || !rect) return;
  int16_t dh = int16_t(rect->left - a.areaRect.left), dv = int16_t(rect->top - a.areaRect.top);
  bool sameSize = rect->right - rect->left == a.areaRect.right - a.areaRect.left &&
                  rect->bottom - rect->top == a.areaRect.bottom - a.areaRect.top;
  if (sameSize) {
    for (ShortRect* r : {&a.listRect, &a.headerRect, &a.widthBoxRect, &a.footerRect, &a.lockHandleRect})
      ShiftRect(r, dh, dv);
    for (int i = 0; i <= a.lastColumn + 1 && i < 256; ++i)
      a.columnLeft[i] = int16_t(a.columnLeft[i] + dh);
    for (ControlRef bar : {a.verticalBar, a.horizontalBar}) {
      if (!bar) continue;
      ShortRect r;
      GetControlRect(bar, &r);
      MoveControlTo(bar, int16_t(r.left + dh), int16_t(r.top + dv));
    }
  } else {
    ShortRect r = *rect;
    InsetRectBy(&r, -4, -4);
    InvalidateAreaRect(r);
    a.relayoutPending = 1;
  }
  a.areaRect = *rect;
}

void HostEvent(AreaEvent* event, const ShortRect* rect) {
  ListAreaRecord& a = *gArea;
  switch (event->what) {
    case kAreaIdle:
      if (!a.contentBound) return;
      if (a.drawnSinceIdle) a.drawnSinceIdle = 0;
      // Sends the single click that ListClick held back, once no second click can belong to it any
      // more. Setting lastClickTime to -1 keeps it from being sent again at the next idle.
      if (a.eventCode == 1 && a.lastClickTime >= 0 &&
          CurrentTicks() - uint32_t(a.lastClickTime) > DoubleClickInterval()) {
        Notify();
        a.lastClickTime = -1;
      }
      break;
    case kAreaCursor: {
      ShortPoint local = event->where;
      GlobalPointToLocal(&local);
      SetAreaCursor(local);
      break;
    }
    case kAreaQuery20:
      Reply(event, kReplyAnswer20);
      a.window = GetCurrentDrawingPort();
      InstallListHandlers();
      a.typeAheadDelay = int32_t(DoubleClickInterval());
      a.typeAheadLength = a.typeAheadRow = 0;
      a.lastKeyTime = 0;
      a.widthNumbers = 0;
      a.lastClickTime = 0;
      a.lastClickPoint = ShortPoint{0, 0};
      a.eventCode = 0;
      PublishEventCode();
      break;
    case kAreaFocusGained:
      a.hasFocus = 1;
      if (a.notDrawn || event->message == 1) break;
      if (a.focusFrame > 0) DrawFocusFrame(a.areaRect);
      RunFocusMethod(true);
      break;
    case kAreaFocusLost:
      a.hasFocus = 0;
      if (event->message != 1) {
        RunFocusMethod(false);
        // The focus method is host code and may have destroyed the area, so from here on gArea is
        // read again instead of using `a`.
        if (!gArea) return;
        if (gArea->focusFrame > 0 && !gArea->notDrawn) DrawFocusFrame(gArea->areaRect);
      }
      PublishEventCode();
      break;
    case kAreaMovedResized: Moved(rect); break;
    case kAreaQuery27: Reply(event, 0); break;
    case kAreaEditSelectAll: SelectAll(); break;
    case kAreaMenuEnable: EnableMenu(event); break;
    default: break;
  }
}

// Until the area has been drawn with a valid layout only updates get through, since the rectangles
// used for hit tests are not settled before that. Command keys are answered before the column
// arrays are locked, because they need no data.
void PlatformEvent(AreaEvent* event, const ShortRect* rect) {
  ListAreaRecord& a = *gArea;
  if ((a.notDrawn || a.relayoutPending || a.windowResized) && event->what != kAreaUpdate) return;
  if ((event->what == kAreaKeyDown || event->what == kAreaAutoKey) &&
      (event->modifiers & kModCommand)) {
    // The key that Notify posted has come back: the host variable is set now and the reply marks
    // the key as taken. Any other command key is returned as not used.
    if (uint8_t(event->message & 0xFF) == a.eventKey) {
      PublishEventCode();
      Reply(event, kReplyEventKeyTaken);
    } else {
      Reply(event, kReplyNotUsed);
    }
    return;
  }
  if (event->what == kAreaUpdate) {
    Update(event, rect);
    return;
  }
  if (!LockColumnArrays()) {
    UnlockColumnArrays();
    return;
  }
  switch (event->what) {
    case kAreaMouseDown: MouseDown(event); break;
    case kAreaKeyDown:
    case kAreaAutoKey:
      if (a.editing) KeyInCell(event);
      else ListKey(event);
      break;
    case kAreaEditCopy: CopyRows(); break;
    default: break;
  }
  // Handlers can end with the area gone, and then there are no arrays left to unlock.
  if (gArea) UnlockColumnArrays();
}

}  // namespace

void MemoryAlert() {
  uint8_t text[256];
  GetListString(6, 7, text);
  if (text[0] == 0) {
    // Fallback for when the string list yields no text, so that the alert is never empty.
    static const char kText[] = "There is not enough memory for the list area.";
    text[0] = uint8_t(sizeof kText - 1);
    std::memcpy(text + 1, kText, sizeof kText - 1);
  }
  ShowMessageAlert(text);
}


// Posts the area's event key. The posting call takes no modifiers, so the command flag is written
// into the queued event itself; without it PlatformEvent would treat the key as typing.
void Notify() {
  if (!gArea) return;
  InputEvent* entry = nullptr;
  if (PostEventGetEntry(kKeyDown, gArea->eventKey, &entry) == kNoErr && entry)
    entry->modifiers = kModCommand;
}

void PublishEventCode() {
  if (!gArea) return;
  VariableRecord rec{};
  rec.type = kTypeLongint;
  rec.value.longint = gArea->eventCode;
  ServiceBlock b{};
  static const char kName[] = "GRQEvt";
  b.name[0] = uint8_t(sizeof kName - 1);
  std::memcpy(b.name + 1, kName, sizeof kName - 1);
  b.pointer = &rec;
  b.setFlag = 1;
  CallHostService(kServiceSetVariable, &b);
  // Clearing the code after it is handed over means a later publish without a new event gives 0.
  // It also ends the double-click test in ListClick, which needs code 1.
  if (gArea) gArea->eventCode = 0;
}

// Builds a line of host code from the method name and the area name, such as OnFocus(List), and
// has it executed. The text has no end mark; its length is the size of the block. With no method
// set nothing runs.
void RunFocusMethod(bool gaining) {
  if (!gArea) return;
  const uint8_t* method = gaining ? gArea->focusInMethod : gArea->focusOutMethod;
  if (method[0] == 0) return;
  uint8_t code[64];
  int n = 0;
  std::memcpy(code, method + 1, method[0]);
  n = method[0];
  code[n++] = '(';
  std::memcpy(code + n, gArea->areaName + 1, gArea->areaName[0]);
  n += gArea->areaName[0];
  code[n++] = ')';
  BlockHandle text = AllocRelocatableBlock(n);
  if (!text) return;
  std::memcpy(BlockData(text), code, size_t(n));
  ServiceBlock b{};
  b.pointer = reinterpret_cast<void*>(uintptr_t(text));
  CallHostService(kServiceExecuteCode, &b);
  FreeRelocatableBlock(text);
}

// Draws the last three digits of a number into a 16 by 16 cursor, with leading zeros: 47 shows as
// 047 and 1234 as 234. The sign is dropped.
void NumberCursorData(int32_t n, uint8_t out[68]) {
  static const uint8_t kDigits[10][7] = {
      {6, 9, 9, 9, 9, 9, 6}, {2, 6, 2, 2, 2, 2, 2}, {6, 9, 1, 6, 8, 8, 0xF},
      {6, 9, 1, 6, 1, 9, 6}, {1, 3, 5, 9, 0xF, 1, 1}, {0xF, 8, 8, 0xE, 1, 9, 6},
      {6, 9, 8, 0xE, 9, 9, 6}, {0xF, 1, 1, 2, 2, 4, 4}, {6, 9, 9, 6, 9, 9, 6},
      {6, 9, 9, 7, 1, 9, 6}};
  uint16_t rows[16] = {0};
  rows[1] = 0x7000;
  rows[2] = 0x6000;
  rows[3] = 0x4000;
  if (n < 0) n = -n;
  int d[3] = {int(n / 100 % 10), int(n / 10 % 10), int(n % 10)};
  const int columns[3] = {1, 6, 11};
  // Each digit is 4 bits wide. Starting at columns 1, 6 and 11 the shifts are 11, 6 and 1, which
  // leaves one blank column between digits.
  for (int k = 0; k < 3; ++k)
    for (int r = 0; r < 7; ++r)
      rows[5 + r] = uint16_t(rows[5 + r] | (kDigits[d[k]][r] << (15 - columns[k] - 3)));
  for (int r = 0; r < 16; ++r) {
    out[2 * r] = uint8_t(rows[r] >> 8);
    out[2 * r + 1] = uint8_t(rows[r] & 0xFF);
    out[32 + 2 * r] = 0xFF;
    out[33 + 2 * r] = 0xFF;
  }
  out[64] = 0;
  out[65] = 1;
  out[66] = 0;
  out[67] = 1;
}

void SetAreaCursor(ShortPoint local) {
  if (!gArea) return;
  ListAreaRecord& a = *gArea;
  auto divider = [] {
    BlockHandle c = gGlobals && gGlobals->dividerCursorId
                        ? LoadCursorResource(gGlobals->dividerCursorId) : 0;
    if (c) SetCursorShape(c);
    else ShowArrowCursor();
  };
  if (PointInRect(local, &a.headerRect) && a.columnResize) {
    for (int16_t c = a.firstVisibleColumn; c >= 0 && c <= a.lastVisibleColumn; c = NextVisibleColumn(c)) {
      // The first visible column has no divider on its left, and a scrolled-out column has no edge
      // on screen to grab.
      if (c == a.firstVisibleColumn || a.scrolledOut[c]) continue;
      if (std::abs(local.h - a.columnLeft[c]) <= 2) {
        divider();
        return;
      }
    }
    ShowArrowCursor();
    return;
  }
  if (PointInRect(local, &a.lockHandleRect)) {
    divider();
    return;
  }
  if (!a.widthNumbers) {
    ShowArrowCursor();
    return;
  }
  int32_t n = 0;
  if (a.currentRow >= a.firstVisibleRow && a.currentRow <= a.lastVisibleRow) {
    // The height needed to show the list down to the current row. A header from 0 to 18 gives 19,
    // and with rows 14 high, row 3 on top and row 5 current, 3 * 14 = 42 makes it 61, before the
    // footer and the 15 pixels of the bar. It stays 0 when the current row is out of view.
    n = a.headerRect.bottom - a.headerRect.top + 1 +
        int32_t(a.rowHeight) * (a.currentRow - a.firstVisibleRow + 1);
    if (a.footerShown) n += a.footerRect.bottom - a.footerRect.top + 1;
    if (a.horizontalBar) n += 15;
  }
  uint8_t data[68];
  NumberCursorData(n, data);
  CursorImage image;
  if (CursorFromData(data, 68, false, &image) == kNoErr) SetCursorImage(&image);
}

// Called back repeatedly while a bar's arrow or page part is held, so every step is measured from
// the area's present position and limited to what is left to scroll.
void ScrollBarAction(ControlRef control, int16_t part) {
  if (!gArea || part == 0) return;
  ListAreaRecord& a = *gArea;
  if (control == a.verticalBar) {
    // A page is one row less than the visible count, so that one row of the old page stays in
    // view, and at least 1 so that a very low list still moves.
    int16_t step = int16_t(std::max<int32_t>(a.visibleRowCount - 1, 1));
    switch (part) {
      case kControlPartUpArrow:
        if (a.firstVisibleRow > 0) ScrollBy(0, -1);
        break;
      case kControlPartDownArrow:
        if (a.lastVisibleRow < a.lastRow) ScrollBy(0, 1);
        break;
      case kControlPartPageUp:
        ScrollBy(0, int16_t(-std::min<int32_t>(step, a.firstVisibleRow)));
        break;
      case kControlPartPageDown:
        ScrollBy(0, int16_t(std::min<int32_t>(step, a.lastRow - a.lastVisibleRow)));
        break;
      default: break;
    }
    return;
  }
  if (control != a.horizontalBar) return;
  int16_t value = int16_t(a.firstScrollColumn - a.lockedColumns);
  switch (part) {
    case kControlPartUpArrow:
      if (value > 0) ScrollBy(-1, 0);
      break;
    case kControlPartDownArrow:
      if (value < a.horizontalBarMax) ScrollBy(1, 0);
      break;
    case kControlPartPageUp: {
      int32_t room = a.listRect.right - a.columnLeft[a.firstScrollColumn];
      int32_t passed = 0, n = 0;
      // Counts how many columns to the left fit into the scrolling part: with 200 pixels of room
      // and widths of 80, 90 and 60 going left, the sums are 80, 170 and 230, so 2 columns fit.
      for (int16_t c = int16_t(a.firstScrollColumn - 1); c >= a.lockedColumns; --c) {
        passed += Columns()[c].width;
        if (passed >= room) break;
        ++n;
      }
      n = std::clamp<int32_t>(n, 1, value);
      if (value > 0) ScrollBy(int16_t(-n), 0);
      break;
    }
    case kControlPartPageDown: {
      // Moves the last visible column to the front: from column 4 with column 8 last in view the
      // step is 4. When a single wide column fills the space the step is still 1.
      int32_t n = std::max<int32_t>(a.lastVisibleColumn - a.firstScrollColumn, 1);
      n = std::min<int32_t>(n, a.horizontalBarMax - value);
      if (n > 0) ScrollBy(int16_t(n), 0);
      break;
    }
    default: break;
  }
}

void AreaProcedure(void** params) {
  if (!params) return;
  AreaEvent* event = static_cast<AreaEvent*>(params[0]);
  const ShortRect* rect = static_cast<const ShortRect*>(params[1]);
  const uint8_t* name = static_cast<const uint8_t*>(params[2]);
  int32_t* handleVar = static_cast<int32_t*>(params[3]);
  if (!event) return;
  if (event->what == kAreaCreate) {
    // A variable that already holds a handle is left alone; creating again would lose the existing
    // area.
    if (handleVar && *handleVar == 0) Create(event, name, handleVar);
    return;
  }
  if (event->what == kAreaDestroy) {
    if (handleVar) Destroy(handleVar);
    return;
  }
  if (event->what == kAreaDesignMode) {
    Reply(event, kReplyDesignDrawn);
    static const uint8_t kEmpty[1] = {0};
    if (rect) DrawDesignView(*rect, name ? name : kEmpty);
    return;
  }
  if (!handleVar) return;
  BlockHandle h = BlockHandle(*handleVar);
  if (!IsLiveArea(h)) return;
  // The port, its clip and the pen come back as they were.
  DrawingPort port = GetCurrentDrawingPort();
  RegionHandle clip = NewRegion();
  if (clip) GetClipRegion(clip);
  PenState pen;
  SavePenState(&pen);
  // Calls can nest when a method run by one area causes an event for another, so the area that was
  // current is remembered and put back at the end.
  BlockHandle previous = gAreaHandle;
  LockBlock(h);
  SetCurrentArea(h);
  BlockHandle columns = gArea->columns;
  if (columns) LockBlock(columns);
  // Both values are taken before the event is handled, because handling can change them and
  // EntryEventAfter compares against the earlier state.
  ShortRect oldArea = gArea->areaRect;
  bool drawnBefore = gArea->drawnSinceIdle != 0;
  // Nothing is left to do here when the cell editor used up the event; EntryEventAfter below still
  // gets its turn.
  if (EntryEventFirst(event)) {
  } else if (event->what >= 1 && (event->what <= 15 || event->what == kAreaEditCopy)) {
    PlatformEvent(event, rect);
  } else {
    HostEvent(event, rect);
  }
  if (IsLiveArea(h)) {
    RefreshCurrentArea();
    EntryEventAfter(event, oldArea, drawnBefore);
  }
  if (IsLiveArea(h)) {
    RefreshCurrentArea();
    // The event may have replaced the column block. Only the block that was locked above is
    // unlocked, and only while it still belongs to the area.
    if (columns && gArea && gArea->columns == columns && BlockLockCount(columns) > 0)
      UnlockBlock(columns);
    if (BlockLockCount(h) > 0) UnlockBlock(h);
  }
  SetCurrentArea(previous);
  if (IsValidDrawingPort(port)) {
    SetCurrentDrawingPort(port);
    if (clip) SetClipRegion(clip);
    RestorePenState(&pen);
  }
  if (clip) FreeRegion(clip);
}

}  // namespace gridmere
