// Selectors 31 to 34: fixed-width column files, records of equal length without a header, each
// column left-aligned in its width, exchanged with host arrays and host tables.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "plugins/bytewell/tables/command_support.h"
#include "plugins/bytewell/tables/dbf_engine.h"
#include "plugins/bytewell/tables/record_buffer.h"
#include "plugins/bytewell/tables/table_commands.h"
#include "well/host_arrays.h"
#include "well/host_entry.h"
#include "well/host_records.h"
#include "well/strings.h"
#include "well/value_text.h"

namespace bytewell {

namespace {

// Moves values between headerless fixed-width records and host arrays or host tables, in both
// directions. ColumnCommand is the way in: OpenLayout turns the widths into start offsets and a
// record length, one of four transfer functions copies the values, and FinishColumns writes out
// the buffer and sets the file length. The transfers share one ColumnFile and reach the bytes
// through ReadColumnValue and WriteColumnValue, which handle one column of one record as a
// PascalString. Records and columns count from 1, widths and starts from 0.
struct ColumnFile {
  const TableFileOps* ops = nullptr;
  TableFileRef ref = 0;
  std::vector<int32_t> widths;  // widths[c - 1]
  std::vector<int32_t> starts;
  int32_t recordLength = 0;
  RecordBuffer records;
};

// The layout of the widths array: -50 for a missing array, a width outside 0..255 or a record
// of no bytes at all.
LayerError OpenLayout(ColumnFile* file, void** params) {
  const HostArray* w = ArrayParam(params[1], kTypeIntegerArray);
  if (!w || w->count < 1) return kErrParam;
  for (int32_t c = 1; c <= w->count; ++c) {
    int16_t width = IntegerElement(w, c);
    if (width < 0 || width > 255) return kErrParam;
    // The start is taken before the width is added: widths 5, 10 and 3 give starts 0, 5 and 15 and
    // a record length of 18. A width of 0 is accepted; such a column holds nothing.
    file->starts.push_back(file->recordLength);
    file->widths.push_back(width);
    file->recordLength += width;
  }
  if (file->recordLength == 0) return kErrParam;
  file->ref = IntegerParam(params[0]);
  int32_t length = 0;
  if (LayerError e = file->ops->length(file->ref, &length)) return e;
  // The division leaves out an incomplete record at the end: 40 bytes with records of 18 count as
  // 2 records. It also needs the test above, since a record length of 0 would divide by zero.
  file->records.Init(file->ops, file->ref, 0, file->recordLength, length / file->recordLength,
                     std::vector<uint8_t>(size_t(file->recordLength), ' '));
  return kNoErr;
}

// The length is set after the flush, and left alone when the flush failed or the buffer did not
// grow, so a command that just reads does not change the file's size.
LayerError FinishColumns(ColumnFile* file) {
  LayerError e = file->records.Flush();
  if (e == kNoErr && file->records.grew())
    e = file->ops->setLength(file->ref, file->records.count() * file->recordLength);
  return e;
}

// Must hold before ReadColumnValue or WriteColumnValue is called, because both index the vectors
// with column - 1 unchecked. The 0 that IntegerElement gives for a missing element fails here too.
bool ColumnInLayout(const ColumnFile* file, int16_t c) {
  return c >= 1 && c <= int32_t(file->widths.size());
}

// The column's bytes as a PascalString, blanks kept.
LayerError ReadColumnValue(ColumnFile* file, int32_t record, int16_t column, uint8_t* out) {
  const uint8_t* bytes = nullptr;
  LayerError e = file->records.Read(record, &bytes);
  if (e != kNoErr) {
    // On failure the string is emptied, so the caller does not mistake the previous column's value
    // for this one.
    out[0] = 0;
    return e;
  }
  SetPascalText(out, bytes + file->starts[size_t(column - 1)], size_t(file->widths[size_t(column - 1)]));
  return kNoErr;
}

LayerError WriteColumnValue(ColumnFile* file, int32_t record, int16_t column, const uint8_t* value) {
  // Records may be added past the end, but at most kDbfMaxGap beyond the present count, and a
  // record has to end within a signed 32-bit length. The sums are done in 64 bits: with records of
  // 100 bytes, record 21474837 would end at 2147483700, above 2147483647, and is refused.
  if (record < 1 || int64_t(record) - file->records.count() > kDbfMaxGap ||
      int64_t(record) * file->recordLength > 0x7FFFFFFF)
    return kErrParam;
  uint8_t* bytes = nullptr;
  LayerError e = file->records.Write(record, &bytes);
  if (e != kNoErr) return e;
  int32_t w = file->widths[size_t(column - 1)];
  uint8_t* p = bytes + file->starts[size_t(column - 1)];
  // A longer value is cut and a shorter one filled with blanks, so nothing of the old content
  // stays and the neighbouring columns are not touched. Numbers go through FitNumberToWidth first,
  // because a cut here would change their value.
  int32_t n = std::min<int32_t>(value[0], w);
  std::memcpy(p, value + 1, size_t(n));
  std::memset(p + n, ' ', size_t(w - n));
  return kNoErr;
}

// A decimal text (an optional minus sign, digits, a point, digits) rounded to a number of
// fraction digits, halves away from zero, without trailing zeros.
std::string RoundDecimalText(const std::string& text, size_t decimals) {
  // With the sign set aside, rounding up the digits moves a negative number away from zero as
  // well: -2.5 to no decimals becomes 3, then -3.
  bool negative = !text.empty() && text[0] == '-';
  std::string body = text.substr(negative ? 1 : 0);
  size_t point = body.find('.');
  std::string whole = point > 0 ? body.substr(0, point) : std::string("0");
  std::string fraction = body.substr(point + 1);
  bool up = fraction.size() > decimals && fraction[decimals] >= '5';
  fraction.resize(std::min(fraction.size(), decimals));
  std::string digits = whole + fraction;
  // The carry runs left from the last kept digit, across the place of the point. For 9.96 to one
  // decimal, 99 becomes 00 with the carry left over, the added 1 makes it 100, and splitting off
  // one fraction digit gives 10 and 0, so the result is 10.
  for (size_t i = digits.size(); up && i > 0; --i) {
    if (digits[i - 1] == '9') {
      digits[i - 1] = '0';
    } else {
      ++digits[i - 1];
      up = false;
    }
  }
  if (up) digits = "1" + digits;
  std::string out = digits.substr(0, digits.size() - fraction.size());
  std::string rest = digits.substr(digits.size() - fraction.size());
  while (!rest.empty() && rest.back() == '0') rest.pop_back();
  if (!rest.empty()) out += "." + rest;
  // A result of zeros loses its sign: -0.04 to one decimal is 0, not -0.
  if (negative && out.find_first_not_of("0.") != std::string::npos) out = "-" + out;
  return out;
}

// A number's text made to fit a column: as it is when it fits, else with its fraction digits
// rounded away as far as needed. False when the integer part alone is wider than the column
// (the number is refused rather than cut to its first digits).
bool FitNumberToWidth(uint8_t* value, int32_t width) {
  if (value[0] <= width) return true;
  std::string text(reinterpret_cast<const char*>(value + 1), value[0]);
  size_t point = text.find('.');
  if (point == std::string::npos ||
      text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) != point ||
      text.find_first_not_of("0123456789", point + 1) != std::string::npos)
    return false;  // not a plain decimal: nothing to round
  // Starts with all the decimals, since dropping trailing zeros may be enough. For 3.14159 in a
  // width of 4 it tries 3.14159, 3.1416 and 3.142 before 3.14 fits. Rounding starts from the
  // original text each time, so errors do not add up, and the return at 0 keeps the unsigned
  // counter from wrapping.
  for (size_t decimals = text.size() - point - 1;; --decimals) {
    std::string fitted = RoundDecimalText(text, decimals);
    if (int32_t(fitted.size()) <= width) {
      SetPascalText(value, fitted.data(), fitted.size());
      return true;
    }
    if (decimals == 0) return false;
  }
}

// Writes the arrays one after the other, element i to record first + i - 1. A pair is checked just
// before its array is written, so when a later pair is refused the earlier columns are already in
// the buffer, and ColumnCommand still flushes them.
int16_t ArraysToColumns(ColumnFile* file, void** params) {
  int32_t first = LongintParam(params[2]);
  const HostArray* columns = ArrayParam(params[3], kTypeIntegerArray);
  const HostArray* names = ArrayParam(params[4], kTypeTextArray);
  if (!columns || !names || columns->count != names->count || first < 1) return kErrParam;
  for (int32_t k = 1; k <= names->count; ++k) {
    int16_t c = IntegerElement(columns, k);
    if (!ColumnInLayout(file, c)) return kErrParam;
    uint8_t name[256];
    PascalElement(names, k, name);
    VariableRecord var{};
    if (int16_t he = well::GetHostVariableByName(name, &var)) return he;
    HostArray* a = ArrayOfVariable(&var);
    // Integers are zero-padded to the width; a negative one keeps a place for its sign.
    int32_t width = file->widths[size_t(c - 1)];
    uint8_t format[256], negativeFormat[256];
    format[0] = uint8_t(std::min<int32_t>(width, 81));
    std::memset(format + 1, '0', format[0]);
    // The lower limit of 1 keeps a digit in the format for columns 0 or 1 bytes wide. An integer
    // text that comes out too wide has no point to round at, so FitNumberToWidth refuses it.
    negativeFormat[0] = uint8_t(std::max<int32_t>(format[0] - 1, 1));
    std::memset(negativeFormat + 1, '0', negativeFormat[0]);
    uint8_t noFormat[1] = {0};
    switch (a->type) {
      case kTypeIntegerArray: case kTypeLongintArray: case kTypeRealArray: case kTypeTextArray:
      case kTypeDateArray: case kTypeBooleanArray: break;
      default: return kErrParam;  // pictures, missing variables, other types
    }
    for (int32_t i = 1; i <= a->count; ++i) {
      // The address is asked for again at each element, because the block is relocatable and the
      // calls made for the previous element may have moved it.
      const uint8_t* element = static_cast<const uint8_t*>(BlockData(a->data));
      if (!element) return kErrParam;
      uint8_t value[256] = {0};
      switch (a->type) {
        case kTypeIntegerArray: {
          int16_t v;
          std::memcpy(&v, element + i * 2, 2);
          well::TextFromInteger(v, v < 0 ? negativeFormat : format, value);
          break;
        }
        case kTypeLongintArray: {
          int32_t v;
          std::memcpy(&v, element + i * 4, 4);
          well::TextFromLongint(v, v < 0 ? negativeFormat : format, value);
          break;
        }
        case kTypeRealArray: {
          double v;
          std::memcpy(&v, element + i * 8, 8);
          well::TextFromReal(v, noFormat, value);
          break;
        }
        case kTypeTextArray: PascalElement(a, i, value); break;
        case kTypeDateArray: {
          DateValue d;
          std::memcpy(&d, element + i * 6, 6);
          ShortDateText(&d, value);
          break;
        }
        case kTypeBooleanArray:
          // Booleans are packed eight to a byte from the lowest bit, with element 0 counted:
          // element 10 is bit 2 of byte 1.
          SetPascalText(value, (element[i / 8] >> (i % 8)) & 1 ? "T" : "F", 1);
          break;
      }
      // A number too wide for its column is refused rather than cut to its first digits.
      bool number = a->type == kTypeIntegerArray || a->type == kTypeLongintArray ||
                    a->type == kTypeRealArray;
      if (number && !FitNumberToWidth(value, width)) return kErrParam;
      if (LayerError e = WriteColumnValue(file, first + i - 1, c, value)) return e;
    }
  }
  return kNoErr;
}

// Fills a new data block per array and hands it to the host after the last row, so an array whose
// rows fail to read keeps its old content. Arrays of earlier pairs stay replaced.
int16_t ColumnsToArrays(ColumnFile* file, void** params) {
  int32_t first = LongintParam(params[2]), last = LongintParam(params[3]);
  const HostArray* columns = ArrayParam(params[4], kTypeIntegerArray);
  const HostArray* names = ArrayParam(params[5], kTypeTextArray);
  if (!columns || !names || columns->count != names->count) return kErrParam;
  // The end is cut to the records present before the range is tested, so a start past the last
  // record is an error: records 5 to 9 of a file with 3 give last = 3.
  last = std::min(last, file->records.count());
  if (first < 1 || first > last) return kErrParam;
  int32_t n = last - first + 1;
  if (n > 32767) return kErrParam;  // more than a host array holds
  for (int32_t k = 1; k <= names->count; ++k) {
    int16_t c = IntegerElement(columns, k);
    if (!ColumnInLayout(file, c)) return kErrParam;
    uint8_t name[256];
    PascalElement(names, k, name);
    int32_t count = 0;
    uint8_t type = well::LookUpHostArrayByName(name, &count);
    switch (type) {
      case kTypeIntegerArray: case kTypeLongintArray: case kTypeRealArray: case kTypeTextArray:
      case kTypeDateArray: case kTypeBooleanArray: break;
      default: return kErrParam;
    }
    BlockHandle data = well::NewHostArrayData(type, n, 0);
    if (!data) return kErrMemory;
    LayerError e = kNoErr;
    if (type == kTypeTextArray && !StoreTextElement(data, 0, "", 0)) e = kErrMemory;
    for (int32_t r = first; r <= last && e == kNoErr; ++r) {
      int32_t i = r - first + 1;
      uint8_t value[256];
      if ((e = ReadColumnValue(file, r, c, value)) != kNoErr) break;
      if (type == kTypeTextArray) {
        if (!StoreTextElement(data, i, value + 1, value[0])) e = kErrMemory;
        continue;
      }
      well::CleanPascalText(value);
      switch (type) {
        case kTypeRealArray: case kTypeIntegerArray: case kTypeLongintArray: case kTypeDateArray:
          if (!StoreElementFromText(type, data, i, value)) e = kErrParam;  // not a number
          break;
        case kTypeBooleanArray:
          // The first character decides, so both the T of ArraysToColumns and the True of
          // SelectionToColumns read back as true. The final test is needed because strchr also
          // finds the zero that ends its string, and a zero byte would count as true.
          StoreBooleanElement(data, i, value[0] > 0 && std::strchr("YyTt1", value[1]) && value[1]);
          break;
      }
    }
    if (e == kNoErr) e = well::SetHostArrayByName(name, type, int16_t(n), data);
    // Until the host has accepted the block, it and the texts inside it belong to this function.
    if (e != kNoErr) {
      FreeArrayData(type, data, n);
      return e;
    }
  }
  return kNoErr;
}

// Both host-table transfers run this before they touch a record, so their loops can use the field
// and column numbers unchecked. SelectionToColumns also has picture fields refused;
// ColumnsToHostRecords does not.
int16_t CheckTable(ColumnFile* file, int16_t table, const HostArray* hostFields,
                   const HostArray* columns, bool refuseBlobs) {
  if (!hostFields || !columns || table < 1 || table > well::CountHostTables() ||
      hostFields->count != columns->count)
    return kErrParam;
  int16_t hostCount = well::CountHostFields(table);
  for (int32_t k = 1; k <= columns->count; ++k) {
    int16_t f = IntegerElement(hostFields, k);
    if (f < 1 || f > hostCount || !ColumnInLayout(file, IntegerElement(columns, k))) return kErrParam;
    int16_t type = well::GetHostFieldType(table, f);
    if (refuseBlobs && (type == well::kFieldPicture || type == 7)) return kErrParam;
  }
  return kNoErr;
}

// The kth selected record goes to record first + k - 1 of the file: three records with first = 10
// fill 10 to 12. The walk moves the table's current record and does not put it back.
int16_t SelectionToColumns(ColumnFile* file, void** params) {
  int32_t first = LongintParam(params[2]);
  int16_t table = IntegerParam(params[3]);
  const HostArray* hostFields = ArrayParam(params[4], kTypeIntegerArray);
  const HostArray* columns = ArrayParam(params[5], kTypeIntegerArray);
  if (int16_t e = CheckTable(file, table, hostFields, columns, true)) return e;
  if (first < 1) return kErrParam;
  int32_t n = 0;
  if (int16_t he = well::CountHostSelection(table, &n)) return he;
  if (int16_t he = well::GoToFirstHostRecord(table, 0)) return he;
  uint8_t noFormat[1] = {0};
  for (int32_t k = 1; k <= n; ++k) {
    for (int32_t p = 1; p <= columns->count; ++p) {
      int16_t field = IntegerElement(hostFields, p), c = IntegerElement(columns, p);
      int16_t type = well::GetHostFieldType(table, field);
      ServiceBlock b{};
      b.table = table;
      b.field = field;
      if (int16_t he = well::CallHostService(kServiceGetFieldValue, &b)) return he;
      uint8_t value[256] = {0};
      switch (type) {
        case well::kFieldText: {
          TextValue t{b.textLength, b.textHandle};
          // The bytes are copied out before the block is freed, and it is freed before the returns
          // further down.
          std::string s = TextBytes(&t);
          FreeRelocatableBlock(b.textHandle);  // the host's copy is ours to free
          SetPascalText(value, s.data(), s.size());
          break;
        }
        case well::kFieldAlpha: std::memcpy(value, b.text81, size_t(std::min<int>(b.text81[0], 81)) + 1); break;
        case well::kFieldReal: well::TextFromReal(b.real, noFormat, value); break;
        case well::kFieldDate: ShortDateText(&b.date, value); break;
        case well::kFieldTime: well::TextFromTime(b.longint, 0, value); break;
        case well::kFieldBoolean: SetPascalText(value, b.integer == 1 ? "True" : "False", b.integer == 1 ? 4 : 5); break;
        case well::kFieldInteger: DecimalText(b.integer, value); break;
        case well::kFieldLongint: DecimalText(b.longint, value); break;
        default: break;  // no column text for other kinds: the column stays blank
      }
      bool number = type == well::kFieldReal || type == well::kFieldInteger ||
                    type == well::kFieldLongint;
      if (number && !FitNumberToWidth(value, file->widths[size_t(c - 1)])) return kErrParam;
      if (LayerError e = WriteColumnValue(file, first + k - 1, c, value)) return e;
    }
    if (int16_t he = well::GoToNextHostRecord(table, 0)) return he;
  }
  return kNoErr;
}

// Makes one host record per file record and saves it after its last field. On an error the records
// before it stay saved and the current one is left unsaved.
int16_t ColumnsToHostRecords(ColumnFile* file, void** params) {
  int32_t first = LongintParam(params[2]), last = LongintParam(params[3]);
  const HostArray* columns = ArrayParam(params[4], kTypeIntegerArray);
  int16_t table = IntegerParam(params[5]);
  const HostArray* hostFields = ArrayParam(params[6], kTypeIntegerArray);
  if (int16_t e = CheckTable(file, table, hostFields, columns, false)) return e;
  if (first < 1 || first > last) return kErrParam;
  // Cut after the range test, so a start beyond the last record creates nothing and is no error,
  // unlike in ColumnsToArrays.
  last = std::min(last, file->records.count());
  for (int32_t r = first; r <= last; ++r) {
    if (int16_t he = well::CreateHostRecord(table)) return he;
    for (int32_t p = 1; p <= columns->count; ++p) {
      uint8_t value[256];
      if (LayerError e = ReadColumnValue(file, r, IntegerElement(columns, p), value)) return e;
      TextValue text{};
      if (!MakeTextValue(value + 1, value[0], &text)) return kErrMemory;
      int16_t he = well::SetHostFieldFromText(table, IntegerElement(hostFields, p), &text);
      FreeRelocatableBlock(text.handle);
      if (he) return he;
    }
    if (int16_t he = well::SaveHostRecord(table)) return he;
  }
  return kNoErr;
}

}  // namespace

int16_t ColumnCommand(int32_t selector, void** params) {
  ColumnFile file;
  file.ops = TableFiles();
  if (!file.ops) return kErrBadRef;
  if (!params) return kErrParam;
  if (LayerError e = OpenLayout(&file, params)) return e;
  int16_t status;
  switch (selector) {
    case 31: status = ArraysToColumns(&file, params); break;
    case 32: status = ColumnsToArrays(&file, params); break;
    case 33: status = SelectionToColumns(&file, params); break;
    default: status = ColumnsToHostRecords(&file, params); break;
  }
  // Runs after a failed transfer too, so what was written before the error still goes to the file.
  // The transfer's own error takes precedence over one from the flush.
  LayerError finished = FinishColumns(&file);
  return status != kNoErr ? status : finished;
}

}  // namespace bytewell
