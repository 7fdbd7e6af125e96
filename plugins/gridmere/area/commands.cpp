/*
 * Carries out the commands of the list area: RunAreaCommand picks a case by selector, and its
 * helpers read the host's parameters and write the current area's record, gArea, and its column
 * records. The host counts rows and columns from 1, the records from 0. Column changes go through
 * InstallColumns and RemoveColumnRange, which keep the column block, arrayInfo and the cell
 * selection in step. Many commands just store settings; those that redraw or scroll at once first
 * test notDrawn. Looking up a variable calls the host, after which gArea may be gone and must be
 * tested again.
 */
#include "area/commands.h"

#include <algorithm>
#include <cstring>

#include "area/attributes.h"
#include "area/drag_rows.h"
#include "area/entry.h"
#include "area/entry_keys.h"
#include "area/field_mode.h"
#include "area/layout.h"
#include "area/popup.h"
#include "area/selection.h"
#include "area/settings_record.h"
#include "area/sort.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "list_host.h"

namespace gridmere {

namespace {

// lo must not exceed hi, and both must fit in 16 bits, because the result is narrowed after the
// clamp.
int16_t Clamp(int32_t v, int32_t lo, int32_t hi) { return int16_t(std::clamp(v, lo, hi)); }

// Strings here carry their length in byte 0 and have no closing zero, so dst needs max + 1 bytes.
// A longer source is cut without notice.
void CopyCut(uint8_t* dst, const uint8_t* src, int max) {
  int n = std::min<int>(src[0], max);
  dst[0] = uint8_t(n);
  std::memcpy(dst + 1, src + 1, size_t(n));
}

// The types that can become a column. BindArrays answers 2 for any other, and ArrayRowCount counts
// a named variable of another type as having no rows.
bool IsListType(int32_t t) {
  switch (t) {
    case 14: case 15: case 16: case 17: case 18: case 19: case 21: case 22: return true;
    default: return false;
  }
}

// C1 ranges: the first column and the count of values from p4 on.
void ColumnRange1(const Params& p, int16_t* first, int16_t* count) {
  int16_t n = BoundColumns();
  if (n == 0) {
    *first = 0;
    *count = 0;
    return;
  }
  *first = Clamp(int32_t(p.Integer(1)) - 1, 0, n - 1);
  // A count below 1 means one column, and the range never runs past the last column: with 5
  // columns, p2 = 4 and p3 = 10 give first = 3 and a count of at most 2.
  int32_t c = p.Integer(2);
  if (c < 1) c = 1;
  c = std::min<int32_t>(c, kMaxArraysPerCall);
  *count = int16_t(std::min<int32_t>(c, n - *first));
}

// Call this after the number of bound columns, the hidden columns or, in cell mode 2, the row
// count changes. At least one bound column stays visible: with 4 columns and 9 asked to be hidden,
// 3 are hidden and columnCount is 1.
void AfterColumnCountChange() {
  int16_t bound = BoundColumns();
  gArea->hiddenColumns = Clamp(gArea->hiddenColumns, 0, std::max<int16_t>(bound - 1, 0));
  gArea->columnCount = int16_t(bound - gArea->hiddenColumns);
  if (gArea->cellMode == 2) {
    if (gArea->cellSelection) FreeRelocatableBlock(gArea->cellSelection);
    // The cell selection holds one bit per cell of the visible columns, so a new shape needs a
    // new, cleared block and the old selection is lost. 10 rows of 3 columns are 30 cells, 30 / 8
    // + 1 = 4 bytes; the extra byte keeps the size above zero.
    int32_t cells = int32_t(std::max<int16_t>(gArea->rowCount, 0)) * gArea->columnCount;
    gArea->cellSelection = AllocZeroedRelocatableBlock(cells / 8 + 1);
  }
}

}  // namespace

// With no columns, a number of 1 or more gives first = last = -1, not an empty range, which is why
// the callers' loops also test i >= 0.
void ColumnRange2(const Params& p, int16_t* first, int16_t* last) {
  int16_t n = BoundColumns();
  int16_t c = p.Integer(1);
  if (c < 1) {
    *first = 0;
    *last = int16_t(n - 1);
  } else {
    *first = *last = int16_t(std::min<int16_t>(c, n) - 1);
  }
}

// rowCount must be set before this is called, since the cell selection is sized from it.
void RebuildRowStores() {
  ResetRowSelection();
  FitAttributesToRows();
  if (gArea->cellMode == 2) AfterColumnCountChange();
}

namespace {

void InvalidateWindow() {
  WindowRef w = AreaWindow();
  if (!w) return;
  ShortRect r;
  GetPortRect(GetWindowPort(w), &r);
  AddWindowRectToUpdate(w, &r);
}

// Selectors 8 and 10 insert, 7 and 9 replace; 9 and 10 take names instead of variables. The loop
// stops at the first array it can't take, but those before it are still installed: if the second
// of three has another length, one column is bound and the answer is 3. The codes are 1 for no
// variable, 2 for a wrong type, 3 for a differing row count, 4 for too many columns and 5 for lack
// of memory or a lost area.
int16_t BindArrays(int32_t selector, const Params& p) {
  if (gArea->fieldMode) return 0;
  bool insert = selector == 8 || selector == 10;
  bool byName = selector == 9 || selector == 10;
  int16_t n = BoundColumns();
  // One past the last column is allowed and appends: with 4 columns, a p2 of 9 is clamped to 5,
  // giving position 4.
  int16_t position = int16_t(Clamp(p.Integer(1), 1, n + 1) - 1);
  int16_t count = Clamp(p.Integer(2), 1, kMaxArraysPerCall);
  ColumnBinding found[kMaxArraysPerCall];
  int k = 0;
  int16_t code = 0;
  int32_t rows = gArea->rowCount;
  bool firstIntoEmpty = n == 0;
  for (int i = 0; i < count; ++i) {
    VariableRecord rec{};
    uint8_t name[256];
    name[0] = 0;
    if (byName) {
      CopyCut(name, p.String(3 + i), 255);
      ResolveVariableName(name, &rec);
      // The lookup went through the host, so the area may have been closed; nothing of it may be
      // touched then.
      if (!gArea) return 5;
    } else if (p.Has(3 + i)) {
      std::memcpy(&rec, p.Variable(3 + i), 12);
    }
    int32_t type = rec.type;
    if (type == 0 || type == kTypeUndefined) { code = 1; break; }
    if (!IsListType(type)) { code = 2; break; }
    int32_t count = rec.value.array.count;   // a packed field: read by value
    int32_t elements = std::clamp<int32_t>(count, 0, kMaxRows);
    // The first array bound to an empty area sets the row count; every later one must match it.
    if (firstIntoEmpty && k == 0) {
      rows = elements;
    } else if (elements != rows) {
      code = 3;
      break;
    }
    // The column count once this array is in. Replacing adds columns only past the end: with n =
    // 5, position = 3 and k = 2, the total is max(5, 6) = 6.
    int32_t total = insert ? n + k + 1 : std::max<int32_t>(n, position + k + 1);
    if (total > kMaxColumns) { code = 4; break; }
    if (type == kListReal && gGlobals && gGlobals->doubleReals) type = kListDouble;
    found[k].type = type;
    found[k].data = rec.value.array.data;
    // A stored name makes ArrayRowCount look the array up again by name; with an empty one it
    // measures the data block instead.
    found[k].name[0] = 0;
    if (byName) CopyCut(found[k].name, name, 15);
    ++k;
  }
  if (k == 0) return code;
  int16_t installed = InstallColumns(position, insert, found, k, rows);
  // A failed installation outranks the code that ended the loop.
  return installed ? installed : code;
}

}  // namespace

int16_t InstallColumns(int16_t position, bool insert, const ColumnBinding* found, int k,
                       int32_t rows) {
  int16_t n = BoundColumns();
  int32_t total = insert ? n + k : std::max<int32_t>(n, position + k);
  // Both blocks are resized before any column changes, so a failure leaves the existing columns as
  // they were; if the second resize fails, the first is undone. The area record keeps room for at
  // least two columns.
  if (!ResizeColumnBlock(total)) return 5;
  if (!ResizeAreaRecord(std::max<int32_t>(total, 2))) {
    ResizeColumnBlock(n);
    return 5;
  }
  EntryColumnsChanging(position, insert ? -1 : position + k - 1);
  // Fetched only after the resizing, which may move the block.
  ColumnRecord* c = Columns();
  if (insert) {
    // The column records and arrayInfo must open the same gap, or settings and types would belong
    // to different columns. With n = 5, position = 1 and k = 2, columns 1 to 4 move to 3 to 6, and
    // 1 and 2 get defaults.
    MoveColumnRecords(position, position + k, n - position);
    std::memmove(&gArea->arrayInfo[position + k], &gArea->arrayInfo[position],
                 size_t(n - position) * sizeof(ColumnArrayInfo));
    std::memset(&c[position], 0, size_t(k) * sizeof(ColumnRecord));
    SetColumnDefaults(position, position + k - 1);
  } else if (total > n) {
    // Only columns past the old end get defaults: with n = 3, position = 2 and k = 3, columns 3
    // and 4 are new while column 2 keeps its settings.
    std::memset(&c[n], 0, size_t(total - n) * sizeof(ColumnRecord));
    SetColumnDefaults(n, total - 1);
  }
  for (int i = 0; i < k; ++i) {
    int col = position + i;
    ColumnArrayInfo& info = gArea->arrayInfo[col];
    // A replaced column keeps its settings; one whose type changes has its format completed
    // again for the new type.
    if (info.type != found[i].type) c[col].formatPending = 1;
    // Clears the old type, so the comparison above has to come first.
    std::memset(&info, 0, sizeof info);
    info.type = found[i].type;
    c[col].array = found[i].data;
    std::memcpy(c[col].arrayName, found[i].name, 16);
  }
  if (n == 0) {
    // Set before AfterColumnCountChange, which sizes the cell selection from it.
    gArea->rowCount = int16_t(rows);
    ResetRowSelection();
    FitAttributesToRows();
  }
  AfterColumnCountChange();
  if (gArea->notDrawn) {
    gArea->contentBound = 1;
    InvalidateWindow();
  } else {
    RedrawArea(true);
  }
  return 0;
}

// The order matters: cell entry is told and the pop-up lists are freed while the records are still
// in place, then the tail moves down, and only then do the blocks shrink. With n = 6, position = 1
// and count = 2, columns 3 to 5 move to 1 to 3 and 4 columns remain.
void RemoveColumnRange(int16_t position, int16_t count) {
  int16_t n = BoundColumns();
  EntryColumnsChanging(position, -1);
  FreeOwnedPopupLists(position, position + count - 1);
  MoveColumnRecords(position + count, position, n - position - count);
  std::memmove(&gArea->arrayInfo[position], &gArea->arrayInfo[position + count],
               size_t(n - position - count) * sizeof(ColumnArrayInfo));
  ResizeColumnBlock(n - count);
  ResizeAreaRecord(std::max(n - count, 2));
  AfterColumnCountChange();
  if (!gArea->notDrawn) RedrawArea(true);
}

namespace {

void RemoveColumns(const Params& p) {
  // A field's column goes with its field, so that the field list and the columns stay in step.
  if (gArea->fieldMode) {
    RunFieldCommand(85, p, nullptr);
    return;
  }
  int16_t n = BoundColumns();
  if (n == 0) return;
  int16_t position = Clamp(int32_t(p.Integer(1)) - 1, 0, n - 1);
  RemoveColumnRange(position, Clamp(p.Integer(2), 1, n - position));
}

// -1 keeps the row count and only redraws, -2 takes all the rows the arrays allow, and other
// values are limited to that number: 500 with arrays of 120 rows gives 120, and -5 gives 0.
void SetRowCount(const Params& p) {
  if (gArea->fieldMode || gArea->inEntryMethod) return;
  int16_t want = p.Integer(1);
  if (want != -1) {
    int32_t available = ArrayRowCount();
    // ArrayRowCount may call the host to look up names, so the area is tested again.
    if (!gArea) return;
    int32_t rows = want == -2 ? available : std::min<int32_t>(want, available);
    gArea->rowCount = Clamp(rows, 0, kMaxRows);
    RebuildRowStores();
  }
  if (!gArea->notDrawn) RedrawArea(want != -1);
}

// which chooses the list (0), header (1) or footer (2) font. The code relies on each font number
// being followed in ColumnRecord by its two further values, written as f[1] and f[2]. An unknown
// font name keeps the old number, but those two are still set.
void SetFont(const Params& p, int which) {
  int16_t first, last;
  ColumnRange2(p, &first, &last);
  ColumnRecord* c = Columns();
  int16_t number = 0;
  bool known = FontNumberFromName(p.String(2), &number);
  for (int16_t i = first; c && i <= last && i >= 0; ++i) {
    int16_t* f = which == 0 ? &c[i].listFont : which == 1 ? &c[i].headerFont : &c[i].footerFont;
    if (known) f[0] = number;
    f[1] = p.Integer(3);
    f[2] = p.Integer(4);
  }
}

void SetTexts(const Params& p, bool header) {
  int16_t first, count;
  ColumnRange1(p, &first, &count);
  ColumnRecord* c = Columns();
  for (int16_t i = 0; c && i < count; ++i)
    CopyCut(header ? c[first + i].headerText : c[first + i].footerText, p.String(3 + i), 81);
}

// Two zeros hide both bars. Otherwise -1 toggles a bar, -2 shows it, -3 hides it, and other values
// are 1-based positions, where a lone 0 means the start. The column position counts the locked
// columns: with 2 locked, column 5 gives scrollColumns = 2.
void ScrollCommand(const Params& p) {
  ListAreaRecord& a = *gArea;
  int16_t rows = p.Integer(1), cols = p.Integer(2);
  if (rows == 0 && cols == 0) {
    a.barsHidden = 1;
    if (a.verticalBar) HideControl(a.verticalBar);
    if (a.horizontalBar) HideControl(a.horizontalBar);
    return;
  }
  switch (rows) {
    case -1: a.verticalBarShown = int16_t(!a.verticalBarShown); break;
    case -2: a.verticalBarShown = 1; break;
    case -3: a.verticalBarShown = 0; break;
    default: a.topRow = int16_t(std::max<int32_t>(rows - 1, 0)); break;
  }
  switch (cols) {
    case -1: a.horizontalBarShown = int16_t(!a.horizontalBarShown); a.horizontalBarFixed = 1; break;
    case -2: a.horizontalBarShown = 1; a.horizontalBarFixed = 1; break;
    case -3: a.horizontalBarShown = 0; a.horizontalBarFixed = 1; break;
    default: a.scrollColumns = int16_t(std::max<int32_t>(cols - 1 - a.lockedColumns, 0)); break;
  }
  // Until the area is drawn and laid out, the wanted positions are just kept in the record.
  if (a.notDrawn || a.relayoutPending) return;
  a.topRow = std::min(a.topRow, a.verticalBarMax);
  int16_t dr = int16_t(a.topRow - a.firstVisibleRow);
  if (dr != 0) {
    ScrollRows(dr);
    InvalidateAreaRect(a.listRect);
  }
  int16_t target = std::min(a.scrollColumns, a.horizontalBarMax);
  int16_t dc = int16_t(target - (a.firstScrollColumn - a.lockedColumns));
  // Put back to the position on screen before ScrollColumns gets the difference. With 2 locked
  // columns, firstScrollColumn = 4 and a target of 5, this is 2 and dc is 3.
  a.scrollColumns = int16_t(a.firstScrollColumn - a.lockedColumns);
  if (dc != 0) {
    ScrollColumns(dc);
    InvalidateAreaRect(a.areaRect);
  }
}

// pendingRow holds the requested row until the area can show it: -1 asks for no row, and -2 means
// no request is waiting. A parameter of 0 or less becomes -1. The command does nothing while
// multiple rows can be selected.
void SelectRow(const Params& p) {
  ListAreaRecord& a = *gArea;
  if (a.multipleRows) return;
  a.pendingRow = int16_t(std::max<int32_t>(int32_t(p.Integer(1)) - 1, -1));
  if (a.notDrawn || a.relayoutPending) return;
  a.pendingRow = std::min(a.pendingRow, a.lastRow);
  if (a.pendingRow != a.currentRow) {
    a.currentRow = a.pendingRow;
    InvalidateAreaRect(a.listRect);
  }
  a.pendingRow = -2;
}

void TextColours(const Params& p) {
  if (!gGlobals || !gGlobals->colourAvailable) return;
  int16_t first, last;
  ColumnRange2(p, &first, &last);
  ColumnRecord* c = Columns();
  for (int16_t i = first; c && i <= last && i >= 0; ++i) {
    ColorFromNameOrIndex(p.String(2), p.Integer(3), &c[i].headerColour);
    ColorFromNameOrIndex(p.String(4), p.Integer(5), &c[i].listColour);
    ColorFromNameOrIndex(p.String(6), p.Integer(7), &c[i].footerColour);
  }
}

void Backgrounds(const Params& p) {
  if (!gGlobals || !gGlobals->colourAvailable) return;
  ColorFromNameOrIndex(p.String(1), p.Integer(2), &gArea->headerBackground);
  ColorFromNameOrIndex(p.String(3), p.Integer(4), &gArea->listBackground);
  ColorFromNameOrIndex(p.String(5), p.Integer(6), &gArea->footerBackground);
}

// The patterns are set in any case; only the line colours depend on colour being available.
void GridLines(const Params& p) {
  PatternFromName(p.String(1), &gArea->columnLines, &gArea->columnLinePattern);
  PatternFromName(p.String(4), &gArea->rowLines, &gArea->rowLinePattern);
  if (gGlobals && gGlobals->colourAvailable) {
    ColorFromNameOrIndex(p.String(2), p.Integer(3), &gArea->columnLineColour);
    ColorFromNameOrIndex(p.String(5), p.Integer(6), &gArea->rowLineColour);
  }
}

void SetCellMode(const Params& p) {
  int16_t mode = p.Integer(1);
  if (mode != gArea->cellMode) {
    gArea->cellMode = mode;
    if (gArea->cellSelection) FreeRelocatableBlock(gArea->cellSelection);
    // Zeroed after the free, because AfterColumnCountChange frees any block still recorded here.
    gArea->cellSelection = 0;
    gArea->currentCellRow = gArea->currentCellColumn = -1;
    if (mode == 2) AfterColumnCountChange();
  }
  gArea->cellAttributesFollowRows = p.Integer(2);
  // The step is kept in tens, from 10 to 50: 3 gives 30, 0 gives 10 and 9 gives 50.
  gArea->cellAttributeStep = int16_t(Clamp(p.Integer(3), 1, 5) * 10);
}

// Turning the box off leaves the limits alone. Limits given the wrong way round are swapped, so
// that each minimum is no larger than its maximum.
void GrowBox(const Params& p) {
  ListAreaRecord& a = *gArea;
  a.growBox = p.Integer(1);
  if (!a.growBox) return;
  a.growLimitsSet = 0;
  a.minWidth = p.Integer(2);
  a.minHeight = p.Integer(3);
  a.maxWidth = p.Integer(4);
  a.maxHeight = p.Integer(5);
  if (a.minWidth > a.maxWidth) std::swap(a.minWidth, a.maxWidth);
  if (a.minHeight > a.maxHeight) std::swap(a.minHeight, a.maxHeight);
}

void ResizeWindowCommand() {
  ListAreaRecord& a = *gArea;
  WindowRef w = AreaWindow();
  if (w) ChangeWindowSize(w, a.newWidth, a.newHeight, false);
  a.windowResized = 1;
  // In row mode the selection is carried over the resize: by a flag for multiple rows, by asking
  // for the current row again for a single one.
  if (a.cellMode == 0) {
    if (a.multipleRows) a.keepSelection = 1;
    else a.pendingRow = a.currentRow;
  }
}

}  // namespace

int16_t ValidateAreaHandle(BlockHandle h) {
  if (h == 0) return 2;
  if (IsLiveArea(h)) return 0;
  // Not one of ours: only a block the memory layer knows is looked at, and only its first
  // four bytes, to tell the sibling product's areas apart.
  if (!IsValidBlock(h)) return 2;
  if (GetRelocatableBlockSize(h) < 4) return 3;
  FourCharCode sig;
  std::memcpy(&sig, BlockData(h), 4);
  return sig == kSiblingSignature ? 4 : 3;
}

// out is marked undefined first, so each early return tells the caller that there is no such
// variable.
void ResolveVariableName(const uint8_t* in, VariableRecord* out) {
  std::memset(out, 0, sizeof *out);
  out->type = kTypeUndefined;
  uint8_t name[256];
  std::memcpy(name, in, size_t(in[0]) + 1);
  int32_t index = 0;
  // Splits off a subscript, using the last opening brace. For "ab{12}" the length is 6 and open is
  // 3, so 6 - 3 - 1 = 2 digits give index 12 and the name is cut to "ab". A closing brace without
  // an opening one stays part of the name.
  if (name[0] > 0 && name[name[0]] == '}') {
    int open = 0;
    for (int i = name[0]; i >= 1; --i)
      if (name[i] == '{') {
        open = i;
        break;
      }
    if (open > 0) {
      uint8_t digits[256];
      digits[0] = uint8_t(name[0] - open - 1);
      std::memcpy(digits + 1, name + open + 1, digits[0]);
      index = DecimalStringToNumber(digits);
      name[0] = uint8_t(open - 1);
      // Index 0 stands for no subscript further down, so a written subscript below 1 must end
      // here.
      if (index < 1) return;
    }
  }
  int16_t service = kServiceGetVariable;
  int skip = 0;
  if (name[0] >= 1 && name[1] == 0xD7) skip = 1;
  else if (name[0] >= 2 && name[1] == '<' && name[2] == '>') skip = 2;
  // The prefix only chooses the service; the name is passed on without it.
  if (skip) service = 125;
  ServiceBlock b{};
  b.name[0] = uint8_t(name[0] - skip);
  std::memcpy(b.name + 1, name + 1 + skip, b.name[0]);
  VariableRecord rec{};
  b.pointer = &rec;
  CallHostService(service, &b);
  if (b.error != kHostNoError) return;
  if (index == 0) {
    std::memcpy(out, &rec, 12);
    return;
  }
  if (rec.type != kTypeArray2D || rec.value.array.count < index) return;
  BlockHandle data = rec.value.array.data;
  // Elements are 12 bytes each and element 0 comes first, so row 3 starts at byte 36 and the block
  // must hold at least 48. The 64-bit product can't overflow for a large index.
  int64_t at = int64_t(index) * 12;
  if (!data || at + 12 > GetRelocatableBlockSize(data)) return;
  std::memcpy(out, static_cast<uint8_t*>(BlockData(data)) + at, 12);
}

// The answer is the smallest count among the columns, so no column is asked for a row it lacks. As
// a side effect, columns bound by name get their current data block, which may have changed since
// they were bound.
int32_t ArrayRowCount() {
  int16_t n = BoundColumns();
  if (n == 0) return kMaxRows;
  int32_t rows = kMaxRows;
  for (int16_t i = 0; i < n; ++i) {
    ColumnRecord* c = Columns();
    if (!c) return 0;
    int32_t count;
    if (c[i].arrayName[0] > 0) {
      uint8_t name[16];
      std::memcpy(name, c[i].arrayName, 16);
      VariableRecord rec;
      ResolveVariableName(name, &rec);
      if (!gArea) return 0;
      // Fetched again, since the host call may have moved the column block.
      c = Columns();
      if (!IsListType(rec.type)) {
        // One name that no longer leads to a list array brings the whole area down to 0 rows.
        count = 0;
      } else {
        c[i].array = rec.value.array.data;
        count = rec.value.array.count;
      }
    } else {
      BlockHandle h = c[i].array;
      int32_t size = h ? GetRelocatableBlockSize(h) : 0;
      int32_t type = gArea->arrayInfo[i].type;
      if (type == kListString) {
        int16_t width = 0;
        if (size >= 2) std::memcpy(&width, BlockData(h), 2);
        // A String block starts with a two-byte element width, and element 0 is not a row: 222
        // bytes with width 20 give 220 / 20 - 1 = 10 rows.
        count = width > 0 ? (size - 2) / width - 1 : 0;
      } else if (type == kListBoolean) {
        // Booleans take one bit each, so 2 bytes allow 16 - 1 = 15 rows.
        count = size * 8 - 1;
      } else {
        int32_t each = ElementSize(type);
        count = each > 0 ? size / each - 1 : 0;
      }
    }
    // A column without a data block counts -1 above, which becomes 0 here.
    rows = std::min(rows, std::max(count, 0));
  }
  return rows;
}

// gArea must be set on entry. result may be null; commands with nothing to answer leave it
// untouched.
void RunAreaCommand(int32_t selector, const Params& p, ResultCell* result) {
  ListAreaRecord& a = *gArea;
  auto answer = [result](int32_t v) {
    if (result) result->value = v;
  };
  switch (selector) {
    case 7: case 8: case 9: case 10: answer(BindArrays(selector, p)); break;
    case 11: RemoveColumns(p); break;
    case 12: SetRowCount(p); break;
    case 13: {
      int16_t first, count;
      ColumnRange1(p, &first, &count);
      ColumnRecord* c = Columns();
      for (int16_t i = 0; c && i < count; ++i) c[first + i].presetWidth = p.Integer(3 + i);
      if (count >= 1) a.applyPresetWidths = 1;
      break;
    }
    case 14: SetTexts(p, true); break;
    case 15: {
      int16_t first, last;
      ColumnRange2(p, &first, &last);
      ColumnRecord* c = Columns();
      for (int16_t i = first; c && i <= last && i >= 0; ++i) {
        CopyCut(c[i].format, p.String(2), 81);
        // The format is stored as given and only marked for completion.
        c[i].formatPending = 1;
        c[i].listAlign = p.Integer(3);
        c[i].headerAlign = p.Integer(4);
        c[i].footerAlign = p.Integer(5);
        c[i].pictureFit = p.Integer(6);
      }
      break;
    }
    case 16: SetFont(p, 0); break;
    case 17: {
      int16_t multiple = p.Integer(1);
      // Only a switch between single and multiple selection clears the selection; going from one
      // nonzero value to another keeps it.
      bool changed = (multiple != 0) != (a.multipleRows != 0);
      a.multipleRows = multiple;
      if (changed) ResetRowSelection();
      a.commandDeselects = p.Integer(2);
      a.rowDragMode = p.Integer(3);
      a.acceptsRowDrops = p.Integer(4);
      a.rowAttributesFollowRows = p.Integer(5);
      a.hideHighlight = p.Integer(6);
      break;
    }
    case 18:
      a.columnResize = p.Integer(1);
      a.presetWidthsAlways = p.Integer(2);
      a.lockDivider = p.Integer(3);
      // Stored unchecked; the call that follows brings it into range and works out columnCount
      // again.
      a.hiddenColumns = p.Integer(4);
      AfterColumnCountChange();
      a.widthBox = p.Integer(5);
      a.columnDragMode = p.Integer(6);
      a.acceptsColumnDrops = p.Integer(7);
      break;
    case 19:
      a.headersHidden = p.Integer(1);
      a.focusFrame = p.Integer(2);
      if (p.String(3)[0] > 0) a.eventKey = p.String(3)[1];
      a.footerShown = p.Integer(4);
      break;
    case 20:
      a.exportHidden = p.Integer(1);
      if (p.String(2)[0] > 0) a.fieldDelimiter = p.String(2)[1];
      if (p.String(3)[0] > 0) a.recordDelimiter = p.String(3)[1];
      // An empty string turns quoting off, whereas for the two delimiters above it keeps the old
      // character.
      a.quoteCharacter = p.String(4)[0] > 0 ? p.String(4)[1] : 0;
      break;
    case 21: SetFont(p, 1); break;
    case 22: ScrollCommand(p); break;
    case 23: SelectRow(p); break;
    case 24: SetSelectedRows(p); break;
    case 34: GetSelectedRows(p, result); break;
    case 49: SelectCells(p); break;
    case 50: GetCellSelection(p, result); break;
    case 25: a.lockedColumns = p.Integer(1) < 1 ? int16_t(0) : p.Integer(1); break;
    case 26: TextColours(p); break;
    case 27: Backgrounds(p); break;
    case 28: GridLines(p); break;
    case 29:
      a.autoSort = p.Integer(1);
      a.headerSortMode = p.Integer(2);
      a.headerDialogClick = p.Integer(3);
      CopyCut(a.sortDialogPrompt, p.String(4), 81);
      a.sortDialogOption = p.Integer(5);
      break;
    case 30:
      for (int k = 0; k < 15; ++k) a.sortSpec[k] = p.Integer(1 + k);
      ApplySortSpec();
      break;
    case 31: {
      int16_t first, count;
      ColumnRange1(p, &first, &count);
      ColumnRecord* c = Columns();
      for (int16_t i = 0; c && i < count; ++i)
        if (int16_t* v = p.IntegerVar(3 + i)) *v = c[first + i].width;
      break;
    }
    case 32:
      if (int16_t* v = p.IntegerVar(1)) *v = int16_t(a.topRow + 1);
      // Counts the locked columns, the reverse of command 22: with 2 locked and scrollColumns = 3
      // the answer is 6, and 6 given to that command yields 3 again.
      if (int16_t* v = p.IntegerVar(2)) *v = int16_t(a.scrollColumns + a.lockedColumns + 1);
      break;
    case 33:
      // A request still waiting is answered before the current row, so a script reads back what it
      // has just selected even before the area is drawn. No row, -1, reads as 0.
      if (a.pendingRow != -2) answer(a.pendingRow + 1);
      else if (a.rowCount <= 0) answer(0);
      else answer(a.currentRow + 1);
      break;
    case 35: answer(a.clickedColumn + 1); break;
    case 36: answer(a.lockedColumns); break;
    case 39:
      for (int k = 0; k < 15; ++k)
        if (int16_t* v = p.IntegerVar(1 + k)) *v = a.sortSpec[k];
      break;
    case 40: answer(SortDialogCommand()); break;
    case 41:
      // Line counts must be above 0, while the extra values may be 0; anything lower keeps the old
      // setting.
      if (p.Integer(1) > 0) a.headerLines = p.Integer(1);
      if (p.Integer(2) >= 0) a.headerExtra = p.Integer(2);
      if (p.Integer(3) > 0) a.listLines = p.Integer(3);
      if (p.Integer(4) >= 0) a.listExtra = p.Integer(4);
      if (p.Integer(5) > 0) a.footerLines = p.Integer(5);
      if (p.Integer(6) >= 0) a.footerExtra = p.Integer(6);
      break;
    case 44: answer(WriteSettings(p.LongintVar(1))); break;
    case 45: answer(ReadSettings(p.LongintVar(1))); break;
    case 46: SetTexts(p, false); break;
    case 47: SetFont(p, 2); break;
    case 48: SetCellMode(p); break;
    case 57:
      CopyCut(a.focusInMethod, p.String(1), 31);
      CopyCut(a.focusOutMethod, p.String(2), 31);
      break;
    case 58: GrowBox(p); break;
    case 59: ResizeWindowCommand(); break;
    case 42: case 43: case 51: case 52: case 53: case 54: case 55: case 56:
      RunAttributeCommand(selector, p);
      break;
    case 60: RunPopupCommand(selector, p); break;
    case 61: RunKeysCommand(selector, p); break;
    case 62: case 63: case 64: case 65: case 66: case 67: case 68: case 69: case 70: case 71:
    case 72:
      RunEntryCommand(selector, p, result);
      break;
    case 37: case 38: case 73: case 74: case 75: case 76: case 77: case 78: case 79: case 80:
    case 81:
      RunDragCommand(selector, p, result);
      break;
    case 82: case 83: case 84: case 85: case 86: case 87: RunFieldCommand(selector, p, result); break;
    default: break;   // commands of the other parts of the plug-in
  }
}

}  // namespace gridmere
