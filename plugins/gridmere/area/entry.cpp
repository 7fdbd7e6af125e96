#include "area/entry.h"

#include <algorithm>
#include <cstring>

namespace gridmere {

namespace {

void CopyName(uint8_t* dst, const uint8_t* src) {
  int n = std::min<int>(src[0], 31);
  dst[0] = uint8_t(n);
  std::memcpy(dst + 1, src + 1, size_t(n));
}

// Which click enters a cell and which clicks are reported, by entry mode.
struct EntryMode {
  int16_t clickEntry, clickNotify;
};
constexpr EntryMode kEntryModes[8] = {{0, 1}, {0, 2}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}};

void EntrySettings(const Params& p) {
  ListAreaRecord& a = *gArea;
  int16_t mode = p.Integer(1);
  if (mode < 0 || mode > 7) mode = 1;
  a.clickEntry = kEntryModes[mode].clickEntry;
  a.clickNotify = kEntryModes[mode].clickNotify;
  a.returnInText = p.Integer(2);
  a.editTimeWithSeconds = p.Integer(3);
  a.arrowKeysMove = p.Integer(4);
  a.enterKeyAction = p.Integer(5);
  if (p.String(6)[0] > 0) a.decimalSeparator = p.String(6)[1];
}

void BooleanStyle(const Params& p) {
  ColumnRecord* c = Columns();
  int16_t n = BoundColumns();
  if (!c || n <= 0) return;
  int16_t column = p.Integer(1);
  int16_t first = column <= 0 ? int16_t(0) : int16_t(std::min(column, n) - 1);
  int16_t last = column <= 0 ? int16_t(n - 1) : first;
  for (int16_t i = first; i <= last; ++i) c[i].booleanStyle = p.Integer(2);
}

}  // namespace

bool RunEntryCommand(int32_t selector, const Params& p, ResultCell*) {
  switch (selector) {
    case 62:
      CopyName(gArea->entryMethodName, p.String(1));
      CopyName(gArea->exitMethodName, p.String(2));
      return true;
    case 63: EntrySettings(p); return true;
    case 72: BooleanStyle(p); return true;
    default: return false;
  }
}

}  // namespace gridmere
