// dBASE III tables (.DBF) with their memo files (.DBT).
//
// Each command works on a fresh DbfContext filled from the table's header. Records are read and
// written through a window of whole records; FinishDbf writes what is pending, the end-of-file
// mark and the header's date and record count once per command.
//
// Memo files use the standard dBASE III layout: 512-byte blocks; block 0 starts with the number
// of the next free block (32-bit little-endian), kept up to date on every append; a memo starts
// at a block boundary, occupies whole blocks and ends with two 0x1A bytes (one is enough when
// reading). A memo field holds its first block's number, right-aligned; blanks mean no memo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ostra.h"
#include "plugins/bytewell/tables/record_buffer.h"
#include "plugins/bytewell/tables/table_files.h"

namespace bytewell {

// Engine statuses.
enum : int16_t {
  kDbfRecordRange = -9999,
  kDbfFieldRange = -9998,
  kDbfMemoNotWritable = -9994,
  kDbfMemoBeyondEnd = -9993,
};

constexpr int kDbfSlots = 128;            // slot 0 is the deletion flag
constexpr int kDbfMaxFields = kDbfSlots - 1;
constexpr int32_t kMemoBlockSize = 512;
// Records may be appended up to this far past the end in one step; further is refused.
constexpr int32_t kDbfMaxGap = 32767;

struct DbfField {
  uint8_t name[12];  // PascalString, at most 10 characters
  uint8_t type;
  uint8_t width;
  uint8_t decimals;
  uint16_t offset;   // in the record, the deletion flag at 0
};

struct DbfContext {
  const TableFileOps* ops = nullptr;
  TableFileRef ref = 0;
  int16_t headerLength = 0;
  int16_t version = 0;       // 3, or 131 with memos
  bool memo = false;
  int16_t day = 0, month = 0, year = 0;  // year minus 1900
  int16_t recordLength = 0;
  int32_t recordCount = 0;
  // Records the file really holds of those the header counts: when it holds fewer (a copy cut
  // short), the missing ones are neither read nor written (-39).
  int32_t recordsInFile = 0;
  bool cutShort = false;
  int16_t fieldCount = 0;
  // The header's language-driver byte: the character set of text fields and memos (see
  // code_pages.h); 0 keeps their bytes as they are.
  uint8_t codePage = 0;
  DbfField fields[kDbfSlots] = {};

  RecordBuffer records;
  // The memo file, opened on first use and closed by FinishDbf.
  TableFileRef memoRef = 0;
  bool memoWritable = false;
  int64_t memoNextBlock = 0;
  std::vector<uint8_t> scratch;
};

// Fills slot 0 (the deletion flag).
void SetDeletionSlot(DbfContext* ctx);
// Reads and checks the header of the table open as ctx->ref. A header that does not describe a
// dBASE III table (another version byte, a field count beyond the header or the 127 fields, a
// record length that is not the sum of the widths) gives -50. A header that counts more records
// than the file's length holds is accepted; the records that are not there answer -39.
LayerError ReadDbfHeader(DbfContext* ctx);
// Writes the empty table of ctx's fields (today's date, no records) at the start of the file.
LayerError WriteDbfHeader(DbfContext* ctx, TableFileRef ref);
// Pending records, the end-of-file mark, the header's date and count, the memo file. Safe to
// call on every path; the first error is kept.
LayerError FinishDbf(DbfContext* ctx);

// The slot of a field: a non-empty name (cleaned in place) by name, ignoring case and
// diacritics, else the index; -9998 when there is none.
LayerError FindDbfField(DbfContext* ctx, uint8_t* name, int16_t index, int16_t* slot);
// The field's value as read: C as stored, D as MM/DD/YYYY, others cleaned. -9999 for a record
// outside 1..count, -39 for one the header counts but the file does not hold.
LayerError ReadDbfField(DbfContext* ctx, int32_t record, uint8_t* name, int16_t index,
                        uint8_t* value);
// Encodes value (in place) for the field and stores it; records past the end are appended
// blank first (-9999 below 1 or more than kDbfMaxGap past the end; -39 past the end of a table
// cut short). A number too wide for its field gives -50 and nothing is written. The deletion
// flag and '*' fields store '*' for a true value (first character among "YyTt*"), else a blank.
LayerError WriteDbfField(DbfContext* ctx, int32_t record, uint8_t* name, int16_t index,
                         uint8_t* value);
// The stored form of a value for a field (width bytes into out); -50 when it cannot be stored.
LayerError EncodeDbfValue(const DbfField& field, uint8_t* value, uint8_t* out);
// True for a first character among "YyTt*".
bool DbfValueIsTrue(const uint8_t* value);

// The memo file's path: the table's with its extension replaced by DBT (in the extension's
// case), or .DBT appended.
LayerError MemoPathOf(DbfContext* ctx, char* path);
LayerError MemoPathForTable(const char* tablePath, char* path);
// The memo whose block number the text holds (empty for blanks, 0 and negatives).
LayerError ReadMemo(DbfContext* ctx, const uint8_t* blockText, std::string* memo);
// Stores the text as the memo of a field of a record (which must exist or be appendable). The
// memo file of a table open read-only is not opened for writing (-61); a memo file whose blocks
// would pass the 2 GB a file offset can address is full (-34).
LayerError WriteMemo(DbfContext* ctx, int32_t record, int16_t slot, const uint8_t* bytes,
                     int32_t length);

}  // namespace bytewell
