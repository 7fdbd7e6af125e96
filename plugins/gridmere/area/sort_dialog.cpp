/*
 * Runs the modal loop in which a sort order is put together from column titles, then hands the
 * result to the area's sort. RunSortDialog clears the shared state gDialog, OpenSortDialog fills
 * it from the current area, SortDialogEventLoop turns events into item numbers and edits of the
 * level array, and after OK the levels are written back to the area. The drawing functions read
 * gDialog and the scroll bar's value, so both must be up to date before a redraw. Presses in the
 * two lists are tracked by the code here, while the buttons go through the platform's dialog
 * handling.
 */
#include "area/sort_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "area/field_mode.h"
#include "area/records.h"
#include "area/sort.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/dialogs.h"
#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "list_host.h"
#include "modal_loop.h"

// The platform calls it while an arrow or page part of the column list's bar is held.
extern "C" OSTRA_EXPORT void HandleArrayScrollBar(ControlRef control, int16_t part);

namespace gridmere {

namespace {

// The values are the item numbers of the dialog resource and index SortDialogState::items
// directly. ItemOfMouseDown also relies on the three buttons being 1 to 3 without a gap.
enum : int16_t {
  kItemOk = 1, kItemCancel = 2, kItemClear = 3, kItemColumns = 4, kItemLevels = 5,
  kItemPrompt = 6, kItemSeparator = 7,
};
constexpr int16_t kRowHeight = 15;
constexpr int16_t kListRows = 15;
// One above the largest int16_t, so it cannot be confused with an insertion index or with the -1
// of a drag that left the list. A variable holding it must be an int32_t.
constexpr int32_t kNoDrop = 32768;
// Auto-key events are fetched, but the loop acts on kKeyDown alone, so holding a key down does not
// repeat its answer.
constexpr uint16_t kLoopMask = 0x3E;   // mouse down and up, key down and up, auto-key
constexpr Pattern kGrey = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

// One level while it is being edited. The area stores the same thing as a signed 1-based number:
// column 2 with direction 2 becomes -3 there.
struct SortLevel {
  int16_t column;     // 0-based
  int32_t direction;  // 1 ascending, 2 descending
};

// Filled by OpenSortDialog and zeroed by RunSortDialog before and after use. The first levelCount
// entries of levels are in use and no column appears in them twice, because IsColumnUnavailable
// refuses a column that is already there.
struct SortDialogState {
  DialogRef dialog;
  // Indexed by item numbers 1 to 7, so entry 0 stays unused. OpenSortDialog narrows the column
  // list's entry to make room for the scroll bar.
  ShortRect items[8];
  ControlRef columnBar;
  int16_t levelCount;
  SortLevel levels[kMaxArraysPerCall];
  // Holds a column index, not a place on screen, so two clicks with a scroll between them pair up
  // only if they hit the same column. -1 means there is no click to pair with.
  int16_t lastClickRow;
  int32_t lastClickTime;
  BlockHandle insertIcon, ascendingIcon, descendingIcon;
  bool accepted;
};

SortDialogState gDialog;

const ShortRect& ItemRect(int16_t item) { return gDialog.items[item]; }

int16_t DisplayedColumns() { return gArea ? gArea->columnCount : 0; }

// The 0-based column shown in the top row of the column list.
int16_t BarValue() { return gDialog.columnBar ? GetControlValue(gDialog.columnBar) : 0; }

// Callers can draw the result unchecked: without column records, or with an index outside the
// bound columns, they get a static zero-length Pascal string.
const uint8_t* HeaderTitle(int16_t column) {
  static const uint8_t kNone[1] = {0};
  ColumnRecord* c = Columns();
  return c && column >= 0 && column < BoundColumns() ? c[column].headerText : kNone;
}

// Decides both which rows are greyed and which clicks are refused, so the two cannot disagree. The
// column must be below DisplayedColumns, because arrayInfo is indexed without a check.
bool IsColumnUnavailable(int16_t column) {
  if (gArea->arrayInfo[column].type == kListPicture || FieldColumnReadOnly(column)) return true;
  for (int16_t k = 0; k < gDialog.levelCount; ++k)
    if (gDialog.levels[k].column == column) return true;
  return false;
}

void ListFont() {
  SetTextFont(1);
  SetTextSize(10);
  SetTextStyle(0);
}

// A list box erased and framed, black on white, ready for its rows in the list font.
void BeginListBox(const ShortRect& list) {
  // Both colours are overwritten and not put back, so a caller has to save them before and restore
  // them after its rows.
  RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  SetForeColorRGB(&black);
  SetBackColorRGB(&white);
  ResetPen();
  EraseRectArea(&list);
  FrameRectangle(&list);
  ListFont();
}

// Shows up to 15 rows from the bar's value on: with 20 columns and the bar at 5, columns 5 to 19.
void DrawColumnList() {
  const ShortRect& list = ItemRect(kItemColumns);
  RGBColor fore, back;
  SaveColors(&fore, &back);
  BeginListBox(list);
  int16_t first = BarValue();
  for (int16_t r = 0; r < kListRows && first + r < DisplayedColumns(); ++r) {
    int16_t column = int16_t(first + r);
    int16_t top = int16_t(list.top + r * kRowHeight);
    MovePenTo(int16_t(list.left + 4), int16_t(top + 11));
    // Field mode: the fields the host flags stand out.
    SetTextStyle(FieldAttribute(column) != 0 ? 1 : 0);
    DrawPascalString(HeaderTitle(column));
    SetTextStyle(0);
    if (IsColumnUnavailable(column)) {
      ShortRect row{int16_t(top + 1), int16_t(list.left + 1), int16_t(top + kRowHeight),
                    int16_t(list.right - 1)};
      // Bit-clear mode thins out pixels that are already there, so the title must be drawn before
      // this. The rectangle is one pixel smaller at the sides to spare the list's frame.
      SetPenPattern(&kGrey);
      SetPenMode(kModePatBic);
      PaintRectWithPen(&row);
      ResetPen();
    }
  }
  RestoreColors(&fore, &back);
}

void DrawLevelList() {
  const ShortRect& list = ItemRect(kItemLevels);
  RGBColor fore, back;
  SaveColors(&fore, &back);
  BeginListBox(list);
  // The direction icons reach 16 pixels past the right edge of the list; the clip cuts that half
  // off.
  SetClipRect(&list);
  for (int16_t k = 0; k < gDialog.levelCount; ++k) {
    int16_t top = int16_t(list.top + k * kRowHeight);
    int16_t baseline = int16_t(top + 11);
    MovePenTo(int16_t(list.left + 4), baseline);
    DrawPascalString(HeaderTitle(gDialog.levels[k].column));
    // Any direction other than 2 shows as ascending, the same reading that the write-back in
    // RunSortDialog uses.
    BlockHandle icon = gDialog.levels[k].direction == 2 ? gDialog.descendingIcon : gDialog.ascendingIcon;
    // A full 32 by 32 icon whose left 16 pixels lie inside the list. LevelListClick takes presses
    // in that same 16-pixel strip as a flip of the direction.
    ShortRect r{int16_t(baseline - 8), int16_t(list.right - 16), int16_t(baseline + 24),
                int16_t(list.right + 16)};
    if (icon) PlotIconInRect(&r, icon);
  }
  // Opens the clip to the whole coordinate range instead of restoring an earlier one, so later
  // drawing in the dialog is not cut to the list.
  ShortRect all{-32768, -32768, 32767, 32767};
  SetClipRect(&all);
  RestoreColors(&fore, &back);
}

void DrawSortDialog() {
  DrawDialog(gDialog.dialog);
  ResetPen();
  // The default button's ring: 4 pixels out with a 3-pixel pen leaves a gap of one pixel around
  // the button.
  ShortRect ok = ItemRect(kItemOk);
  InsetRectBy(&ok, -4, -4);
  SetPenSize(3, 3);
  FrameRoundedRectangle(&ok, 16, 16);
  ResetPen();
  SetPenPattern(&kGrey);
  const ShortRect& prompt = ItemRect(kItemPrompt);
  uint8_t text[256];
  GetDialogItemText(gDialog.dialog, kItemPrompt, text);
  // The font is set before the width is measured, since the line under the prompt is as long as
  // the text in this font plus 8 pixels.
  SetTextFont(0);
  SetTextSize(12);
  MovePenTo(prompt.left, int16_t(prompt.bottom + 1));
  DrawLineTo(int16_t(prompt.left + PascalStringWidth(text) + 8), int16_t(prompt.bottom + 1));
  const ShortRect& sep = ItemRect(kItemSeparator);
  MovePenTo(sep.left, sep.top);
  DrawLineTo(sep.right, sep.top);
  ResetPen();
  DrawColumnList();
  DrawLevelList();
}

// The dialog's own update; other windows keep theirs for the host after the dialog.
void UpdateSortDialog() {
  BeginWindowUpdate(gDialog.dialog);
  DrawSortDialog();
  EndWindowUpdate(gDialog.dialog);
}

void RedrawLists() {
  DrawColumnList();
  DrawLevelList();
}

// Puts a new ascending level at `index`, clamped to 0..levelCount, and does nothing when the order
// is full. It does not look for repeats; ColumnListClick has done that with IsColumnUnavailable.
void InsertLevel(int16_t column, int16_t index) {
  SortDialogState& d = gDialog;
  if (d.levelCount >= kMaxArraysPerCall) return;
  index = std::clamp<int16_t>(index, 0, d.levelCount);
  // Runs from the end down so that no entry is overwritten before it has been copied.
  for (int16_t k = d.levelCount; k > index; --k) d.levels[k] = d.levels[k - 1];
  d.levels[index] = SortLevel{column, 1};
  ++d.levelCount;
  RedrawLists();
}

// The level at `from` ends up before the level that was at `to`.
void MoveLevel(int16_t from, int16_t to) {
  SortDialogState& d = gDialog;
  SortLevel moved = d.levels[from];
  // Moving down, the entries in between close up first, so the target is one less: A B C D with
  // `from` 0 and `to` 3 gives B C A D. Moving up, `from` 3 and `to` 1 gives A D B C.
  if (to > from) {
    for (int16_t k = from; k < to - 1; ++k) d.levels[k] = d.levels[k + 1];
    d.levels[to - 1] = moved;
  } else {
    for (int16_t k = from; k > to; --k) d.levels[k] = d.levels[k - 1];
    d.levels[to] = moved;
  }
}

// Closes the gap without redrawing, as MoveLevel does; LevelListClick redraws afterwards. The
// index must be that of an existing level.
void RemoveLevel(int16_t index) {
  SortDialogState& d = gDialog;
  for (int16_t k = index; k + 1 < d.levelCount; ++k) d.levels[k] = d.levels[k + 1];
  --d.levelCount;
}

// Drawing the same rectangle a second time removes it, so calls must come in pairs with nothing
// drawn over the outline in between.
void XorOutline(const ShortRect& r) {
  SetPenPattern(&kGrey);
  SetPenMode(kModePatXor);
  FrameRectangle(&r);
  ResetPen();
}

// Follows the mouse while the button is down with an outline of `start`: the insertion index
// in the level list where it was released, -1 when it left the list, kNoDrop when it never
// was over it.
int32_t DragToLevelList(const ShortRect& start, ShortPoint from, ShortPoint* released) {
  const ShortRect& list = ItemRect(kItemLevels);
  int32_t result = kNoDrop;
  int16_t shownIndex = -1;
  ShortRect outline = start;
  XorOutline(outline);
  ShortPoint last = from;
  ShortPoint p = from;
  auto track = [&](ShortPoint at) {
    if (PointInRect(at, &list)) {
      // Adding 7, about half a row, picks the nearest boundary between rows: 7 pixels below the
      // top gives 14 / 15 = 0, 8 pixels gives 1. Below the last level the index stays at
      // levelCount, which appends.
      int16_t index = int16_t(std::min<int32_t>((at.v - list.top + 7) / kRowHeight, gDialog.levelCount));
      result = index;
      if (index != shownIndex) {
        // The outline is taken off before the list is redrawn and put back after the marker.
        // Otherwise the redraw would erase part of it and the next XOR would leave traces.
        XorOutline(outline);
        DrawLevelList();
        ShortRect icon{int16_t(list.top + index * kRowHeight - 5), int16_t(list.left - 6),
                       int16_t(list.top + index * kRowHeight + 27), int16_t(list.left + 26)};
        if (gDialog.insertIcon) PlotIconInRect(&icon, gDialog.insertIcon);
        XorOutline(outline);
        shownIndex = index;
      }
    } else if (result != kNoDrop) {
      result = -1;
      if (shownIndex >= 0) {
        XorOutline(outline);
        DrawLevelList();
        XorOutline(outline);
        shownIndex = -1;
      }
    }
  };
  track(p);
  while (MouseStillDown()) {
    GetMouseLocation(&p);
    if (p.h == last.h && p.v == last.v) continue;
    XorOutline(outline);
    int16_t dh = int16_t(p.h - last.h), dv = int16_t(p.v - last.v);
    outline = ShortRect{int16_t(outline.top + dv), int16_t(outline.left + dh), int16_t(outline.bottom + dv),
                        int16_t(outline.right + dh)};
    XorOutline(outline);
    last = p;
    track(p);
  }
  // Reads the position once more, so that the result and `released` describe the same final point
  // even if the mouse moved since the last pass.
  GetMouseLocation(&p);
  track(p);
  XorOutline(outline);
  if (shownIndex >= 0) DrawLevelList();
  *released = p;
  return result;
}

// The inside of a row, leaving out the line at its top and the frame at both sides. `row` counts
// from the top of the visible list, not from column 0.
ShortRect RowRect(const ShortRect& list, int16_t row) {
  return ShortRect{int16_t(list.top + row * kRowHeight + 1), int16_t(list.left + 1),
                   int16_t(list.top + (row + 1) * kRowHeight), int16_t(list.right - 1)};
}

void ColumnListClick(const InputEvent& event, ShortPoint local) {
  SortDialogState& d = gDialog;
  ControlRef control = 0;
  int16_t part = ControlPartAtPoint(d.dialog, local, &control);
  if (control && control == d.columnBar) {
    // The thumb is tracked without an action procedure, so the list is redrawn once after the
    // release. The arrows and page areas scroll while held, through HandleArrayScrollBar.
    if (part == kControlPartThumb) {
      int16_t before = GetControlValue(control);
      TrackControlPress(control, local, nullptr);
      if (GetControlValue(control) != before) DrawColumnList();
    } else if (part) {
      TrackControlPress(control, local, HandleArrayScrollBar);
    }
    return;
  }
  const ShortRect& list = ItemRect(kItemColumns);
  // The scroll bar begins at list.right - 1, so that pixel column no longer counts as part of a
  // row.
  if (local.h >= list.right - 1 || d.levelCount >= kMaxArraysPerCall) return;
  int16_t shown = int16_t((local.v - list.top) / kRowHeight);
  int16_t row = int16_t(shown + BarValue());
  if (shown < 0 || shown >= kListRows || row >= DisplayedColumns() || IsColumnUnavailable(row)) return;
  ShortRect r = RowRect(list, shown);
  InvertRectArea(&r);
  // The second click on a column within the double-click interval appends it. A first click that
  // already dropped the column into the level list cannot lead here, since the column is
  // unavailable by then.
  bool twice = row == d.lastClickRow &&
               int64_t(event.when) - d.lastClickTime <= int64_t(DoubleClickInterval());
  d.lastClickRow = row;
  d.lastClickTime = int32_t(event.when);
  if (twice) {
    d.lastClickRow = -1;
    InsertLevel(row, d.levelCount);
    return;
  }
  ShortPoint released;
  int32_t at = DragToLevelList(r, local, &released);
  // InsertLevel redraws both lists and so removes the highlight; without an insertion the row has
  // to be inverted back.
  if (at >= 0 && at != kNoDrop) InsertLevel(row, int16_t(at));
  else InvertRectArea(&r);
}

// A press in the icon strip flips the direction, and a press elsewhere in the row drags the level
// to move or remove it.
void LevelListClick(ShortPoint local) {
  SortDialogState& d = gDialog;
  const ShortRect& list = ItemRect(kItemLevels);
  int16_t b = int16_t((local.v - list.top) / kRowHeight);
  if (b < 0 || b >= d.levelCount) return;
  ShortRect row = RowRect(list, b);
  if (local.h >= list.right - 16) {
    ShortRect icon{row.top, int16_t(list.right - 16), row.bottom, row.right};
    bool inside = true;
    InvertRectArea(&icon);
    ShortPoint p = local;
    while (MouseStillDown()) {
      GetMouseLocation(&p);
      // Inverts only when the mouse crosses the edge, so `inside` tells whether the icon is
      // highlighted at the moment.
      if (PointInRect(p, &icon) != inside) {
        inside = !inside;
        InvertRectArea(&icon);
      }
    }
    GetMouseLocation(&p);
    if (inside) InvertRectArea(&icon);
    if (PointInRect(p, &icon)) {
      d.levels[b].direction = d.levels[b].direction == 2 ? 1 : 2;
      DrawLevelList();
    }
    return;
  }
  InvertRectArea(&row);
  ShortPoint released;
  int32_t f = DragToLevelList(row, local, &released);
  ShortRect port;
  GetPortRect(GetWindowPort(d.dialog), &port);
  if (f >= 0 && f != kNoDrop) {
    // Dropping a level just before or just after itself changes nothing: for level 2 the indexes 2
    // and 3 are skipped.
    if (f < b || f > b + 1) MoveLevel(b, int16_t(f));
  } else if (f == -1 && PointInRect(released, &port)) {
    RemoveLevel(b);
  }
  RedrawLists();
}

void SetButtonStates() {
  int16_t state = gDialog.levelCount > 0 ? kControlActive : kControlInactive;
  for (int16_t item : {kItemOk, kItemClear})
    if (ControlRef c = GetDialogItemControl(gDialog.dialog, item)) HighlightControl(c, state);
}

// True when the loop ends.
bool HandleSortDialogItem(const InputEvent& event, int16_t item, ShortPoint local) {
  switch (item) {
    case kItemOk:
      // Tested here as well because Return and Enter arrive without passing through the button,
      // whose inactive state would not stop them.
      if (gDialog.levelCount == 0) return false;
      gDialog.accepted = true;
      return true;
    case kItemCancel: return true;
    case kItemClear:
      gDialog.levelCount = 0;
      RedrawLists();
      return false;
    case kItemColumns: ColumnListClick(event, local); return false;
    case kItemLevels: LevelListClick(local); return false;
    default: return false;
  }
}

int16_t ItemOfMouseDown(const InputEvent& event, ShortPoint local) {
  SortDialogState& d = gDialog;
  ShortRect columns = ItemRect(kItemColumns);
  // OpenSortDialog took 14 pixels off the list for the bar. With an original right edge of 200 the
  // bar spans 185 to 201, the list ends at 186 and this area at 202.
  columns.right = int16_t(columns.right + 16);   // the scroll bar belongs to the list
  // The lists are tested before the event goes to the platform's dialog handling, which is then
  // left with presses outside them.
  if (PointInRect(local, &columns)) return kItemColumns;
  if (PointInRect(local, &ItemRect(kItemLevels))) return kItemLevels;
  int16_t item = 0;
  if (HandleDialogEvent(d.dialog, &event, &item) && item >= kItemOk && item <= kItemClear) {
    if (item != kItemCancel && d.levelCount == 0) return 0;
    return item;
  }
  return 0;
}

void SortDialogEventLoop() {
  SortDialogState& d = gDialog;
  UpdateSortDialog();
  ModalLoopState loop = StartModalLoop();
  for (;;) {
    SetButtonStates();
    RunBackgroundTasks();
    if (NextWindowToUpdate() == d.dialog) UpdateSortDialog();
    // Other code may make another area current during the wait, so the handle is kept and set
    // again before gArea is used.
    BlockHandle area = gAreaHandle;
    InputEvent event;
    bool got = WaitForNextEvent(kLoopMask, &event, 6, 0);
    SetCurrentArea(area);
    if (!gArea) return;   // the area went while the dialog waited
    // The wait may also have changed the port, and the conversion of the mouse position below
    // works in the current port's coordinates.
    SetCurrentDrawingPort(GetWindowPort(d.dialog));
    if (!got) {
      if (NothingLeftToAnswer(&loop, "the sort dialog")) return;   // cancelled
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
      if ((event.modifiers & kModCommand) && ch == '.') item = kItemCancel;
      else if (ch == 13 || ch == 3) item = kItemOk;
      else if (ch == 27) item = kItemCancel;
    }
    if (item && HandleSortDialogItem(event, item, local)) return;
  }
}

bool OpenSortDialog() {
  SortDialogState& d = gDialog;
  d.dialog = NewDialogFromResource(GridResourceId(FourCC("DLOG"), 1), kWindowInFront);
  if (!d.dialog) return false;
  DrawingPort port = GetWindowPort(d.dialog);
  SetCurrentDrawingPort(port);
  ShortRect bounds;
  GetPortRect(port, &bounds);
  const ShortRect& screen = gGlobals->screenRect;
  int16_t width = int16_t(bounds.right - bounds.left), height = int16_t(bounds.bottom - bounds.top);
  int16_t bar = MenuBarHeight();
  int16_t left = int16_t((screen.right - screen.left - width) / 2);
  // Centred in the space below the menu bar: a height of 300 on a 480-pixel screen with a bar of
  // 20 gives 80 + 20 = 100.
  int16_t top = int16_t((screen.bottom - screen.top - height - bar) / 2 + bar);
  PlaceWindow(d.dialog, left, top, true);
  ShowOrHideWindow(d.dialog, true);
  for (int16_t item = 1; item <= kItemSeparator; ++item) {
    int16_t type;
    ControlRef c;
    GetDialogItemInfo(d.dialog, item, &type, &c, &d.items[item]);
  }
  uint8_t* prompt = gArea->sortDialogPrompt;
  // An empty prompt takes over the dialog's own text, at most 81 characters of it, and keeps it in
  // the area. A prompt that is already set replaces the dialog's text instead.
  if (prompt[0] == 0) {
    uint8_t text[256];
    GetDialogItemText(d.dialog, kItemPrompt, text);
    int n = std::min<int>(text[0], 81);
    prompt[0] = uint8_t(n);
    std::memcpy(prompt + 1, text + 1, size_t(n));
  } else {
    uint8_t text[256];
    std::memcpy(text, prompt, size_t(prompt[0]) + 1);
    SetDialogItemText(d.dialog, kItemPrompt, text);
  }
  ShortRect& list = d.items[kItemColumns];
  // Must be computed from the full width, before list.right is reduced below.
  ShortRect barRect{int16_t(list.top - 1), int16_t(list.right - 15), int16_t(list.bottom + 1),
                    int16_t(list.right + 1)};
  // The last value still fills the list: 20 columns give 5, and 15 or fewer give 0, which leaves
  // nothing to scroll.
  int16_t max = int16_t(std::max(0, DisplayedColumns() - kListRows));
  d.columnBar = NewControlInWindow(d.dialog, &barRect, nullptr, true, 0, 0, max, kControlScrollBar, 0);
  list.right = int16_t(list.right - 14);
  d.insertIcon = LoadMonochromeIcon(GridResourceId(FourCC("ICON"), 1));
  d.ascendingIcon = LoadMonochromeIcon(GridResourceId(FourCC("ICON"), 2));
  d.descendingIcon = LoadMonochromeIcon(GridResourceId(FourCC("ICON"), 3));
  d.levelCount = 0;
  if (gArea->sortDialogOption) {
    // Starts from the area's present order, limited to its usable leading levels. An entry of -3
    // becomes column 2 with direction 2.
    int16_t n = ValidateSortSpec();
    for (int16_t k = 0; k < n; ++k) {
      int16_t entry = gArea->sortSpec[k];
      d.levels[d.levelCount++] = SortLevel{int16_t(std::abs(entry) - 1), entry < 0 ? 2 : 1};
    }
  }
  d.lastClickRow = -1;
  d.lastClickTime = 0;
  d.accepted = false;
  return true;
}

}  // namespace

int16_t RunSortDialog() {
  // A missing area or missing globals answer -1 as well.
  if (!gGlobals || !gArea || gGlobals->sortDialogOpen) return -1;
  gGlobals->sortDialogOpen = 1;
  DrawingPort savedPort = GetCurrentDrawingPort();
  RegionHandle savedClip = NewRegion();
  if (savedClip) GetClipRegion(savedClip);
  ShowArrowCursor();
  SortDialogState& d = gDialog;
  d = SortDialogState{};
  int16_t answer = 0;
  if (OpenSortDialog()) {
    SortDialogEventLoop();
    if (d.accepted && gArea) {
      for (int16_t k = 0; k < d.levelCount; ++k) {
        int16_t c = int16_t(d.levels[k].column + 1);
        // Back to the stored form, 1-based and negative for descending. OK needs at least one
        // level, so an accepted order is not empty.
        gArea->sortSpec[k] = d.levels[k].direction == 2 ? int16_t(-c) : c;
      }
      // Ends a shorter order; with all 15 levels in use there is no entry left for the 0.
      if (d.levelCount < kMaxArraysPerCall) gArea->sortSpec[d.levelCount] = 0;
      // Host code may have rebound columns while the dialog waited: the array data is found
      // again before the rows move.
      if (LockColumnArrays()) answer = SortNow() ? 1 : 0;
      UnlockColumnArrays();
    }
    if (d.columnBar) FreeControl(d.columnBar);
    FreeDialog(d.dialog);
  }
  // With the dialog field cleared, a late call of HandleArrayScrollBar returns at its first test.
  d = SortDialogState{};
  // The port comes first, because the clip saved at the start belongs to it and is set in the
  // current port.
  SetCurrentDrawingPort(savedPort);
  if (savedClip) {
    SetClipRegion(savedClip);
    FreeRegion(savedClip);
  }
  ResetPen();
  if (gGlobals) gGlobals->sortDialogOpen = 0;
  return answer;
}

}  // namespace gridmere

// Scrolls by one row or by a page of 14, which keeps one of the 15 visible rows in view. Calls for
// another control, or while no dialog is up, are ignored.
extern "C" OSTRA_EXPORT void HandleArrayScrollBar(ControlRef control, int16_t part) {
  using namespace gridmere;
  SortDialogState& d = gDialog;
  if (!d.dialog || control != d.columnBar) return;
  int16_t value = GetControlValue(control), max = GetControlMaximum(control);
  int16_t next = value;
  const ShortRect& list = ItemRect(kItemColumns);
  ShortRect inner = list;
  InsetRectBy(&inner, 1, 1);
  switch (part) {
    case kControlPartUpArrow:
      if (value > 0) next = int16_t(value - 1);
      break;
    case kControlPartDownArrow:
      if (value < max) next = int16_t(value + 1);
      break;
    case kControlPartPageUp: next = int16_t(std::max(0, value - 14)); break;
    // Stops at the ends: from 10 with a maximum of 20, a page down gives 20 rather than 24.
    case kControlPartPageDown: next = int16_t(std::min<int>(max, value + 14)); break;
    default: break;
  }
  if (next == value) return;
  // The value is set before the drawing, because DrawColumnList takes its first column from the
  // bar.
  SetControlValue(control, next);
  DrawColumnList();
}
