/*
 * Copies, joins and compares the values held in list arrays, working directly on their raw
 * storage. The "greater" tests are strict, so values that order alike give false both ways, while
 * the equality tests want identical contents; two texts can therefore be neither greater nor
 * equal. CopyArrayElement uses the bit helper for Booleans and the memory layer for texts and
 * pictures, whose slots each own a block. No state is kept between calls.
 */
#include "list_support.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

void CopyPascal(uint8_t* dst, const uint8_t* src) {
  // The + 1 takes the length byte along, so dst may need up to 256 bytes.
  std::memmove(dst, src, static_cast<size_t>(src[0]) + 1);
}

bool PascalIsGreater(const uint8_t* a, const uint8_t* b) { return CompareStringsForOrder(a, b) == 1; }

bool PascalEqual(const uint8_t* a, const uint8_t* b) {
  // Matching the length bytes first keeps memcmp within both strings.
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

void ConcatPascal(uint8_t* a, const uint8_t* b) {
  int count = b[0];
  // A length byte holds at most 255, so b is cut to fit: with 250 characters in a and 10 in b, 5
  // are added.
  if (a[0] + count > 255) count = 255 - a[0];
  std::memmove(a + 1 + a[0], b + 1, static_cast<size_t>(count));
  a[0] = static_cast<uint8_t>(a[0] + count);
}

bool TestBooleanBit(const void* data, int32_t k) {
  return (static_cast<const uint8_t*>(data)[k / 8] & (1u << (k % 8))) != 0;
}

void CopyBooleanBit(void* dst, int32_t i, const void* src, int32_t j) {
  // Element 11 is byte 1, mask 8; the other seven elements in that byte keep their values.
  uint8_t* byte = static_cast<uint8_t*>(dst) + i / 8;
  const uint8_t mask = static_cast<uint8_t>(1u << (i % 8));
  if (TestBooleanBit(src, j)) {
    *byte = static_cast<uint8_t>(*byte | mask);
  } else {
    *byte = static_cast<uint8_t>(*byte & ~mask);
  }
}

bool BooleanBitsEqual(const void* a, int32_t i, const void* b, int32_t j) {
  return TestBooleanBit(a, i) == TestBooleanBit(b, j);
}

static bool IsEmptyDate(const DateValue& d) { return d.day == 0 && d.month == 0 && d.year == 0; }

bool DateIsGreater(const DateValue& a, const DateValue& b) {
  // Testing a first makes two empty dates give false. Without these two tests a negative year
  // would sort before the empty date.
  if (IsEmptyDate(a)) return false;
  if (IsEmptyDate(b)) return true;
  if (a.year != b.year) return a.year > b.year;
  if (a.month != b.month) return a.month > b.month;
  return a.day > b.day;
}

bool DatesEqual(const DateValue& a, const DateValue& b) {
  return a.day == b.day && a.month == b.month && a.year == b.year;
}

// A handle the memory layer does not know counts as no handle, like a missing one.
static const void* TextCharacters(const TextValue& t) {
  return t.handle == 0 ? nullptr : BlockData(t.handle);
}

bool TextIsGreater(const TextValue& a, const TextValue& b) {
  const void* ac = TextCharacters(a);
  if (ac == nullptr) return false;
  const void* bc = TextCharacters(b);
  if (bc == nullptr) return a.length > 0;
  return CompareTextForOrder(ac, bc, a.length, b.length) == 1;
}

bool TextsEqual(const TextValue& a, const TextValue& b) {
  const void* ac = TextCharacters(a);
  const void* bc = TextCharacters(b);
  if (ac == nullptr) return bc == nullptr || b.length == 0;
  if (bc == nullptr) return a.length == 0;
  if (a.length != b.length) return false;
  // The length test comes before the cast, which would turn a negative length into a huge size.
  return a.length <= 0 || std::memcmp(ac, bc, static_cast<size_t>(a.length)) == 0;
}

int16_t SortSpecColumn(int16_t entry) {
  return static_cast<int16_t>(entry < 0 ? -entry : entry);
}

bool IsTimeFormat(int32_t type, const uint8_t* format) {
  // The length is checked first, so bytes 1 and 2 are read only when they belong to the string.
  return type == kListLongint && format[0] >= 2 && format[1] == '&' && format[2] == '/';
}

int32_t RoundReal(double x) { return static_cast<int32_t>(x + 0.5); }

void CopyArrayElement(void* srcData, int32_t srcType, int16_t srcWidth, int32_t srcIndex,
                      void* dstData, int32_t dstType, int16_t dstWidth, int32_t dstIndex) {
  // Nothing is converted: even Real and Double, both 8 bytes wide, do not mix, and the destination
  // stays as it was.
  if (srcType != dstType) return;
  // Copying an element onto itself would free the very block it then duplicates.
  if (srcData == dstData && srcIndex == dstIndex) return;
  uint8_t* src = static_cast<uint8_t*>(srcData);
  uint8_t* dst = static_cast<uint8_t*>(dstData);
  switch (srcType) {
    case kListReal:
    case kListDouble:
      std::memmove(dst + dstIndex * 8, src + srcIndex * 8, 8);
      break;
    case kListLongint:
      std::memmove(dst + dstIndex * 4, src + srcIndex * 4, 4);
      break;
    case kListInteger:
      std::memmove(dst + dstIndex * 2, src + srcIndex * 2, 2);
      break;
    case kListDate:
      std::memmove(dst + dstIndex * 6, src + srcIndex * 6, 6);
      break;
    case kListText: {
      TextValue s, d;
      std::memcpy(&s, src + srcIndex * 6, 6);
      std::memcpy(&d, dst + dstIndex * 6, 6);
      // The destination's old block would leak if overwritten. When both slots name one block it
      // must survive, because it is duplicated below.
      if (d.handle != 0 && d.handle != s.handle) FreeRelocatableBlock(d.handle);
      // Cleared before duplicating, so a failed copy leaves an empty text instead of a freed
      // handle.
      d.handle = 0;
      d.length = 0;
      if (s.handle != 0) {
        BlockHandle copy = s.handle;
        if (DuplicateBlock(&copy) == 0) {
          d.handle = copy;
          d.length = s.length;
        }
      }
      std::memcpy(dst + dstIndex * 6, &d, 6);
      break;
    }
    case kListPicture: {
      BlockHandle s, d;
      std::memcpy(&s, src + srcIndex * 4, 4);
      std::memcpy(&d, dst + dstIndex * 4, 4);
      // Same ownership rule as for texts: a shared picture is kept as the source of the copy.
      if (d != 0 && d != s) FreePicture(d);
      d = 0;
      if (s != 0) {
        BlockHandle copy = s;
        if (DuplicateBlock(&copy) == 0) d = copy;
      }
      std::memcpy(dst + dstIndex * 4, &d, 4);
      break;
    }
    case kListString: {
      if (srcWidth < 1 || dstWidth < 1) return;
      const uint8_t* from = src + static_cast<int64_t>(srcIndex) * srcWidth;
      uint8_t* to = dst + static_cast<int64_t>(dstIndex) * dstWidth;
      int length = from[0];
      // One byte of the slot is the length, so a width of 16 keeps at most 15 characters.
      if (length > dstWidth - 1) length = dstWidth - 1;
      std::memmove(to + 1, from + 1, static_cast<size_t>(length));
      to[0] = static_cast<uint8_t>(length);
      break;
    }
    case kListBoolean:
      CopyBooleanBit(dst, dstIndex, src, srcIndex);
      break;
    default:
      break;
  }
}
