// Host values to text and back.
#include "well/value_text.h"

#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "well/dates.h"
#include "well/host_entry.h"
#include "well/host_records.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace well {

namespace {

constexpr int kSlotLength = 81;  // the PascalString slot at +310

void putSlotString(ServiceBlock* block, const uint8_t* s) {
  int n = s ? (s[0] > kSlotLength ? kSlotLength : s[0]) : 0;
  block->text81[0] = uint8_t(n);
  if (n) std::memcpy(block->text81 + 1, s + 1, size_t(n));
}

void format(ServiceBlock* block, uint8_t* out) {
  out[0] = 0;
  if (CallHostService(kServiceFormatValue, block) != kHostNoError) return;
  int n = block->text81[0] > kSlotLength ? kSlotLength : block->text81[0];
  std::memcpy(out + 1, block->text81 + 1, size_t(n));
  out[0] = uint8_t(n);
}

bool isNullText(const uint8_t* s) {
  size_t n = sizeof kNullFieldText - 1;
  return s[0] == n && std::memcmp(s + 1, kNullFieldText, n) == 0;
}

// "h:m:s", "h:m" or "h"; other characters are skipped.
int32_t secondsFromTimeText(const uint8_t* s) {
  int32_t parts[3] = {0, 0, 0};
  int k = 0;
  for (int i = 1; i <= s[0] && k < 3; ++i) {
    if (s[i] == ':') {
      ++k;
    } else if (s[i] >= '0' && s[i] <= '9' && parts[k] < 100000) {  // no overflow on long runs
      parts[k] = parts[k] * 10 + (s[i] - '0');
    }
  }
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace

void TextFromInteger(int16_t value, const uint8_t* formatString, uint8_t* out) {
  ServiceBlock block{};
  block.value1 = kTypeInteger;
  block.integer = value;
  block.longint = value;
  putSlotString(&block, formatString);
  format(&block, out);
}

void TextFromLongint(int32_t value, const uint8_t* formatString, uint8_t* out) {
  ServiceBlock block{};
  block.value1 = kTypeLongint;
  block.longint = value;
  block.integer = int16_t(value);
  putSlotString(&block, formatString);
  format(&block, out);
}

void TextFromReal(double value, const uint8_t* formatString, uint8_t* out) {
  ServiceBlock block{};
  block.value1 = kTypeReal;
  block.real = value;  // the host's reals are doubles: nothing to convert
  putSlotString(&block, formatString);
  format(&block, out);
}

void TextFromDate(const DateValue* date, int16_t formatNumber, uint8_t* out) {
  ServiceBlock block{};
  block.value1 = kTypeDate;
  block.date = *date;
  block.value2 = formatNumber;
  format(&block, out);
}

void TextFromTime(int32_t secondsOfDay, int16_t formatNumber, uint8_t* out) {
  ServiceBlock block{};
  block.value1 = kTypeTime;
  block.longint = secondsOfDay;
  block.value2 = formatNumber;
  format(&block, out);
}

void ShortDateTextFromDate(const DateValue* date, uint8_t* out) {
  FormatDateText(SecondsFromDateAndTime(date->day, date->month, date->year, 0), 0, out);
}

void DateFromText(const uint8_t* text, DateValue* out) {
  *out = DateValue{0, 0, 0};
  static DateParseCache cache;  // the platform's names, the same for every call
  static bool ready = InitDateParseCache(&cache) == kNoErr;
  if (!ready) return;
  LongDateRecord r{};
  int16_t status = ParseDateText(text + 1, text[0], &cache, &r);
  if (status == 0 || status == 1) *out = DateValue{r.day, r.month, r.year};
}

namespace {

// One number of host code: an optional minus sign, then digits with at most one point, with a
// digit somewhere.
bool isPlainNumber(const uint8_t* s) {
  int i = 1, n = s[0];
  if (i <= n && s[i] == '-') ++i;
  bool digit = false, point = false;
  for (; i <= n; ++i) {
    if (s[i] >= '0' && s[i] <= '9') digit = true;
    else if (s[i] == '.' && !point) point = true;
    else return false;
  }
  return digit;
}

}  // namespace

bool RealFromNumberText(uint8_t* text, double* value) {
  *value = 0;
  bool blank = true;
  for (int i = 1; i <= text[0]; ++i) blank = blank && (text[i] == ' ' || text[i] == '\t');
  static const uint8_t kNumberCharacters[] = "\x0C" "1234567890.-";
  KeepCharactersInSet(text, kNumberCharacters);
  if (blank) return true;
  if (!isPlainNumber(text)) return false;
  // A whole number longer than host code's integers is read as a real: it gets its point.
  uint8_t code[257];
  std::memcpy(code, text, size_t(text[0]) + 1);
  if (FindCharInPascal('.', code) < 0 && code[0] > 18) {
    if (code[0] == 255) return false;  // no room for the point: more digits than any real has
    code[++code[0]] = '.';
  }
  BlockHandle block = HandleFromPascal(code);
  if (!block) return false;
  VariableRecord result{};
  result.type = kTypeReal;
  ServiceBlock service{};
  service.pointer = reinterpret_cast<void*>(uintptr_t(block));
  service.result = &result;
  int16_t error = CallHostService(kServiceEvaluate, &service);
  FreeRelocatableBlock(block);
  if (error != kHostNoError || result.type != kTypeReal) return false;
  *value = result.value.real;
  return true;
}

double RealFromText(uint8_t* text) {
  double value = 0;
  return RealFromNumberText(text, &value) ? value : 0;
}

int32_t LongFromPascal(const uint8_t* text) { return DecimalStringToNumber(text); }

int16_t SetHostFieldFromText(int16_t table, int16_t field, const TextValue* text) {
  int16_t type = GetHostFieldType(table, field);
  uint8_t s[256];
  PascalFromTextValue(text, s);
  // "$NULL" is compared on the whole text, not on its first 255 characters.
  bool isNull = TextValueUsableLength(text) == int32_t(sizeof kNullFieldText - 1) && isNullText(s);
  ServiceBlock block{};
  block.table = table;
  block.field = field;
  BlockHandle emptyText = 0;
  switch (type) {
    case kFieldAlpha:
      if (!isNull) putSlotString(&block, s);
      break;
    case kFieldText:
      if (isNull) {
        // An empty text of our own, freed after the call; the caller's text stays as it was.
        emptyText = AllocRelocatableBlock(0);
        block.textLength = 0;
        block.textHandle = emptyText;
      } else {
        block.textLength = text->length;
        block.textHandle = text->handle;
      }
      break;
    case kFieldReal:
      if (!isNull && !RealFromNumberText(s, &block.real)) return kErrParam;  // not a number
      break;
    case kFieldInteger:
      block.integer = isNull ? 0 : int16_t(LongFromPascal(s));
      break;
    case kFieldLongint:
      block.longint = isNull ? 0 : LongFromPascal(s);
      break;
    case kFieldDate:
      if (!isNull) DateFromText(s, &block.date);
      break;
    case kFieldBoolean: {
      CleanPascalText(s);
      uint8_t c = s[0] && !isNull ? s[1] : 0;
      block.integer = (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1') ? 1 : 0;
      break;
    }
    case kFieldTime:
      block.longint = isNull ? 0 : secondsFromTimeText(s);
      break;
    default:
      return kHostNoError;  // pictures and types unknown here: the field is left alone
  }
  int16_t error = CallHostService(kServiceSetFieldValue, &block);
  FreeRelocatableBlock(emptyText);
  return error;
}

}  // namespace well
