// Field mode. The host fills interprocess arrays (one per field, named after the field's type
// and its rank among the fields of that type) with the fields of a window of records; the
// columns' arrays are copies of them, kept as a ring that partial loads refill as the list
// scrolls. The copies are ours: Text and Picture elements hold blocks of their own.
#include "area/field_mode.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "area/layout.h"
#include "area/sort.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "list_host.h"

namespace gridmere {

namespace {

// Host services of this part that the common header does not name.
constexpr int16_t kGoToSelectedRecord = 5;
constexpr int16_t kGetTableProperties = 11;
constexpr int16_t kSortSelection = 13;
constexpr int16_t kIsRecordLocked = 40;
constexpr int16_t kSetHostSwitch = 57;
constexpr int16_t kGetInterprocessVariable = 125;
constexpr int16_t kLoadSelectionIntoArrays = 166;
constexpr int16_t kConvertDoubleReal = 154;

constexpr int16_t kNoSuchTable = 4001;
constexpr int16_t kNoSuchField = 4003;
constexpr int16_t kBadRequest = -50;
constexpr int16_t kOutOfMemory = -108;

// WriteFieldValue has no part in this layout: LoadFieldWindow fills each entry with the array name
// at 0, a mark at 31, the table at 34 and the field at 36, and the host reads them back to back.
constexpr int32_t kRequestEntrySize = 38;
// This size already holds the first sort level, so SortFieldMode adds kSortLevelSize for each
// further one: three levels take 452 + 2 * 50 = 552 bytes.
constexpr int32_t kSortRequestSize = 452;
constexpr int32_t kSortLevelSize = 50;
constexpr uint32_t kHostSwitchFlag = 0x10000000;
constexpr int16_t kBusyCursor = 4;
// SetFields refuses a host whose version is this number or lower.
constexpr int16_t kOldestFieldHost = 850;
// The rows loaded when the whole area is laid out again.
constexpr int32_t kLayoutRows = 20;
// Item of the host's string list 8 that names the command run after a record was saved.
constexpr int16_t kHostStrings = 8;
constexpr int16_t kSavedCommandItem = 212;

// Result codes of commands 83 and 84.
enum : int32_t {
  kFieldsDone = 0,
  kFieldsNoTable = 1,
  kFieldsNoField = 2,
  kFieldsBadType = 3,
  kFieldsLimit = 4,
  kFieldsOldHost = 5,
  kFieldsNoMemory = 6,
  kFieldsNotLoaded = 7,   // the first records could not be loaded: field mode stays off
};
constexpr int32_t kFieldsUntouched = INT32_MIN;  // the result cell is left alone

// Null when there is no area, no list or a stale handle. The pointer leads into a relocatable
// block, so it has to be fetched again after a resize of the list or a call into the host.
FieldListHeader* Header() {
  if (!gArea || !gArea->fieldList || !IsValidBlock(gArea->fieldList)) return nullptr;
  return static_cast<FieldListHeader*>(BlockData(gArea->fieldList));
}

// The entries follow the header directly in the same block, so this pointer goes stale together
// with the one from Header.
FieldEntry* Entries() {
  FieldListHeader* h = Header();
  return h ? reinterpret_cast<FieldEntry*>(h + 1) : nullptr;
}

constexpr int32_t ListSize(int32_t entries) {
  return int32_t(sizeof(FieldListHeader)) + entries * int32_t(sizeof(FieldEntry));
}

// A null name also marks a type as unsupported: SetFields turns such a field away, so NameEntry
// has a name to format for every entry in the list.
const char* TypeName(int32_t type) {
  switch (type) {
    case 0: return "Alph";
    case 1: return "Real";
    case 2: return "Text";
    case 3: return "Pict";
    case 4: return "Date";
    case 6: return "Bool";
    case 8: return "Intg";
    case 9: return "Long";
    case 11: return "Time";
    default: return nullptr;   // 5, 7, 10 and types past 11 cannot be shown
  }
}

// The host's array type that carries a field type.
int32_t HostArrayType(int32_t fieldType) {
  // Long and Time fields both travel as longint arrays. The default covers types that SetFields
  // has already refused.
  switch (fieldType) {
    case 0: return kListString;
    case 1: return kListReal;
    case 2: return kListText;
    case 3: return kListPicture;
    case 4: return kListDate;
    case 6: return kListBoolean;
    case 8: return kListInteger;
    case 9:
    case 11: return kListLongint;
    default: return kListText;
  }
}

// The column's type for a field type, as the binding of arrays makes it.
int32_t ColumnType(int32_t fieldType) {
  // This differs from HostArrayType for reals alone, which become doubles when the host stores
  // them so. Checks against the host's array use HostArrayType; the cache and the columns use this
  // one.
  int32_t t = HostArrayType(fieldType);
  if (t == kListReal && gGlobals && gGlobals->doubleReals) t = kListDouble;
  return t;
}

// Each type has its own counter: Text, Real, Text in that order become aGRQText1, aGRQReal1 and
// aGRQText2. The counter runs on between calls, so a Text field inserted in front of aGRQText1
// still gets the next free rank and no name is used twice.
void NameEntry(FieldEntry* e, FieldListHeader* h) {
  int16_t rank = ++h->typeCounters[e->type];
  char text[16];
  int n = std::snprintf(text, sizeof text, "aGRQ%s%d", TypeName(e->type), rank);
  n = std::clamp(n, 0, 15);
  e->arrayName[0] = uint8_t(n);
  std::memcpy(e->arrayName + 1, text, size_t(n));
}

void SetPascal(uint8_t* out, const uint8_t* from) { std::memcpy(out, from, size_t(from[0]) + 1); }

// Frees a cached array and the Text and Picture blocks its elements hold.
void FreeCache(BlockHandle h, int32_t type) {
  // The type must be the one the array was filled with, because it decides where the inner handles
  // are looked for: at byte 2 of each 6-byte Text element, or as the whole 4-byte Picture element.
  // The walk includes element 0.
  if (!h || !IsValidBlock(h)) return;
  while (BlockLockCount(h) > 0) UnlockBlock(h);
  int32_t size = GetRelocatableBlockSize(h);
  uint8_t* d = static_cast<uint8_t*>(BlockData(h));
  if (type == kListText) {
    for (int32_t k = 0; k + 6 <= size; k += 6) {
      TextValue t;
      std::memcpy(&t, d + k, 6);
      if (t.handle && IsValidBlock(t.handle)) FreeRelocatableBlock(t.handle);
    }
  } else if (type == kListPicture) {
    for (int32_t k = 0; k + 4 <= size; k += 4) {
      BlockHandle p;
      std::memcpy(&p, d + k, 4);
      if (p && IsValidBlock(p)) FreePicture(p);
    }
  }
  FreeRelocatableBlock(h);
}

// A copy of a host array's elements whose Text and Picture elements get blocks of their own
// (an element whose block cannot be copied stays empty). 0 when memory runs out.
BlockHandle CopyHostArray(BlockHandle data, int32_t type) {
  if (!data || !IsValidBlock(data)) return 0;
  BlockHandle h = data;
  // From here h is the copy, but the handles inside its elements are still the host's until the
  // loop below replaces them one by one.
  if (DuplicateBlock(&h) != kNoErr) return 0;
  int32_t size = GetRelocatableBlockSize(h);
  if (type == kListText || type == kListPicture) {
    // The lock keeps d valid while the loop allocates a duplicate for each element.
    BlockLock lock(h);
    uint8_t* d = lock.bytes();
    int32_t each = type == kListText ? 6 : 4;
    for (int32_t k = 0; k + each <= size; k += each) {
      BlockHandle inner;
      std::memcpy(&inner, d + k + (type == kListText ? 2 : 0), 4);
      if (!inner) continue;
      // An element that cannot be duplicated is zeroed rather than left alone, since FreeCache
      // would otherwise free a block that belongs to the host.
      if (!IsValidBlock(inner) || DuplicateBlock(&inner) != kNoErr) {
        std::memset(d + k, 0, size_t(each));
        continue;
      }
      std::memcpy(d + k + (type == kListText ? 2 : 0), &inner, 4);
    }
  }
  return h;
}

// The interprocess array of a field, as the host holds it (its data stays the host's).
bool ReadInterprocess(const uint8_t* name, VariableRecord* rec) {
  // The record is cleared first so that a failed call leaves no stray handle in it. The area is
  // tested after the call as well as the error, because callers go on to use it.
  std::memset(rec, 0, sizeof *rec);
  ServiceBlock b{};
  SetPascal(b.name, name);
  b.pointer = rec;
  CallHostService(kGetInterprocessVariable, &b);
  return gArea && b.error == kHostNoError;
}

int32_t ArrayCount(const VariableRecord& rec) {
  int32_t n;
  std::memcpy(&n, &rec.value.array.count, 4);
  return n;
}

BlockHandle ArrayData(const VariableRecord& rec) {
  BlockHandle h;
  std::memcpy(&h, &rec.value.array.data, 4);
  return h;
}

// Elements a block of the type holds, element 0 included.
int32_t ElementsOfBlock(BlockHandle h, int32_t type) {
  // A String block starts with a two-byte width: width 11 and 57 bytes give (57 - 2) / 11 = 5
  // elements, that is element 0 and four rows. Booleans take one bit each, so the result is
  // rounded up to whole bytes and can exceed the array's own count.
  if (!h || !IsValidBlock(h)) return 0;
  int32_t size = GetRelocatableBlockSize(h);
  if (type == kListString) {
    if (size < 2) return 0;
    int16_t width;
    std::memcpy(&width, BlockData(h), 2);
    return width > 0 ? (size - 2) / width : 0;
  }
  if (type == kListBoolean) return size * 8;
  int32_t each = ElementSize(type);
  return each > 0 ? size / each : 0;
}

bool AnyColumnLocked() {
  ColumnRecord* c = Columns();
  for (int16_t i = 0; c && i < BoundColumns(); ++i)
    if (c[i].array && IsValidBlock(c[i].array) && BlockLockCount(c[i].array) > 0) return true;
  return false;
}

// A host error counts as an empty selection, so callers need no error path of their own.
int32_t CountSelection(int16_t table) {
  ServiceBlock b{};
  b.table = table;
  CallHostService(kServiceCountSelectedRecords, &b);
  return b.error == kHostNoError ? std::max<int32_t>(b.value1, 0) : 0;
}

// Runs a line of host code (service 30 with the text in a block of its own).
int16_t RunHostText(const uint8_t* text, int32_t length) {
  // The block lives just for the duration of the call; it is freed whether or not the host reports
  // an error.
  BlockHandle h = AllocRelocatableBlock(length);
  if (!h) return kOutOfMemory;
  if (length > 0) std::memcpy(BlockData(h), text, size_t(length));
  ServiceBlock b{};
  b.pointer = reinterpret_cast<void*>(uintptr_t(h));
  CallHostService(kServiceExecuteCode, &b);
  FreeRelocatableBlock(h);
  return b.error;
}

// A table name that host code reads back as the same name between "[" and "]": words of
// letters, digits and "_" (or characters past ASCII) with single spaces between them. Any
// other name could end the brackets and add code of its own to the line, so none is sent.
bool NameFitsBrackets(const uint8_t* name) {
  // "Sales 2" passes, while "A]B", "A  B" and " A" do not. Testing for a leading space first also
  // means that name[i - 1] below is not mistaken for text when it is the length byte.
  int n = name[0];
  if (n == 0 || name[1] == ' ' || name[n] == ' ') return false;
  for (int i = 1; i <= n; ++i) {
    uint8_t c = name[i];
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || (c >= 0x80 && c != 0xD7);
    if (c == ' ' && name[i - 1] == ' ') return false;
    if (!word && c != ' ') return false;
  }
  return true;
}

// The command of the host's resources that follows a record saved through the list.
void RunSavedCommand(int16_t table) {
  uint8_t command[256];
  // The buffer starts as an empty string, so a resource lookup that writes nothing ends the
  // function at the test below.
  command[0] = 0;
  GetStringFromList(command, kHostStrings, kSavedCommandItem);
  if (command[0] == 0) return;
  ServiceBlock b{};
  b.table = table;
  CallHostService(kGetTableProperties, &b);
  if (b.error != kHostNoError || !NameFitsBrackets(b.name)) return;
  // For a table named Orders the line sent is the command followed by ([Orders]).
  std::string text(reinterpret_cast<const char*>(command + 1), command[0]);
  text += "([";
  text.append(reinterpret_cast<const char*>(b.name + 1), b.name[0]);
  text += "])";
  RunHostText(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

// Frees the cached arrays of columns first..last.
void FreeColumnCaches(int32_t first, int32_t last) {
  FieldEntry* e = Entries();
  ColumnRecord* c = Columns();
  if (!e || !c) return;
  // The range is cut to columns that have both an entry and a binding. A last below first frees
  // nothing, which is what SetFields passes when it appends: with n = 4, position 4 the range is 4
  // to 3.
  int32_t n = std::min<int32_t>(Header()->fieldCount, BoundColumns());
  for (int32_t i = std::max(first, 0); i <= last && i < n; ++i) {
    FreeCache(c[i].array, ColumnType(e[i].type));
    c[i].array = 0;
    // The array's descriptor is cleared along with the handle, so nothing keeps pointing at the
    // freed data.
    gArea->arrayInfo[i].data = nullptr;
    gArea->arrayInfo[i].elements = 0;
  }
}

// Numbers the names afresh in column order: once aGRQText1 is removed, aGRQText2 becomes
// aGRQText1. The cached arrays are unaffected, as names matter only for the next request to the
// host.
void Rename() {
  FieldListHeader* h = Header();
  FieldEntry* e = Entries();
  if (!h) return;
  std::memset(h->typeCounters, 0, sizeof h->typeCounters);
  for (int16_t i = 0; i < h->fieldCount; ++i) NameEntry(&e[i], h);
}

// Set record range: rows from selection position f (0-based), k of them (-1: to the end).
void SetRecordRange(int32_t f, int32_t k) {
  // The range stays as it is while an entry method runs, so the rows do not shift under the cell
  // being edited.
  if (!Header() || gArea->inEntryMethod) return;
  int32_t total = CountSelection(gArea->mainTable);
  FieldListHeader* h = Header();
  if (!h) return;
  // With 100 records, f = 95 and k = 10 give 5 rows, and f = 200 is pulled back to 99 and gives 1.
  // An empty selection gives f = 0 and no rows.
  f = total > 0 ? std::clamp(f, 0, total - 1) : 0;
  int32_t remainder = std::max(total - f, 0);
  if (k < 0 || k > remainder) k = remainder;
  k = std::min(k, kMaxFieldRecords);
  h->firstRecord = f;
  h->recordCount = k;
  gArea->rowCount = int16_t(k);
  // This adjusts the row bookkeeping without loading records; callers follow with a redraw.
  RebuildRowStores();
}

void RemoveFields(int32_t position, int32_t count) {
  FieldListHeader* h = Header();
  if (!h) return;
  int32_t n = h->fieldCount;
  if (n <= 0) return;
  // The position is 0-based and pulled to the nearest column, and a count of zero or less removes
  // one. With n = 5, position 3 and count 9, two fields go.
  int32_t p = std::clamp(position, 0, n - 1);
  int32_t c = count > 0 ? std::min(count, n - p) : 1;
  // The caches go before the entries move, because FreeColumnCaches takes each array's type from
  // its entry.
  FreeColumnCaches(p, p + c - 1);
  h = Header();
  FieldEntry* e = Entries();
  std::memmove(&e[p], &e[p + c], size_t(n - p - c) * sizeof(FieldEntry));
  h->fieldCount = int16_t(n - c);
  if (h->fieldCount > 0) {
    ResizeRelocatableBlock(gArea->fieldList, ListSize(h->fieldCount));
    Rename();
  } else {
    // When the last field goes, the list itself goes too. The columns stay bound until
    // RemoveColumnRange below.
    EndFieldMode();
  }
  RemoveColumnRange(int16_t(p), int16_t(c));
}

// Parameters are the table, a 1-based position, a count and then the field numbers. Fields are
// first gathered in accepted, then the list grows, the columns are installed and the entries are
// written last. A bad field ends the gathering, but those before it are still added, and the code
// tells why the rest were not.
int32_t SetFields(const Params& p, bool insert) {
  bool fresh = !gArea->fieldList;
  // An area whose columns are bound to ordinary arrays cannot switch to field mode; its result
  // cell is left untouched.
  if (fresh && BoundColumns() > 0) return kFieldsUntouched;
  if (GetHostVersion() <= kOldestFieldHost) return kFieldsOldHost;
  if (!gArea) return kFieldsUntouched;
  int16_t table = p.Integer(1);
  int16_t count = int16_t(std::clamp<int32_t>(p.Integer(3), 1, kMaxArraysPerCall));
  int16_t savedMain = gArea->mainTable;
  if (fresh) {
    // The list starts with room for one entry but a fieldCount of zero, so n below is 0 for a new
    // list.
    gArea->fieldList = AllocZeroedRelocatableBlock(ListSize(1));
    if (!gArea->fieldList) return kFieldsNoMemory;
    gArea->fieldMode = 1;
    if (gGlobals && !gGlobals->fieldMethodRan) {
      static const char kMethod[] = "Compiler_GRQ";
      // The method runs once for as long as the globals keep their flag. It is host code, so the
      // area and the list are looked up again afterwards.
      RunHostText(reinterpret_cast<const uint8_t*>(kMethod), int32_t(sizeof kMethod - 1));
      if (gGlobals) gGlobals->fieldMethodRan = 1;
      if (!gArea || !Header()) return kFieldsUntouched;
    }
  }
  int32_t n = Header()->fieldCount;
  // The clamped value n stands for the place behind the last field, so a position past the end
  // appends.
  int32_t position = fresh ? 0 : std::clamp<int32_t>(int32_t(p.Integer(2)) - 1, 0, n);

  FieldEntry accepted[kMaxArraysPerCall];
  int32_t m = 0;
  int32_t code = kFieldsDone;
  for (int i = 0; i < count; ++i) {
    ServiceBlock b{};
    b.table = table;
    b.field = p.Integer(4 + i);
    CallHostService(kServiceGetFieldProperties, &b);
    if (!gArea || !Header()) return kFieldsUntouched;
    if (b.error == kNoSuchTable) { code = kFieldsNoTable; break; }
    if (b.error == kNoSuchField) { code = kFieldsNoField; break; }
    // Other host errors are handed to the caller as they are, next to the small codes of the enum.
    if (b.error != kHostNoError) { code = b.error; break; }
    int32_t type = b.value1;
    if (type < 0 || !TypeName(type)) { code = kFieldsBadType; break; }
    FieldEntry& e = accepted[m];
    std::memset(&e, 0, sizeof e);
    e.table = table;
    e.field = b.field;
    e.attribute = uint8_t(b.value3);
    e.type = uint8_t(type);
    e.alphaLength = type == 0 ? int16_t(b.value2) : int16_t(0);
    // The first field of an empty list settles the main table, unless command 82 has already
    // chosen one, and the range of records starts at the top of its selection.
    if (n == 0 && m == 0) {
      if (gArea->mainTable == 0) gArea->mainTable = table;
      int32_t records = std::min(CountSelection(gArea->mainTable), kMaxFieldRecords);
      if (!gArea || !Header()) return kFieldsUntouched;
      Header()->firstRecord = 0;
      Header()->recordCount = records;
    }
    ++m;
  }
  // An insertion adds to all n fields, whereas a replacement counts from its position: with 10
  // fields and position 8 there is room for kMaxFields - 10 or kMaxFields - 8. Surplus fields are
  // cut off and the rest are still shown.
  int32_t limit = insert ? kMaxFields - n : kMaxFields - position;
  if (m > limit) {
    m = std::max(limit, 0);
    code = kFieldsLimit;
  }
  // Undoes what a fresh call set up; a list that existed before stays. The main table is put back
  // because EndFieldMode clears it, and command 82 may have set it earlier.
  auto giveUp = [&](int32_t why) {
    if (fresh) {
      EndFieldMode();
      gArea->mainTable = savedMain;
    }
    return why;
  };
  if (m == 0) return giveUp(code);

  // With n = 4 and m = 2, an insertion makes 6 fields, while a replacement at position 3 makes
  // max(4, 5) = 5.
  int32_t total = insert ? n + m : std::max(n, position + m);
  if (ResizeRelocatableBlock(gArea->fieldList, ListSize(total)) != kNoErr)
    return giveUp(kFieldsNoMemory);
  if (insert) {
    FieldEntry* e = Entries();
    // Opens a gap of m entries at the position. fieldCount keeps its old value until the columns
    // exist, so a failure can close the gap again.
    std::memmove(&e[position + m], &e[position], size_t(n - position) * sizeof(FieldEntry));
  } else {
    // The old entries are still in place here, so the replaced arrays are freed by the types they
    // were made with.
    FreeColumnCaches(position, std::min(n, position + m) - 1);
  }
  ColumnBinding binds[kMaxArraysPerCall];
  for (int32_t i = 0; i < m; ++i) {
    std::memset(&binds[i], 0, sizeof binds[i]);
    binds[i].type = ColumnType(accepted[i].type);
  }
  // A nonzero answer means the columns were not installed: the gap is closed and the block shrinks
  // to its former size, with room for at least one entry.
  if (InstallColumns(int16_t(position), insert, binds, int(m), Header()->recordCount) != 0) {
    if (insert) {
      FieldEntry* e = Entries();
      std::memmove(&e[position], &e[position + m], size_t(n - position) * sizeof(FieldEntry));
    }
    ResizeRelocatableBlock(gArea->fieldList, ListSize(std::max<int32_t>(n, 1)));
    return giveUp(kFieldsNoMemory);
  }
  FieldListHeader* h = Header();
  FieldEntry* e = Entries();
  for (int32_t i = 0; i < m; ++i) {
    e[position + i] = accepted[i];
    NameEntry(&e[position + i], h);
  }
  h->fieldCount = int16_t(total);
  // The first records are loaded now, so that a table the list cannot show is reported here
  // rather than by an area that stays blank.
  if (fresh && LoadFieldWindow(0, kLayoutRows - 1, 0) != 0) {
    if (!gArea) return kFieldsUntouched;
    // The count is taken before field mode ends, and EndFieldMode comes before RemoveColumnRange
    // so that the caches are freed while their types are still known.
    int16_t bound = BoundColumns();
    EndFieldMode();
    if (bound > 0) RemoveColumnRange(0, bound);
    gArea->mainTable = savedMain;
    gArea->rowCount = 0;
    RebuildRowStores();
    return kFieldsNotLoaded;
  }
  return code;
}

// An area that has not been drawn yet is left for its first drawing.
void MarkRedraw(bool relayout) {
  if (gArea && !gArea->notDrawn) RedrawArea(relayout);
}

}  // namespace

const FieldListHeader* FieldList() { return Header(); }

// Null outside field mode and for columns past the list. The pointer leads into the relocatable
// list, so code that calls the host while using it should copy the entry, as WriteFieldValue does.
const FieldEntry* FieldOfColumn(int32_t column) {
  FieldListHeader* h = Header();
  if (!h || column < 0 || column >= h->fieldCount) return nullptr;
  return Entries() + column;
}

// The answer tells whether the selector belongs to this group, not whether the command worked.
// Commands 82 to 84 report through the result cell; 85 to 87 leave it alone.
bool RunFieldCommand(int32_t selector, const Params& p, ResultCell* result) {
  if (selector < 82 || selector > 87) return false;
  auto answer = [result](int32_t v) {
    if (result && v != kFieldsUntouched) result->value = v;
  };
  switch (selector) {
    case 82: {
      // Once fields are shown, the main table can no longer be changed this way. Field 1 is asked
      // for merely to learn whether the table exists.
      if (gArea->fieldList) break;
      ServiceBlock b{};
      b.table = p.Integer(1);
      b.field = 1;
      CallHostService(kServiceGetFieldProperties, &b);
      if (!gArea) break;
      if (b.error == kHostNoError) {
        gArea->mainTable = p.Integer(1);
        answer(0);
      } else {
        answer(b.error == kNoSuchTable ? 1 : b.error);
      }
      break;
    }
    case 83: answer(SetFields(p, false)); break;
    case 84: answer(SetFields(p, true)); break;
    case 85:
      if (gArea->fieldList) RemoveFields(int32_t(p.Integer(1)) - 1, p.Integer(2));
      break;
    // A parameter of 1 reloads the rows on screen and keeps the layout; 2 counts the selection
    // again from the same first record and lays the area out anew.
    case 86: {
      FieldListHeader* h = Header();
      if (!h) break;
      if (p.Integer(1) == 1 && !gArea->notDrawn)
        LoadFieldWindow(gArea->firstVisibleRow, gArea->lastVisibleRow, 0);
      else if (p.Integer(1) == 2)
        SetRecordRange(h->firstRecord, -1);
      MarkRedraw(p.Integer(1) == 2);
      break;
    }
    case 87:
      if (!gArea->fieldList) break;
      // The first record is given from 1, and a negative count means up to the end of the
      // selection.
      SetRecordRange(p.Longint(1) - 1, p.Longint(2));
      MarkRedraw(true);
      break;
  }
  return true;
}

bool FieldModeOn() { return gArea && gArea->fieldList != 0; }

// Fields from tables other than the main one are shown but not edited; WriteFieldValue applies the
// same rule.
bool FieldColumnReadOnly(int32_t column) {
  const FieldEntry* e = FieldOfColumn(column);
  return e && e->table != gArea->mainTable;
}

uint8_t FieldAttribute(int32_t column) {
  const FieldEntry* e = FieldOfColumn(column);
  return e ? e->attribute : 0;
}

// Finds the array element of a row; outside field mode this is row + 1, as element 0 is not a row.
// With capacity 20, first visible row 100 and head 5, row 100 is element 6 and row 118 is (18 + 5)
// % 20 + 1 = 4. Rows a full capacity apart share an element, so the answer holds only for rows in
// the loaded window.
int32_t CellElementIndex(int32_t row) {
  FieldListHeader* h = Header();
  if (!h || h->ringCapacity <= 0) return row + 1;
  int32_t k = (row - gArea->firstVisibleRow + h->ringHead) % h->ringCapacity;
  if (k < 0) k += h->ringCapacity;
  return k + 1;
}

// Makes the row's record current and answers true if it can be written, so both a failed move and
// a locked record give false. Without field mode there is no record to fetch and the answer is
// true.
bool GoToFieldRecord(int32_t row) {
  FieldListHeader* h = Header();
  if (!h) return true;
  int16_t table = gArea->mainTable;
  ServiceBlock b{};
  b.table = table;
  // The host counts selection positions from 1.
  b.record = h->firstRecord + row + 1;
  b.flag1 = b.flag2 = 0;
  CallHostService(kGoToSelectedRecord, &b);
  if (b.error != kHostNoError) return false;
  ServiceBlock lock{};
  lock.table = table;
  CallHostService(kIsRecordLocked, &lock);
  return lock.error == kHostNoError && lock.value1 == 0;
}

// -1 says the column has no field at all, while 0 comes from fields that are not of type Alph.
int32_t FieldAlphaLength(int32_t column) {
  const FieldEntry* e = FieldOfColumn(column);
  if (!e) return -1;
  return e->alphaLength;
}

// Sends the cached cell to its field and saves the record. With changed false nothing is written,
// but the command that follows a save still runs.
void WriteFieldValue(int32_t column, int32_t row, bool changed) {
  const FieldEntry* entry = FieldOfColumn(column);
  if (!entry || column >= BoundColumns()) return;
  // The entry is copied because the host calls below can move or resize the list.
  FieldEntry e = *entry;
  int16_t table = gArea->mainTable;
  if (e.table != table) return;
  int16_t error = kHostNoError;
  if (changed) {
    // The record of the row is made current again: host code run since the entry began may
    // have moved to another one, which must not receive the value.
    if (!GoToFieldRecord(row)) return;
    if (!gArea) return;
    BlockHandle data = Columns()[column].array;
    int32_t type = gArea->arrayInfo[column].type;
    int32_t slot = CellElementIndex(row);
    // The slot is checked against the block's real size before any byte is read from it.
    if (slot >= ElementsOfBlock(data, type)) return;
    ServiceBlock b{};
    b.table = table;
    b.field = e.field;
    BlockHandle copy = 0;
    {
      BlockLock lock(data);
      uint8_t* d = lock.bytes();
      switch (type) {
        case kListReal:
        case kListDouble: std::memcpy(&b.real, d + slot * 8, 8); break;
        case kListInteger: std::memcpy(&b.integer, d + slot * 2, 2); break;
        case kListBoolean: b.integer = TestBooleanBit(d, slot) ? 1 : 0; break;
        case kListLongint: std::memcpy(&b.longint, d + slot * 4, 4); break;
        case kListDate: std::memcpy(&b.date, d + slot * 6, 6); break;
        case kListString: {
          int16_t width;
          std::memcpy(&width, d, 2);
          const uint8_t* s = d + 2 + int64_t(slot) * width;
          // The length is held to the stored text, the element and the 81 characters of the block:
          // a length byte of 200 in an element of width 11 gives 10.
          int length = std::min<int>({s[0], width - 1, 81});
          b.text81[0] = uint8_t(length);
          std::memcpy(b.text81 + 1, s + 1, size_t(length));
          break;
        }
        case kListText: {
          TextValue t;
          std::memcpy(&t, d + slot * 6, 6);
          copy = t.handle;
          // The host gets a duplicate, which is freed after the call, so the cached element keeps
          // sole use of its own block. An empty element is sent with a null handle.
          if (copy && (!IsValidBlock(copy) || DuplicateBlock(&copy) != kNoErr)) return;
          b.textLength = copy ? t.length : int16_t(0);
          b.textHandle = copy;
          break;
        }
        case kListPicture: {
          std::memcpy(&copy, d + slot * 4, 4);
          if (copy && (!IsValidBlock(copy) || DuplicateBlock(&copy) != kNoErr)) return;
          b.textHandle = copy;
          break;
        }
        default: return;
      }
    }
    // If the conversion fails, the value goes to the host as it was read from the cache.
    if (type == kListReal || type == kListDouble) {
      ServiceBlock r{};
      r.real = b.real;
      CallHostService(kConvertDoubleReal, &r);
      if (r.error == kHostNoError) b.real = r.real;
    }
    CallHostService(kServiceSetFieldValue, &b);
    error = b.error;
    if (copy) {
      if (type == kListPicture) FreePicture(copy);
      else FreeRelocatableBlock(copy);
    }
    // The record is saved only after the field took its value, and an error from either step holds
    // back the command at the end.
    if (error == kHostNoError) {
      ServiceBlock s{};
      s.table = table;
      CallHostService(kServiceSaveRecord, &s);
      error = s.error;
    }
  }
  if (error == kHostNoError && gArea) RunSavedCommand(table);
}

// Loads rows first to last into the columns' arrays. A nonzero delta says how far the list
// scrolled, negative for upwards, and lets a partial load fetch just the new rows. firstVisibleRow
// must already have its new value then, because CellElementIndex places the rows from it.
int16_t LoadFieldWindow(int32_t first, int32_t last, int32_t delta) {
  FieldListHeader* h = Header();
  if (!h) return kFieldsNoTable;
  int32_t n = std::min<int32_t>(h->fieldCount, BoundColumns());
  if (n <= 0) return kFieldsNoTable;
  int32_t rows = std::max<int32_t>(gArea->rowCount, 0);
  // A partial load needs an existing ring and enough overlap: for rows 100 to 119, delta 3
  // qualifies since 17 >= 3.
  bool partial = delta != 0 && h->ringCapacity > 0 && last - first - 2 >= std::abs(delta);
  int32_t lo = first, hi = last;
  if (partial) {
    // Scrolled up by 3 to rows 100..119, the new rows are 100..102; scrolled down by 3, they are
    // 117..119.
    if (delta < 0) hi = first - delta - 1;
    else lo = last - delta + 1;
  }
  hi = std::min(hi, rows - 1);
  if (lo < 0) lo = 0;

  // 1. The host fills the arrays; the main table's field comes first.
  BlockHandle request = AllocZeroedRelocatableBlock(n * kRequestEntrySize);
  if (!request) return kOutOfMemory;
  bool noMain;
  {
    BlockLock lock(request);
    uint8_t* r = lock.bytes();
    const FieldEntry* e = Entries();
    int32_t main = -1;
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* at = r + i * kRequestEntrySize;
      SetPascal(at, e[i].arrayName);
      at[31] = 2;
      std::memcpy(at + 34, &e[i].table, 2);
      std::memcpy(at + 36, &e[i].field, 2);
      if (main < 0 && e[i].table == gArea->mainTable) main = i;
    }
    noMain = main < 0;
    // Swapping is enough, since each request entry carries its own array name and the order of the
    // others does not matter.
    if (main > 0) {
      uint8_t swap[kRequestEntrySize];
      std::memcpy(swap, r, kRequestEntrySize);
      std::memcpy(r, r + main * kRequestEntrySize, kRequestEntrySize);
      std::memcpy(r + main * kRequestEntrySize, swap, kRequestEntrySize);
    }
  }
  if (noMain) {
    FreeRelocatableBlock(request);
    return kFieldsNoTable;
  }
  ServiceBlock b{};
  b.pointer = reinterpret_cast<void*>(uintptr_t(request));
  // The host counts from 1: with firstRecord 50, rows 0 to 19 are records 51 to 70 of the
  // selection.
  b.value1 = h->firstRecord + 1 + lo;
  b.value2 = h->firstRecord + 1 + hi;
  b.value3 = n;
  CallHostService(kLoadSelectionIntoArrays, &b);
  // The request is freed before the results are examined, so no exit below has to do it.
  FreeRelocatableBlock(request);
  if (!gArea || !Header()) return kBadRequest;
  if (b.error != kHostNoError) return b.error;

  // 2. Every array is found and checked before the cache changes.
  struct Found {
    BlockHandle data;
    int32_t count;
    int32_t hostType;
    int32_t columnType;
  } found[kMaxFields];
  for (int32_t i = 0; i < n; ++i) {
    FieldEntry e = Entries()[i];
    VariableRecord rec;
    if (!ReadInterprocess(e.arrayName, &rec) || !Header()) return kBadRequest;
    found[i].hostType = HostArrayType(e.type);
    found[i].columnType = ColumnType(e.type);
    found[i].data = ArrayData(rec);
    found[i].count = ArrayCount(rec);
    // The block must hold one element more than the count, because element 0 comes along. A
    // mismatch returns before any column has changed.
    if (rec.type != found[i].hostType || found[i].count < 0 ||
        ElementsOfBlock(found[i].data, found[i].hostType) < found[i].count + 1)
      return kBadRequest;
  }
  h = Header();
  ColumnRecord* c = Columns();

  if (!partial) {
    // 3. Full load: the columns' arrays become copies of the host's.
    BlockHandle fresh[kMaxFields];
    for (int32_t i = 0; i < n; ++i) {
      // All copies are made before an old array is freed, so running out of memory leaves the
      // columns as they were.
      fresh[i] = CopyHostArray(found[i].data, found[i].hostType);
      if (!fresh[i]) {
        for (int32_t k = 0; k < i; ++k) FreeCache(fresh[k], found[k].columnType);
        return kOutOfMemory;
      }
    }
    // The handles are swapped while unlocked, and the new arrays are locked again if any column
    // was locked before.
    bool relock = AnyColumnLocked();
    if (relock) UnlockColumnArrays();
    for (int32_t i = 0; i < n; ++i) {
      FreeCache(c[i].array, found[i].columnType);
      c[i].array = fresh[i];
    }
    // The ring gets as many slots as the host delivered rows for the first field, and head 0 puts
    // the first visible row in element 1.
    h->ringCapacity = int16_t(std::min<int32_t>(found[0].count, kMaxRows));
    h->ringHead = 0;
    if (relock) LockColumnArrays();
    return kHostNoError;
  }

  // 4. Partial load: the rows that scrolled in go to their ring slots.
  int32_t capacity = h->ringCapacity;
  // Moving the head by delta keeps the rows that stay in their slots. With capacity 20 and head 0,
  // scrolling from row 97 to 100 makes the head 3: row 100 stays in element 4, and the new row 117
  // reuses element 1, which held row 97.
  int32_t head = (h->ringHead + delta) % capacity;
  if (head < 0) head += capacity;
  h->ringHead = int16_t(head);
  int32_t wanted = hi - lo + 1;
  for (int32_t i = 0; i < n; ++i) {
    BlockHandle dst = c[i].array;
    int32_t dstElements = ElementsOfBlock(dst, found[i].hostType);
    int32_t available = std::min(found[i].count, wanted);
    if (!dst || available <= 0) continue;
    BlockLock from(found[i].data);
    BlockLock to(dst);
    uint8_t* src = from.bytes();
    uint8_t* out = to.bytes();
    int16_t srcWidth = 0, dstWidth = 0;
    if (found[i].hostType == kListString) {
      // The host's strings and the cached ones each carry their own width, so both are read and
      // the pointers then step over them.
      std::memcpy(&srcWidth, src, 2);
      std::memcpy(&dstWidth, out, 2);
      src += 2;
      out += 2;
    }
    for (int32_t k = 0; k < available; ++k) {
      int32_t slot = CellElementIndex(lo + k);
      // A row whose slot lies beyond the cached block is skipped instead of written past its end.
      if (slot >= dstElements) continue;
      CopyArrayElement(src, found[i].hostType, srcWidth, k + 1, out, found[i].hostType, dstWidth,
                       slot);
    }
  }
  return kHostNoError;
}

int16_t LoadFieldLayoutWindow() {
  if (!Header()) return 0;
  return LoadFieldWindow(0, kLayoutRows - 1, 0);
}

void FitFieldWindowToRows() {
  FieldListHeader* h = Header();
  if (!h || gArea->visibleRowCount <= 0) return;
  // With more visible rows than ring slots, two rows would share an element, so the window is
  // loaded in full.
  if (h->ringCapacity < gArea->visibleRowCount)
    LoadFieldWindow(gArea->firstVisibleRow, gArea->lastVisibleRow, 0);
}

// Has the host sort the selection itself and answers whether that worked. The cached rows are not
// reloaded here.
bool SortFieldMode() {
  int16_t levels = ValidateSortSpec();
  if (levels <= 0 || !Header()) return false;
  BlockHandle request = AllocZeroedRelocatableBlock(kSortRequestSize + kSortLevelSize * (levels - 1));
  if (!request) return false;
  {
    BlockLock lock(request);
    uint8_t* r = lock.bytes();
    std::memcpy(r, &gArea->mainTable, 2);
    std::memcpy(r + 400, &levels, 2);
    for (int16_t k = 0; k < levels; ++k) {
      // Each sort level is a 1-based column whose sign gives the direction, so -3 means column
      // index 2 with the mark 5 instead of 3. A column without a field sends field 0.
      const FieldEntry* e = FieldOfColumn(std::abs(gArea->sortSpec[k]) - 1);
      int16_t field = e ? e->field : int16_t(0);
      std::memcpy(r + 404 + kSortLevelSize * k, &field, 2);
      r[408 + kSortLevelSize * k] = gArea->sortSpec[k] > 0 ? 3 : 5;
    }
  }
  BlockHandle busy = LoadCursorResource(kBusyCursor);
  if (busy) SetCursorShape(busy);
  ServiceBlock environment{};
  CallHostService(kServiceGetHostEnvironment, &environment);
  bool switched = environment.error == kHostNoError &&
                  (uint32_t(environment.value1) & kHostSwitchFlag) != 0;
  // The switch is turned off for the sort and back on afterwards, but only when the environment
  // showed it on.
  if (switched) {
    environment.value1 = 0;
    CallHostService(kSetHostSwitch, &environment);
  }
  int16_t error;
  {
    BlockLock lock(request);
    auto* block = reinterpret_cast<ServiceBlock*>(lock.bytes());
    CallHostService(kSortSelection, block);
    // The error is copied out while the request is still locked, before the block is freed.
    std::memcpy(&error, lock.bytes() + 270, 2);
  }
  if (switched) {
    environment.value1 = 1;
    CallHostService(kSetHostSwitch, &environment);
  }
  ShowArrowCursor();
  FreeRelocatableBlock(request);
  return error == kHostNoError;
}

// Moving entry 1 to 3 turns A B C D into A C D B. The array names travel with their entries, so
// nothing has to be renamed; the columns themselves are not touched here.
void MoveFieldEntry(int32_t from, int32_t to) {
  FieldListHeader* h = Header();
  if (!h || from == to || from < 0 || to < 0 || from >= h->fieldCount || to >= h->fieldCount)
    return;
  FieldEntry* e = Entries();
  FieldEntry moved = e[from];
  if (from < to) std::memmove(&e[from], &e[from + 1], size_t(to - from) * sizeof(FieldEntry));
  else std::memmove(&e[to + 1], &e[to], size_t(from - to) * sizeof(FieldEntry));
  e[to] = moved;
}

// The caches are freed while the list still exists, as their types come from it. The columns stay
// bound and the main table is cleared, so callers remove the columns and restore the table where
// they need to.
void EndFieldMode() {
  if (!gArea) return;
  if (gArea->fieldList) {
    FreeColumnCaches(0, BoundColumns() - 1);
    FreeRelocatableBlock(gArea->fieldList);
  }
  gArea->fieldList = 0;
  gArea->fieldMode = 0;
  gArea->mainTable = 0;
}

}  // namespace gridmere
