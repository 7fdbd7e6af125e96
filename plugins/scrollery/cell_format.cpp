// Cell texts: each column's default format, and a value of any column type as the text drawn.
#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "list_support.h"
#include "scrollery.h"

namespace scrollery {
namespace {

void SetPascal(uint8_t* out, const char* s) {
  size_t n = strlen(s);
  out[0] = uint8_t(n);
  memcpy(out + 1, s, n);
}

// Host service 47 on a prepared block; the result into out (empty on failure).
void FormatThroughHost(ServiceBlock* b, const uint8_t* format, uint8_t* out) {
  int n = format[0] > kTitleMax ? kTitleMax : format[0];
  b->text81[0] = uint8_t(n);
  memcpy(b->text81 + 1, format + 1, n);
  CallHostService(kServiceFormatValue, b);
  out[0] = 0;
  if (b->error != 0) return;
  int len = b->text81[0] > kTitleMax ? kTitleMax : b->text81[0];
  out[0] = uint8_t(len);
  memcpy(out + 1, b->text81 + 1, len);
}

constexpr int16_t kConvertDoubleRealService = 154;

const uint8_t* ColumnFormat(int column) { return CurrentSettings()->columnFormats[column]; }

}  // namespace

void FormatReal(double value, const uint8_t* format, uint8_t* out) {
  ServiceBlock b{};
  b.real = value;
  CallHostService(kConvertDoubleRealService, &b);
  b.value1 = kTypeReal;
  FormatThroughHost(&b, format, out);
}

void FormatInteger(int16_t value, const uint8_t* format, uint8_t* out) {
  ServiceBlock b{};
  b.integer = value;
  b.value1 = kTypeInteger;
  FormatThroughHost(&b, format, out);
}

// A format that starts with "&/" shows a time of day: the digit after it is the time format.
void FormatLongint(int32_t value, const uint8_t* format, uint8_t* out) {
  ServiceBlock b{};
  b.longint = value;
  if (IsTimeFormat(kListLongint, format)) {
    if (format[0] >= 4 && format[4] == '-' && value == 0) {
      out[0] = 0;
      return;
    }
    static const uint8_t kNone[1] = {0};
    b.value1 = kTypeTime;
    b.value2 = format[0] >= 3 && format[3] >= '0' && format[3] <= '9' ? format[3] - '0' : 0;
    FormatThroughHost(&b, kNone, out);
    return;
  }
  b.value1 = kTypeLongint;
  FormatThroughHost(&b, format, out);
}

void FormatDate(const DateValue& d, const uint8_t* format, uint8_t* out) {
  if (format[0] >= 2 && format[2] == '-' && d.day == 0 && d.month == 0 && d.year == 0) {
    out[0] = 0;
    return;
  }
  ServiceBlock b{};
  b.date = d;
  b.value1 = kTypeDate;
  b.value2 = format[0] >= 1 ? format[1] - '0' : 0;
  static const uint8_t kNone[1] = {0};
  FormatThroughHost(&b, kNone, out);
}

// Scanning the mask from its end, each '#' takes the value's characters from its last one back;
// once the value is used up, a '#' becomes a non-breaking space (0xCA).
void ApplyStringMask(const uint8_t* value, const uint8_t* mask, uint8_t* out) {
  if (!value[0]) {
    out[0] = 0;
    return;
  }
  memcpy(out, mask, size_t(mask[0]) + 1);
  int v = value[0];
  for (int i = mask[0]; i >= 1; --i) {
    if (out[i] != '#') continue;
    out[i] = v >= 1 ? value[v--] : 0xCA;
  }
}

void ApplyDefaultFormat(int column) {
  PickDialogState& d = Dialog();
  PickSettings* s = CurrentSettings();
  PickListGlobals* g = Globals();
  uint8_t* format = s->columnFormats[column];
  int32_t type = d.entry(column)->type;
  auto fromList = [&](int16_t item) {
    if (format[0]) return;
    uint8_t text[256];
    text[0] = 0;
    if (g->formatListId) GetStringFromList(text, g->formatListId, item);
    int n = text[0] > kTitleMax ? kTitleMax : text[0];
    format[0] = uint8_t(n);
    memcpy(format + 1, text + 1, n);
  };
  switch (type) {
    case kListDouble: fromList(3); break;
    case kListInteger: fromList(1); break;
    case kListLongint: fromList(2); break;
    case kListDate: fromList(5); break;
    case kListBoolean: {
      fromList(4);
      // Split at the last ';' into the true and the false label.
      int split = 0;
      for (int i = format[0]; i >= 1; --i)
        if (format[i] == ';') {
          split = i;
          break;
        }
      uint8_t* yes = d.booleanLabels[column][0];
      uint8_t* no = d.booleanLabels[column][1];
      if (split == 0 || split == format[0]) {
        SetPascal(yes, "True");
        SetPascal(no, "False");
      } else {
        yes[0] = uint8_t(split - 1);
        memcpy(yes + 1, format + 1, size_t(split - 1));
        no[0] = uint8_t(format[0] - split);
        memcpy(no + 1, format + split + 1, no[0]);
      }
      break;
    }
    default: break;
  }
}

// The text of element row + 1 of a column (at most 255 characters).
void FormatCellText(int column, int32_t row, uint8_t* out) {
  PickDialogState& d = Dialog();
  const SortKeyEntry* e = d.entry(column);
  const uint8_t* format = ColumnFormat(column);
  const auto* base = static_cast<const uint8_t*>(e->data);
  int32_t i = row + 1;
  out[0] = 0;
  switch (e->type) {
    case kListDouble: {
      double v;
      memcpy(&v, base + size_t(i) * 8, 8);
      FormatReal(v, format, out);
      break;
    }
    case kListInteger: {
      int16_t v;
      memcpy(&v, base + size_t(i) * 2, 2);
      FormatInteger(v, format, out);
      break;
    }
    case kListLongint: {
      int32_t v;
      memcpy(&v, base + size_t(i) * 4, 4);
      FormatLongint(v, format, out);
      break;
    }
    case kListDate: {
      DateValue v;
      memcpy(&v, base + size_t(i) * 6, 6);
      FormatDate(v, format, out);
      break;
    }
    case kListText: {
      TextValue t;
      memcpy(&t, base + size_t(i) * 6, 6);
      // A text without a block, or one whose block is shorter than it says, shows what is there.
      int32_t n = t.length < 0 ? 0 : t.length;
      int32_t have = t.handle ? GetRelocatableBlockSize(t.handle) : 0;
      if (n > have) n = have;
      if (n > 255) n = 255;
      if (n > 0) memcpy(out + 1, BlockData(t.handle), size_t(n));
      out[0] = uint8_t(n);
      break;
    }
    case kListString: {
      const uint8_t* v = base + size_t(i) * size_t(e->width);
      uint8_t value[256];
      int n = v[0] < e->width ? v[0] : e->width - 1;
      if (n < 0) n = 0;
      value[0] = uint8_t(n);
      memcpy(value + 1, v + 1, size_t(n));
      if (format[0])
        ApplyStringMask(value, format, out);
      else
        memcpy(out, value, size_t(n) + 1);
      break;
    }
    case kListBoolean: {
      const uint8_t* label = d.booleanLabels[column][TestBooleanBit(base, i) ? 0 : 1];
      memcpy(out, label, size_t(label[0]) + 1);
      break;
    }
    default: break;
  }
}

}  // namespace scrollery
