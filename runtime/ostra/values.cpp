/*
 * Moves data between Value, the type-tagged datum that expressions work with, and its stored forms
 * in a VariableRecord or an array's data block. StoreValue and WriteElement convert through
 * ConvertValue when the types differ, check limits, then write; ValueOfRecord and ReadElement go
 * the other way. Texts, pictures, array data and rows live in relocatable blocks named by handles,
 * and the record or element holding a handle releases it through Variable::Clear or FreeArrayData.
 * Arrays have an element 0, so a count of n means n + 1 elements. Functions returning std::string
 * report success as an empty string and failure as a message.
 */
#include "runtime/ostra/values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <cstring>

#include "host/mantlet/memory.h"

namespace ostra {

OwnedBlock::~OwnedBlock() { FreeRelocatableBlock(handle); }

// A result outside 32 bits becomes a real instead of wrapping: 2147483648 comes back with type
// kTypeReal. Callers must therefore look at the type before they read num.
Value Value::Longint(int64_t n) {
  if (n < INT32_MIN || n > INT32_MAX) return Real(double(n));
  Value v;
  v.type = kTypeLongint;
  v.num = int32_t(n);
  return v;
}
Value Value::Real(double r) {
  Value v;
  v.type = kTypeReal;
  v.real = r;
  return v;
}
Value Value::Text(std::string t) {
  Value v;
  v.type = kTypeText;
  v.text = std::move(t);
  return v;
}
Value Value::Boolean(bool b) {
  Value v;
  v.type = kTypeBoolean;
  v.num = b ? 1 : 0;
  return v;
}
Value Value::Date(DateValue d) {
  Value v;
  v.type = kTypeDate;
  v.date = d;
  return v;
}
// A time shares the num field with longints and Booleans, so only the type tells seconds from a
// plain number.
Value Value::Time(int32_t seconds) {
  Value v;
  v.type = kTypeTime;
  v.num = seconds;
  return v;
}

// kTypeInteger is absent because 16-bit integers are widened to longint when they are read from a
// record or an array.
bool IsNumber(const Value& v) { return v.type == kTypeLongint || v.type == kTypeReal; }
// Anything but a real is read from num, so a time yields its seconds. For types that don't use num
// the result means nothing; check the type first.
double AsDouble(const Value& v) { return v.type == kTypeReal ? v.real : double(v.num); }
// The array codes are not contiguous: 20 lies between them and is not an array type.
bool IsArrayType(uint8_t t) { return (t >= 13 && t <= 19) || t == 21 || t == 22; }

const char* TypeName(uint8_t type) {
  switch (type) {
    case kTypeReal: return "real";
    case kTypeText: return "text";
    case kTypePicture: return "picture";
    case kTypeDate: return "date";
    case kTypeUndefined: return "undefined";
    case kTypeBoolean: return "boolean";
    case kTypeInteger: return "integer";
    case kTypeLongint: return "longint";
    case kTypeTime: return "time";
    case kTypeString: return "string";
    case kTypeArray2D: return "two-dimensional array";
    case kTypeRealArray: return "real array";
    case kTypeIntegerArray: return "integer array";
    case kTypeLongintArray: return "longint array";
    case kTypeDateArray: return "date array";
    case kTypeTextArray: return "text array";
    case kTypePictureArray: return "picture array";
    case kTypeStringArray: return "string array";
    case kTypeBooleanArray: return "boolean array";
  }
  return "unknown type";
}

namespace {

// The default text of the kinds that are not a longint or a text.
std::string otherText(const Value& v) {
  char buf[64];
  switch (v.type) {
    case kTypeReal:
      // Whole reals below 1e15 print all their digits and no decimal point. The rest get 15
      // significant digits, which hides binary rounding: 0.1 + 0.2 prints as 0.3.
      if (std::isfinite(v.real) && v.real == std::floor(v.real) && std::fabs(v.real) < 1e15)
        snprintf(buf, sizeof buf, "%.0f", v.real);
      else
        snprintf(buf, sizeof buf, "%.15g", v.real);
      return buf;
    case kTypeBoolean: return v.num ? "True" : "False";
    case kTypeDate:
      snprintf(buf, sizeof buf, "%02d/%02d/%04d", v.date.month, v.date.day, v.date.year);
      return buf;
    case kTypeTime: {
      // The sign is printed apart from the digits, so that the divisions work on a positive
      // number. -3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, printed as
      // "-01:02:05".
      int32_t s = v.num < 0 ? -v.num : v.num;
      snprintf(buf, sizeof buf, "%s%02d:%02d:%02d", v.num < 0 ? "-" : "", s / 3600, s / 60 % 60,
               s % 60);
      return buf;
    }
    case kTypePicture:
      snprintf(buf, sizeof buf, "<picture of %d bytes>", GetRelocatableBlockSize(v.picture));
      return buf;
  }
  // Types with no text form, undefined among them, give an empty text and not an error.
  return "";
}

}  // namespace

std::string DefaultText(const Value& v) {
  std::string out;
  AppendDefaultText(out, v);
  return out;
}

// Appends in place, so building a long text needs no temporary string for longints and texts, the
// two kinds handled here directly.
void AppendDefaultText(std::string& out, const Value& v) {
  switch (v.type) {
    case kTypeLongint: {
      char buf[16];
      // The longest longint, -2147483648, takes 11 characters, so the buffer suffices. to_chars
      // writes no terminator; its returned pointer marks the end.
      out.append(buf, std::to_chars(buf, buf + sizeof buf, v.num).ptr);
      return;
    }
    case kTypeText: out += v.text; return;
  }
  out += otherText(v);
}

// ---------------------------------------------------------------------------------------------
// Text blocks

BlockHandle NewTextBlock(const std::string& bytes) {
  BlockHandle h = AllocRelocatableBlock(int32_t(bytes.size()));
  // An empty text still gets a block of size 0, so a zero handle means that the allocation failed.
  if (h && !bytes.empty()) memcpy(BlockData(h), bytes.data(), bytes.size());
  return h;
}

// The stored length is cut to the size of the block, so a record whose length is too large can't
// cause a read past the end. Zero and negative lengths give an empty text.
std::string TextOfBlock(BlockHandle h, int32_t length) {
  int32_t size = GetRelocatableBlockSize(h);
  if (length > size) length = size;
  if (length <= 0) return "";
  return std::string(static_cast<const char*>(BlockData(h)), size_t(length));
}

// ---------------------------------------------------------------------------------------------
// Dates

int64_t DayNumber(DateValue d) {
  // Counts days so that 1 January 1970 is day 0 and earlier dates are negative. For that date y
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
  int64_t y = d.year, m = d.month, day = d.day;
  // Years run from March here, so January and February belong to the year before. This puts the
  // leap day at the end of the year, where it shifts no other month.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0..399: year -1 gives era -1 and
  // yoe 399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Gives the days before the month, counted from March, without a table: March gives 0, April
  // (153 + 2) / 5 = 31, May (306 + 2) / 5 = 61.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

DateValue DateOfDayNumber(int64_t z) {
  // The inverse of DayNumber, by the same March-based years and 400-year eras of 146097 days. Day
  // 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January 1970.
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365; otherwise the last days of long runs of years
  // would fall into the next year.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year that DayNumber took them from.
  return DateValue{int16_t(d), int16_t(m), int16_t(y + (m <= 2))};
}

bool IsValidDate(DateValue d) {
  // The month is checked first because DayNumber's month formula is meant for 1 to 12. Years below
  // 1 are refused, so an all-zero date is not valid.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.year < 1) return false;
  // A day past the end of its month rolls over and comes back different: 30 February 2023 returns
  // as 2 March. This covers month lengths and leap years without a table.
  DateValue back = DateOfDayNumber(DayNumber(d));
  return back.day == d.day && back.month == d.month && back.year == d.year;
}

// ---------------------------------------------------------------------------------------------
// Conversions and variables

std::string ConvertValue(const Value& v, uint8_t type, Value& out) {
  auto cannot = [&]() {
    return std::string("cannot use a ") + TypeName(v.type) + " as a " + TypeName(type);
  };
  // Undefined is refused before the switch, so that even a request for kTypeUndefined fails.
  if (v.type == kTypeUndefined) return "the value is undefined";
  switch (type) {
    case kTypeReal:
      if (!IsNumber(v)) return cannot();
      out = Value::Real(AsDouble(v));
      return "";
    case kTypeInteger:
    case kTypeLongint:
    case kTypeTime: {
      double d;
      // A time may become a longint or another time, but not an integer or a real.
      if (IsNumber(v) || (v.type == kTypeTime && type != kTypeInteger))
        d = AsDouble(v);
      else
        return cannot();
      // NaN must be caught here: it compares false with both bounds below and would reach the cast
      // to an integer.
      if (!std::isfinite(d)) return cannot();
      // Halves round away from zero, and the range is checked after rounding: 32767.4 fits an
      // integer as 32767, while 32767.5 becomes 32768 and is refused.
      d = std::round(d);
      double lo = type == kTypeInteger ? -32768.0 : -2147483648.0;
      double hi = type == kTypeInteger ? 32767.0 : 2147483647.0;
      if (d < lo || d > hi) return DefaultText(v) + " is out of range for a " + TypeName(type);
      // A request for kTypeInteger yields a Value tagged kTypeLongint, already within 16 bits, so
      // callers can narrow it without loss.
      out = type == kTypeTime ? Value::Time(int32_t(d)) : Value::Longint(int64_t(d));
      return "";
    }
    case kTypeText:
    case kTypeString:
      // Numbers, dates and Booleans are not turned into text implicitly. The result keeps
      // kTypeText even when kTypeString was asked for; the length limit is left to the caller that
      // stores it.
      if (v.type != kTypeText) return cannot();
      out = v;
      return "";
    default:
      if (v.type != type) return cannot();
      out = v;
      return "";
  }
}

Variable::~Variable() { Clear(); }

void Variable::Clear() {
  // The type decides which member of the record holds a handle, so the block must be freed before
  // the type is reset.
  switch (rec.type) {
    case kTypeText: FreeRelocatableBlock(rec.value.text.handle); break;
    case kTypePicture: FreeRelocatableBlock(rec.value.picture); break;
    default:
      if (IsArrayType(rec.type))
        FreeArrayData(rec.type, rec.value.array.count, rec.value.array.data);
  }
  // Dropping the handles along with the type makes a second Clear free nothing, which matters
  // because the destructor calls it again.
  rec = VariableRecord{};
  rec.type = kTypeUndefined;
}

void InitScalar(Variable& var, uint8_t type) {
  var.Clear();
  var.rec.type = type;
  // A text variable starts with a real, empty block, which StoreValue later resizes. If this
  // allocation fails the handle is 0, and StoreValue then allocates a new block.
  if (type == kTypeText) var.rec.value.text.handle = NewTextBlock("");
  if (type == kTypeString) var.rec.value.string.maxLength = 255;
}

Value LoadValue(const Variable& var) { return ValueOfRecord(var.rec); }

size_t RecordSize(const VariableRecord& r) {
  switch (r.type) {
    case kTypeReal: return 10;
    case kTypeText:
    case kTypeDate: return 8;
    case kTypeBoolean: return 3;
    case kTypeInteger: return 4;
    case kTypeLongint:
    case kTypeTime:
    case kTypePicture: return 6;
    // Strings vary in size with their length byte, chars[0]: 3 characters take 5 + 3 = 8 bytes.
    case kTypeString: return size_t(5 + r.value.string.chars[0]);
  }
  return IsArrayType(r.type) ? 12 : 2;
}

Value ValueOfRecord(const VariableRecord& r) {
  switch (r.type) {
    case kTypeReal: return Value::Real(r.value.real);
    case kTypeInteger: return Value::Longint(r.value.integer);
    case kTypeLongint: return Value::Longint(r.value.longint);
    case kTypeTime: return Value::Time(r.value.longint);
    case kTypeBoolean: return Value::Boolean(r.value.boolean != 0);
    case kTypeDate: return Value::Date(r.value.date);
    case kTypeText: return Value::Text(TextOfBlock(r.value.text.handle, r.value.text.length));
    case kTypeString:
      return Value::Text(std::string(reinterpret_cast<const char*>(r.value.string.chars + 1),
                                     r.value.string.chars[0]));
    case kTypePicture: {
      Value v;
      v.type = kTypePicture;
      // The Value borrows the record's handle; nothing is duplicated. It goes stale when the
      // variable is cleared or given another picture.
      v.picture = r.value.picture;
      return v;
    }
  }
  // An array used as a plain value stands for the index of its current element, matching what
  // StoreValue sets when a number is assigned to an array.
  if (IsArrayType(r.type)) return Value::Longint(r.value.array.current);
  return Value();
}

namespace {

uint8_t naturalType(const Value& v) { return v.type; }

BlockHandle copyPicture(BlockHandle h) {
  if (!h) return 0;
  BlockHandle copy = h;
  // DuplicateBlock replaces the handle it is given with that of the copy, so it works on a local
  // and the caller's handle stays as it was.
  if (DuplicateBlock(&copy) != kNoErr) return 0;
  return copy;
}

}  // namespace

std::string StoreValue(Variable& var, const Value& v) {
  VariableRecord& r = var.rec;
  // The common case first: a number or Boolean into a variable of its own type.
  if (v.type == r.type) {
    switch (r.type) {
      case kTypeLongint: r.value.longint = v.num; return {};
      case kTypeReal: r.value.real = v.real; return {};
      case kTypeBoolean: r.value.boolean = v.num ? 1 : 0; return {};
      default: break;
    }
  }
  if (v.type == kTypeUndefined) return "the value is undefined";
  // Assigning a number to an array selects its current element and leaves the elements alone.
  // Index 0 is allowed, and the 32767 limit is there because current has 16 bits.
  if (IsArrayType(r.type)) {
    if (!IsNumber(v)) return "cannot assign a " + std::string(TypeName(v.type)) + " to an array";
    Value n;
    std::string e = ConvertValue(v, kTypeLongint, n);
    if (!e.empty()) return e;
    if (n.num < 0 || n.num > r.value.array.count || n.num > 32767)
      return "element " + DefaultText(n) + " is out of range";
    r.value.array.current = int16_t(n.num);
    return "";
  }
  // A variable with no type yet takes the type of the value. An undeclared one also changes type
  // to suit, except that an integer accepts longints that fit and a string accepts texts of up to
  // 255 characters. So an undeclared integer given 5 stays an integer, but given 40000 it becomes
  // a longint. Declared variables keep their type, and the value is converted or refused.
  if (r.type == kTypeUndefined) {
    InitScalar(var, naturalType(v));
  } else if (!var.declared && r.type != v.type &&
             !(r.type == kTypeInteger && v.type == kTypeLongint && v.num >= -32768 &&
               v.num <= 32767) &&
             !(r.type == kTypeString && v.type == kTypeText && v.text.size() <= 255)) {
    InitScalar(var, naturalType(v));
  }
  // A value of the variable's own type needs no conversion (and its text no copy).
  Value converted;
  const Value* src = &v;
  if (v.type != r.type) {
    std::string e = ConvertValue(v, r.type, converted);
    if (!e.empty()) return e;
    src = &converted;
  }
  const Value& c = *src;
  switch (r.type) {
    case kTypeReal: r.value.real = c.real; break;
    case kTypeInteger: r.value.integer = int16_t(c.num); break;
    case kTypeLongint:
    case kTypeTime: r.value.longint = c.num; break;
    case kTypeBoolean: r.value.boolean = c.num ? 1 : 0; break;
    case kTypeDate: r.value.date = c.date; break;
    case kTypeText: {
      // The length is stored in 16 signed bits, which sets this limit.
      if (c.text.size() > 32767) return "a text holds at most 32,767 characters";
      // The variable keeps its block, which takes the new bytes.
      int32_t n = int32_t(c.text.size());
      BlockHandle h = r.value.text.handle;
      if (IsValidBlock(h) && ResizeRelocatableBlock(h, n) == kNoErr) {
        if (n) memcpy(BlockData(h), c.text.data(), size_t(n));
      } else {
        h = NewTextBlock(c.text);
        // Returning before the old block is freed leaves the variable with its previous text.
        if (!h) return "out of memory";
        FreeRelocatableBlock(r.value.text.handle);
        r.value.text.handle = h;
      }
      r.value.text.length = int16_t(n);
      break;
    }
    case kTypeString: {
      // A maxLength outside 1 to 255 counts as 255, the most that the length byte can express.
      int max = r.value.string.maxLength > 0 && r.value.string.maxLength <= 255
                    ? r.value.string.maxLength : 255;
      if (int(c.text.size()) > max)
        return "a string holds at most " + std::to_string(max) + " characters";
      r.value.string.chars[0] = uint8_t(c.text.size());
      memcpy(r.value.string.chars + 1, c.text.data(), c.text.size());
      break;
    }
    case kTypePicture: {
      // The copy is made before the old picture is freed. Assigning a variable its own picture
      // relies on this, since both handles are then the same.
      BlockHandle h = copyPicture(c.picture);
      if (c.picture && !h) return "out of memory";
      FreeRelocatableBlock(r.value.picture);
      r.value.picture = h;
      break;
    }
    default: return std::string("cannot assign to a ") + TypeName(r.type);
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Arrays

int32_t ArrayElementSize(uint8_t type, int32_t width) {
  // Booleans are packed as bits and have no size in bytes, so they give 0 here and are handled
  // apart by ArrayDataSize and elementsHeld.
  switch (type) {
    case kTypeArray2D: return 12;
    case kTypeRealArray: return 8;
    case kTypeIntegerArray: return 2;
    case kTypeLongintArray:
    case kTypePictureArray: return 4;
    case kTypeDateArray:
    case kTypeTextArray: return 6;
    case kTypeStringArray: return width;
  }
  return 0;
}

int64_t ArrayDataSize(uint8_t type, int32_t count, int32_t width) {
  if (count < 0) return 0;
  // The extra one is element 0. A longint array of 10 takes 4 * 11 = 44 bytes.
  int64_t n = int64_t(count) + 1;
  // One bit an element: a count of 10 gives 11 / 8 + 2 = 3 bytes.
  if (type == kTypeBooleanArray) return n / 8 + 2;
  // String arrays start with two bytes that hold the width, followed by slots of equal size: width
  // 11 and count 3 take 11 * 4 + 2 = 46 bytes.
  if (type == kTypeStringArray) return int64_t(width) * n + 2;
  return int64_t(ArrayElementSize(type, width)) * n;
}

namespace {

// "" when `bytes` of array data fit in what the platform's blocks hold.
std::string checkArrayBytes(int32_t count, int64_t bytes) {
  if (bytes <= kMaxArrayBytes) return "";
  return "an array of " + std::to_string(count) + " elements would take " + std::to_string(bytes) +
         " bytes; an array holds at most " + std::to_string(kMaxArrayBytes);
}

// The bytes of a new array: its data block and, for a two-dimensional one, its rows.
int64_t newArrayBytes(uint8_t type, int32_t count, int32_t width, uint8_t rowType, int32_t rowCount) {
  if (type != kTypeArray2D) return ArrayDataSize(type, count, width);
  if (!IsArrayType(rowType)) rowType = kTypeLongintArray;
  int64_t row = ArrayDataSize(rowType, rowCount, width);
  if (row > kMaxArrayBytes) return row;  // refused whatever the row count
  // The early return above keeps this product within 64 bits. Two-dimensional, count 2, with
  // longint rows of 2: 36 bytes of row records plus 3 * 12 bytes of row data make 72.
  return ArrayDataSize(type, count, 0) + (int64_t(count) + 1) * row;
}

}  // namespace

int32_t StringArrayWidth(const HostArray* array) {
  // The width is read from the front of the data block. A block too small to hold it gives 0,
  // which callers treat as having no width.
  if (GetRelocatableBlockSize(array->data) < 2) return 0;
  int16_t w;
  memcpy(&w, BlockData(array->data), 2);
  return w;
}

namespace {

// Element count that the block really holds, so a count that lies never reads past it.
int32_t elementsHeld(uint8_t type, int32_t count, BlockHandle data, int32_t width) {
  int32_t size = GetRelocatableBlockSize(data);
  if (count < 0) return 0;
  if (type == kTypeBooleanArray)
    return size >= 2 ? int32_t(std::min<int64_t>(int64_t(count) + 1, int64_t(size - 2) * 8 + 8)) : 0;
  int32_t es = ArrayElementSize(type, width);
  if (es <= 0) return 0;
  // Leaves out the width bytes. With the count saying 10 but the block holding only 8 bytes, a
  // longint array gives min(11, 2) = 2 elements, element 0 included.
  if (type == kTypeStringArray) size -= 2;
  return size > 0 ? int32_t(std::min<int64_t>(int64_t(count) + 1, size / es)) : 0;
}

// Fills elements first..last of a fresh or grown block.
bool initElements(uint8_t type, BlockHandle data, int32_t first, int32_t last, uint8_t rowType,
                  int32_t rowCount, int32_t rowWidth = 256) {
  for (int32_t i = first; i <= last; i++) {
    if (type == kTypeTextArray) {
      BlockHandle t = NewTextBlock("");
      if (!t) return false;
      TextValue tv{0, t};
      // BlockData is called after the new block is allocated, because blocks are relocatable and a
      // pointer taken earlier might no longer hold.
      memcpy(static_cast<uint8_t*>(BlockData(data)) + 6 * i, &tv, 6);
    } else if (type == kTypeArray2D) {
      HostArray row{};
      row.type = rowType;
      row.count = rowCount;
      row.data = NewArrayData(rowType, rowCount, rowWidth);
      if (!row.data) return false;
      memcpy(static_cast<uint8_t*>(BlockData(data)) + 12 * i, &row, 12);
    }
  }
  return true;
}

}  // namespace

BlockHandle NewArrayData(uint8_t type, int32_t count, int32_t width, uint8_t rowType,
                         int32_t rowCount) {
  // An unusable row type falls back to longint, the same rule that newArrayBytes uses, so the
  // checked size and the built array agree.
  if (type == kTypeArray2D && !IsArrayType(rowType)) rowType = kTypeLongintArray;
  if (newArrayBytes(type, count, width, rowType, rowCount) > kMaxArrayBytes) return 0;
  int64_t size = ArrayDataSize(type, count, type == kTypeArray2D ? 0 : width);
  if (size <= 0) return 0;
  // Zeroed memory is the starting value of numbers, dates, strings, Booleans and pictures, so
  // initElements has work only for texts and rows. It also means that elements not reached before
  // a failure hold zero handles, not stray ones, when the block is freed below.
  BlockHandle h = AllocZeroedRelocatableBlock(int32_t(size));
  if (!h) return 0;
  if (type == kTypeStringArray) {
    int16_t w = int16_t(width);
    memcpy(BlockData(h), &w, 2);
  }
  // A two-dimensional array's rows take the width (of string rows).
  if (!initElements(type, h, 0, count, rowType, rowCount, width)) {
    FreeArrayData(type, count, h);
    return 0;
  }
  return h;
}

void CollectElementHandles(uint8_t type, int32_t count, BlockHandle data,
                           std::vector<BlockHandle>& out) {
  // Lists what the elements own, rows and their elements included, but not `data` itself. A caller
  // that wants the block kept as well must add it, as the tests do.
  if (!IsValidBlock(data)) return;
  // Width 0 makes a string array count as holding no elements, which is right here because its
  // strings lie inside the block and own nothing.
  int32_t n = elementsHeld(type, count, data, 0);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(data));
  for (int32_t i = 0; i < n; i++) {
    if (type == kTypeTextArray) {
      TextValue tv;
      // Text elements are 6 bytes long, so their handles may be misaligned; they are copied out
      // and not read in place.
      memcpy(&tv, p + 6 * i, 6);
      out.push_back(BlockHandle(tv.handle));
    } else if (type == kTypePictureArray) {
      BlockHandle b;
      memcpy(&b, p + 4 * i, 4);
      out.push_back(b);
    } else if (type == kTypeArray2D) {
      HostArray row;
      memcpy(&row, p + 12 * i, 12);
      out.push_back(BlockHandle(row.data));
      CollectElementHandles(row.type, row.count, row.data, out);
      // Fetches the pointer afresh after `out` has grown and the row has been walked.
      p = static_cast<const uint8_t*>(BlockData(data));
    }
  }
}

namespace {

// Frees the data block and what its elements own, except the handles in `keep`.
void freeArrayData(uint8_t type, int32_t count, BlockHandle data,
                   const std::unordered_set<BlockHandle>* keep) {
  if (!IsValidBlock(data)) return;
  auto kept = [&](BlockHandle h) { return keep && keep->count(h) != 0; };
  // A kept block stays whole: when a row's data is in the set, its elements are not visited
  // either.
  if (kept(data)) return;
  // String, number, date and Boolean elements own nothing.
  int32_t n = elementsHeld(type, count, data, 0);
  for (int32_t i = 0; i < n; i++) {
    const uint8_t* p = static_cast<const uint8_t*>(BlockData(data));
    if (type == kTypeTextArray) {
      TextValue tv;
      memcpy(&tv, p + 6 * i, 6);
      // An element taken over by the new array is skipped here. With five old texts of which two
      // were moved, three are freed, and then the old data block.
      if (!kept(tv.handle)) FreeRelocatableBlock(tv.handle);
    } else if (type == kTypePictureArray) {
      BlockHandle b;
      memcpy(&b, p + 4 * i, 4);
      if (!kept(b)) FreeRelocatableBlock(b);
    } else if (type == kTypeArray2D) {
      HostArray row;
      memcpy(&row, p + 12 * i, 12);
      // Rows are freed only when they are one-dimensional arrays, so the recursion goes one level
      // deep. A row left zeroed by a failed allocation has no array type and is passed over.
      if (IsArrayType(row.type) && row.type != kTypeArray2D)
        freeArrayData(row.type, row.count, row.data, keep);
    }
  }
  // Comes last because the handles of the elements are read from this block.
  FreeRelocatableBlock(data);
}

}  // namespace

void FreeArrayData(uint8_t type, int32_t count, BlockHandle data,
                   const std::vector<BlockHandle>* keep) {
  // The handles to keep go in a set once, so freeing is linear in the old and new elements.
  if (!keep) return freeArrayData(type, count, data, nullptr);
  std::unordered_set<BlockHandle> kept(keep->begin(), keep->end());
  freeArrayData(type, count, data, &kept);
}

std::string MakeArray(Variable& var, uint8_t type, int32_t count, int32_t width, uint8_t rowType,
                      int32_t rowCount) {
  if (count < 0) return "an array cannot have " + std::to_string(count) + " elements";
  // The width counts the length byte, so 2 to 256 allows strings of 1 to 255 characters.
  if (type == kTypeStringArray && (width < 2 || width > 256))
    return "a string array's width must be 2 to 256";
  std::string e = checkArrayBytes(count, newArrayBytes(type, count, width, rowType, rowCount));
  if (!e.empty()) return e;
  // The new data is built completely before the variable is cleared, so a failure leaves the old
  // contents in place.
  BlockHandle data = NewArrayData(type, count, width, rowType, rowCount);
  if (!data) return "out of memory";
  var.Clear();
  var.rec.type = type;
  var.rec.value.array.count = count;
  var.rec.value.array.data = data;
  var.rec.value.array.current = 0;
  return "";
}

std::string ResizeArray(HostArray* a, int32_t count) {
  if (count < 0) return "an array cannot have " + std::to_string(count) + " elements";
  if (!IsValidBlock(a->data)) return "the array has no data";
  int32_t width = a->type == kTypeStringArray ? StringArrayWidth(a) : 0;
  // The last index the block really holds, which may be below the count, or -1 when it holds
  // nothing. The steps below work from this and not from the count.
  int32_t old = elementsHeld(a->type, a->count, a->data, width) - 1;
  uint8_t rowType = kTypeLongintArray;
  int32_t rowWidth = 256, rowCount = 0;
  if (a->type == kTypeArray2D && old >= 0) {
    // New rows are like row 0.
    HostArray* row0 = static_cast<HostArray*>(BlockData(a->data));
    rowType = row0->type;
    rowCount = std::max(int32_t(row0->count), 0);
    if (rowType == kTypeStringArray && StringArrayWidth(row0) >= 2) rowWidth = StringArrayWidth(row0);
  }
  // What the array would take is checked before anything changes: the data block and, for a
  // two-dimensional array, the rows it keeps and the new rows like row 0.
  int64_t bytes = ArrayDataSize(a->type, count, width);
  if (a->type == kTypeArray2D && count > old) {
    const HostArray* rows = static_cast<const HostArray*>(BlockData(a->data));
    for (int32_t i = 0; i <= old && bytes <= kMaxArrayBytes; i++)
      bytes += GetRelocatableBlockSize(rows[i].data);
    bytes += int64_t(count - std::max(old, int32_t(0))) *
             ArrayDataSize(rowType, rowCount, rowType == kTypeStringArray ? rowWidth : 0);
  }
  std::string tooBig = checkArrayBytes(count, bytes);
  if (!tooBig.empty()) return tooBig;
  // Elements that go away give up what they own first.
  for (int32_t i = count + 1; i <= old; i++) {
    uint8_t* p = static_cast<uint8_t*>(BlockData(a->data));
    if (a->type == kTypeTextArray || a->type == kTypePictureArray) {
      BlockHandle h;
      // In a text element the handle follows the 2-byte length; a picture element is just the
      // handle.
      memcpy(&h, p + (a->type == kTypeTextArray ? 6 * i + 2 : 4 * i), 4);
      FreeRelocatableBlock(h);
    } else if (a->type == kTypeArray2D) {
      HostArray row;
      memcpy(&row, p + 12 * i, 12);
      FreeArrayData(row.type, row.count, row.data);
    }
  }
  LayerError e = ResizeRelocatableBlock(a->data, int32_t(ArrayDataSize(a->type, count, width)));
  if (e != kNoErr) {
    // The block keeps its old size; the elements freed above are cleared so nothing dangles.
    a->count = std::min(int32_t(a->count), count);
    return "out of memory";
  }
  // Elements cut off may share bytes that stay. Without clearing them, an old True would reappear
  // when the array grows again: at count 10 the block has 3 bytes, and bits 11 to 23 are cleared.
  if (a->type == kTypeBooleanArray && count < old) {
    uint8_t* p = static_cast<uint8_t*>(BlockData(a->data));
    int64_t bytes = ArrayDataSize(a->type, count, 0);
    for (int64_t i = int64_t(count) + 1; i / 8 < bytes; i++)
      p[i / 8] &= uint8_t(~(1u << (i % 8)));
  }
  if (count > old && !initElements(a->type, a->data, old + 1, count, rowType, rowCount, rowWidth)) {
    a->count = old;
    return "out of memory";
  }
  a->count = count;
  // current has 16 bits, so a count below it fits the cast.
  if (a->current > count) a->current = int16_t(count);
  return "";
}

namespace {

uint8_t elementType(uint8_t arrayType) {
  // The type that WriteElement converts to before storing. Two-dimensional arrays hold rows, not
  // values, and give kTypeUndefined.
  switch (arrayType) {
    case kTypeRealArray: return kTypeReal;
    case kTypeIntegerArray: return kTypeInteger;
    case kTypeLongintArray: return kTypeLongint;
    case kTypeDateArray: return kTypeDate;
    case kTypeTextArray: return kTypeText;
    case kTypePictureArray: return kTypePicture;
    case kTypeStringArray: return kTypeString;
    case kTypeBooleanArray: return kTypeBoolean;
  }
  return kTypeUndefined;
}

std::string checkIndex(const HostArray* a, int32_t index) {
  // Index 0 is valid. The later checks compare the index with the block itself, so callers may
  // compute an offset as soon as this returns an empty string.
  if (index < 0 || index > a->count)
    return "element " + std::to_string(index) + " is out of range 0.." + std::to_string(a->count);
  int32_t width = a->type == kTypeStringArray ? StringArrayWidth(a) : 0;
  if (a->type == kTypeStringArray && width < 2) return "the string array has no width";
  if (index >= elementsHeld(a->type, a->count, a->data, width))
    return "the array's data block is smaller than its count";
  return "";
}

}  // namespace

HostArray* RowOfArray(HostArray* a, int32_t index) {
  // The result points into the array's data block, so it must not be used after that block is
  // resized, moved or freed. A wrong type or index gives nullptr.
  if (a->type != kTypeArray2D || !checkIndex(a, index).empty()) return nullptr;
  return reinterpret_cast<HostArray*>(static_cast<uint8_t*>(BlockData(a->data)) + 12 * index);
}

std::string ReadElement(const HostArray* a, int32_t index, Value& out) {
  std::string e = checkIndex(a, index);
  if (!e.empty()) return e;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(a->data));
  switch (a->type) {
    case kTypeRealArray: {
      double d;
      memcpy(&d, p + 8 * index, 8);
      out = Value::Real(d);
      return "";
    }
    case kTypeIntegerArray: {
      int16_t n;
      memcpy(&n, p + 2 * index, 2);
      out = Value::Longint(n);
      return "";
    }
    case kTypeLongintArray: {
      int32_t n;
      memcpy(&n, p + 4 * index, 4);
      out = Value::Longint(n);
      return "";
    }
    case kTypeDateArray: {
      DateValue d;
      memcpy(&d, p + 6 * index, 6);
      out = Value::Date(d);
      return "";
    }
    case kTypeTextArray: {
      TextValue tv;
      memcpy(&tv, p + 6 * index, 6);
      // The text is copied out, so the Value outlives changes to the element.
      out = Value::Text(TextOfBlock(tv.handle, tv.length));
      return "";
    }
    case kTypePictureArray: {
      Value v;
      v.type = kTypePicture;
      // The Value receives the element's own handle, not a copy; it must not be freed through the
      // Value.
      memcpy(&v.picture, p + 4 * index, 4);
      out = v;
      return "";
    }
    case kTypeStringArray: {
      int32_t w = StringArrayWidth(a);
      const uint8_t* s = p + 2 + w * index;
      // The length byte is cut to the slot, so a bad one can't read into the next string. With
      // width 11, element 2 starts at 2 + 11 * 2 = 24 and yields at most 10 characters.
      int len = std::min<int>(s[0], w - 1);
      out = Value::Text(std::string(reinterpret_cast<const char*>(s + 1), size_t(len)));
      return "";
    }
    case kTypeBooleanArray:
      // Element 10 is bit 2 of byte 1.
      out = Value::Boolean((p[index / 8] >> (index % 8)) & 1);
      return "";
  }
  // Only types without a case above get here, a two-dimensional array being the one meant; its
  // rows are reached through RowOfArray.
  return "a two-dimensional array needs a second index";
}

std::string WriteElement(HostArray* a, int32_t index, const Value& v) {
  std::string e = checkIndex(a, index);
  if (!e.empty()) return e;
  if (a->type == kTypeArray2D) return "a two-dimensional array needs a second index";
  // A value of the element's own type needs no conversion (and its text no copy).
  uint8_t type = elementType(a->type);
  Value converted;
  if (v.type != type) {
    // An integer array takes this path even for longints, and that is where values beyond 16 bits
    // are refused.
    e = ConvertValue(v, type, converted);
    if (!e.empty()) return e;
  }
  const Value& c = v.type == type ? v : converted;
  uint8_t* p = static_cast<uint8_t*>(BlockData(a->data));
  switch (a->type) {
    case kTypeRealArray: memcpy(p + 8 * index, &c.real, 8); break;
    case kTypeIntegerArray: {
      int16_t n = int16_t(c.num);
      memcpy(p + 2 * index, &n, 2);
      break;
    }
    case kTypeLongintArray: memcpy(p + 4 * index, &c.num, 4); break;
    case kTypeDateArray: memcpy(p + 6 * index, &c.date, 6); break;
    case kTypeTextArray: {
      if (c.text.size() > 32767) return "a text holds at most 32,767 characters";
      // The element keeps its block, which takes the new bytes.
      TextValue tv;
      memcpy(&tv, p + 6 * index, 6);
      int32_t n = int32_t(c.text.size());
      BlockHandle h = tv.handle;
      if (IsValidBlock(h) && ResizeRelocatableBlock(h, n) == kNoErr) {
        if (n) memcpy(BlockData(h), c.text.data(), size_t(n));
      } else {
        h = NewTextBlock(c.text);
        if (!h) return "out of memory";
        FreeRelocatableBlock(tv.handle);
      }
      // Resizing or allocating the text block may have moved the array's data, so the pointer is
      // fetched again before the element is written back.
      p = static_cast<uint8_t*>(BlockData(a->data));
      tv.length = int16_t(n);
      tv.handle = h;
      memcpy(p + 6 * index, &tv, 6);
      break;
    }
    case kTypePictureArray: {
      BlockHandle h = c.picture;
      // The array gets its own copy, made before the old picture is freed. That order lets an
      // element be assigned the handle it already holds, and a failed copy leaves the element
      // unchanged.
      if (h && DuplicateBlock(&h) != kNoErr) return "out of memory";
      p = static_cast<uint8_t*>(BlockData(a->data));
      BlockHandle old;
      memcpy(&old, p + 4 * index, 4);
      FreeRelocatableBlock(old);
      memcpy(p + 4 * index, &h, 4);
      break;
    }
    case kTypeStringArray: {
      int32_t w = StringArrayWidth(a);
      // One byte of the slot holds the length. A longer text is refused, not cut, since writing it
      // would run into the next element.
      if (int32_t(c.text.size()) > w - 1)
        return "this string array holds at most " + std::to_string(w - 1) + " characters";
      uint8_t* s = p + 2 + w * index;
      s[0] = uint8_t(c.text.size());
      memcpy(s + 1, c.text.data(), c.text.size());
      break;
    }
    case kTypeBooleanArray:
      if (c.num) p[index / 8] |= uint8_t(1u << (index % 8));
      else p[index / 8] &= uint8_t(~(1u << (index % 8)));
      break;
  }
  return "";
}

}  // namespace ostra
