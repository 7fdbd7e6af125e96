/*
 * Turns the current area's settings into a little-endian byte record and applies such a record
 * back. EncodeSettings and DecodeSettings send a Writer or a Reader through the same two
 * templates, AreaFields and ColumnFields, so the order of calls there is the stored layout. A
 * record holds a signature, version bytes, a column count, a fixed-size offset table, the area
 * fields, then one run of fields per column, reached through its offset. Decoding fills copies,
 * commits them at the end and then resets selections that no longer fit. WriteSettings and
 * ReadSettings carry the bytes to and from a relocatable block.
 */
#include "area/settings_record.h"

#include <algorithm>
#include <cstring>

#include "area/selection.h"
#include "host/mantlet/memory.h"

namespace gridmere {

namespace {

// Ten bytes precede the offsets: 4 of signature, 4 single bytes starting with version and sub, and
// 2 of column count. So 10 + 4 * 255 = 1030 and 10 + 4 * 100 = 410; these sizes and the table
// lengths below must change together.
constexpr int32_t kHeaderSize = 1030, kOldHeaderSize = 410;
constexpr int32_t kOffsets = 255, kOldOffsets = 100;
constexpr int kFlavourTables = 6, kFlavours = 10;

// The fields of a record, walked in order by the writer and the reader alike, so the two
// can never disagree about the layout.
struct Writer {
  std::vector<uint8_t> out;
  bool failed = false;
  // Takes a reference it does not modify, because the templates call Writer and Reader with the
  // same arguments.
  void U8(uint8_t& v) { out.push_back(v); }
  void I16(int16_t& v) {
    out.push_back(uint8_t(uint16_t(v) & 0xFF));
    out.push_back(uint8_t(uint16_t(v) >> 8));
  }
  // Written as 16 bits; only the first byte is read back.
  void Flag(int16_t& v) { I16(v); }
  void I32(int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  }
  void Colour(RGBColor& c) {
    for (uint16_t* p : {&c.red, &c.green, &c.blue}) {
      int16_t v = int16_t(*p);
      I16(v);
    }
  }
  void Bytes(uint8_t* p, int32_t n) { out.insert(out.end(), p, p + n); }
  void Pat(Pattern& p) { Bytes(p.bits, 8); }
  // Cuts the length to max, so a written string stays within the limit that Reader::Pascal
  // enforces for the same field.
  void Pascal(uint8_t* s, int max) {
    uint8_t n = uint8_t(std::min<int>(s[0], max));
    out.push_back(n);
    out.insert(out.end(), s + 1, s + 1 + n);
  }
};

struct Reader {
  const uint8_t* p;
  int32_t size;
  int32_t at;
  bool failed = false;
  // Failure is sticky: later reads leave their targets alone, so a caller can test failed once
  // after a whole walk. Comparing at with size - n, not at + n with size, keeps a huge damaged
  // offset from overflowing the sum.
  bool Need(int32_t n) {
    if (failed || n < 0 || at < 0 || at > size - n) failed = true;
    return !failed;
  }
  void U8(uint8_t& v) {
    if (Need(1)) v = p[at++];
  }
  void I16(int16_t& v) {
    if (!Need(2)) return;
    v = int16_t(uint16_t(p[at] | (p[at + 1] << 8)));
    at += 2;
  }
  void Flag(int16_t& v) {
    if (!Need(2)) return;
    // A stored 256 (bytes 0, 1) therefore reads as 0, while -1 reads as 255 and still counts as
    // set.
    v = p[at];
    at += 2;
  }
  int32_t I32() {
    if (!Need(4)) return -1;
    uint32_t v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                 uint32_t(p[at + 3]) << 24;
    at += 4;
    return int32_t(v);
  }
  void Colour(RGBColor& c) {
    for (uint16_t* q : {&c.red, &c.green, &c.blue}) {
      int16_t v = int16_t(*q);
      I16(v);
      *q = uint16_t(v);
    }
  }
  void Bytes(uint8_t* q, int32_t n) {
    if (!Need(n)) return;
    std::memcpy(q, p + at, size_t(n));
    at += n;
  }
  void Pat(Pattern& q) { Bytes(q.bits, 8); }
  // A length beyond the field is damage, not something to cut.
  void Pascal(uint8_t* s, int max) {
    if (!Need(1)) return;
    int n = p[at];
    // The length byte is counted again in 1 + n because at has not moved past it yet.
    if (n > max || !Need(1 + n)) {
      failed = true;
      return;
    }
    s[0] = uint8_t(n);
    std::memcpy(s + 1, p + at + 1, size_t(n));
    at += 1 + n;
  }
};

// A field added, dropped or moved here shifts everything after it, so a new one needs a version
// test like those below. Without full the walk stops after 52 bytes.
template <class W>
void AreaFields(W& w, ListAreaRecord& a, int version, int sub, bool full) {
  w.Colour(a.headerBackground);
  w.Colour(a.listBackground);
  w.Flag(a.columnLines);
  w.Pat(a.columnLinePattern);
  w.Colour(a.columnLineColour);
  w.Flag(a.rowLines);
  w.Pat(a.rowLinePattern);
  w.Colour(a.rowLineColour);
  w.I16(a.headerLines);
  w.I16(a.headerExtra);
  w.I16(a.listLines);
  w.I16(a.listExtra);
  if (!full) return;
  w.Flag(a.multipleRows);
  w.Flag(a.commandDeselects);
  w.I16(a.rowDragMode);
  w.Flag(a.acceptsRowDrops);
  w.Flag(a.rowAttributesFollowRows);
  w.Flag(a.columnResize);
  w.Flag(a.presetWidthsAlways);
  w.Flag(a.lockDivider);
  w.I16(a.hiddenColumns);
  w.Flag(a.widthBox);
  w.I16(a.columnDragMode);
  w.Flag(a.acceptsColumnDrops);
  w.Flag(a.headersHidden);
  w.I16(a.focusFrame);
  w.U8(a.eventKey);
  w.Flag(a.footerShown);
  w.Flag(a.exportHidden);
  w.U8(a.fieldDelimiter);
  w.U8(a.recordDelimiter);
  w.I16(a.lockedColumns);
  w.Colour(a.footerBackground);
  w.Flag(a.autoSort);
  w.I16(a.headerSortMode);
  w.Flag(a.headerDialogClick);
  w.Pascal(a.sortDialogPrompt, 81);
  w.Flag(a.sortDialogOption);
  w.I16(a.footerLines);
  w.I16(a.footerExtra);
  w.Pascal(a.entryMethodName, 31);
  w.Pascal(a.exitMethodName, 31);
  w.I16(a.clickEntry);
  w.I16(a.clickNotify);
  w.Flag(a.returnInText);
  w.Flag(a.editTimeWithSeconds);
  w.Flag(a.arrowKeysMove);
  w.I16(a.enterKeyAction);
  if (version >= 5) {
    w.I16(a.cellMode);
    w.Flag(a.cellAttributesFollowRows);
    w.I16(a.cellAttributeStep);
  }
  // Within version 5, sub decides: 0 stops before these fields, 1 to 32 has them without the quote
  // character, 33 and up has that too. Versions above 6 are read with the version 6 layout.
  if (version >= 6 || (version == 5 && sub != 0)) {
    for (int t = 0; t < 4; ++t)
      for (int i = 0; i < kFlavours; ++i) w.Pascal(a.flavours[t][i], 15);
    w.Flag(a.dragNeedsOption);
    w.I16(a.dropMargin);
  }
  if (version >= 6 || (version == 5 && sub > 32)) w.U8(a.quoteCharacter);
  if (version >= 6) {
    w.Flag(a.hideHighlight);
    w.U8(a.decimalSeparator);
    for (int t = 4; t < kFlavourTables; ++t)
      for (int i = 0; i < kFlavours; ++i) w.Pascal(a.flavours[t][i], 15);
    w.Flag(a.dragSelectedRows);
    w.Pascal(a.focusInMethod, 31);
    w.Pascal(a.focusOutMethod, 31);
    w.Flag(a.growBox);
    w.I16(a.minWidth);
    w.I16(a.minHeight);
    w.I16(a.maxWidth);
    w.I16(a.maxHeight);
  }
}

// Strings take only their length plus one byte, so columns differ in size and cannot be found by
// multiplication.
template <class W>
void ColumnFields(W& w, ColumnRecord& c, bool full) {
  w.I16(c.presetWidth);
  w.Bytes(c.format, 82);
  w.I16(c.listAlign);
  w.I16(c.headerAlign);
  w.Flag(c.pictureFit);
  w.I16(c.listFont);
  w.I16(c.listSize);
  w.I16(c.listStyle);
  w.Pascal(c.headerText, 81);
  w.I16(c.headerFont);
  w.I16(c.headerSize);
  w.I16(c.headerStyle);
  w.Colour(c.headerColour);
  w.Colour(c.listColour);
  w.I16(c.width);
  if (!full) return;
  w.Flag(c.formatPending);
  w.I16(c.footerAlign);
  w.Colour(c.footerColour);
  w.Pascal(c.footerText, 81);
  w.I16(c.footerFont);
  w.I16(c.footerSize);
  w.I16(c.footerStyle);
  w.I16(c.entryMode);
  w.Bytes(c.entryCharacters, 32);
  w.Flag(c.upperCaseEntry);
  w.I16(c.booleanStyle);
}

void PutI32(std::vector<uint8_t>& out, int32_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) out[size_t(at + i)] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeSettings(int version, int sub, FourCharCode signature) {
  ListAreaRecord& a = *gArea;
  Writer w;
  bool old = version < 6, full = signature == kAreaSignature;
  int16_t n = std::min<int16_t>(BoundColumns(), int16_t(old ? kOldOffsets : kOffsets));
  w.I32(int32_t(signature));
  w.out.push_back(uint8_t(version));
  w.out.push_back(uint8_t(sub));
  w.out.push_back(128);
  w.out.push_back(0);
  w.I16(n);
  // Reserves the offset table as zeros; the loop fills slot i once the start of column i is known.
  // In the reduced form at version 6, column 0 starts at 1030 + 52 = 1082, and that number goes
  // into bytes 10 to 13.
  w.out.resize(size_t(old ? kOldHeaderSize : kHeaderSize), 0);
  AreaFields(w, a, version, sub, full);
  ColumnRecord* c = Columns();
  for (int16_t i = 0; i < n && c; ++i) {
    PutI32(w.out, 10 + 4 * i, int32_t(w.out.size()));
    ColumnFields(w, c[i], full);
  }
  // The move is spelled out because returning a member of a local object would copy it.
  return std::move(w.out);
}

bool DecodeSettings(const uint8_t* bytes, int32_t size) {
  if (!bytes || size < 10) return false;
  Reader r{bytes, size, 0};
  uint32_t signature = uint32_t(r.I32());
  bool full = signature == kAreaSignature;
  if (!full && signature != kSiblingSignature) return false;
  uint8_t version = 0, sub = 0, spare = 0;
  r.U8(version);
  r.U8(sub);
  r.U8(spare);
  r.U8(spare);
  int16_t count = 0;
  r.I16(count);
  bool old = version < 6;
  int32_t header = old ? kOldHeaderSize : kHeaderSize;
  int32_t entries = old ? kOldOffsets : kOffsets;
  // Must come before the offsets are read: it keeps count within the fixed array and the whole
  // table within the record.
  if (count < 0 || count > entries || size < header) return false;
  int32_t offsets[kOffsets];
  for (int i = 0; i < count; ++i) offsets[i] = r.I32();
  if (r.failed) return false;
  int16_t bound = BoundColumns();
  // With 5 bound columns, a record of 8 applies its first 5, and a record of 3 leaves the last two
  // columns as they are.
  count = std::min(count, bound);

  // Everything is applied to copies first: the area changes only when the whole record read.
  ListAreaRecord& a = *gArea;
  // Starting from the current values means that fields absent from an earlier version or the
  // reduced form keep their settings.
  ListAreaRecord next = a;
  r.at = header;
  AreaFields(r, next, version, sub, full);
  if (r.failed) return false;
  std::vector<ColumnRecord> columns;
  ColumnRecord* c = Columns();
  if (c) columns.assign(c, c + count);
  for (int16_t i = 0; i < count; ++i) {
    // An offset inside the header is refused here; one past the end fails in Need at the first
    // field.
    if (offsets[i] < header) return false;
    r.at = offsets[i];
    ColumnFields(r, columns[size_t(i)], full);
    if (r.failed) return false;
  }

  // These comparisons need the old values, so they must stay ahead of the assignment to a.
  bool multipleChanged = (next.multipleRows != 0) != (a.multipleRows != 0);
  bool cellModeChanged = next.cellMode != a.cellMode;
  // At least one bound column stays shown: with 5 bound, a stored 7 becomes 4 and columnCount
  // becomes 1. With none bound, both are 0.
  next.hiddenColumns = int16_t(std::clamp<int32_t>(next.hiddenColumns, 0, std::max<int32_t>(bound - 1, 0)));
  next.columnCount = int16_t(bound - next.hiddenColumns);
  bool columnsChanged = next.columnCount != a.columnCount;
  a = next;
  std::copy(columns.begin(), columns.end(), c);
  if (multipleChanged) ResetRowSelection();
  if (cellModeChanged || (columnsChanged && a.cellMode == 2)) {
    a.currentCellColumn = a.currentCellRow = -1;
    a.anchorCellColumn = a.anchorCellRow = -1;
    ResetCellSelection();
  }
  return true;
}

int16_t WriteSettings(int32_t* handle) {
  if (!handle) return 0;
  std::vector<uint8_t> bytes = EncodeSettings();
  BlockHandle h = BlockHandle(*handle);
  int32_t size = int32_t(bytes.size());
  // The caller's handle is set only after the allocation succeeded; an existing block keeps its
  // handle and is resized to the exact record size.
  if (h == 0) {
    h = AllocRelocatableBlock(size);
    if (!h) return 0;
    *handle = int32_t(h);
  } else if (!IsValidBlock(h) || ResizeRelocatableBlock(h, size) != kNoErr) {
    return 0;
  }
  std::memcpy(BlockData(h), bytes.data(), bytes.size());
  return 1;
}

int16_t ReadSettings(const int32_t* handle) {
  if (!handle || *handle == 0) return 0;
  BlockHandle h = BlockHandle(*handle);
  if (!IsValidBlock(h)) return 0;
  // DecodeSettings reads through a plain pointer into the block, so the block is locked for the
  // length of the call.
  BlockLock lock(h);
  return DecodeSettings(lock.bytes(), GetRelocatableBlockSize(h)) ? 1 : 0;
}

}  // namespace gridmere
