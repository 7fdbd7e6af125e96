// Selectors 23 to 30: create a table, read its structure, deletion flags, columns to and from
// host arrays, records to and from host tables.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "host/mantlet/files.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "plugins/bytewell/tables/command_support.h"
#include "plugins/bytewell/tables/dbf_engine.h"
#include "plugins/bytewell/tables/table_commands.h"
#include "plugins/bytewell/tables/table_files.h"
#include "well/host_arrays.h"
#include "well/host_entry.h"
#include "well/host_records.h"
#include "well/strings.h"
#include "well/text_values.h"
#include "well/value_text.h"

namespace bytewell {

namespace {

// A four-char code given as a string: the four bytes after its length byte, first character in
// the most significant byte as the layer takes it.
FourCharCode CodeAfterLength(const uint8_t* s) {
  // Null gives 0. The length byte is not looked at, so four readable bytes must follow it: TEXT
  // becomes 0x54455854.
  if (!s) return 0;
  return (uint32_t(s[1]) << 24) | (uint32_t(s[2]) << 16) | (uint32_t(s[3]) << 8) | uint32_t(s[4]);
}

bool ArrayTypeSuits(uint8_t dbfType, uint8_t arrayType) {
  // A text array can take all six field types, because a field's value is text to begin with. The
  // other array types need a field whose text they can be parsed from.
  if (arrayType == kTypeTextArray) return dbfType == 'C' || dbfType == 'M' || dbfType == 'N' ||
                                          dbfType == 'D' || dbfType == 'L' || dbfType == '*';
  switch (dbfType) {
    case 'N': return arrayType == kTypeRealArray || arrayType == kTypeIntegerArray ||
                     arrayType == kTypeLongintArray;
    case 'D': return arrayType == kTypeDateArray;
    case 'L':
    case '*': return arrayType == kTypeBooleanArray;
    default: return false;
  }
}

// Asked just when host fields are written to the table. In the other direction the values go over
// as text and SetHostFieldFromText does the converting, so RecordsToHostRecords skips this test.
bool HostTypeSuits(uint8_t dbfType, int16_t hostType) {
  switch (hostType) {
    case well::kFieldAlpha: return dbfType == 'C';
    case well::kFieldReal:
    case well::kFieldInteger:
    case well::kFieldLongint: return dbfType == 'N';
    case well::kFieldText: return dbfType == 'M';
    case well::kFieldDate: return dbfType == 'D';
    case well::kFieldBoolean: return dbfType == 'L' || dbfType == '*';
    default: return false;
  }
}

// The format host service 47 gets for reals written to an N field: width '0's with a point
// at width - decimals - 1 (from 1); the encoding then cuts the digits beyond the decimals.
void NumberFormat(const DbfField& f, uint8_t* format) {
  int w = std::min<int>(f.width, 81);
  format[0] = uint8_t(w);
  std::memset(format + 1, '0', size_t(w));
  // Width 8 with 2 decimals puts the point at 5 and gives 0000.000. When the decimals leave no
  // room the point falls at 0 or below and is left out, as in width 5 with 4 decimals, where it
  // would overwrite the length byte.
  int point = f.width - f.decimals - 1;
  if (point >= 1 && point <= w) format[point] = '.';
}

// A host date as the stored digits, so that no century is lost on the way.
void DateDigits(const DateValue& d, uint8_t* out) {
  // The null date becomes an empty text rather than a row of zeros.
  if (d.day == 0 && d.month == 0 && d.year == 0) {
    out[0] = 0;
    return;
  }
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%04d%02d%02d", d.year, d.month, d.day);
  SetPascalText(out, digits, size_t(n));
}

// Host service 17 into the block.
int16_t GetHostFieldValue(int16_t table, int16_t field, ServiceBlock* b) {
  *b = ServiceBlock{};
  b->table = table;
  b->field = field;
  return well::CallHostService(kServiceGetFieldValue, b);
}

// ---------------------------------------------------------------------------------------------

struct CreateWriter {
  // Carries the context through the untyped pointer that ReplaceFileSafely hands back to
  // WriteEmptyTable.
  DbfContext* ctx;
};

// Writes nothing but the header, and takes it from the context. CreateTable must therefore have
// filled in the fields, lengths and version before it calls ReplaceFileSafely.
LayerError WriteEmptyTable(const TableFileOps*, TableFileRef ref, void* context) {
  return WriteDbfHeader(static_cast<CreateWriter*>(context)->ctx, ref);
}

// Lays out the fields in the context first, then settles the path, then writes the table and, if a
// memo field is among them, its memo file. A bad field, a path that is too long and an existing
// memo file are all refused before a file is written.
int16_t CreateTable(DbfContext* ctx, void** params) {
  HostArray* names = ArrayParam(params[0], kTypeTextArray);
  HostArray* types = ArrayParam(params[1], kTypeTextArray);
  HostArray* widths = ArrayParam(params[2], kTypeIntegerArray);
  HostArray* decimals = ArrayParam(params[3], kTypeIntegerArray);
  TextValue* pathText = static_cast<TextValue*>(params[4]);
  const uint8_t* tableType = static_cast<const uint8_t*>(params[5]);
  const uint8_t* creator = static_cast<const uint8_t*>(params[6]);
  const uint8_t* memoType = static_cast<const uint8_t*>(params[7]);
  const uint8_t* prompt = static_cast<const uint8_t*>(params[8]);
  if (!names || !types || !widths || !decimals || !pathText) return kErrParam;
  int32_t n = names->count;
  if (types->count != n || widths->count != n || decimals->count != n || n < 1 ||
      n > kDbfMaxFields)
    return kErrParam;
  bool memo = false;
  // Offsets start at 1 because the first byte of a dBASE record is its deletion flag. Fields C of
  // 20, N of 8 and M get the offsets 1, 21 and 29, and the 39 left in offset at the end is the
  // record length.
  uint32_t offset = 1;
  SetDeletionSlot(ctx);
  for (int32_t i = 1; i <= n; ++i) {
    DbfField& f = ctx->fields[i];
    uint8_t name[256], type[256];
    PascalElement(names, i, name);
    PascalElement(types, i, type);
    if (name[0] > 10) name[0] = 10;
    std::memcpy(f.name, name, size_t(name[0]) + 1);
    // The first letter alone decides, in either case. An empty text gives 0, which the switch
    // refuses.
    uint8_t t = type[0] ? well::UpperCaseChar(type[1]) : 0;
    int16_t w = IntegerElement(widths, i), d = IntegerElement(decimals, i);
    switch (t) {
      case 'C': w = std::min<int16_t>(w, 254); d = 0; break;
      // The inner max keeps the upper bound of the clamp from falling below 0 for a negative
      // width, which std::clamp does not allow; that width is refused after the switch.
      case 'N': w = std::min<int16_t>(w, 19); d = std::clamp<int16_t>(d, 0, std::max<int16_t>(w, 0)); break;
      case 'D': w = 8; d = 0; break;
      case 'L': w = 1; d = 0; break;
      case 'M': w = 10; d = 0; memo = true; break;
      case '*': w = 1; d = 0; break;
      default: return kErrParam;
    }
    if (w < 1) return kErrParam;  // a field needs at least one byte
    {
      // The values really used go back into the caller's arrays, so a C width of 300 reads 254
      // afterwards. This happens field by field, so it has been done for the fields before one
      // that is refused.
      BlockLock lw(widths->data), ld(decimals->data);
      lw.as<int16_t>()[i] = w;
      ld.as<int16_t>()[i] = d;
    }
    f.type = t;
    f.width = uint8_t(w);
    f.decimals = uint8_t(d);
    f.offset = uint16_t(offset);
    offset += uint32_t(w);
  }
  ctx->fieldCount = int16_t(n);
  ctx->recordLength = int16_t(offset);
  // 32 bytes for the table, 32 for each field and one that ends the list: three fields make 129.
  ctx->headerLength = int16_t(32 * (n + 1) + 1);
  ctx->version = memo ? 0x83 : 3;
  ctx->memo = memo;
  ctx->recordCount = 0;

  char path[264];
  LayerError e = PathParam(pathText, path);
  if (e != kNoErr) return e;
  bool chosen = false;
  if (path[0] == 0) {
    if (!ctx->ops->chooseToSave(prompt, path)) return 0;  // cancelled: nothing written
    chosen = true;
  }
  char memoPath[264] = {0};
  if (memo) {
    if ((e = MemoPathForTable(path, memoPath)) != kNoErr) return e;
    // Refused before anything is written: the table would otherwise meet a stranger's memos.
    if (ctx->ops->exists(memoPath)) return kErrExists;
  }
  CreateWriter writer{ctx};
  e = ReplaceFileSafely(path, CodeAfterLength(creator), CodeAfterLength(tableType),
                        WriteEmptyTable, &writer);
  if (e != kNoErr) return e;
  // The chosen path is handed back when the table exists, so a failed write leaves the parameter
  // as it was.
  if (chosen) ReturnPath(pathText, path);
  if (memo) {
    // The memo file is made after the table, so an error from here on is returned with the new
    // table already in place.
    e = ctx->ops->create(memoPath, CodeAfterLength(creator), CodeAfterLength(memoType));
    if (e != kNoErr) return e;
    TableFileRef ref = 0;
    if ((e = ctx->ops->open(memoPath, kOpenReadWrite, &ref)) != kNoErr) return e;
    uint8_t block[kMemoBlockSize] = {1};  // the next free block: 1
    e = ctx->ops->writeAt(ref, 0, kMemoBlockSize, block);
    // The file is closed even when the write failed, and the write's error is the one returned.
    LayerError closed = ctx->ops->close(ref);
    if (e == kNoErr) e = closed;
  }
  return e;
}

// The date and the counts are optional, and are filled in before the four arrays are checked, so
// they are set even when a missing array ends the command with an error.
int16_t ReadStructure(DbfContext* ctx, void** params) {
  if (DateValue* date = static_cast<DateValue*>(params[1]))
    *date = DateValue{ctx->day, ctx->month, int16_t(1900 + ctx->year)};
  if (params[2]) *static_cast<int32_t*>(params[2]) = ctx->recordCount;
  if (params[3]) *static_cast<int16_t*>(params[3]) = ctx->fieldCount;
  HostArray* names = ArrayParam(params[4], kTypeTextArray);
  HostArray* types = ArrayParam(params[5], kTypeTextArray);
  HostArray* widths = ArrayParam(params[6], kTypeIntegerArray);
  HostArray* decimals = ArrayParam(params[7], kTypeIntegerArray);
  if (!names || !types || !widths || !decimals) return kErrParam;
  int32_t n = ctx->fieldCount;
  // All four arrays get their new size before the loop, which stores up to element n without
  // checking.
  for (HostArray* a : {names, types, widths, decimals})
    if (LayerError e = well::ResizeHostArray(a, n)) return e;
  for (int32_t i = 0; i <= n; ++i) {
    const DbfField& f = ctx->fields[i];
    // Element 0 of the arrays becomes empty or 0. It does not describe fields[0], which is the
    // slot for the deletion flag and not a column of the table.
    bool ok = i == 0 ? StoreTextElement(names->data, 0, "", 0) && StoreTextElement(types->data, 0, "", 0)
                     : StoreTextElement(names->data, i, f.name + 1, f.name[0]) &&
                           StoreTextElement(types->data, i, &f.type, 1);
    if (!ok) return kErrMemory;
    BlockLock lw(widths->data), ld(decimals->data);
    lw.as<int16_t>()[i] = i == 0 ? 0 : f.width;
    ld.as<int16_t>()[i] = i == 0 ? 0 : f.decimals;
  }
  return kNoErr;
}

// Works on field 0, which stands for the deletion flag. Only records the table already has are
// accepted, so setting a flag cannot make the table longer. When reading, the answer travels as
// the status: 1 for deleted, 0 for not.
int16_t DeletionFlag(DbfContext* ctx, void** params, bool set) {
  int32_t record = LongintParam(params[1]);
  if (record < 1 || record > ctx->recordCount) return kDbfRecordRange;
  uint8_t value[256];
  if (set) {
    SetPascalText(value, IntegerParam(params[2]) ? "*" : " ", 1);
    return WriteDbfField(ctx, record, nullptr, 0, value);
  }
  LayerError e = ReadDbfField(ctx, record, nullptr, 0, value);
  if (e != kNoErr) return e;
  return value[0] > 0 && value[1] == '*' ? 1 : 0;
}

// The pairs of field numbers and array names (or host fields) of the column commands.
struct Pairs {
  const HostArray* fields;
  const HostArray* other;
  int32_t count;
};

// Goes over the pairs twice: the first pass checks all field numbers and types, so a bad pair is
// found before an array is replaced. The second reads one field down all records into a new block
// and gives it to the host. A read error in the second pass leaves the arrays of earlier pairs
// replaced.
int16_t RecordsToArrays(DbfContext* ctx, void** params) {
  int32_t first = LongintParam(params[1]), last = LongintParam(params[2]);
  const HostArray* fields = ArrayParam(params[3], kTypeIntegerArray);
  const HostArray* names = ArrayParam(params[4], kTypeTextArray);
  if (!fields || !names || fields->count != names->count || first < 1 || first > last || last < 1)
    return kErrParam;
  last = std::min(last, ctx->recordCount);
  // A start beyond the last record is no error and empties the arrays: records 5 to 9 of a table
  // with 3 give last = 3, and the -1 that follows is raised to 0.
  int32_t n = std::max(last - first + 1, 0);
  if (n > 32767) return kErrParam;  // more than a host array holds
  int32_t pairs = names->count;
  for (int32_t k = 1; k <= pairs; ++k) {
    uint8_t name[256];
    PascalElement(names, k, name);
    int32_t count = 0;
    uint8_t type = well::LookUpHostArrayByName(name, &count);
    int16_t field = IntegerElement(fields, k);
    // Field 0 is let through, which lets an array take the deletion flags.
    if (field < 0 || field > ctx->fieldCount) return kDbfFieldRange;
    if (type == kTypeUndefined || !ArrayTypeSuits(ctx->fields[field].type, type)) return kErrParam;
  }
  for (int32_t k = 1; k <= pairs; ++k) {
    uint8_t name[256];
    PascalElement(names, k, name);
    int32_t count = 0;
    uint8_t type = well::LookUpHostArrayByName(name, &count);
    int16_t field = IntegerElement(fields, k);
    const DbfField& f = ctx->fields[field];
    BlockHandle data = well::NewHostArrayData(type, n, 0);
    if (!data) return kErrMemory;
    if (type == kTypeTextArray && !StoreTextElement(data, 0, "", 0)) {
      FreeRelocatableBlock(data);
      return kErrMemory;
    }
    LayerError e = kNoErr;
    std::string memo;
    for (int32_t r = first; r <= last && e == kNoErr; ++r) {
      int32_t i = r - first + 1;
      uint8_t value[256];
      if ((e = ReadDbfField(ctx, r, nullptr, field, value)) != kNoErr) break;
      switch (type) {
        case kTypeTextArray:
          if (f.type == 'M') {
            // The field itself holds just the reference to the memo, and ReadMemo fetches the
            // text, which may be longer than a PascalString. The break leaves the switch; the loop
            // then ends because e is set.
            if ((e = ReadMemo(ctx, value, &memo)) != kNoErr) break;
            if (!StoreTextElement(data, i, memo.data(), int32_t(memo.size()))) e = kErrMemory;
          } else if (!StoreTextElement(data, i, value + 1, value[0])) {
            e = kErrMemory;
          }
          break;
        case kTypeRealArray: case kTypeIntegerArray: case kTypeLongintArray: case kTypeDateArray:
          if (!StoreElementFromText(type, data, i, value)) e = kErrParam;  // not a number
          break;
        case kTypeBooleanArray:
          StoreBooleanElement(data, i, DbfValueIsTrue(value));
          break;
      }
    }
    // Once this succeeds the block is the host's and must not be freed here.
    if (e == kNoErr) e = well::SetHostArrayByName(name, type, int16_t(n), data);
    if (e != kNoErr) {
      FreeArrayData(type, data, n);
      return e;
    }
  }
  return kNoErr;
}

// Like RecordsToArrays it checks all pairs before it writes one, then writes array by array,
// element i to record first + i - 1. The arrays need not have the same length, and records beyond
// a shorter one are not written for its field.
int16_t ArraysToRecords(DbfContext* ctx, void** params) {
  int32_t first = LongintParam(params[1]);
  const HostArray* fields = ArrayParam(params[2], kTypeIntegerArray);
  const HostArray* names = ArrayParam(params[3], kTypeTextArray);
  if (!fields || !names || fields->count != names->count) return kErrParam;
  if (first < 1) return kDbfRecordRange;  // would address the header
  int32_t pairs = names->count;
  for (int32_t k = 1; k <= pairs; ++k) {
    uint8_t name[256];
    PascalElement(names, k, name);
    int16_t field = IntegerElement(fields, k);
    if (field < 0 || field > ctx->fieldCount) return kDbfFieldRange;
    int32_t count = 0;
    uint8_t type = well::LookUpHostArrayByName(name, &count);
    if (type == kTypeUndefined || !ArrayTypeSuits(ctx->fields[field].type, type)) return kErrParam;
  }
  for (int32_t k = 1; k <= pairs; ++k) {
    uint8_t name[256];
    PascalElement(names, k, name);
    int16_t field = IntegerElement(fields, k);
    const DbfField& f = ctx->fields[field];
    VariableRecord var{};
    if (int16_t e = well::GetHostVariableByName(name, &var)) return e;
    HostArray* a = ArrayOfVariable(&var);
    uint8_t format[256];
    NumberFormat(f, format);
    for (int32_t i = 1; i <= a->count; ++i) {
      int32_t record = first + i - 1;
      uint8_t value[256] = {0};
      LayerError e = kNoErr;
      // Fetched anew for each element, since the writes in between may move the relocatable block.
      const uint8_t* element = static_cast<const uint8_t*>(BlockData(a->data));
      if (!element) return kErrParam;
      switch (a->type) {
        case kTypeIntegerArray: {
          int16_t v;
          std::memcpy(&v, element + i * 2, 2);
          DecimalText(v, value);
          break;
        }
        case kTypeLongintArray: {
          int32_t v;
          std::memcpy(&v, element + i * 4, 4);
          DecimalText(v, value);
          break;
        }
        case kTypeRealArray: {
          double v;
          std::memcpy(&v, element + i * 8, 8);
          well::TextFromReal(v, format, value);
          break;
        }
        case kTypeDateArray: {
          DateValue d;
          std::memcpy(&d, element + i * 6, 6);
          DateDigits(d, value);
          break;
        }
        case kTypeBooleanArray:
          SetPascalText(value, (element[i / 8] >> (i % 8)) & 1 ? "T" : "F", 1);
          break;
        case kTypeTextArray: {
          std::string text = TextElement(a, i);
          if (f.type == 'M') {
            e = WriteMemo(ctx, record, field, reinterpret_cast<const uint8_t*>(text.data()),
                          int32_t(text.size()));
            if (e != kNoErr) return e;
            // WriteMemo was given the record and the field, so the plain field write at the end of
            // the loop must be skipped; it would store the empty value over the memo's reference.
            continue;
          }
          SetPascalText(value, text.data(), text.size());
          break;
        }
      }
      if ((e = WriteDbfField(ctx, record, nullptr, field, value)) != kNoErr) return e;
    }
  }
  return kNoErr;
}

// The checks that selectors 29 and 30 share; the field and host-field arrays in order.
int16_t CheckHostPairs(DbfContext* ctx, int16_t table, const HostArray* fields,
                       const HostArray* hostFields, bool typesMustFit) {
  if (!fields || !hostFields || table < 1 || table > well::CountHostTables()) return kErrParam;
  if (fields->count != hostFields->count) return kDbfFieldRange;
  int16_t hostCount = well::CountHostFields(table);
  for (int32_t k = 1; k <= fields->count; ++k) {
    int16_t field = IntegerElement(fields, k), hostField = IntegerElement(hostFields, k);
    if (field < 0 || field > ctx->fieldCount || hostField < 1 || hostField > hostCount)
      return kDbfFieldRange;
    // HostSelectionToRecords asks for this test and RecordsToHostRecords does not. Fields of the
    // table may be 0, the deletion flag, while host fields start at 1.
    if (typesMustFit &&
        !HostTypeSuits(ctx->fields[field].type, well::GetHostFieldType(table, hostField)))
      return kDbfFieldRange;
  }
  return kNoErr;
}

// Creates a host record for each table record, sets its fields from text and saves it. An error
// stops at once: the records before it are saved, the current one is not. Deleted records are
// copied like the others, unless the caller maps field 0 to find out.
int16_t RecordsToHostRecords(DbfContext* ctx, void** params) {
  int32_t first = LongintParam(params[1]), last = LongintParam(params[2]);
  const HostArray* fields = ArrayParam(params[3], kTypeIntegerArray);
  int16_t table = IntegerParam(params[4]);
  const HostArray* hostFields = ArrayParam(params[5], kTypeIntegerArray);
  if (!fields || !hostFields || table < 1 || table > well::CountHostTables()) return kErrParam;
  if (fields->count != hostFields->count) return kDbfFieldRange;
  if (first < 1 || first > last || last < 1) return kDbfRecordRange;
  if (int16_t e = CheckHostPairs(ctx, table, fields, hostFields, false)) return e;
  // Cut after the range test, so a start beyond the last record creates nothing and is not an
  // error.
  last = std::min(last, ctx->recordCount);
  std::string memo;
  for (int32_t r = first; r <= last; ++r) {
    // A record the header counts but the file does not hold makes no host record.
    if (ctx->cutShort && r > ctx->recordsInFile) return kErrEndOfFile;
    if (int16_t e = well::CreateHostRecord(table)) return e;
    for (int32_t k = 1; k <= fields->count; ++k) {
      int16_t field = IntegerElement(fields, k);
      const DbfField& f = ctx->fields[field];
      uint8_t value[256];
      LayerError e = ReadDbfField(ctx, r, nullptr, field, value);
      if (e != kNoErr) return e;
      if (f.type == 'M') {
        if ((e = ReadMemo(ctx, value, &memo)) != kNoErr) return e;
      } else if (f.type == 'L' || f.type == '*') {
        memo = DbfValueIsTrue(value) ? "True" : "False";
      } else if (f.type == 'C' || f.type == 'N' || f.type == 'D') {
        memo.assign(reinterpret_cast<const char*>(value + 1), value[0]);
      } else {
        // A field of another type leaves its host field as the new record has it.
        continue;
      }
      TextValue text{};
      if (!MakeTextValue(memo.data(), int32_t(memo.size()), &text)) return kErrMemory;
      int16_t he = well::SetHostFieldFromText(table, IntegerElement(hostFields, k), &text);
      FreeRelocatableBlock(text.handle);
      if (he) return he;
    }
    if (int16_t e = well::SaveHostRecord(table)) return e;
  }
  return kNoErr;
}

// Writes the selection in its order, one table record per host record, all fields of a record
// before the next. The host's current record moves along and is not put back. What was written
// before an error stays, and DbfCommand still finishes the table.
int16_t HostSelectionToRecords(DbfContext* ctx, void** params) {
  int32_t first = LongintParam(params[1]);
  int16_t table = IntegerParam(params[2]);
  const HostArray* hostFields = ArrayParam(params[3], kTypeIntegerArray);
  const HostArray* fields = ArrayParam(params[4], kTypeIntegerArray);
  if (int16_t e = CheckHostPairs(ctx, table, fields, hostFields, true)) return e;
  if (first < 1) return kDbfRecordRange;  // would address the header
  // A start beyond the end means append, without a gap: with 10 records, 50 becomes 11.
  // ArraysToRecords passes such a start on unchanged.
  if (first > ctx->recordCount) first = ctx->recordCount + 1;
  int32_t n = 0;
  if (int16_t e = well::CountHostSelection(table, &n)) return e;
  if (int16_t e = well::GoToFirstHostRecord(table, 0)) return e;
  for (int32_t k = 1; k <= n; ++k) {
    int32_t record = first + k - 1;
    for (int32_t p = 1; p <= fields->count; ++p) {
      int16_t field = IntegerElement(fields, p), hostField = IntegerElement(hostFields, p);
      const DbfField& f = ctx->fields[field];
      int16_t hostType = well::GetHostFieldType(table, hostField);
      ServiceBlock b;
      if (int16_t he = GetHostFieldValue(table, hostField, &b)) return he;
      uint8_t value[256] = {0};
      switch (hostType) {
        case well::kFieldAlpha: std::memcpy(value, b.text81, size_t(std::min<int>(b.text81[0], 81)) + 1); break;
        case well::kFieldReal: {
          uint8_t format[256];
          NumberFormat(f, format);
          well::TextFromReal(b.real, format, value);
          break;
        }
        case well::kFieldDate: ShortDateText(&b.date, value); break;
        case well::kFieldInteger: DecimalText(b.integer, value); break;
        case well::kFieldLongint: DecimalText(b.longint, value); break;
        case well::kFieldBoolean:
          // The deletion flag is an asterisk or a blank, as DeletionFlag writes it, and not T or
          // F.
          if (f.type == '*') SetPascalText(value, b.integer == 1 ? "*" : " ", 1);
          else SetPascalText(value, b.integer == 1 ? "T" : "F", 1);
          break;
        case well::kFieldText: {
          TextValue t{b.textLength, b.textHandle};
          // Copied and freed before WriteMemo can fail, so the host's block is not left behind on
          // an error.
          std::string text = TextBytes(&t);
          FreeRelocatableBlock(b.textHandle);  // the host's copy is ours to free
          LayerError e = WriteMemo(ctx, record, field,
                                   reinterpret_cast<const uint8_t*>(text.data()),
                                   int32_t(text.size()));
          if (e != kNoErr) return e;
          continue;
        }
      }
      if (LayerError e = WriteDbfField(ctx, record, nullptr, field, value)) return e;
    }
    if (int16_t e = well::GoToNextHostRecord(table, 0)) return e;
  }
  return kNoErr;
}

}  // namespace

// Runs one command with a context of its own: allocate it, read the header, carry out the command,
// finish the table, then store the status in the result cell and return it. Selector 23 takes no
// file reference and so skips the header and the finish, since CreateTable opens and closes its
// own files. Nothing is kept from one command to the next.
int16_t DbfCommand(int32_t selector, void** params, ResultCell* result) {
  const TableFileOps* ops = TableFiles();
  BlockHandle block = AllocRelocatableBlock(int32_t(sizeof(DbfContext)));
  if (!block) return kErrMemory;  // the cell stays as it was
  int16_t status;
  {
    BlockLock lock(block);
    // Built in place in the block, which has to stay locked for as long as ctx is used. For the
    // same reason the destructor is called by hand, and the inner scope ends the lock before the
    // block is freed.
    DbfContext* ctx = new (lock.bytes()) DbfContext();
    ctx->ops = ops;
    if (!ops || !params) {
      status = !ops ? kErrBadRef : kErrParam;
    } else if (selector == 23) {
      status = CreateTable(ctx, params);
    } else {
      ctx->ref = IntegerParam(params[0]);
      status = ReadDbfHeader(ctx);
      // The commands that write refuse a table open read-only before they change anything.
      bool writes = selector == 26 || selector == 28 || selector == 30;
      // The test is optional: file operations without a writable function let the command go on.
      if (status == kNoErr && writes && ops->writable && !ops->writable(ctx->ref))
        status = kErrWriteAccess;
      else if (status == kNoErr) {
        switch (selector) {
          case 24: status = ReadStructure(ctx, params); break;
          case 25: status = DeletionFlag(ctx, params, false); break;
          case 26: status = DeletionFlag(ctx, params, true); break;
          case 27: status = RecordsToArrays(ctx, params); break;
          case 28: status = ArraysToRecords(ctx, params); break;
          case 29: status = RecordsToHostRecords(ctx, params); break;
          default: status = HostSelectionToRecords(ctx, params); break;
        }
        // What was written before an error is kept, and the header tells its count.
        LayerError finished = FinishDbf(ctx);
        // Tests for 0 or more, not for kNoErr, because DeletionFlag answers 1 for a deleted
        // record, which is a success. An error from the finish replaces such an answer but not an
        // earlier negative error.
        if (status >= 0 && finished != kNoErr) status = finished;
      }
    }
    ctx->~DbfContext();
  }
  FreeRelocatableBlock(block);
  if (result) result->value = status;
  return status;
}

}  // namespace bytewell
