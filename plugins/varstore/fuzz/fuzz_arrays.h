// Destination arrays for the fuzz targets, chosen by a byte, and a check that what a reader
// left behind is a well-formed host array.
#pragma once

#include <cstdint>

#include "codec/array_layout.h"
#include "codec/item_commands.h"
#include "codec/value_stream.h"
#include "host/mantlet/memory.h"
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

// The storage a store's read command gives its result to, one of each kind: the destination
// array (the command's second parameter) chosen by a byte, and the result cell. Whatever the
// command left is checked and freed with it.
struct ReadDestinations {
  HostArray array;
  double real = 0;
  DateValue date{};
  uint8_t string[256] = {0};
  TextValue text{0, 0};
  ResultCell result{};
  int32_t command;

  // `itemCommand` is the store's selector less its number for the first value command.
  ReadDestinations(int32_t itemCommand, uint8_t arrayByte)
      : array(DestinationArray(ArrayTypeFromByte(arrayByte), arrayByte, uint8_t(arrayByte >> 4))),
        command(itemCommand) {
    if (command == kItemReadReal) result.address = &real;
    if (command == kItemReadDate) result.address = &date;
    if (command == kItemReadString) result.address = string;
    if (command == kItemReadText) result.address = &text;
  }
  ~ReadDestinations() {
    CheckArray(array);
    if (command == kItemReadPicture || command == kItemReadBlock)
      FreeRelocatableBlock(BlockHandle(result.value));
    FreeRelocatableBlock(text.handle);
    testing::FreeArray(array);
  }
  ReadDestinations(const ReadDestinations&) = delete;
  ReadDestinations& operator=(const ReadDestinations&) = delete;
};

}  // namespace varstore::fuzzing
