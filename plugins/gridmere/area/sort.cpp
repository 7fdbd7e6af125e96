/*
 * Sorts the rows of the current area by up to kMaxSortKeyLevels columns and keeps selection,
 * scroll position and header mark in step. Requests arrive from a command, the sort dialog, a
 * header click or a relayout, and all share gArea's sortSpec: signed, 1-based column numbers ended
 * by a zero. SortNow is the common step; it has the host sort in field mode, and otherwise
 * SortInMemory builds a descriptor of all arrays that must move together and runs the engine.
 * Column arrays have to be locked around SortNow, and the area is looked up again after the dialog
 * has run.
 */
#include "area/sort.h"

#include <cstdlib>
#include <cstring>

#include "area/drawing.h"
#include "area/events.h"
#include "area/field_mode.h"
#include "area/layout.h"
#include "area/sort_dialog.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/memory.h"
#include "sort_engine.h"

namespace gridmere {

namespace {

constexpr int16_t kBusyCursor = 4;

bool IsSortableType(int32_t type) {
  switch (type) {
    case kListReal: case kListDouble: case kListInteger: case kListLongint: case kListDate:
    case kListText: case kListString: case kListBoolean:
      return true;
    default:
      return false;
  }
}

// The engine reads rows 0..rowCount of every array it is given: an array that lost rows since
// it was bound, or whose data is not at hand, cannot follow the others and the sort is refused.
bool ArrayCoversRows(const ColumnArrayInfo& info, int32_t rows) {
  // Element 0 is counted along with the rows: 10 rows need 11 elements.
  if (!info.data || info.elements < rows + 1) return false;
  // A picture array may follow the rows, though ValidateSortSpec does not let it be a key.
  if (info.type == kListPicture) return true;
  if (!IsSortableType(info.type)) return false;
  if (info.type == kListString) return info.elementWidth >= 1 && info.elementWidth <= kSortScratchSlotSize;
  return true;
}

// A block of the area that must follow the rows, as an entry; null data when absent.
bool AttributeEntry(BlockHandle h, int32_t type, int32_t each, int32_t rows, SortKeyEntry* out) {
  // The pointer stays null even on success: the block can still move, so SortInMemory fills it in
  // after locking. An absent block is no error.
  out->data = nullptr;
  out->type = type;
  if (!h) return true;
  // Row 0 has an entry too, so 100 rows of 4 bytes need 404 bytes.
  if (!IsValidBlock(h) || GetRelocatableBlockSize(h) < (rows + 1) * each) return false;
  out->direction = 1;
  out->width = 0;
  return true;
}

void ClearBits(BlockHandle h) {
  if (!h || !IsValidBlock(h)) return;
  std::memset(BlockData(h), 0, size_t(GetRelocatableBlockSize(h)));
}

// Draws the header and the list now, into the area's window.
void DrawHeaderAndList() {
  ListAreaRecord& a = *gArea;
  if (!a.window || a.notDrawn || a.relayoutPending) return;
  DrawingPort saved = GetCurrentDrawingPort();
  SetCurrentDrawingPort(a.window);
  LockColumnArrays();
  DrawHeader();
  DrawList();
  UnlockColumnArrays();
  SetCurrentDrawingPort(saved);
}

// The same signed column twice at the front, as in {3, 3}, asks for the header mark without a
// sort. {3, -3} does not qualify and is sorted by column 3 alone.
bool MarkOnly() {
  ListAreaRecord& a = *gArea;
  int16_t first = int16_t(std::abs(a.sortSpec[0]));
  return a.sortSpec[1] == a.sortSpec[0] && first >= 1 && first <= a.columnCount;
}

}  // namespace

// Shortens the stored sort order in place and returns the number of levels left. The first
// unusable column ends the list: with 5 bound columns, {2, 9, 1} becomes {2, 0, 1} and counts as
// one level.
int16_t ValidateSortSpec() {
  ListAreaRecord& a = *gArea;
  int16_t limit = BoundColumns();
  for (int k = 0; k < kMaxSortKeyLevels && a.sortSpec[k] != 0; ++k) {
    int32_t c = std::abs(int32_t(a.sortSpec[k]));
    if (c > limit || a.arrayInfo[c - 1].type == kListPicture || FieldColumnReadOnly(c - 1)) {
      a.sortSpec[k] = 0;
      break;
    }
  }
  int16_t count = 0;
  for (int k = 0; k < kMaxSortKeyLevels && a.sortSpec[k] != 0; ++k) {
    ++count;
    int16_t c = int16_t(std::abs(a.sortSpec[k]));
    // A repeated column also ends the list, whatever its sign: {2, 3, -2, 4} becomes {2, 3, 0, 4},
    // two levels.
    for (int m = k + 1; m < kMaxSortKeyLevels && a.sortSpec[m] != 0; ++m) {
      if (std::abs(a.sortSpec[m]) == c) {
        a.sortSpec[m] = 0;
        break;
      }
    }
  }
  return count;
}

// The column is 0-based while sortSpec is 1-based and signed, hence the + 1 and the abs.
bool IsSortKeyColumn(int16_t levels, int16_t column) {
  for (int k = 0; k < levels && k < kMaxSortKeyLevels; ++k)
    if (std::abs(gArea->sortSpec[k]) == column + 1) return true;
  return false;
}

bool SortInMemory() {
  int16_t n = ValidateSortSpec();
  if (n <= 0) return false;
  ListAreaRecord& a = *gArea;
  int16_t bound = BoundColumns();
  int32_t rows = a.rowCount < 0 ? 0 : a.rowCount;
  // All checks come before the first allocation, so a refusal has nothing to release and no row
  // has moved.
  for (int16_t i = 0; i < bound; ++i)
    if (!ArrayCoversRows(a.arrayInfo[i], rows)) return false;
  SortKeyEntry rowAttributes, cellAttributes;
  if (!AttributeEntry(a.rowAttributesFollowRows ? a.rowAttributeIndex : 0, kListInteger, 2, rows,
                      &rowAttributes) ||
      !AttributeEntry(a.cellAttributesFollowRows ? a.cellAttributeTable : 0, kListLongint, 4, rows,
                      &cellAttributes))
    return false;

  // Room for the bound columns plus the two attribute blocks.
  BlockHandle block = AllocRelocatableBlock(SortDescriptorSize(int16_t(bound + 2)));
  if (!block) return false;
  LockBlock(block);
  auto* d = static_cast<SortDescriptor*>(BlockData(block));
  SortKeyEntry* e = SortEntries(d);
  int16_t count = 0;
  // Two columns may show one array: it must move once, so each array is entered once.
  auto entered = [&](const void* data) {
    for (int16_t i = 0; i < count; ++i)
      if (e[i].data == data) return true;
    return false;
  };
  auto enter = [&](int16_t column, int32_t direction) {
    const ColumnArrayInfo& info = a.arrayInfo[column];
    e[count].data = info.data;
    e[count].type = info.type;
    e[count].direction = direction;
    e[count].width = info.elementWidth;
    ++count;
  };
  // Keys must fill the first n entries in level order, since keyLevelCount is all that tells them
  // from the arrays that merely follow. {-3, 1} gives entry 0 column index 2 with direction 2,
  // then entry 1 column index 0 with direction 1.
  for (int16_t k = 0; k < n; ++k)
    enter(int16_t(std::abs(a.sortSpec[k]) - 1), a.sortSpec[k] > 0 ? 1 : 2);
  for (int16_t i = 0; i < bound; ++i)
    if (!IsSortKeyColumn(n, i) && !entered(a.arrayInfo[i].data)) enter(i, 1);
  // The attribute blocks were checked above; they follow the rows as plain integers.
  BlockHandle locked[2] = {0, 0};
  if (a.rowAttributesFollowRows && a.rowAttributeIndex) {
    LockBlock(a.rowAttributeIndex);
    locked[0] = a.rowAttributeIndex;
    e[count] = rowAttributes;
    e[count++].data = BlockData(a.rowAttributeIndex);
  }
  if (a.cellAttributesFollowRows && a.cellAttributeTable) {
    LockBlock(a.cellAttributeTable);
    locked[1] = a.cellAttributeTable;
    e[count] = cellAttributes;
    e[count++].data = BlockData(a.cellAttributeTable);
  }
  d->arrayCount = count;
  d->keyLevelCount = n;
  d->currentLevel = 0;
  d->rowCount = rows;

  // One slot per entry, which is why ArrayCoversRows limits the string width. If this block cannot
  // be had, the sort still runs and both save and restore are skipped.
  BlockHandle save = AllocRelocatableBlock(int32_t(count) * kSortScratchSlotSize);
  if (save) {
    LockBlock(save);
    SaveScratchElements(d, static_cast<uint8_t*>(BlockData(save)));
  }
  BlockHandle busy = LoadCursorResource(kBusyCursor);
  if (busy) SetCursorShape(busy);
  // Rows are numbered from 1, so element 0 stays outside the sorted range.
  SortRange range{1, rows};
  SortByKeyLevel(d, &range, -1);
  ShowArrowCursor();
  if (save) {
    RestoreScratchElements(d, static_cast<const uint8_t*>(BlockData(save)));
    FreeRelocatableBlock(save);
  }
  for (BlockHandle h : locked)
    if (h) UnlockBlock(h);
  FreeRelocatableBlock(block);
  return true;
}

bool SortNow() {
  ListAreaRecord& a = *gArea;
  // Field mode: the host sorts its selection, and the shown records are loaded again.
  bool sorted = FieldModeOn() ? SortFieldMode() : SortInMemory();
  // The selection is kept by row position, and after a sort those positions hold other rows, so it
  // is cleared according to the cell mode. With multipleRows, keepSelection prevents that.
  if (sorted && !a.notDrawn) {
    switch (a.cellMode) {
      case 0:
        if (!a.multipleRows) {
          a.currentRow = 0;
        } else if (!a.keepSelection) {
          ClearBits(a.rowSelection);
          a.anchorRow = a.extendRow = 0;
          a.currentRow = 0;
        }
        break;
      case 1:
        a.currentCellRow = a.currentCellColumn = -1;
        break;
      case 2:
        ClearBits(a.cellSelection);
        a.anchorCellRow = a.anchorCellColumn = a.currentCellRow = a.currentCellColumn = 0;
        break;
      default:
        break;
    }
    // Scrolls back to the top: with 20 visible rows the window becomes 0 to 19. With a relayout
    // pending this is skipped.
    if (!a.relayoutPending) {
      a.firstVisibleRow = 0;
      a.lastVisibleRow = int16_t(a.visibleRowCount - 1);
      a.topRow = 0;
      if (a.verticalBar) SetControlValue(a.verticalBar, 0);
      if (FieldModeOn()) LoadFieldWindow(a.firstVisibleRow, a.lastVisibleRow, 0);
    }
  }
  // A sort that could not run leaves the mark where the rows still are; a sort order
  // without usable levels clears it.
  if (sorted || a.sortSpec[0] == 0) a.sortedColumn = int16_t(std::abs(a.sortSpec[0]) - 1);
  return sorted;
}

void ApplySortSpec() {
  ListAreaRecord& a = *gArea;
  if (a.notDrawn || a.relayoutPending) {
    if (!a.contentBound) return;
    // The rows are handled now, so the coming relayout must not sort them again. The flag also
    // holds back the invalidation below.
    a.skipNextAutoSort = 1;
  }
  if (MarkOnly()) {
    // Dropping the repeat leaves an ordinary one-level order, so a later SortNow will sort by this
    // column.
    a.sortSpec[1] = 0;
    a.sortedColumn = int16_t(std::abs(a.sortSpec[0]) - 1);
    if (!a.skipNextAutoSort) InvalidateAreaRect(a.headerRect);
    return;
  }
  if (LockColumnArrays()) {
    SortNow();
    UnlockColumnArrays();
  } else {
    // The unlock is also called after a lock that reported failure, as in the other callers here.
    UnlockColumnArrays();
  }
  if (!a.skipNextAutoSort) InvalidateAreaRect(a.areaRect);
}

void AutoSortAtRelayout() {
  ListAreaRecord& a = *gArea;
  // Tested before autoSort so that the flag is used up by one relayout even when automatic sorting
  // is off.
  if (a.skipNextAutoSort) {
    a.skipNextAutoSort = 0;
    return;
  }
  // The first layout counts as drawn here: a sort order stored before it waits for it.
  if (!a.autoSort) return;
  if (MarkOnly()) {
    a.sortSpec[1] = 0;
    a.sortedColumn = int16_t(std::abs(a.sortSpec[0]) - 1);
    return;
  }
  // No lock is taken here, unlike in ApplySortSpec, so the column arrays must already be at hand.
  SortNow();
}

int32_t SortDialogCommand() {
  if (gArea->notDrawn || gArea->columnCount <= 0) return 0;
  int16_t answer = 0;
  if (LockColumnArrays()) answer = RunSortDialog();
  RefreshCurrentArea();
  // The area may be gone once the dialog has closed; then there is nothing to unlock or redraw.
  if (!gArea) return answer;
  UnlockColumnArrays();
  if (answer == 1) InvalidateAreaRect(gArea->areaRect);
  return answer;
}

// Returns true when the click was used up, false when the header click has no sorting to do. A
// Command click opens the dialog if headerDialogClick is set, whatever headerSortMode says.
bool HeaderClickSort(ListAreaRecord* area, int16_t column, uint16_t modifiers) {
  if (!area || area != gArea) return false;
  ListAreaRecord& a = *gArea;
  if ((modifiers & kModCommand) && a.headerDialogClick) {
    int16_t answer = LockColumnArrays() ? RunSortDialog() : 0;
    RefreshCurrentArea();
    if (!gArea) return true;
    UnlockColumnArrays();
    if (answer == 1) {
      // Goes through gArea again, not the reference a, which was taken before the dialog and the
      // refresh.
      InvalidateAreaRect(gArea->areaRect);
      gArea->eventCode = -6;
      Notify();
    }
    return true;
  }
  if (a.headerSortMode < 1 || a.headerSortMode > 3) return false;
  if (column < 0 || column >= BoundColumns()) return false;
  if (a.arrayInfo[column].type == kListPicture) return false;
  // In field mode a read-only column is refused except in mode 2, which does not sort; mode 3 also
  // refuses a column whose FieldAttribute is 0.
  if (FieldModeOn() && ((a.headerSortMode != 2 && FieldColumnReadOnly(column)) ||
                        (a.headerSortMode == 3 && FieldAttribute(column) == 0)))
    return false;
  // Option reverses the direction: column index 2 is stored as 3, or as -3 with Option. The zero
  // after it makes this the only level.
  a.sortSpec[0] = int16_t((modifiers & kModOption) ? -(column + 1) : column + 1);
  a.sortSpec[1] = 0;
  // Mode 2 only moves the mark and redraws the header; the rows stay put and the notification
  // below tells the host of the click.
  if (a.headerSortMode == 2) {
    a.sortedColumn = column;
    if (a.window && !a.notDrawn && !a.relayoutPending) {
      DrawingPort saved = GetCurrentDrawingPort();
      SetCurrentDrawingPort(a.window);
      DrawHeader();
      SetCurrentDrawingPort(saved);
    }
  } else {
    if (LockColumnArrays()) SortNow();
    UnlockColumnArrays();
    DrawHeaderAndList();
  }
  // Set before Notify so the code is in place when the notification goes out. It is sent even if
  // SortNow could not sort.
  a.eventCode = -1;
  Notify();
  return true;
}

}  // namespace gridmere
