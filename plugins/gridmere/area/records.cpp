/*
 * Holds the state a call works on: the living areas, the current one, and its column records, row
 * selection bits and array pointers. SetCurrentArea stores a handle, and RefreshCurrentArea turns
 * it into gArea only while the handle is on the live list, so an area must be added before it can
 * become current. The number of bound columns is read off the size of the column block. Resizing
 * can move a block, so plain pointers into it must be fetched again afterwards.
 */
#include "area/records.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/text.h"
#include "list_host.h"

namespace gridmere {

ListPluginGlobals* gGlobals = nullptr;
ListAreaRecord* gArea = nullptr;
BlockHandle gAreaHandle = 0;

namespace {

// The areas this plug-in made. The 100-slot registry of the globals holds only the first 100
// (drag targets); a handle is checked against this full list before any of its bytes is read.
// An object of the library, not of the heap: it goes when the plug-in is unloaded.
std::vector<BlockHandle>& LiveAreas() {
  static std::vector<BlockHandle> areas;
  return areas;
}

// A Pascal string: the length byte 6, then six letters. The hex escape ends before the g, which is
// no hex digit.
const uint8_t kGeneva[] = "\x06geneva";

int16_t FontFromName(const uint8_t* name) {
  int16_t number = 0;
  if (name[0] > 0 && FontNumberFromName(name, &number)) return number;
  FontNumberFromName(kGeneva, &number);
  return number;
}

}  // namespace

ColumnRecord* Columns() {
  if (!gArea || !gArea->columns) return nullptr;
  return static_cast<ColumnRecord*>(BlockData(gArea->columns));
}

int16_t BoundColumns() {
  if (!gArea || !gArea->columns) return 0;
  return int16_t(GetRelocatableBlockSize(gArea->columns) / int32_t(sizeof(ColumnRecord)));
}

bool IsLiveArea(BlockHandle h) {
  auto& v = LiveAreas();
  return h != 0 && std::find(v.begin(), v.end(), h) != v.end();
}
void AddLiveArea(BlockHandle h) { LiveAreas().push_back(h); }
void RemoveLiveArea(BlockHandle h) {
  auto& v = LiveAreas();
  v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

void RefreshCurrentArea() {
  if (!gAreaHandle || !IsLiveArea(gAreaHandle)) {
    gArea = nullptr;
    return;
  }
  gArea = static_cast<ListAreaRecord*>(BlockData(gAreaHandle));
}

void SetCurrentArea(BlockHandle h) {
  gAreaHandle = h;
  RefreshCurrentArea();
}

bool NewColumnBlock() {
  gArea->columns = AllocZeroedRelocatableBlock(0);
  return gArea->columns != 0;
}

// Frees just the lists held as Real under a column of type Double; other list handles are left
// alone. The bounds are clipped to the bound columns, and a freed handle is zeroed so that a
// second pass skips it.
void FreeOwnedPopupLists(int32_t first, int32_t last) {
  ColumnRecord* c = Columns();
  if (!c) return;
  for (int32_t i = std::max(first, 0); i <= last && i < BoundColumns(); ++i) {
    if (c[i].popupListType == kListReal && gArea->arrayInfo[i].type == kListDouble &&
        c[i].popupListData) {
      FreeRelocatableBlock(c[i].popupListData);
      c[i].popupListData = 0;
    }
  }
}

void DisposeColumnBlock() {
  if (!gArea->columns) return;
  FreeOwnedPopupLists(0, BoundColumns() - 1);
  while (BlockLockCount(gArea->columns) > 0) UnlockBlock(gArea->columns);
  FreeRelocatableBlock(gArea->columns);
  gArea->columns = 0;
}

bool ResizeColumnBlock(int32_t n) {
  if (!gArea->columns) return false;
  // The block is locked for the call; it is let go for the resize so that it may move.
  int32_t locks = BlockLockCount(gArea->columns);
  for (int32_t i = 0; i < locks; ++i) UnlockBlock(gArea->columns);
  LayerError e = ResizeRelocatableBlock(gArea->columns, n * int32_t(sizeof(ColumnRecord)));
  // The old lock count is restored even when the resize failed, so the caller's unlocks still
  // balance.
  for (int32_t i = 0; i < locks; ++i) LockBlock(gArea->columns);
  return e == kNoErr;
}

void MoveColumnRecords(int32_t from, int32_t to, int32_t count) {
  if (count < 1) return;
  ColumnRecord* c = Columns();
  if (!c) return;
  // Source and target may overlap, hence memmove. The block must already have room for to + count
  // records.
  std::memmove(&c[to], &c[from], size_t(count) * sizeof(ColumnRecord));
}

// Index 0 gives A, 25 gives Z and 26 gives AA (26 / 26 - 1 = 0, 26 % 26 = 0). Index 254 gives IU.
void ColumnLetters(int32_t index, uint8_t* out) {
  if (index < 26) {
    out[0] = 1;
    out[1] = uint8_t('A' + index);
    return;
  }
  out[0] = 2;
  out[1] = uint8_t('A' + index / 26 - 1);
  out[2] = uint8_t('A' + index % 26);
}

void SetColumnDefaults(int32_t first, int32_t last) {
  ColumnRecord* c = Columns();
  if (!c) return;
  int16_t fonts[3];
  int16_t sizes[3];
  int16_t styles[3];
  int16_t listId = gGlobals ? gGlobals->fontListId : 0;
  for (int k = 0; k < 3; ++k) {
    uint8_t name[256], size[256], style[256];
    name[0] = size[0] = style[0] = 0;
    if (listId) {
      // The strings come in threes of name, size and style: 1 to 3 for headers, 4 to 6 for the
      // list, 7 to 9 for footers.
      GetStringFromList(name, listId, int16_t(1 + 3 * k));
      GetStringFromList(size, listId, int16_t(2 + 3 * k));
      GetStringFromList(style, listId, int16_t(3 + 3 * k));
    }
    fonts[k] = FontFromName(name);
    int32_t s = size[0] ? DecimalStringToNumber(size) : 0;
    if (s < 1) s = k == 0 ? 12 : 10;
    sizes[k] = int16_t(std::min<int32_t>(s, 32767));
    styles[k] = int16_t(style[0] ? DecimalStringToNumber(style) : 0);
  }
  for (int32_t i = first; i <= last; ++i) {
    ColumnRecord& r = c[i];
    BlockHandle array = r.array;
    uint8_t name[16];
    std::memcpy(name, r.arrayName, sizeof name);
    // Wipes all but the array and its name, saved above. A pop-up list handle is dropped without
    // being freed, so an owned list has to go through FreeOwnedPopupLists first.
    std::memset(&r, 0, sizeof r);
    r.array = array;
    std::memcpy(r.arrayName, name, sizeof name);
    r.formatPending = 1;
    r.headerFont = fonts[0];
    r.headerSize = sizes[0];
    r.headerStyle = styles[0];
    r.listFont = fonts[1];
    r.listSize = sizes[1];
    r.listStyle = styles[1];
    r.footerFont = fonts[2];
    r.footerSize = sizes[2];
    r.footerStyle = styles[2];
    ColumnLetters(i, r.headerText);
    r.entryMode = 1;
    r.popupListType = 5;
    std::memset(r.entryCharacters, 0xFF, sizeof r.entryCharacters);
  }
}

bool ResizeAreaRecord(int32_t n) {
  BlockHandle h = gAreaHandle;
  int32_t locks = BlockLockCount(h);
  for (int32_t i = 0; i < locks; ++i) UnlockBlock(h);
  LayerError e = ResizeRelocatableBlock(h, AreaRecordSize(n));
  for (int32_t i = 0; i < locks; ++i) LockBlock(h);
  // The record may have moved, so gArea is found again. References to *gArea taken before the call
  // are stale.
  RefreshCurrentArea();
  return e == kNoErr;
}

void ResetRowSelection() {
  if (gArea->rowSelection) FreeRelocatableBlock(gArea->rowSelection);
  gArea->rowSelection = 0;
  if (gArea->multipleRows) {
    int32_t rows = gArea->rowCount < 0 ? 0 : gArea->rowCount;
    // One bit per row and at least one byte: 0 rows take 1 byte, 8 rows take 2.
    gArea->rowSelection = AllocZeroedRelocatableBlock(rows / 8 + 1);
  }
}

int32_t ElementSize(int32_t type) {
  switch (type) {
    case kListReal:
    case kListDouble: return 8;
    case kListInteger: return 2;
    case kListLongint:
    case kListPicture: return 4;
    case kListDate:
    case kListText: return 6;
    default: return 0;
  }
}

// A column without a valid array gets null data and 0 elements, so loops over its elements end at
// once. UnlockColumnArrays must follow and drops one lock per array; the data pointers must not be
// used after that.
bool LockColumnArrays() {
  ColumnRecord* c = Columns();
  if (!c) return false;
  bool any = false;
  int16_t n = BoundColumns();
  for (int16_t i = 0; i < n; ++i) {
    ColumnArrayInfo& info = gArea->arrayInfo[i];
    info.data = nullptr;
    info.elements = 0;
    if (!c[i].array || !IsValidBlock(c[i].array)) continue;
    LockBlock(c[i].array);
    uint8_t* data = static_cast<uint8_t*>(BlockData(c[i].array));
    int16_t width = 0;
    if (info.type == kListString) {
      if (GetRelocatableBlockSize(c[i].array) >= 2) std::memcpy(&width, data, 2);
      info.elementWidth = width;
      data += 2;
    }
    info.data = data;
    int32_t size = GetRelocatableBlockSize(c[i].array);
    if (info.type == kListString) {
      // Element 0 counts too: a block of 82 bytes with width 16 holds (82 - 2) / 16 = 5 elements,
      // indexes 0 to 4.
      info.elements = width > 0 ? (size - 2) / width : 0;
    } else if (info.type == kListBoolean) {
      info.elements = size * 8;
    } else {
      int32_t each = ElementSize(info.type);
      info.elements = each > 0 ? size / each : 0;
    }
    any = true;
  }
  return any;
}

void UnlockColumnArrays() {
  ColumnRecord* c = Columns();
  if (!c) return;
  int16_t n = BoundColumns();
  for (int16_t i = 0; i < n; ++i) {
    if (c[i].array && IsValidBlock(c[i].array) && BlockLockCount(c[i].array) > 0)
      UnlockBlock(c[i].array);
  }
}

}  // namespace gridmere
