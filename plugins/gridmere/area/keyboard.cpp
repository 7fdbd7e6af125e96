/*
 * Turns a key event into a Tab answer, a scroll or a new current row of the area in gArea. ListKey
 * picks by character code: arrows go to HorizontalKey and VerticalKey, and other keys feed the
 * type-ahead search when the sorted column holds strings or text. The search keeps its text, last
 * key time and last row in the area, so a quick next key carries on from there. Where OnlyScrolls
 * is true, rows are scrolled into view and not selected.
 */
#include "area/keyboard.h"

#include <algorithm>
#include <cstring>

#include "area/cells.h"
#include "area/layout.h"
#include "area/selection.h"
#include "host/mantlet/text.h"

namespace gridmere {

namespace {

constexpr int16_t kTypeAheadLimit = 81;

// Scrolls just enough to show the row.
void ShowRow(int16_t row) {
  ListAreaRecord& a = *gArea;
  if (row < a.firstVisibleRow) ScrollBy(0, int16_t(row - a.firstVisibleRow));
  else if (row > a.lastVisibleRow) ScrollBy(0, int16_t(row - a.lastVisibleRow));
}

bool OnlyScrolls() { return gArea->cellMode != 0 || gArea->multipleRows; }

void HorizontalKey(bool left, bool option) {
  ListAreaRecord& a = *gArea;
  // Columns scrolled so far: with 2 locked and column 5 first, it is 3, and Option-Left goes back
  // by 3 at once.
  int16_t value = int16_t(a.firstScrollColumn - a.lockedColumns);
  if (left) {
    if (value > 0) ScrollBy(int16_t(option ? -value : -1), 0);
  } else if (value < a.horizontalBarMax) {
    ScrollBy(int16_t(option ? a.horizontalBarMax - value : 1), 0);
  }
}

void VerticalKey(const AreaEvent* event, bool up, bool option) {
  ListAreaRecord& a = *gArea;
  if (a.rowCount < 1) return;
  if (OnlyScrolls()) {
    if (up) {
      if (a.firstVisibleRow > 0) ScrollBy(0, int16_t(option ? -a.firstVisibleRow : -1));
    } else if (a.lastVisibleRow < a.lastRow) {
      ScrollBy(0, int16_t(option ? a.lastRow - a.lastVisibleRow : 1));
    }
    return;
  }
  int16_t row;
  // With no current row, either plain arrow takes row 0. A step past an end is dropped below,
  // while Option selects the end row again even if it is current.
  if (option) row = up ? int16_t(0) : a.lastRow;
  else if (a.currentRow < 0) row = 0;
  else if (up) row = int16_t(a.currentRow - 1);
  else row = int16_t(a.currentRow + 1);
  if (row < 0 || row > a.lastRow) return;
  if (row == a.currentRow && !option) return;
  SelectAreaRow(row, event, false, false);
}

}  // namespace

int16_t CellTextPrefix(int16_t row, int16_t column, int16_t n, uint8_t* out) {
  int32_t type = gArea->arrayInfo[column].type;
  if (type != kListString && type != kListText) return 0;
  uint8_t text[256];
  CellText(row, column, text);
  int16_t count = std::min<int16_t>(n, text[0]);
  std::memcpy(out, text + 1, size_t(count));
  return count;
}

int16_t TypeAheadSearch(const AreaEvent* event, int16_t column) {
  ListAreaRecord& a = *gArea;
  int32_t when = event->when;
  // The unsigned difference stays right when the time count wraps. After a pause longer than the
  // delay, the text and the search both start over.
  if (uint32_t(when - a.lastKeyTime) > uint32_t(a.typeAheadDelay) || a.typeAheadLength < 1) {
    a.typeAheadLength = 1;
    a.typeAheadRow = 0;
  } else if (a.typeAheadLength <= kTypeAheadLimit) {
    // The length stays at one past the limit: a longer burst adds nothing more.
    ++a.typeAheadLength;
  }
  a.lastKeyTime = when;
  if (a.typeAheadLength <= kTypeAheadLimit) {
    a.typeAheadText[a.typeAheadLength] = uint8_t(event->message & 0xFF);
    a.typeAheadText[0] = uint8_t(a.typeAheadLength);
    UpperCaseBytes(a.typeAheadText + 1, a.typeAheadText[0]);
  }
  int16_t wanted = a.typeAheadText[0];
  a.typeAheadRow = std::clamp<int16_t>(a.typeAheadRow, 0, std::max<int16_t>(a.lastRow, 0));
  // A longer text sorts at or after the row where its shorter form stopped, so the scan resumes
  // there; this relies on ascending order. With Ash, Birch, Cedar: B stops at row 1, then BZ moves
  // to row 2. If no row sorts high enough, the last row is the answer.
  for (int16_t r = a.typeAheadRow; r <= a.lastRow; ++r) {
    a.typeAheadRow = r;
    uint8_t prefix[256];
    int16_t n = CellTextPrefix(r, column, wanted, prefix + 1);
    if (n == 0) continue;
    prefix[0] = uint8_t(n);
    UpperCaseBytes(prefix + 1, n);
    if (CompareStringsForOrder(prefix, a.typeAheadText) >= 0) break;
  }
  return a.typeAheadRow;
}

void ListKey(AreaEvent* event) {
  ListAreaRecord& a = *gArea;
  uint8_t ch = uint8_t(event->message & 0xFF);
  bool option = (event->modifiers & kModOption) != 0;
  switch (ch) {
    case 9: event->message = (event->modifiers & kModShift) ? 111 : 110; return;
    case 28: HorizontalKey(true, option); return;
    case 29: HorizontalKey(false, option); return;
    case 30: VerticalKey(event, true, option); return;
    case 31: VerticalKey(event, false, option); return;
    default: break;
  }
  if (a.fieldMode || a.rowCount < 1 || a.sortedColumn < 0 || a.sortedColumn >= BoundColumns()) return;
  int32_t type = a.arrayInfo[a.sortedColumn].type;
  if (type != kListString && type != kListText) return;
  int16_t row = TypeAheadSearch(event, a.sortedColumn);
  if (OnlyScrolls()) ShowRow(row);
  else if (row != a.currentRow || row < a.firstVisibleRow || row > a.lastVisibleRow)
    SelectAreaRow(row, event, false, false);
}

}  // namespace gridmere
