// The dBASE III engine: header, field encoding, records through a window, and memo blocks.
#include "plugins/bytewell/tables/dbf_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/files.h"
#include "host/mantlet/text.h"
#include "plugins/bytewell/tables/code_pages.h"
#include "well/strings.h"

namespace bytewell {

namespace {

// 0x0D closes the list of field descriptors in the header. 0x1A ends both the record area of a
// table and the text of a memo.
constexpr uint8_t kHeaderEnd = 0x0D;
constexpr uint8_t kEndOfData = 0x1A;

// Numbers in the file are little-endian. Building them byte by byte works at any alignment and on
// any host byte order.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The length goes in the first byte, so text past 255 bytes is cut and p needs room for n + 1
// bytes.
void SetPascal(uint8_t* p, const char* s, size_t n) {
  n = std::min<size_t>(n, 255);
  p[0] = uint8_t(n);
  std::memcpy(p + 1, s, n);
}

// The header has one byte for the year, so it is kept as years since 1900: 2024 becomes 124.
void Today(DbfContext* ctx) {
  ClockRecord now{};
  SecondsToDateRecord(GetCurrentSeconds(), &now);
  ctx->year = int16_t(now.year - 1900);
  ctx->month = now.month;
  ctx->day = now.day;
}

// Spaces are the empty value for every type except logical fields, which use '?' for not yet set.
// Byte 0 stays a space, meaning not deleted. The field offsets and widths must already fit
// recordLength, or the fill would run past the vector.
std::vector<uint8_t> BlankRecord(const DbfContext* ctx) {
  std::vector<uint8_t> blank(size_t(std::max<int16_t>(ctx->recordLength, 1)), ' ');
  for (int i = 1; i <= ctx->fieldCount; ++i) {
    const DbfField& f = ctx->fields[i];
    if (f.type == 'L') std::memset(blank.data() + f.offset, '?', f.width);
  }
  return blank;
}

// Built on the first call and shared afterwards. A failed setup is remembered too: each later call
// returns null, and EncodeDbfValue then stores date text as written.
const DateParseCache* ParseCache() {
  static DateParseCache cache{};
  static bool ready = InitDateParseCache(&cache) == kNoErr;
  return ready ? &cache : nullptr;
}

// The block number a memo field's text holds; 0 for none.
int32_t MemoBlockOf(const uint8_t* text) {
  // Cleaning edits the text in place, so it is done on a copy and the caller's field text stays as
  // read.
  uint8_t clean[256];
  std::memcpy(clean, text, size_t(text[0]) + 1);
  well::CleanPascalText(clean);
  if (clean[0] == 0) return 0;
  for (int i = 1; i <= clean[0]; ++i)
    if (clean[i] < '0' || clean[i] > '9') return 0;
  int32_t n = DecimalStringToNumber(clean);
  // Digits alone can still give zero, as "000" does. Block 0 holds the memo file's own header, so
  // it can never be a memo's block.
  return n > 0 ? n : 0;
}

// One memo handle is kept in ctx and reused while its access is enough: a writable handle also
// serves reads, but a read-only one is closed and reopened for writing. When writing is asked for,
// a failure to find or open the file is reported as kDbfMemoNotWritable, whatever the cause.
LayerError OpenMemo(DbfContext* ctx, bool forWriting) {
  if (ctx->memoRef != 0 && (ctx->memoWritable || !forWriting)) return kNoErr;
  // A table open read-only is not written, and neither is its memo file.
  if (forWriting && ctx->ops->writable && !ctx->ops->writable(ctx->ref)) return kErrWriteAccess;
  // Cleared along with the close, so that a failed reopening does not leave a dead handle for
  // FinishDbf to close again.
  if (ctx->memoRef != 0) {
    ctx->ops->close(ctx->memoRef);
    ctx->memoRef = 0;
  }
  char path[264];
  LayerError e = MemoPathOf(ctx, path);
  if (e != kNoErr) return forWriting ? LayerError(kDbfMemoNotWritable) : e;
  e = ctx->ops->open(path, forWriting ? kOpenReadWrite : kOpenRead, &ctx->memoRef);
  if (e != kNoErr) {
    ctx->memoRef = 0;
    return forWriting ? LayerError(kDbfMemoNotWritable) : e;
  }
  ctx->memoWritable = forWriting;
  if (forWriting) {
    // The next free block: the header's, or past the file's end when another program appended
    // without saying so.
    uint8_t head[4] = {0};
    int32_t got = 0, length = 0;
    if ((e = ctx->ops->readAt(ctx->memoRef, 0, 4, head, &got)) != kNoErr) return e;
    if ((e = ctx->ops->length(ctx->memoRef, &length)) != kNoErr) return e;
    // A memo file too short to hold the number starts at block 1, just after the header block.
    int64_t next = got == 4 ? int64_t(Get32(head)) : 1;
    // Rounded up, so a partly filled last block counts as used: with blocks of B bytes, a file of
    // 2B + 1 bytes gives 3.
    int64_t end = (int64_t(length) + kMemoBlockSize - 1) / kMemoBlockSize;
    ctx->memoNextBlock = std::max({next, end, int64_t(1)});
  }
  return kNoErr;
}

}  // namespace

// Slot 0 presents the deletion flag, byte 0 of every record, as a field, so it can be read and
// written by name or index like the others. The table's own fields start at slot 1.
void SetDeletionSlot(DbfContext* ctx) {
  DbfField& f = ctx->fields[0];
  SetPascal(f.name, "!DELETED", 8);
  f.type = '*';
  f.width = 1;
  f.decimals = 0;
  f.offset = 0;
}

// Fills ctx from the file and starts the record window last, once the layout has been checked. A
// failed call can leave ctx partly filled, so its contents count only after kNoErr.
LayerError ReadDbfHeader(DbfContext* ctx) {
  const TableFileOps* ops = ctx->ops;
  uint8_t head[32];
  int32_t got = 0;
  LayerError e = ops->readAt(ctx->ref, 0, 32, head, &got);
  if (e != kNoErr) return e;
  if (got < 32) return kErrEndOfFile;
  if (head[0] != 3 && head[0] != 0x83) return kErrParam;  // not a dBASE III table
  ctx->version = head[0];
  ctx->memo = head[0] == 0x83;
  ctx->year = head[1];
  ctx->month = head[2];
  ctx->day = head[3];
  ctx->codePage = head[29];
  uint32_t count = Get32(head + 4);
  uint32_t headerLength = Get16(head + 8);
  uint32_t recordLength = Get16(head + 10);
  // 33 bytes is the smallest header: the 32 fixed bytes and the end mark. A record has at least
  // its deletion flag.
  if (count > 0x7FFFFFFF || headerLength < 33 || recordLength < 1) return kErrParam;
  // Positions in the table are held as signed 32-bit numbers, so the whole table must fit in that
  // range.
  if (int64_t(headerLength) + int64_t(count) * recordLength > 0x7FFFFFFF) return kErrParam;
  // Descriptors up to the 0x0D that ends them, never beyond the header or the 127 slots.
  int32_t room = int32_t(headerLength - 33) / 32;
  // One descriptor more than the limit is let in, so that a table with too many fields is refused
  // below instead of being silently cut.
  int32_t want = std::min(room, kDbfMaxFields + 1);
  // The extra byte is for the end mark. A header of 97 bytes has room for (97 - 33) / 32 = 2
  // descriptors, so 65 bytes are read.
  std::vector<uint8_t> descriptors(size_t(want) * 32 + 1, kHeaderEnd);
  if ((e = ops->readAt(ctx->ref, 32, int32_t(descriptors.size()), descriptors.data(), &got)) !=
      kNoErr)
    return e;
  if (got < int32_t(descriptors.size())) return kErrEndOfFile;
  int32_t n = 0;
  while (n < want && descriptors[size_t(n) * 32] != kHeaderEnd) ++n;
  if (n > kDbfMaxFields) return kErrParam;
  ctx->headerLength = int16_t(headerLength);
  ctx->recordLength = int16_t(recordLength);
  ctx->recordCount = int32_t(count);
  int32_t fileLength = 0;
  if ((e = ops->length(ctx->ref, &fileLength)) != kNoErr) return e;
  // Only whole records count. With a header of 97 bytes, records of 10 and a file of 120, (120 -
  // 97) / 10 gives 2; if the header claims 5, the table is marked cut short with 2 records in the
  // file.
  int64_t held = fileLength > int32_t(headerLength)
                     ? (int64_t(fileLength) - headerLength) / int64_t(recordLength)
                     : 0;
  ctx->cutShort = held < int64_t(count);
  ctx->recordsInFile = int32_t(std::min<int64_t>(held, count));
  ctx->fieldCount = int16_t(n);
  SetDeletionSlot(ctx);
  // Offsets are summed from the widths, not taken from the descriptors, and start at 1 because
  // byte 0 is the deletion flag.
  uint32_t offset = 1;
  for (int i = 1; i <= n; ++i) {
    const uint8_t* d = descriptors.data() + size_t(i - 1) * 32;
    DbfField& f = ctx->fields[i];
    size_t len = 0;
    while (len < 10 && d[len] != 0) ++len;
    SetPascal(f.name, reinterpret_cast<const char*>(d), len);
    f.type = d[11];
    f.width = d[16];
    f.decimals = d[17];
    f.offset = uint16_t(offset);
    offset += f.width;
  }
  if (offset != recordLength) return kErrParam;  // the widths do not make up the record
  ctx->records.Init(ops, ctx->ref, ctx->headerLength, ctx->recordLength, ctx->recordCount,
                    BlankRecord(ctx));
  return kNoErr;
}

// Leaves ref holding a header and no records: anything after it is cut off. The lengths, count and
// offsets are written as ctx has them, so they must be set before the call. With two fields the
// result is 98 bytes, with 0x0D at 96 and 0x1A at 97.
LayerError WriteDbfHeader(DbfContext* ctx, TableFileRef ref) {
  Today(ctx);
  int n = ctx->fieldCount;
  std::vector<uint8_t> h(size_t(32 * (n + 1) + 2), 0);
  h[0] = uint8_t(ctx->version);
  h[1] = uint8_t(ctx->year);
  h[2] = uint8_t(ctx->month);
  h[3] = uint8_t(ctx->day);
  Put32(&h[4], uint32_t(ctx->recordCount));
  Put16(&h[8], uint32_t(ctx->headerLength));
  Put16(&h[10], uint32_t(ctx->recordLength));
  for (int i = 1; i <= n; ++i) {
    DbfField& f = ctx->fields[i];
    uint8_t* d = &h[size_t(32 * i)];
    // This changes the name in ctx as well, so memory and file agree.
    for (int k = 1; k <= f.name[0] && k <= 10; ++k) f.name[k] = well::UpperCaseChar(f.name[k]);
    std::memcpy(d, f.name + 1, std::min<size_t>(f.name[0], 10));
    d[11] = f.type;
    Put32(d + 12, f.offset);
    d[16] = f.width;
    d[17] = f.decimals;
  }
  h[size_t(32 * (n + 1))] = kHeaderEnd;
  h[size_t(32 * (n + 1) + 1)] = kEndOfData;
  LayerError e = ctx->ops->writeAt(ref, 0, int32_t(h.size()), h.data());
  if (e == kNoErr) e = ctx->ops->setLength(ref, int32_t(h.size()));
  return e;
}

// Completes a run of changes: pending records, end mark, header, then the memo file. The first
// error is the one returned, and it skips the later table writes, but the memo file is still
// closed and the window still reset.
LayerError FinishDbf(DbfContext* ctx) {
  if (!ctx->ops) return kNoErr;
  LayerError e = ctx->records.Flush();
  RecordBuffer& r = ctx->records;
  // Taken after the flush and before the window is reset below, which starts again from this
  // count.
  ctx->recordCount = r.count();
  if (e == kNoErr && r.grew()) {
    // The mark goes right after the last record: a header of 97 bytes and 3 records of 10 put it
    // at 127, and the file becomes 128 bytes long.
    int32_t end = ctx->headerLength + r.count() * ctx->recordLength;
    uint8_t mark = kEndOfData;
    e = ctx->ops->writeAt(ctx->ref, end, 1, &mark);
    if (e == kNoErr) e = ctx->ops->setLength(ctx->ref, end + 1);
  }
  // A memo file opened for writing counts as a change even if no record was written.
  if (e == kNoErr && (r.wrote() || ctx->memoWritable)) {
    // Once per command: today's date and the record count.
    Today(ctx);
    uint8_t h[7];
    h[0] = uint8_t(ctx->year);
    h[1] = uint8_t(ctx->month);
    h[2] = uint8_t(ctx->day);
    Put32(h + 3, uint32_t(r.count()));
    // Bytes 1 to 7 are the date and the record count; the version in byte 0 is left alone.
    e = ctx->ops->writeAt(ctx->ref, 1, 7, h);
  }
  if (ctx->memoRef != 0) {
    LayerError closed = ctx->ops->close(ctx->memoRef);
    if (e == kNoErr) e = closed;
    ctx->memoRef = 0;
    ctx->memoWritable = false;
  }
  // Nothing is written twice when a caller finishes again.
  ctx->records.Init(ctx->ops, ctx->ref, ctx->headerLength, ctx->recordLength, ctx->recordCount,
                    BlankRecord(ctx));
  return e;
}

// A name that is not empty wins over the index, and is cleaned in the caller's own buffer. The
// search includes slot 0, so "!DELETED" is found too, and the lowest slot wins when names repeat.
LayerError FindDbfField(DbfContext* ctx, uint8_t* name, int16_t index, int16_t* slot) {
  if (name && name[0] > 0) {
    well::CleanPascalText(name);
    for (int16_t i = 0; i <= ctx->fieldCount; ++i) {
      if (PascalStringsEqual(name, ctx->fields[i].name, false, false)) {
        *slot = i;
        return kNoErr;
      }
    }
    return kDbfFieldRange;
  }
  if (index < 0 || index > ctx->fieldCount) return kDbfFieldRange;
  *slot = index;
  return kNoErr;
}

// Only the first character counts. The test against zero is needed because strchr also matches the
// string's own terminator.
bool DbfValueIsTrue(const uint8_t* value) {
  return value[0] > 0 && std::strchr("YyTt*", value[1]) != nullptr && value[1] != 0;
}

// The value comes back as Pascal text, so the buffer must hold 256 bytes for the widest field.
// Character fields keep their padding; numbers, logicals and memo block numbers are cleaned.
LayerError ReadDbfField(DbfContext* ctx, int32_t record, uint8_t* name, int16_t index,
                        uint8_t* value) {
  int16_t slot = 0;
  LayerError e = FindDbfField(ctx, name, index, &slot);
  if (e != kNoErr) return e;
  if (record < 1 || record > ctx->records.count()) return kDbfRecordRange;
  if (ctx->cutShort && record > ctx->recordsInFile) return kErrEndOfFile;  // never invented
  const uint8_t* bytes = nullptr;
  if ((e = ctx->records.Read(record, &bytes)) != kNoErr) return e;
  const DbfField& f = ctx->fields[slot];
  const uint8_t* p = bytes + f.offset;
  if (f.type == 'D') {
    bool blank = true;
    for (int i = 0; i < f.width; ++i) blank = blank && p[i] == ' ';
    // A field narrower than eight bytes cannot be split into year, month and day, so its text is
    // returned as it stands.
    if (blank || f.width < 8) {
      SetPascal(value, blank ? "00/00/0000" : reinterpret_cast<const char*>(p),
                blank ? 10 : f.width);
      if (!blank) well::CleanPascalText(value);
      return kNoErr;
    }
    // Stored as year, month, day and shown as month, day, year: "20240315" becomes "03/15/2024".
    char text[11] = {char(p[4]), char(p[5]), '/', char(p[6]), char(p[7]), '/',
                     char(p[0]), char(p[1]), char(p[2]), char(p[3]), 0};
    SetPascal(value, text, 10);
    return kNoErr;
  }
  SetPascal(value, reinterpret_cast<const char*>(p), f.width);
  if (f.type != 'C') well::CleanPascalText(value);
  else TableBytesToHost(ctx->codePage, value + 1, value[0]);
  return kNoErr;
}

// Fills exactly f.width bytes of out, with no length byte. Numbers, memo block numbers and unknown
// types are edited in the caller's value buffer. Only these can be refused; text that is too long
// for a character field is cut.
LayerError EncodeDbfValue(const DbfField& f, uint8_t* value, uint8_t* out) {
  int w = f.width;
  switch (f.type) {
    case 'C': {
      int n = std::min<int>(value[0], w);
      std::memcpy(out, value + 1, size_t(n));
      std::memset(out + n, ' ', size_t(w - n));
      return kNoErr;
    }
    case 'D': {
      // Padded first, so an empty date clears the field and a short one leaves no stray bytes.
      std::memset(out, ' ', size_t(w));
      uint8_t clean[256];
      std::memcpy(clean, value, size_t(value[0]) + 1);
      well::CleanPascalText(clean);
      if (clean[0] == 0) return kNoErr;
      LongDateRecord d{};
      const DateParseCache* cache = ParseCache();
      int16_t parsed = cache ? ParseDateText(value + 1, value[0], cache, &d) : -1;
      // The year limit keeps the result at eight digits: 5 March 2024 becomes "20240305".
      if ((parsed == 0 || parsed == 1) && d.year >= 0 && d.year <= 9999) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%04d%02d%02d", d.year, d.month, d.day);
        std::memcpy(out, digits, size_t(std::min(w, 8)));
      } else {
        // Not a date: kept as written, within the field.
        std::memcpy(out, value + 1, size_t(std::min<int>(value[0], w)));
      }
      return kNoErr;
    }
    case 'L':
    case '*': {
      uint8_t clean[256];
      std::memcpy(clean, value, size_t(value[0]) + 1);
      well::CleanPascalText(clean);
      uint8_t c = clean[0] ? clean[1] : 0;
      if (f.type == '*') {
        // The deletion flag is a mark or a blank, nothing else: a true value marks.
        out[0] = DbfValueIsTrue(clean) ? '*' : ' ';
      } else {
        // The letter is kept as typed, so "Yes" stores 'Y'. Empty or unknown text becomes '?', the
        // same as in a blank record.
        out[0] = (c && std::strchr("TtFfYyNn*?", c)) ? c : '?';
      }
      std::memset(out + 1, ' ', size_t(std::max(w - 1, 0)));
      return kNoErr;
    }
    default: {  // N, M (a block number) and every other type
      well::CleanPascalText(value);
      int decimals = f.type == 'M' ? 0 : f.decimals;
      // Surplus decimals are dropped one character at a time from the end, so the number is cut,
      // not rounded.
      for (;;) {
        int point = well::FindCharInPascal('.', value);
        if (point < 0 || value[0] - point <= decimals) break;
        --value[0];
      }
      if (value[0] > 0 && value[value[0]] == '.') --value[0];  // no point without decimals
      if (value[0] > w) return kErrParam;  // too wide: refused rather than cut
      // Right-aligned: "42" in a field five wide is three spaces and then the digits.
      std::memset(out, ' ', size_t(w - value[0]));
      std::memcpy(out + (w - value[0]), value + 1, value[0]);
      return kNoErr;
    }
  }
}

// The value is encoded before the window is asked for the record, so a refused value neither
// changes a record nor adds one.
LayerError WriteDbfField(DbfContext* ctx, int32_t record, uint8_t* name, int16_t index,
                         uint8_t* value) {
  int16_t slot = 0;
  LayerError e = FindDbfField(ctx, name, index, &slot);
  if (e != kNoErr) return e;
  int32_t count = ctx->records.count();
  // Writing past the end extends the table, but by a limited step: with 10 records, 10 +
  // kDbfMaxGap is the last number allowed. The sums are 64-bit so that a huge record number cannot
  // wrap round and pass.
  if (record < 1 || int64_t(record) - count > kDbfMaxGap ||
      int64_t(ctx->headerLength) + int64_t(record) * ctx->recordLength >= 0x7FFFFFFF)
    return kDbfRecordRange;
  // Past the records a cut-short file holds: neither the missing records nor any after them.
  if (ctx->cutShort && record > ctx->recordsInFile) return kErrEndOfFile;
  const DbfField& f = ctx->fields[slot];
  uint8_t encoded[256];
  if ((e = EncodeDbfValue(f, value, encoded)) != kNoErr) return e;
  // The conversion covers the padding too. Other types are stored without going through the code
  // page.
  if (f.type == 'C') HostBytesToTable(ctx->codePage, encoded, f.width);
  uint8_t* bytes = nullptr;
  if ((e = ctx->records.Write(record, &bytes)) != kNoErr) return e;
  std::memcpy(bytes + f.offset, encoded, f.width);
  ctx->recordCount = ctx->records.count();
  return kNoErr;
}

LayerError MemoPathOf(DbfContext* ctx, char* path) {
  char table[264] = {0};
  LayerError e = ctx->ops->pathOf(ctx->ref, table);
  if (e != kNoErr) return e;
  return MemoPathForTable(table, path);
}

// Swaps a three-letter extension or appends one, and refuses paths over 259 characters, so path
// needs 260 bytes.
LayerError MemoPathForTable(const char* tablePath, char* path) {
  char table[264] = {0};
  if (std::strlen(tablePath) > 259) return -37;
  std::strcpy(table, tablePath);
  size_t n = std::strlen(table);
  // A backslash among the last three characters means the dot belongs to a folder: "a.b\c" has no
  // extension and becomes "a.b\c.DBT".
  if (n >= 4 && table[n - 4] == '.' && !std::strchr(table + n - 3, '\\')) {
    // One capital in the extension is enough for capitals: "stock.dbf" gives "stock.dbt", but
    // "stock.Dbf" gives "stock.DBT".
    bool lower = true;
    for (size_t i = n - 3; i < n; ++i) lower = lower && !(table[i] >= 'A' && table[i] <= 'Z');
    std::memcpy(table + n - 3, lower ? "dbt" : "DBT", 3);
  } else {
    if (n + 4 > 259) return -37;
    std::memcpy(table + n, ".DBT", 5);
  }
  std::memcpy(path, table, std::strlen(table) + 1);
  return kNoErr;
}

// A field without a usable block number reads as an empty memo, not an error. After an error, memo
// may hold the part read so far.
LayerError ReadMemo(DbfContext* ctx, const uint8_t* blockText, std::string* memo) {
  memo->clear();
  int32_t block = MemoBlockOf(blockText);
  if (block == 0) return kNoErr;
  LayerError e = OpenMemo(ctx, false);
  if (e != kNoErr) return e;
  int32_t length = 0;
  if ((e = ctx->ops->length(ctx->memoRef, &length)) != kNoErr) return e;
  // Multiplied in 64 bits; once this test passes, the offset is below the file length and fits the
  // 32-bit value that follows.
  if (int64_t(block) * kMemoBlockSize >= length) return kDbfMemoBeyondEnd;
  int32_t at = block * kMemoBlockSize;
  uint8_t chunk[kMemoBlockSize * 4];
  for (;;) {
    int32_t got = 0;
    if ((e = ctx->ops->readAt(ctx->memoRef, at, int32_t(sizeof chunk), chunk, &got)) != kNoErr)
      return e;
    // The end mark is looked for in the bytes as stored, before the code page conversion, and is
    // not part of the text.
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(chunk, kEndOfData, size_t(got)));
    size_t take = end ? size_t(end - chunk) : size_t(got);
    if (memo->size() + take > 32767) return kErrMemory;  // longer than a host text can be
    TableBytesToHost(ctx->codePage, chunk, take);
    memo->append(reinterpret_cast<const char*>(chunk), take);
    if (end || got < int32_t(sizeof chunk)) return kNoErr;  // a memo may also end the file
    at += got;
  }
}

// The memo text is written first, then the memo file's next free block, and the record's field
// last, so the record never names a new block before its text is written. A length of 0 writes no
// block and blanks the field.
LayerError WriteMemo(DbfContext* ctx, int32_t record, int16_t slot, const uint8_t* bytes,
                     int32_t length) {
  if (slot < 1 || slot > ctx->fieldCount) return kDbfFieldRange;
  // Tested here, before a memo block is written for a record that WriteDbfField would then refuse.
  if (record < 1 || int64_t(record) - ctx->records.count() > kDbfMaxGap) return kDbfRecordRange;
  if (ctx->cutShort && record > ctx->recordsInFile) return kErrEndOfFile;
  // The memo it replaces, whose blocks it may reuse.
  int32_t oldBlock = 0, oldBlocks = 0;
  LayerError e;
  if (record >= 1 && record <= ctx->records.count()) {
    uint8_t current[256];
    if ((e = ReadDbfField(ctx, record, nullptr, slot, current)) != kNoErr) return e;
    oldBlock = MemoBlockOf(current);
    if (oldBlock > 0) {
      std::string old;
      e = ReadMemo(ctx, current, &old);
      // The old memo's size is worked out from its text, as no length is stored. If it lies past
      // the end or is too long to read, oldBlocks stays 0 and the new text goes to fresh blocks.
      if (e == kNoErr)
        oldBlocks = int32_t((old.size() + 2 + kMemoBlockSize - 1) / kMemoBlockSize);
      else if (e != kDbfMemoBeyondEnd && e != kErrMemory)
        return e;
    }
  }
  // Needed even when the memo is only being cleared, so that too fails if the memo file cannot be
  // written.
  if ((e = OpenMemo(ctx, true)) != kNoErr) return e;
  uint8_t number[256] = {0};
  if (length > 0) {
    // The 2 is for the two end marks. With blocks of B bytes, B - 2 bytes of text fit in one block
    // and B - 1 need two.
    int32_t blocks = int32_t((int64_t(length) + 2 + kMemoBlockSize - 1) / kMemoBlockSize);
    // Old blocks are reused only if the new text fits in them and they all lie below the next free
    // block.
    bool inPlace = oldBlock > 0 && oldBlocks >= blocks &&
                   int64_t(oldBlock) + oldBlocks <= ctx->memoNextBlock;
    int64_t next = inPlace ? oldBlock : ctx->memoNextBlock;
    // Every offset of the memo's blocks must fit a file offset: else the memo file is full.
    if ((next + blocks) * kMemoBlockSize > 0x7FFFFFFF) return kErrDiskFull;
    int32_t block = int32_t(next);
    std::vector<uint8_t>& buf = ctx->scratch;
    // In place, only the text and its marks are written and the rest of the old block stays. Fresh
    // blocks are filled out with zeros, so the file ends on a block boundary.
    buf.assign(size_t(inPlace ? length + 2 : blocks * kMemoBlockSize), 0);
    std::memcpy(buf.data(), bytes, size_t(length));
    HostBytesToTable(ctx->codePage, buf.data(), size_t(length));
    buf[size_t(length)] = kEndOfData;
    buf[size_t(length) + 1] = kEndOfData;
    if ((e = ctx->ops->writeAt(ctx->memoRef, block * kMemoBlockSize, int32_t(buf.size()),
                               buf.data())) != kNoErr)
      return e;
    // Only fresh blocks move the next free number; it is saved at once, so a later opening does
    // not hand them out again.
    if (!inPlace) {
      ctx->memoNextBlock = int64_t(block) + blocks;
      uint8_t head[4];
      Put32(head, uint32_t(ctx->memoNextBlock));
      if ((e = ctx->ops->writeAt(ctx->memoRef, 0, 4, head)) != kNoErr) return e;
    }
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", block);
    SetPascal(number, digits, size_t(n));
  }
  return WriteDbfField(ctx, record, nullptr, slot, number);
}

}  // namespace bytewell
