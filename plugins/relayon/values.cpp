// Host values to and from the text of a DDE item. Texts here are in the host's character set;
// the exchanges convert at the border. Numbers are read the way the C library reads them.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/mantlet/memory.h"
#include "plugins/relayon/relayon.h"

namespace relayon {

namespace {

// Turns text into variables and variables into text, for single values and for arrays. TextToValue
// picks a conversion by format and hands arrays to TextToArray, which empties the array and then
// appends one element per token. ValueToText goes the other way, through ArrayToText and, for
// numeric arrays, ArrayElementText. Elements are numbered from 1: element 0 is a scratch slot that
// the loops here skip, so a block holds count + 1 elements. Conversions report 0 for success and
// another status on failure.
enum : int32_t { kStringFormat, kTextFormat, kIntegerFormat, kLongintFormat, kRealFormat, kArrayFormat };
constexpr int32_t kMaxStringChars = 254;
constexpr int32_t kMaxTextChars = 32767;
constexpr int32_t kTextElementSize = 6;  // 16-bit length, then the block

bool IsSeparator(char c) { return c == '\t' || c == '\r' || c == '\n' || c == 0; }

// Clamps where long is wider than 32 bits: 3000000000 comes back as 2147483647. Text that does not
// start with a number gives 0, since strtol then converts nothing.
int32_t ReadLong(const char* text) {
  long v = strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

BlockHandle NewTextBlock(const char* bytes, int32_t length) {
  BlockHandle h = AllocRelocatableBlock(length);
  if (h && length > 0) memcpy(BlockData(h), bytes, size_t(length));
  return h;
}

int32_t ElementSize(uint8_t type) {
  switch (type) {
    case kTypeRealArray: return 8;
    case kTypeIntegerArray: return 2;
    case kTypeLongintArray: return 4;
    case kTypeTextArray: return kTextElementSize;
    default: return 0;
  }
}

// Adds one element after the last; the scratch element 0 is made first for an empty array.
int32_t AppendArrayElement(HostArray* array, int32_t elementSize, const void* bytes) {
  // An empty array may still have a block of some other size. It is brought to exactly the scratch
  // element, so that the append lands at element 1; for a longint array the block then grows from
  // 4 bytes to 8.
  if (array->count == 0) {
    if (!array->data) {
      array->data = AllocZeroedRelocatableBlock(elementSize);
      if (!array->data) return LastMemoryError() ? LastMemoryError() : -108;
    } else if (LayerError e = ResizeRelocatableBlock(array->data, elementSize)) {
      return e;
    }
  }
  if (LayerError e = AppendBytesToBlock(array->data, bytes, elementSize)) return e;
  array->count++;
  return 0;
}

// The text blocks of a text array's elements 1..count.
void FreeTextElements(HostArray* array) {
  if (array->type != kTypeTextArray || !array->data) return;
  const uint8_t* base = static_cast<const uint8_t*>(BlockData(array->data));
  int32_t size = GetRelocatableBlockSize(array->data);
  std::vector<BlockHandle> owned;
  // Element i ends at byte (i + 1) * 6, so a count of 2 needs 18 bytes. The size test ends the
  // loop early if count claims more than the block holds.
  for (int32_t i = 1; base && i <= array->count && (i + 1) * kTextElementSize <= size; ++i) {
    BlockHandle h;
    memcpy(&h, base + i * kTextElementSize + 2, sizeof h);
    owned.push_back(h);
  }
  // The handles are gathered first and released afterwards, so base, a pointer into a relocatable
  // block, is not read once blocks begin to go.
  for (BlockHandle h : owned) FreeRelocatableBlock(h);
}

// A string array keeps its width (the 16-bit value before the elements); each token becomes
// one element, cut to the width less its length byte.
int32_t TextToStringArray(HostArray* array, const char* text, int32_t length) {
  if (!array->data || GetRelocatableBlockSize(array->data) < 2) return 0;
  uint16_t width;
  memcpy(&width, BlockData(array->data), 2);
  if (width < 1) return 0;
  // Cuts the block back to the width value and the scratch element: with a width of 20 that is 22
  // bytes, and the first token is appended at byte 22.
  if (LayerError e = ResizeRelocatableBlock(array->data, 2 + int32_t(width))) return e;
  std::vector<uint8_t> element(width);
  int32_t pos = 0;
  while (pos < length && text[pos]) {
    int32_t end = pos;
    while (end < length && !IsSeparator(text[end])) ++end;
    std::fill(element.begin(), element.end(), 0);
    // The length byte uses one byte of the width, so a width of 20 keeps 19 characters. The rest
    // of the token is dropped, because pos moves on to the token's end.
    int32_t n = std::min<int32_t>(end - pos, width - 1);
    element[0] = uint8_t(std::min(n, 255));
    memcpy(element.data() + 1, text + pos, size_t(element[0]));
    if (LayerError e = AppendBytesToBlock(array->data, element.data(), width)) return e;
    array->count++;
    pos = end;
    while (pos < length && text[pos] && IsSeparator(text[pos])) ++pos;
  }
  return 0;
}

}  // namespace

// Replaces the whole contents. The old text blocks have to be released while count and the block
// still describe them, before count is zeroed and the block is cut back. On failure the elements
// appended so far stay, and count covers them.
int32_t TextToArray(HostArray* array, const char* text, int32_t length) {
  FreeTextElements(array);
  array->count = 0;
  array->current = 0;
  if (array->type == kTypeStringArray) return TextToStringArray(array, text, length);
  int32_t elementSize = ElementSize(array->type);
  // Arrays of other types receive no elements.
  if (!elementSize) return 0;
  std::string copy(text, size_t(length));  // the readers need the text's end marked
  const char* s = copy.c_str();
  int32_t pos = 0;
  while (pos < length && s[pos]) {
    int32_t end = pos;
    while (end < length && !IsSeparator(s[end])) ++end;
    uint8_t element[8] = {};
    switch (array->type) {
      case kTypeRealArray: {
        double v = strtod(s + pos, nullptr);
        memcpy(element, &v, 8);
        break;
      }
      case kTypeIntegerArray: {
        // Keeps the low 16 bits after ReadLong's clamp: 70000 is stored as 4464.
        int16_t v = int16_t(ReadLong(s + pos));
        memcpy(element, &v, 2);
        break;
      }
      case kTypeLongintArray: {
        int32_t v = ReadLong(s + pos);
        memcpy(element, &v, 4);
        break;
      }
      case kTypeTextArray: {
        int16_t n = int16_t(std::min(end - pos, kMaxTextChars));
        BlockHandle h = NewTextBlock(s + pos, n);
        if (!h) n = 0;
        memcpy(element, &n, 2);
        memcpy(element + 2, &h, 4);
        break;
      }
    }
    // If the append fails, no array element refers to the block just made for this token, so it
    // must be released here or it would leak.
    if (int32_t status = AppendArrayElement(array, elementSize, element)) {
      if (array->type == kTypeTextArray) {
        BlockHandle h;
        memcpy(&h, element + 2, 4);
        FreeRelocatableBlock(h);
      }
      return status;
    }
    pos = end;
    while (pos < length && s[pos] && IsSeparator(s[pos])) ++pos;
  }
  return 0;
}

int32_t TextToValue(void* variable, int32_t format, const char* text, int32_t length) {
  std::string copy(text, size_t(length));
  switch (format) {
    case kStringFormat: {
      // The storage of a string variable is its characters; its declared width lies before them.
      uint8_t* chars = static_cast<uint8_t*>(variable);
      int16_t maxLength;
      memcpy(&maxLength, chars - 2, 2);
      // The declared width can lower the limit of 254 but not raise it: with a width of 80, 100
      // characters are cut to 80. A width of zero or less leaves 254 in force.
      int32_t most = kMaxStringChars;
      if (maxLength > 0 && maxLength < most) most = maxLength;
      int32_t n = std::min(length, most);
      chars[0] = uint8_t(n);
      memcpy(chars + 1, text, size_t(n));
      return 0;
    }
    case kTextFormat: {
      TextValue* value = static_cast<TextValue*>(variable);
      int32_t n = std::min(length, kMaxTextChars);
      // The old block is released whether or not the new one could be made. On failure the value
      // ends up empty, with length 0, and -108 is returned.
      BlockHandle h = NewTextBlock(text, n);
      FreeRelocatableBlock(value->handle);
      value->handle = h;
      value->length = h ? int16_t(n) : 0;
      return h ? 0 : -108;
    }
    case kIntegerFormat: {
      int16_t v = int16_t(ReadLong(copy.c_str()));
      memcpy(variable, &v, 2);
      return 0;
    }
    case kLongintFormat: {
      int32_t v = ReadLong(copy.c_str());
      memcpy(variable, &v, 4);
      return 0;
    }
    case kRealFormat: {
      double v = strtod(copy.c_str(), nullptr);
      memcpy(variable, &v, 8);
      return 0;
    }
    case kArrayFormat:
      return TextToArray(ArrayOfVariable(static_cast<VariableRecord*>(variable)), text, length);
    default:
      return 0;
  }
}

namespace {

// Runs snprintf twice, first to measure and then to write, because %f of a large double can exceed
// 300 characters. With the form used here 2.5 takes 9 characters including the newline; the buffer
// has 10 for the terminating null, which the resize drops. The form must agree with isReal, which
// selects the argument passed.
std::string Printed(const char* form, double real, int32_t whole, bool isReal) {
  int n = isReal ? snprintf(nullptr, 0, form, real) : snprintf(nullptr, 0, form, whole);
  std::string out(size_t(n > 0 ? n : 0) + 1, '\0');
  if (isReal)
    snprintf(out.data(), out.size(), form, real);
  else
    snprintf(out.data(), out.size(), form, whole);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

// Status -109 covers a missing block, an index beyond its end and types without a fixed element
// size. Text arrays do have a size, so they pass that test and end in the default case.
int32_t ArrayElementText(const HostArray* array, int32_t index, std::string* line) {
  int32_t size = ElementSize(array->type);
  const uint8_t* base = static_cast<const uint8_t*>(BlockData(array->data));
  if (!size || !base || (index + 1) * size > GetRelocatableBlockSize(array->data)) return -109;
  const uint8_t* p = base + index * size;
  switch (array->type) {
    case kTypeRealArray: {
      double v;
      memcpy(&v, p, 8);
      *line = Printed("%f\n", v, 0, true);
      return 0;
    }
    case kTypeIntegerArray: {
      int16_t v;
      memcpy(&v, p, 2);
      *line = Printed("%d\n", 0, v, false);
      return 0;
    }
    case kTypeLongintArray: {
      int32_t v;
      memcpy(&v, p, 4);
      *line = Printed("%d\n", 0, v, false);
      return 0;
    }
    default:
      return kBadArrayType;
  }
}

namespace {

// An empty array succeeds with no text before its block is looked at, since it may have none. An
// error midway leaves the earlier lines in text; ValueToText clears them.
int32_t ArrayToText(const HostArray* array, std::string* text) {
  if (array->count <= 0) return 0;
  const uint8_t* base = static_cast<const uint8_t*>(BlockData(array->data));
  int32_t size = GetRelocatableBlockSize(array->data);
  if (!base) return -109;
  switch (array->type) {
    case kTypeTextArray:
      for (int32_t i = 1; i <= array->count; ++i) {
        if ((i + 1) * kTextElementSize > size) return -109;
        int16_t n;
        BlockHandle h;
        memcpy(&n, base + i * kTextElementSize, 2);
        memcpy(&h, base + i * kTextElementSize + 2, 4);
        const char* chars = static_cast<const char*>(BlockData(h));
        text->push_back('"');
        if (chars && n > 0) text->append(chars, size_t(n));
        text->append("\"\n");
      }
      return 0;
    case kTypeStringArray: {
      if (size < 2) return -109;
      uint16_t width;
      memcpy(&width, base, 2);
      for (int32_t i = 1; i <= array->count; ++i) {
        // Elements follow the 2-byte width: with a width of 16, element 3 begins at byte 50 and
        // the block must hold 66. The stored length is then capped at width - 1, so the copy stays
        // inside its element.
        int32_t at = 2 + i * int32_t(width);
        if (!width || at + int32_t(width) > size) return -109;
        int32_t n = std::min<int32_t>(base[at], width - 1);
        text->append(reinterpret_cast<const char*>(base + at + 1), size_t(n));
        text->push_back('\n');
      }
      return 0;
    }
    case kTypeRealArray:
    case kTypeIntegerArray:
    case kTypeLongintArray:
      for (int32_t i = 1; i <= array->count; ++i) {
        std::string line;
        if (int32_t status = ArrayElementText(array, i, &line)) return status;
        *text += line;
      }
      return 0;
    default:
      return kBadArrayType;
  }
}

}  // namespace

int32_t ValueToText(const void* value, int32_t format, std::string* text) {
  text->clear();
  switch (format) {
    case kStringFormat: {
      const uint8_t* s = static_cast<const uint8_t*>(value);
      text->assign(reinterpret_cast<const char*>(s + 1), s[0]);
      return 0;
    }
    case kTextFormat: {
      const TextValue* t = static_cast<const TextValue*>(value);
      if (t->length <= 0) return 0;
      const char* chars = static_cast<const char*>(BlockData(t->handle));
      if (!chars) return -109;
      text->assign(chars, size_t(t->length));
      return 0;
    }
    case kIntegerFormat: {
      int16_t v;
      memcpy(&v, value, 2);
      *text = Printed("%d\n", 0, v, false);
      return 0;
    }
    case kLongintFormat: {
      int32_t v;
      memcpy(&v, value, 4);
      *text = Printed("%d\n", 0, v, false);
      return 0;
    }
    case kRealFormat: {
      double v;
      memcpy(&v, value, 8);
      *text = Printed("%f\n", v, 0, true);
      return 0;
    }
    case kArrayFormat: {
      int32_t status = ArrayToText(ArrayOfVariable(const_cast<VariableRecord*>(static_cast<const VariableRecord*>(value))), text);
      if (status) text->clear();
      return status;
    }
    default:
      return 0;
  }
}

}  // namespace relayon
