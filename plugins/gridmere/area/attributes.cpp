/*
 * Keeps the fonts, styles, colours and enterable settings that single rows and cells of a list
 * area have in place of their column's, and runs the commands that set and read them.
 * RunAttributeCommand picks the command; a setting command turns its parameters into Change
 * values, and each target is looked up, altered by Apply and stored again. GetCellLook merges the
 * levels for one cell. All of it works on gArea, which must be set beforehand, and
 * FitAttributesToRows has to follow a change of its row count. The stores are relocatable blocks,
 * so pointers into them are fetched again after anything that allocates.
 */
#include "area/attributes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "area/layout.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "host/mantlet/windows.h"
#include "list_host.h"

namespace gridmere {

namespace {

constexpr int32_t kEntrySize = int32_t(sizeof(CellAttributeEntry));
constexpr int32_t kRecordSize = int32_t(sizeof(RowAttributeRecord));
// The row index holds 16-bit record numbers: a pool this full takes no new record.
constexpr int16_t kMaxRowRecords = 32767;

// Counts the whole elements of the given size in a block; no block counts as 0.
int32_t Slots(BlockHandle h, int32_t each) { return h ? GetRelocatableBlockSize(h) / each : 0; }

// The table must exist. The pointer holds only until the block moves, so callers ask for it at
// each access instead of keeping it.
BlockHandle* CellSlots() { return static_cast<BlockHandle*>(BlockData(gArea->cellAttributeTable)); }

// A list block starts with a 16-bit count, followed by its entries. The count is held to what the
// block has room for: a stored 9 in a block with room for 4 reads as 4, and a block too short for
// a count reads as 0.
int16_t ListCount(BlockHandle list) {
  int16_t n = 0;
  if (GetRelocatableBlockSize(list) >= 2) std::memcpy(&n, BlockData(list), 2);
  int32_t capacity = (GetRelocatableBlockSize(list) - 2) / kEntrySize;
  return int16_t(std::clamp<int32_t>(n, 0, std::max(capacity, 0)));
}

CellAttributeEntry* ListEntries(BlockHandle list) {
  return reinterpret_cast<CellAttributeEntry*>(static_cast<uint8_t*>(BlockData(list)) + 2);
}

// Rows are counted from 0 and row r uses slot r + 1. With 10 rows the table has 11 slots: row 9
// uses slot 10, and row 10 is turned away. The answer 0 means that the row has no list.
BlockHandle RowList(int16_t row) {
  if (!gArea->cellAttributeTable || row < 0) return 0;
  if (row + 1 >= Slots(gArea->cellAttributeTable, 4)) return 0;
  return CellSlots()[row + 1];
}

// Replaces the entry of this column in the row's list or appends a new one, so a column occurs at
// most once. When memory runs out the change is dropped without a report.
void StoreCellEntry(int16_t column, int16_t row, CellAttributeEntry entry) {
  ListAreaRecord& a = *gArea;
  entry.column = column;
  if (!a.cellAttributeTable) {
    a.cellAttributeTable = AllocZeroedRelocatableBlock((int32_t(a.rowCount) + 1) * 4);
    if (!a.cellAttributeTable) return;
  }
  if (row + 1 >= Slots(a.cellAttributeTable, 4)) return;
  int32_t columns = std::max<int32_t>(a.columnCount, 1);
  BlockHandle list = CellSlots()[row + 1];
  if (!list) {
    // A new list gets room for one step of entries, but no more than there are columns and at
    // least one. A step of 8 with 3 columns gives 3; a step of 0 gives 1.
    int32_t room = std::max<int32_t>(std::min<int32_t>(a.cellAttributeStep, columns), 1);
    list = AllocZeroedRelocatableBlock(2 + room * kEntrySize);
    if (!list) return;
    int16_t one = 1;
    std::memcpy(BlockData(list), &one, 2);
    std::memcpy(ListEntries(list), &entry, sizeof entry);
    // The allocation above may have moved the table, so the slot is found again here.
    CellSlots()[row + 1] = list;
    return;
  }
  int16_t count = ListCount(list);
  for (int16_t i = 0; i < count; ++i) {
    CellAttributeEntry* e = ListEntries(list) + i;
    if (e->column == column) {
      std::memcpy(e, &entry, sizeof entry);
      return;
    }
  }
  int32_t capacity = (GetRelocatableBlockSize(list) - 2) / kEntrySize;
  if (capacity <= count) {
    // Growth stops at the number of columns: with 10 columns, 8 entries and a step of 8 it adds
    // only 2. At least one is added, since the new entry needs a place.
    int32_t grow = std::max<int32_t>(std::min<int32_t>(a.cellAttributeStep, columns - count), 1);
    if (ResizeRelocatableBlock(list, 2 + (count + grow) * kEntrySize) != 0) return;
  }
  std::memcpy(ListEntries(list) + count, &entry, sizeof entry);
  int16_t more = int16_t(count + 1);
  std::memcpy(BlockData(list), &more, 2);
}

// Drops the pool records that no row refers to any more and renumbers the index, so that the
// 16-bit record numbers never run out while rows come and go.
void CompactRowPool() {
  ListAreaRecord& a = *gArea;
  int32_t entries = Slots(a.rowAttributeIndex, 2);
  int32_t records = std::min<int32_t>(a.rowAttributeCount, Slots(a.rowAttributePool, kRecordSize));
  BlockHandle fresh = AllocRelocatableBlock(0);
  if (!fresh) return;
  // The loop starts at 1 because slot 0 belongs to no row.
  int16_t* index = static_cast<int16_t*>(BlockData(a.rowAttributeIndex));
  int16_t kept = 0;
  for (int32_t i = 1; i < entries; ++i) {
    int16_t k = index[i];
    // A number outside the pool is reset to 0, which marks a row without a record.
    if (k < 1 || k > records) {
      index[i] = 0;
      continue;
    }
    const uint8_t* from = static_cast<const uint8_t*>(BlockData(a.rowAttributePool)) + (k - 1) * kRecordSize;
    // The record goes through a local copy because the append may allocate and move the old pool.
    RowAttributeRecord copy;
    std::memcpy(&copy, from, sizeof copy);
    if (AppendBytesToBlock(fresh, &copy, kRecordSize) != 0) {
      FreeRelocatableBlock(fresh);
      return;
    }
    index = static_cast<int16_t*>(BlockData(a.rowAttributeIndex));
    // Records are renumbered in row order: rows holding 5, 0 and 9 end with 1, 0 and 2.
    index[i] = ++kept;
  }
  FreeRelocatableBlock(a.rowAttributePool);
  a.rowAttributePool = fresh;
  a.rowAttributeCount = kept;
}

// The index holds one 16-bit record number per row, again at row + 1, and the pool holds the
// records, numbered from 1. A row gets a record at its first change and overwrites that same
// record later.
void StoreRowRecord(int16_t row, const RowAttributeRecord& record) {
  ListAreaRecord& a = *gArea;
  if (!a.rowAttributeIndex) {
    BlockHandle index = AllocZeroedRelocatableBlock((int32_t(a.rowCount) + 1) * 2);
    BlockHandle pool = index ? AllocRelocatableBlock(0) : 0;
    // Index and pool come into being together or not at all, because other code takes an existing
    // index to mean that there is a pool.
    if (!pool) {
      FreeRelocatableBlock(index);
      return;
    }
    a.rowAttributeIndex = index;
    a.rowAttributePool = pool;
    a.rowAttributeCount = 0;
  }
  if (row + 1 >= Slots(a.rowAttributeIndex, 2)) return;
  int16_t* index = static_cast<int16_t*>(BlockData(a.rowAttributeIndex));
  if (index[row + 1] == 0) {
    if (a.rowAttributeCount >= kMaxRowRecords) CompactRowPool();
    if (a.rowAttributeCount >= kMaxRowRecords) return;   // still full: the change is dropped
    int16_t k = int16_t(a.rowAttributeCount + 1);
    // The pool grows before the count and the index change, so a failure here leaves the row
    // without a record and the numbers consistent.
    if (ResizeRelocatableBlock(a.rowAttributePool, int32_t(k) * kRecordSize) != 0) return;
    a.rowAttributeCount = k;
    index = static_cast<int16_t*>(BlockData(a.rowAttributeIndex));
    index[row + 1] = k;
  }
  int16_t k = index[row + 1];
  // Record k starts at (k - 1) records into the pool and needs k records of space: number 3 starts
  // after two and needs three.
  if (k < 1 || int32_t(k) * kRecordSize > GetRelocatableBlockSize(a.rowAttributePool)) return;
  std::memcpy(static_cast<uint8_t*>(BlockData(a.rowAttributePool)) + (k - 1) * kRecordSize,
              &record, sizeof record);
}

// The counters are cleared along with the blocks, so that lookups find nothing and the next change
// builds a new store.
void FreeRowStore() {
  ListAreaRecord& a = *gArea;
  FreeRelocatableBlock(a.rowAttributeIndex);
  FreeRelocatableBlock(a.rowAttributePool);
  a.rowAttributeIndex = a.rowAttributePool = 0;
  a.rowAttributeCount = a.rowFontsInUse = a.rowColoursInUse = 0;
}

void FreeCellStore() {
  ListAreaRecord& a = *gArea;
  if (!a.cellAttributeTable) return;
  int32_t n = Slots(a.cellAttributeTable, 4);
  // The table holds the handles of the lists, so they have to be freed before it is.
  for (int32_t i = 0; i < n; ++i) FreeRelocatableBlock(CellSlots()[i]);
  FreeRelocatableBlock(a.cellAttributeTable);
  a.cellAttributeTable = 0;
}

// What one attribute change does to an entry's or a record's fields.
struct Change {
  // One change concerns one attribute, named by its flag bit. Apply reads only the value field
  // that belongs to this bit, and none when clear is set. The users fill the struct by position,
  // so the order of the fields matters.
  uint8_t bit;
  bool clear;
  uint8_t style;
  int16_t font;
  RGBColor colour;
  bool enterable;
};

template <typename T>
void Apply(T& t, const Change& c) {
  // Clearing takes away the flag and leaves the old value in its field; readers must test the flag
  // before they use a value. Enterable has no field but a second bit, which is cleared too.
  if (c.clear) {
    t.flags = uint8_t(t.flags & ~c.bit);
    if (c.bit == kEnterableSet) t.flags = uint8_t(t.flags & ~kEnterableValue);
    return;
  }
  t.flags = uint8_t(t.flags | c.bit);
  switch (c.bit) {
    case kStyleSet: t.style = c.style; break;
    case kFontSet: t.font = c.font; break;
    case kForeSet: t.foreColour = c.colour; break;
    case kBackSet: t.backColour = c.colour; break;
    default: break;
  }
  // Only cell entries carry the enterable value bit.
  if constexpr (std::is_same_v<T, CellAttributeEntry>) {
    if (c.bit == kEnterableSet)
      t.flags = uint8_t(c.enterable ? t.flags | kEnterableValue : t.flags & ~kEnterableValue);
  }
}

// The present entry is read first so that its other attributes survive the change. Clearing where
// there is no entry stops early, so no empty entry is made. An entry that loses its last flag
// stays in the list.
void ChangeCell(int16_t column, int16_t row, const Change& c) {
  CellAttributeEntry e{};
  bool found = FindCellEntry(column, row, &e);
  if (c.clear && !found) return;
  if (!found) e = CellAttributeEntry{};
  Apply(e, c);
  StoreCellEntry(column, row, e);
}

// Works like ChangeCell, on the row's record.
void ChangeRow(int16_t row, const Change& c) {
  RowAttributeRecord r{};
  bool found = FindRowRecord(row, &r);
  if (c.clear && !found) return;
  if (!found) r = RowAttributeRecord{};
  Apply(r, c);
  StoreRowRecord(row, r);
}

// A colour parameter pair: 0 leaves the attribute, 1 clears it, 2 sets it to *rgb.
int ColourChange(const uint8_t* name, int16_t number, RGBColor* rgb) {
  // No name with -1 clears and no name with 0 leaves. Everything else is looked up, and a colour
  // that is not found leaves the attribute as it is.
  if (name[0] == 0 && number < 0) return 1;
  if (name[0] == 0 && number == 0) return 0;
  return ColorFromNameOrIndex(name, number, rgb) ? 2 : 0;
}

// The text is a length byte of 2 followed by the characters -1.
bool IsClearText(const uint8_t* s) { return s[0] == 2 && s[1] == '-' && s[2] == '1'; }

// Font parameter: 0 leaves, 1 clears, 2 sets *font.
int FontChange(const uint8_t* name, int16_t* font) {
  // This test comes before the lookup, so the text is not searched for as a font name. An unknown
  // font leaves the attribute alone.
  if (IsClearText(name)) return 1;
  return FontNumberFromName(name, font) ? 2 : 0;
}

void RowCommand(int32_t selector, const Params& p) {
  ListAreaRecord& a = *gArea;
  int16_t row = p.Integer(1);
  // Row 0 or below means every row, and a row past the end means the last one.
  if (row < 0) row = 0;
  if (row > a.rowCount) row = a.rowCount;
  Change first{}, second{};
  int firstKind = 0, secondKind = 0;
  if (selector == 42) {
    int16_t font = 0;
    firstKind = FontChange(p.String(3), &font);
    first = {kFontSet, firstKind == 1, 0, font, {}, false};
    int16_t style = p.Integer(2);
    // A negative style clears, 0 to 255 sets, and a larger one such as 300 leaves the style
    // unchanged.
    secondKind = style < 0 ? 1 : style < 256 ? 2 : 0;
    second = {kStyleSet, secondKind == 1, uint8_t(style & 0xFF), 0, {}, false};
  } else {
    if (!ListColourAvailable()) return;
    RGBColor fore{}, back{};
    firstKind = ColourChange(p.String(2), p.Integer(3), &fore);
    secondKind = ColourChange(p.String(4), p.Integer(5), &back);
    first = {kForeSet, firstKind == 1, 0, 0, fore, false};
    second = {kBackSet, secondKind == 1, 0, 0, back, false};
  }
  int16_t from = row == 0 ? int16_t(1) : row, to = row == 0 ? a.rowCount : row;
  // The test for r >= 1 also ends the loop after row 32767, when the 16-bit counter wraps to a
  // negative number.
  for (int16_t r = from; r >= 1 && r <= to; ++r) {
    if (firstKind) ChangeRow(int16_t(r - 1), first);
    if (secondKind) ChangeRow(int16_t(r - 1), second);
  }
  int16_t& mine = selector == 42 ? a.rowFontsInUse : a.rowColoursInUse;
  int16_t other = selector == 42 ? a.rowColoursInUse : a.rowFontsInUse;
  // The group counts as unused only after both of its attributes were cleared for all rows, and
  // the store goes once neither group is in use. The parameter itself is tested, not the clamped
  // row: in an empty list row 5 becomes 0 without being a request for all rows.
  if (p.Integer(1) <= 0 && firstKind == 1 && secondKind == 1) {
    mine = 0;
    if (other == 0) FreeRowStore();
  } else if (a.rowAttributeCount > 0) {
    mine = 1;
  }
}

// Visits the cells of a range command's parameters p2 to p6.
template <typename F>
void ForEachCell(const Params& p, F visit) {
  ListAreaRecord& a = *gArea;
  int16_t rows = a.rowCount, cols = a.columnCount;
  if (rows <= 0 || cols <= 0) return;
  int16_t c1 = p.Integer(1), r1 = p.Integer(2), c2 = p.Integer(3), r2 = p.Integer(4);
  // A start cell of at least 1, 1 selects a rectangle; otherwise the cells come from the array
  // variable.
  if (c1 >= 1 && r1 >= 1) {
    c1 = std::min(c1, cols);
    r1 = std::min(r1, rows);
    // Without a valid end cell the range is the start cell alone.
    if (c2 < 1 || r2 < 1) {
      c2 = c1;
      r2 = r1;
    } else {
      c2 = std::min(c2, cols);
      r2 = std::min(r2, rows);
    }
    // The corners may come in any order: 3, 5 to 1, 2 covers columns 1 to 3 and rows 2 to 5.
    // Visitors get numbers from 0.
    for (int16_t r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
      for (int16_t c = std::min(c1, c2); c <= std::max(c1, c2); ++c) visit(int16_t(c - 1), int16_t(r - 1));
    return;
  }
  VariableRecord* v = p.Variable(5);
  if (!v || v->type != kTypeArray2D || v->value.array.count != 2 || !v->value.array.data) return;
  BlockHandle table = v->value.array.data;
  // The table holds an array header for element 0 and then the two halves, so it needs three.
  if (GetRelocatableBlockSize(table) < 3 * int32_t(sizeof(HostArray))) return;
  HostArray halves[2];
  std::memcpy(halves, static_cast<uint8_t*>(BlockData(table)) + sizeof(HostArray), sizeof halves);
  // The two halves must be Integer arrays of one size; their data is read through copies, so
  // that a visit that allocates cannot leave a pointer into a moved block.
  VariableRecord part[2]{};
  int32_t n[2];
  for (int i = 0; i < 2; ++i) {
    std::memcpy(&part[i], &halves[i], sizeof(HostArray));
    if (part[i].type != kTypeIntegerArray) return;
    HostArray* arr = ArrayOfVariable(&part[i]);
    if (!arr->data || arr->count < 0) return;
    // The data includes an element 0, so 10 elements need 11 values, or 22 bytes.
    int32_t have = GetRelocatableBlockSize(arr->data) / 2 - 1;
    if (arr->count > have) return;
    n[i] = arr->count;
  }
  if (n[0] != n[1]) return;
  for (int32_t i = 1; i <= n[0]; ++i) {
    // The first half gives the columns and the second the rows. The data is located anew each time
    // because the last visit may have moved it.
    int16_t x = static_cast<int16_t*>(BlockData(ArrayOfVariable(&part[0])->data))[i];
    int16_t y = static_cast<int16_t*>(BlockData(ArrayOfVariable(&part[1])->data))[i];
    // Cells outside the list are skipped here, while a rectangle is cut to fit.
    if (x < 1 || y < 1 || x > cols || y > rows) continue;
    visit(int16_t(x - 1), int16_t(y - 1));
  }
}

// The parameters are decoded once, before the visits, so every cell of the range gets the same
// change.
void CellCommand(int32_t selector, const Params& p) {
  if (selector == 51) {
    int16_t font = 0;
    int fontKind = FontChange(p.String(7), &font);
    int16_t style = p.Integer(6);
    int styleKind = style < 0 ? 1 : style < 256 ? 2 : 0;
    Change f{kFontSet, fontKind == 1, 0, font, {}, false};
    Change s{kStyleSet, styleKind == 1, uint8_t(style & 0xFF), 0, {}, false};
    ForEachCell(p, [&](int16_t c, int16_t r) {
      if (fontKind) ChangeCell(c, r, f);
      if (styleKind) ChangeCell(c, r, s);
    });
  } else if (selector == 53) {
    if (!ListColourAvailable()) return;
    RGBColor fore{}, back{};
    int foreKind = ColourChange(p.String(6), p.Integer(7), &fore);
    int backKind = ColourChange(p.String(8), p.Integer(9), &back);
    Change f{kForeSet, foreKind == 1, 0, 0, fore, false};
    Change b{kBackSet, backKind == 1, 0, 0, back, false};
    ForEachCell(p, [&](int16_t c, int16_t r) {
      if (foreKind) ChangeCell(c, r, f);
      if (backKind) ChangeCell(c, r, b);
    });
  } else {
    int16_t v = p.Integer(6);
    // A negative value clears the setting; otherwise the lowest bit decides, so 1 is enterable and
    // 0 or 2 is not.
    Change e{kEnterableSet, v < 0, 0, 0, {}, (v & 1) != 0};
    ForEachCell(p, [&](int16_t c, int16_t r) { ChangeCell(c, r, e); });
  }
}

// The front window's palette entry (index + 1) holding exactly rgb; -1 when none does.
int16_t PaletteNumber(const RGBColor& rgb) {
  BlockHandle palette = GetWindowPalette(FrontmostWindow());
  RGBColor entry;
  // The limit keeps i + 1 within 16 bits.
  for (int32_t i = 0; palette && i < 32767 && PaletteEntry(palette, i, &entry); ++i)
    if (entry.red == rgb.red && entry.green == rgb.green && entry.blue == rgb.blue) return int16_t(i + 1);
  return -1;
}

// Reports only what the cell itself has set, not what it takes from its row or column; -1 stands
// for nothing set. For a cell outside the list the font, style and enterable outputs stay
// untouched, whereas the colour outputs become -1.
void ReadCommand(int32_t selector, const Params& p) {
  ListAreaRecord& a = *gArea;
  int16_t col = p.Integer(1), row = p.Integer(2);
  bool inside = col >= 1 && col <= a.columnCount && row >= 1 && row <= a.rowCount;
  CellAttributeEntry e{};
  bool found = inside && FindCellEntry(int16_t(col - 1), int16_t(row - 1), &e);
  if (selector == 52) {
    if (!inside) return;
    if (uint8_t* name = static_cast<uint8_t*>(p.p ? p.p[3] : nullptr)) {
      if (found && (e.flags & kFontSet)) {
        GetFontNameByNumber(e.font, name);
      } else {
        // This is the same text that FontChange takes as a request to clear, so an answer can be
        // passed back unchanged.
        name[0] = 2;
        name[1] = '-';
        name[2] = '1';
      }
    }
    if (int16_t* style = p.IntegerVar(4)) *style = found && (e.flags & kStyleSet) ? e.style : int16_t(-1);
  } else if (selector == 54) {
    if (!ListColourAvailable()) return;
    int16_t* fore = p.IntegerVar(3);
    int16_t* back = p.IntegerVar(4);
    if (fore) *fore = -1;
    if (back) *back = -1;
    if (!found) return;
    // A colour that is set but missing from the palette also reads as -1.
    int16_t f = e.flags & kForeSet ? PaletteNumber(e.foreColour) : int16_t(-1);
    int16_t b = e.flags & kBackSet ? PaletteNumber(e.backColour) : int16_t(-1);
    // The palette search runs platform code; the outputs are found again afterwards.
    if ((fore = p.IntegerVar(3))) *fore = f;
    if ((back = p.IntegerVar(4))) *back = b;
  } else {
    if (!inside) return;
    if (int16_t* out = p.IntegerVar(3))
      *out = found && (e.flags & kEnterableSet) ? int16_t(e.flags & kEnterableValue ? 1 : 0) : int16_t(-1);
  }
}

}  // namespace

// The entry is copied out, so the caller holds no pointer into a block that may move. When nothing
// is found, out is not written.
bool FindCellEntry(int16_t column, int16_t row, CellAttributeEntry* out) {
  BlockHandle list = RowList(row);
  if (!list) return false;
  int16_t count = ListCount(list);
  for (int16_t i = 0; i < count; ++i) {
    const CellAttributeEntry* e = ListEntries(list) + i;
    if (e->column == column) {
      std::memcpy(out, e, sizeof *out);
      return true;
    }
  }
  return false;
}

// The number has to lie within both the record count and the pool's real size before the record is
// copied; 0 means that the row has none.
bool FindRowRecord(int16_t row, RowAttributeRecord* out) {
  ListAreaRecord& a = *gArea;
  if (!a.rowAttributeIndex || row < 0 || row + 1 >= Slots(a.rowAttributeIndex, 2)) return false;
  int16_t k = static_cast<int16_t*>(BlockData(a.rowAttributeIndex))[row + 1];
  if (k < 1 || k > a.rowAttributeCount || int32_t(k) * kRecordSize > GetRelocatableBlockSize(a.rowAttributePool))
    return false;
  std::memcpy(out, static_cast<uint8_t*>(BlockData(a.rowAttributePool)) + (k - 1) * kRecordSize, sizeof *out);
  return true;
}

void FitAttributesToRows() {
  ListAreaRecord& a = *gArea;
  int32_t want = std::max<int32_t>(a.rowCount, 0) + 1;
  if (a.cellAttributeTable) {
    int32_t have = Slots(a.cellAttributeTable, 4);
    if (have < want) {
      // If the table cannot grow, all cell attributes are given up rather than leaving a table too
      // short for the rows.
      if (ResizeRelocatableBlock(a.cellAttributeTable, want * 4) != 0) {
        FreeCellStore();
      } else {
        // New slots must read as having no list. Going from 10 to 12 rows takes the table from 11
        // to 13 slots and clears slots 11 and 12.
        for (int32_t i = have; i < want; ++i) CellSlots()[i] = 0;
      }
    } else if (have > want) {
      for (int32_t i = want; i < have; ++i) {
        // The lists of removed rows are freed before the table shrinks, because the cut drops
        // their handles.
        FreeRelocatableBlock(CellSlots()[i]);
        CellSlots()[i] = 0;
      }
      ResizeRelocatableBlock(a.cellAttributeTable, want * 4);
    }
  }
  if (a.rowAttributeIndex) {
    int32_t have = Slots(a.rowAttributeIndex, 2);
    // Shrinking cuts only the index. The records of removed rows stay in the pool until
    // CompactRowPool drops them.
    if (ResizeRelocatableBlock(a.rowAttributeIndex, want * 2) != 0) {
      FreeRowStore();
    } else {
      int16_t* index = static_cast<int16_t*>(BlockData(a.rowAttributeIndex));
      for (int32_t i = have; i < want; ++i) index[i] = 0;
    }
  }
}

void FreeAttributeStores() {
  FreeCellStore();
  FreeRowStore();
}

// The cell's own setting wins, then the row's, then the column's. The background falls back to
// that of the area, and the size always comes from the column. The column must be a valid index,
// as it is not checked here.
void GetCellLook(int16_t column, int16_t row, CellLook* out) {
  ListAreaRecord& a = *gArea;
  const ColumnRecord& col = Columns()[column];
  CellAttributeEntry e{};
  RowAttributeRecord r{};
  bool cell = FindCellEntry(column, row, &e);
  bool rowFound = (a.rowFontsInUse || a.rowColoursInUse) && FindRowRecord(row, &r);
  uint8_t cf = cell ? e.flags : 0;
  // A row record holds both groups, but each counts only while its group is in use. With row
  // colours out of use, a row's font still applies while its colours are passed over.
  uint8_t rc = rowFound && a.rowColoursInUse ? r.flags : 0;
  uint8_t rfnt = rowFound && a.rowFontsInUse ? r.flags : 0;
  out->fore = cf & kForeSet ? e.foreColour : rc & kForeSet ? r.foreColour : col.listColour;
  out->back = cf & kBackSet ? e.backColour : rc & kBackSet ? r.backColour : a.listBackground;
  out->font = cf & kFontSet ? e.font : rfnt & kFontSet ? r.font : col.listFont;
  out->size = col.listSize;
  out->style = cf & kStyleSet ? e.style : rfnt & kStyleSet ? r.style : col.listStyle;
}

// Answers 1 or 0 for a cell with a setting of its own and -1 for one without, which leaves the
// decision to the caller.
int16_t CellEnterableState(int16_t column, int16_t row) {
  CellAttributeEntry e{};
  if (!FindCellEntry(column, row, &e) || !(e.flags & kEnterableSet)) return -1;
  return e.flags & kEnterableValue ? 1 : 0;
}

// True means that the selector belongs here, even if the command changed nothing; any other
// selector gives false and touches nothing.
bool RunAttributeCommand(int32_t selector, const Params& p) {
  switch (selector) {
    case 42: case 43: RowCommand(selector, p); break;
    case 51: case 53: case 55: CellCommand(selector, p); break;
    case 52: case 54: case 56: ReadCommand(selector, p); break;
    default: return false;
  }
  // Commands that set attributes mark the list's rectangle for a later update instead of drawing
  // at once. Reading commands do not, nor does an area flagged as not drawn.
  if (selector != 52 && selector != 54 && selector != 56 && !gArea->notDrawn) {
    WindowRef w = AreaWindow();
    if (w) AddWindowRectToUpdate(w, &gArea->listRect);
  }
  return true;
}

}  // namespace gridmere
