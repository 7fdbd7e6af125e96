// Host arrays and variables: element layouts, data blocks, and arrays read and written by name.
//
// Data blocks hold count + 1 elements (element 0 is a scratch element):
//   13 rows (a 12-byte HostArray each), 14 reals (8-byte doubles), 15 integers (2 bytes),
//   16 longints (4), 17 dates (6), 18 texts (a 6-byte TextValue, each owning its block),
//   19 pictures (a 4-byte BlockHandle, each owning its picture), 21 strings (a 16-bit element
//   width w, then count + 1 Pascal strings of w bytes), 22 Booleans (element i is bit i mod 8,
//   from the least significant, of byte i div 8).
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace well {

// Byte size of the data of n + 1 elements; 0 for any other type and for negative counts.
int32_t HostArrayDataSize(uint8_t type, int32_t n, int32_t width);
// A zero-filled data block of that size; 0 when the size is 0 or memory is short. A string
// array's block starts with its width.
BlockHandle NewHostArrayData(uint8_t type, int32_t n, int32_t width);

// Host service 19; the record receives the variable (type 5 when there is none).
int16_t GetHostVariableByName(const uint8_t* name, VariableRecord* out);
// The array type of the named variable and its count, or 5 and -1 when it is no array.
uint8_t LookUpHostArrayByName(const uint8_t* name, int32_t* count);
// Host service 20 with a new HostArray {type, count, data, 0}; -1 without calling the host for
// a type that is no array. After success the data block belongs to the host.
int16_t SetHostArrayByName(const uint8_t* name, uint8_t type, int16_t count, BlockHandle data);

// Frees the elements' blocks (texts, pictures, rows), shrinks the data to element 0 alone and
// zeroes it (a string array keeps its width); count and current element 0. An array of count 0
// or less is left as it is.
void ClearHostArray(HostArray* array);
// Clears, then gives the array a new zeroed block of n + 1 elements (a string array keeps its
// width). -108 when memory is short (the array stays cleared); -50 for a type other than
// 14..19, 21, 22 or a negative n.
LayerError ResizeHostArray(HostArray* array, int32_t n);

// Element i of a text array (its first 255 characters) or a string array (with its length byte)
// as a PascalString. The named form looks the array up (host service 19) and does nothing when
// there is none, it is empty or i is above its count; the record form reads an array parameter.
// Both read only what the data block holds, and leave out unchanged for other array types.
void PascalFromNamedArrayElement(const uint8_t* name, int32_t i, uint8_t* out);
void PascalFromArrayElement(const HostArray* array, int32_t i, uint8_t* out);

}  // namespace well
