// Sample host arrays of every type, and a comparison that names the first difference.
#pragma once

#include <cstring>
#include <string>

#include "codec/array_layout.h"
#include "codec/value_stream.h"
#include "testing/host_arrays.h"

namespace varstore::testing {

// An array of n elements (and element 0) with values that differ from element to element.
inline HostArray SampleArray(uint8_t type, int32_t n, int32_t width = 20) {
  // NewArray hands over a zeroed block, so an element the loop skips stays empty: a zero picture
  // handle. For string arrays it has also stored the width that SetString relies on.
  HostArray a = NewArray(type, n, width);
  // A middle element, 4 for n = 9, so that a current element lost on the way shows as a difference
  // once n is 2 or more.
  a.current = int16_t(n / 2);
  for (int32_t i = 0; i <= n; ++i) {
    switch (type) {
      case kTypeRealArray: Set<double>(a, i, i * 1.5 - 7); break;
      // The values fit 16 bits up to i = 112, which gives 32600; larger arrays wrap.
      case kTypeIntegerArray: Set<int16_t>(a, i, int16_t(i * 300 - 1000)); break;
      case kTypeLongintArray: Set<int32_t>(a, i, i * 100000 - 7); break;
      case kTypeDateArray: Set<DateValue>(a, i, DateValue{int16_t(i + 1), 2, int16_t(1990 + i)}); break;
      // Length and letter both follow i: element 0 is empty, element 3 is "ddd", element 40 is
      // empty again.
      case kTypeTextArray: SetText(a, i, std::string(size_t(i % 40), char('a' + i % 26))); break;
      case kTypePictureArray:
        // Elements 0, 3, 6 and so on keep their zero handle, which mixes missing pictures with
        // present ones.
        if (i % 3) SetPicture(a, i, "picture " + std::to_string(i));
        break;
      case kTypeStringArray: SetString(a, i, "s" + std::to_string(i)); break;
      case kTypeBooleanArray: SetBool(a, i, i % 3 == 1); break;
      case kTypePointerArray:
        for (int k = 0; k < kPointerElementSize; ++k)
          Bytes(a.data)[i * kPointerElementSize + k] = uint8_t(i + k);
        break;
      // Rows differ in length: row 0 has count 2, row 3 has count 5. Each row owns a block of its
      // own, which FreeArray releases through the outer array.
      case kTypeArray2D: SetRow(a, i, SampleArray(kTypeLongintArray, i + 2)); break;
    }
  }
  return a;
}

// "" when both arrays hold the same elements, else what differs first.
inline std::string ArrayDifference(const HostArray& a, const HostArray& b) {
  if (a.type != b.type) return "types " + std::to_string(a.type) + " and " + std::to_string(b.type);
  if (a.count != b.count)
    return "counts " + std::to_string(a.count) + " and " + std::to_string(b.count);
  if (a.current != b.current) return "current elements differ";
  for (int32_t i = 0; i <= a.count; ++i) {
    bool same = true;
    switch (a.type) {
      case kTypeTextArray: same = GetText(a, i) == GetText(b, i); break;
      case kTypePictureArray: same = GetPicture(a, i) == GetPicture(b, i); break;
      case kTypeStringArray: same = GetString(a, i) == GetString(b, i); break;
      case kTypeBooleanArray: same = GetBool(a, i) == GetBool(b, i); break;
      case kTypeArray2D: {
        // Rows are compared by the same rules, and the prefix tells where: "row 2: element 1".
        std::string d = ArrayDifference(GetRow(a, i), GetRow(b, i));
        if (!d.empty()) return "row " + std::to_string(i) + ": " + d;
        break;
      }
      default: {
        int32_t s = ArrayElementSize(a.type);
        // Plain elements are compared as bytes, so two reals match only when their bits do. Types
        // that hold handles have cases of their own above, because equal contents sit in different
        // blocks.
        same = std::memcmp(Bytes(a.data) + i * s, Bytes(b.data) + i * s, size_t(s)) == 0;
      }
    }
    if (!same) return "element " + std::to_string(i);
  }
  return "";
}

// Every array type the stores carry.
inline constexpr uint8_t kEveryArrayType[] = {
    kTypeRealArray,   kTypeIntegerArray, kTypeLongintArray, kTypeDateArray,  kTypeTextArray,
    kTypePictureArray, kTypeStringArray, kTypeBooleanArray, kTypePointerArray, kTypeArray2D};

}  // namespace varstore::testing
