/*
 * Turns single list values into Pascal strings. FormatCellText picks the element out of the
 * column's data: numbers and dates travel in a ServiceBlock through FormatThroughHost, while Text,
 * String and Boolean values are copied without the host. A Boolean format must first pass through
 * CompleteFormat, because its two texts are read as a split pair. Blank values and failed host
 * calls both end as an empty string, so FormatCellText reports no error.
 */
#include "cell_text.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "list_host.h"

namespace {

void SetPascalText(uint8_t* out, const char* text) {
  size_t n = std::strlen(text);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text, n);
}

// The block's text81 carries the format in and the text out. With a null format it stays as the
// caller left it, which is zeroed. Both copies are cut to 81 characters, so out needs 82 bytes.
bool FormatThroughHost(ServiceBlock* b, const uint8_t* format, uint8_t* out) {
  out[0] = 0;
  if (format) {
    size_t n = format[0] > kFormatCapacity ? kFormatCapacity : format[0];
    b->text81[0] = uint8_t(n);
    std::memcpy(b->text81 + 1, format + 1, n);
  }
  if (!CallHostService(kServiceFormatValue, b) || b->error != kHostNoError) return false;
  size_t n = b->text81[0] > kFormatCapacity ? kFormatCapacity : b->text81[0];
  out[0] = uint8_t(n);
  std::memcpy(out + 1, b->text81 + 1, n);
  return true;
}

}  // namespace

// Split a format only once: a second pass over [3]abc[2]de would see just "abc", find no ";" and
// replace the pair by the default texts. A leading ";" is allowed and makes the true text empty:
// ";no" becomes [0][2]no.
void SplitBooleanFormat(uint8_t* format) {
  int n = format[0];
  int semicolon = 0;
  for (int i = 1; i < n; ++i) {   // a ";" in last place does not count
    if (format[i] == ';') {
      semicolon = i;
      break;
    }
  }
  if (semicolon == 0) {
    SetPascalText(format, "True");
    // "True" fills bytes 0 to 4, so the second length byte belongs at 5, where BooleanFalseText
    // looks for it.
    SetPascalText(format + 5, "False");
    return;
  }
  // "abc;de" (length 6) becomes [3]abc[2]de: the ";" holds the second length.
  format[0] = uint8_t(semicolon - 1);
  format[semicolon] = uint8_t(n - semicolon);
}

// The pair lives in the 82 bytes of a format field: a length that would reach past them (a
// format that was never split) reads as an empty text.
const uint8_t* BooleanTrueText(const uint8_t* format) {
  static const uint8_t kEmpty[1] = {0};
  return format[0] <= kFormatCapacity ? format : kEmpty;
}
const uint8_t* BooleanFalseText(const uint8_t* format) {
  static const uint8_t kEmpty[1] = {0};
  // The false text's length byte sits at 1 + format[0], so a first length above 80 would put it
  // outside the 82 bytes.
  if (format[0] > kFormatCapacity - 1) return kEmpty;
  const uint8_t* f = format + 1 + format[0];
  // Counts the bytes of the whole pair: [3]abc[2]de takes 1 + 3 + 1 + 2 = 7, and up to 82 are
  // accepted.
  return 1 + format[0] + 1 + f[0] <= kFormatCapacity + 1 ? f : kEmpty;
}

void CompleteFormat(int32_t type, uint8_t* format, int16_t formatListId) {
  int16_t item = 0;
  switch (type) {
    case kListReal:
    case kListDouble: item = 3; break;
    case kListInteger: item = 1; break;
    case kListLongint: item = 2; break;
    case kListDate: item = 5; break;
    case kListPicture: item = 6; break;
    case kListBoolean: item = 4; break;
    default: return;
  }
  // Only an empty format takes the default. When there is no list either, it stays empty, and a
  // Boolean one then gets "True" and "False" from the split.
  if (format[0] == 0) {
    uint8_t def[256];
    def[0] = 0;
    if (formatListId != 0) GetStringFromList(def, formatListId, item);
    if (def[0] > kFormatCapacity) def[0] = kFormatCapacity;
    std::memcpy(format, def, size_t(def[0]) + 1);
  }
  if (type == kListBoolean) SplitBooleanFormat(format);
}

// Filling runs from the right: "1234" in "##-##" gives "12-34", and "234" gives 0xCA, then "2-34".
// The work is done in a local buffer, so out may be the same memory as value or mask.
void ApplyStringMask(const uint8_t* value, const uint8_t* mask, uint8_t* out) {
  if (value[0] == 0) {
    out[0] = 0;
    return;
  }
  uint8_t result[256];
  std::memcpy(result, mask, size_t(mask[0]) + 1);
  int next = value[0];
  for (int i = mask[0]; i >= 1; --i) {
    if (result[i] != '#') continue;
    result[i] = next >= 1 ? value[next--] : uint8_t(0xCA);
  }
  std::memcpy(out, result, size_t(result[0]) + 1);
}

bool TimeFormatBlanksZero(const uint8_t* format) { return format[0] >= 4 && format[4] == '-'; }
bool DateFormatBlanksEmpty(const uint8_t* format) { return format[0] >= 2 && format[2] == '-'; }
// The first character is taken as a digit: "5-" gives 5, and its second character makes the empty
// date blank.
int16_t DateFormatNumber(const uint8_t* format) {
  return format[0] >= 1 ? int16_t(format[1] - '0') : int16_t(0);
}

bool FormatRealValue(double value, const uint8_t* format, uint8_t* out) {
  ServiceBlock b{};
  b.real = value;
  CallHostService(154, &b);   // the 8-byte real into the host's own form
  // Set after the conversion, because the same block goes on to the formatting call with the
  // converted value in it.
  b.value1 = 1;
  return FormatThroughHost(&b, format, out);
}

bool FormatIntegerValue(int16_t value, const uint8_t* format, uint8_t* out) {
  ServiceBlock b{};
  b.value1 = 8;
  b.integer = value;
  return FormatThroughHost(&b, format, out);
}

bool FormatLongintValue(int32_t value, const uint8_t* format, uint8_t* out) {
  ServiceBlock b{};
  b.longint = value;
  if (IsTimeFormat(kListLongint, format)) {
    // "&/" and the host's time format number: a time of day in seconds.
    b.value1 = 11;
    // In "&/5-" the third character gives format number 5; the "-" after it matters only to
    // TimeFormatBlanksZero. A missing or non-digit character gives 0.
    b.value2 = format[0] >= 3 ? format[3] - '0' : 0;
    if (b.value2 < 0 || b.value2 > 9) b.value2 = 0;
    return FormatThroughHost(&b, nullptr, out);
  }
  b.value1 = 9;
  return FormatThroughHost(&b, format, out);
}

bool FormatDateValue(const DateValue& value, int16_t formatNumber, uint8_t* out) {
  ServiceBlock b{};
  b.value1 = 4;
  b.value2 = formatNumber;
  b.date = value;
  return FormatThroughHost(&b, nullptr, out);
}

// Since out is emptied first, each early return below leaves a blank cell. Elements are copied out
// with memcpy, which asks for no alignment, and offsets are computed in 64 bits so that a large
// element number cannot overflow them.
void FormatCellText(int32_t type, const void* data, int16_t width, int32_t element,
                    const uint8_t* format, uint8_t* out) {
  out[0] = 0;
  if (!data || element < 0) return;
  const uint8_t* base = static_cast<const uint8_t*>(data);
  switch (type) {
    case kListReal:
    case kListDouble: {
      double v;
      std::memcpy(&v, base + int64_t(element) * 8, 8);
      FormatRealValue(v, format, out);
      break;
    }
    case kListInteger: {
      int16_t v;
      std::memcpy(&v, base + int64_t(element) * 2, 2);
      FormatIntegerValue(v, format, out);
      break;
    }
    case kListLongint: {
      int32_t v;
      std::memcpy(&v, base + int64_t(element) * 4, 4);
      // Blanking is decided before the host is called, because the host is passed only the format
      // number and not the "-".
      if (v == 0 && IsTimeFormat(type, format) && TimeFormatBlanksZero(format)) return;
      FormatLongintValue(v, format, out);
      break;
    }
    case kListDate: {
      DateValue d;
      std::memcpy(&d, base + int64_t(element) * 6, 6);
      if (d.day == 0 && d.month == 0 && d.year == 0 && DateFormatBlanksEmpty(format)) return;
      FormatDateValue(d, DateFormatNumber(format), out);
      break;
    }
    case kListText: {
      TextValue t;
      std::memcpy(&t, base + int64_t(element) * 6, 6);
      const uint8_t* chars = t.handle ? static_cast<const uint8_t*>(BlockData(t.handle)) : nullptr;
      if (!chars || t.length <= 0) return;
      int32_t n = t.length;
      int32_t size = GetRelocatableBlockSize(t.handle);
      // The shortest of stored length, block size and 255 wins: a length of 300 in a block of 100
      // bytes copies 100.
      if (n > size) n = size;
      if (n > 255) n = 255;
      out[0] = uint8_t(n);
      std::memcpy(out + 1, chars, size_t(n));
      break;
    }
    case kListString: {
      if (width < 1) return;
      const uint8_t* s = base + int64_t(element) * width;
      uint8_t value[256];
      // The width includes the length byte, so a width of 21 holds 20 characters. A larger stored
      // length is cut to keep the read inside this element.
      int n = s[0] > width - 1 ? width - 1 : s[0];
      value[0] = uint8_t(n);
      std::memcpy(value + 1, s + 1, size_t(n));
      if (format && format[0] > 0) ApplyStringMask(value, format, out);
      else std::memcpy(out, value, size_t(n) + 1);
      break;
    }
    case kListBoolean: {
      // Booleans are packed as bits, so the element number goes along with the start of the data
      // instead of becoming a byte offset.
      const uint8_t* t = TestBooleanBit(data, element) ? BooleanTrueText(format)
                                                       : BooleanFalseText(format);
      std::memcpy(out, t, size_t(t[0]) + 1);
      break;
    }
    default:
      break;
  }
}
