// Destination arrays for the fuzz targets, chosen by a byte, and a check that what a reader
// left behind is a well-formed host array.
#pragma once

#include <cstdint>

#include "codec/array_layout.h"
#include "codec/value_stream.h"
#include "testing/host_arrays.h"

namespace varstore::fuzzing {

inline uint8_t ArrayTypeFromByte(uint8_t b) { return uint8_t(kTypeArray2D + b % 10); }

// An array of the type with a few elements already in it, so that reading replaces them.
inline HostArray DestinationArray(uint8_t type, uint8_t width, uint8_t rowByte) {
  using namespace varstore::testing;
  int32_t w = width % 40 + 1;
  if (type == kTypeArray2D) {
    uint8_t rowType = uint8_t(kTypeRealArray + rowByte % 9);
    HostArray a = NewArray(kTypeArray2D, 1);
    SetRow(a, 0, DestinationArray(rowType, width, 0));
    SetRow(a, 1, DestinationArray(rowType, width, 0));
    return a;
  }
  HostArray a = NewArray(type, 2, w);
  if (type == kTypeTextArray) SetText(a, 1, "old");
  if (type == kTypePictureArray) SetPicture(a, 2, "old picture");
  return a;
}

// What a reader leaves must describe its own blocks exactly.
inline void CheckArray(const HostArray& a) {
  if (ArrayItemSize(a) < 0) __builtin_trap();
  if (a.current < 0 || a.current > a.count) __builtin_trap();
}

}  // namespace varstore::fuzzing
