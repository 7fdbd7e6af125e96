// How host array data blocks are laid out, as the codec reads and writes them, and the operations
// that free their element blocks and empty them.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace varstore {

bool IsArrayType(uint8_t type);
// Bytes per element of the fixed-size array types (13..17, 19, 20 and text's 6-byte cells); 0 for
// strings and Booleans, whose blocks are laid out otherwise.
int32_t ArrayElementSize(uint8_t type);
// Bytes of a data block holding n + 1 elements (string arrays: the width word and the slots;
// Booleans: the host's (n + 1) div 8 + 2 bytes, which hold the packed bits with room to spare).
int64_t ArrayBlockSize(uint8_t type, int64_t n, int32_t width);
// Bytes of the packed bits of n + 1 Boolean elements as the stream carries them.
inline int64_t BooleanStreamBytes(int64_t n) { return (n + 1 + 7) / 8; }
// The 16-bit slot width at the start of a string array's block; 0 when the block is missing.
int32_t StringArrayWidth(BlockHandle data);

// Payload bytes of an array's elements; -1 when the array's blocks do not hold what it claims.
int64_t ArrayItemSize(const HostArray& array);

// Frees the text and picture blocks the array owns (also in every row of a two-dimensional
// array), leaving those elements empty.
void DisposeArrayElementHandles(HostArray* array);
// Count 0, current 0, data reduced to element 0. A two-dimensional array keeps one row record of
// code rowCode, emptied the same way (width: the string width of that row).
// Returns a memory status.
int16_t EmptyArray(HostArray* array, uint8_t rowCode, int32_t rowWidth);

// A picture element of 0 or 2 holds no picture.
inline bool IsPictureHandle(BlockHandle h) { return h != 0 && h != 2; }

}  // namespace varstore
