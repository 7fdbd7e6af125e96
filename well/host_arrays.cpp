// Host arrays and variables.
#include "well/host_arrays.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "well/host_entry.h"
#include "well/text_values.h"

namespace well {

namespace {

// Types 13 to 19 are contiguous; 21 and 22 stand apart, so 20 is no array.
bool isArrayType(uint8_t type) {
  return (type >= kTypeArray2D && type <= kTypePictureArray) || type == kTypeStringArray ||
         type == kTypeBooleanArray;
}

// Strings and Booleans give 0 here: a string's width is stored in its block and Booleans are
// packed as bits, so callers size both separately.
int32_t elementSize(uint8_t type) {
  switch (type) {
    case kTypeArray2D: return 12;
    case kTypeRealArray: return 8;
    case kTypeIntegerArray: return 2;
    case kTypeLongintArray:
    case kTypePictureArray: return 4;
    case kTypeDateArray:
    case kTypeTextArray: return 6;
    default: return 0;
  }
}

// Copied bytewise because a text element's handle sits 2 bytes into a 6-byte element and may be
// unaligned.
uint32_t readHandle(const uint8_t* p) {
  uint32_t h;
  std::memcpy(&h, p, 4);
  return h;
}

// A block too short for the width word counts as width 0, which ResizeHostArray and
// PascalFromArrayElement refuse.
int32_t stringWidth(BlockHandle data) {
  if (GetRelocatableBlockSize(data) < 2) return 0;
  int16_t w;
  std::memcpy(&w, BlockData(data), 2);
  return w;
}

// Frees the blocks that the elements 0..count own, reading no further than the block goes.
void freeElementBlocks(const HostArray* array) {
  uint8_t type = array->type;
  // Elements of other types own no blocks. Leaving here also keeps each from being 0 in the
  // divisions below.
  if (type != kTypeTextArray && type != kTypePictureArray && type != kTypeArray2D) return;
  int32_t size = GetRelocatableBlockSize(array->data);
  int32_t each = elementSize(type);
  // The smaller of count + 1 and what fits: count 5 in a 24-byte text block gives 4, not 6. The
  // 64-bit sum cannot overflow.
  int64_t last = int64_t(array->count) + 1 < size / each ? int64_t(array->count) + 1 : size / each;
  for (int32_t i = 0; i < last; ++i) {
    // The address is taken again on each pass, since the blocks are relocatable and the body frees
    // others.
    const uint8_t* e = static_cast<const uint8_t*>(BlockData(array->data)) + i * each;
    if (type == kTypeArray2D) {  // a row: an array of its own
      HostArray row;
      std::memcpy(&row, e, sizeof row);
      // Works on a copy of the row and recurses to free what its elements own. The row's data
      // block goes afterwards, because clearing only shrinks it.
      ClearHostArray(&row);
      FreeRelocatableBlock(row.data);
    } else {
      // A text's handle follows its 2-byte length; a picture element is the handle itself.
      FreeRelocatableBlock(readHandle(e + (type == kTypeTextArray ? 2 : 0)));
    }
  }
}

}  // namespace

// Sizes are computed in 64 bits and one above 0x7FFFFFFF gives 0, so NewHostArrayData refuses it.
// With n = 3, strings of width 10 take 10 * 4 + 2 = 42 bytes, longints 16 and Booleans 4 / 8 + 2 =
// 2.
int32_t HostArrayDataSize(uint8_t type, int32_t n, int32_t width) {
  if (n < 0) return 0;
  int64_t elements = int64_t(n) + 1, size = 0;
  if (type == kTypeStringArray)
    size = width > 0 ? int64_t(width) * elements + 2 : 0;
  else if (type == kTypeBooleanArray)
    size = elements / 8 + 2;
  else
    size = int64_t(elementSize(type)) * elements;
  return size > 0x7FFFFFFF ? 0 : int32_t(size);
}

BlockHandle NewHostArrayData(uint8_t type, int32_t n, int32_t width) {
  int32_t size = HostArrayDataSize(type, n, width);
  if (size == 0) return 0;
  BlockHandle h = AllocZeroedRelocatableBlock(size);
  if (h && type == kTypeStringArray) {
    int16_t w = int16_t(width);
    std::memcpy(BlockData(h), &w, 2);
  }
  return h;
}

// The record is zeroed and marked undefined before the call, so it holds a defined type even if
// the host writes nothing to it.
int16_t GetHostVariableByName(const uint8_t* name, VariableRecord* out) {
  ServiceBlock block{};
  std::memcpy(block.name, name, size_t(name[0]) + 1);
  std::memset(out, 0, sizeof *out);
  out->type = kTypeUndefined;
  block.pointer = out;
  return CallHostService(kServiceGetVariable, &block);
}

uint8_t LookUpHostArrayByName(const uint8_t* name, int32_t* count) {
  VariableRecord v;
  // A count of 0 means an empty array; -1 is kept for a failed call or a variable that is no
  // array.
  if (GetHostVariableByName(name, &v) == kHostNoError && isArrayType(v.type)) {
    *count = v.value.array.count;
    return v.type;
  }
  *count = -1;
  return kTypeUndefined;
}

int16_t SetHostArrayByName(const uint8_t* name, uint8_t type, int16_t count, BlockHandle data) {
  if (!isArrayType(type)) return -1;
  VariableRecord v{};
  v.type = type;
  v.value.array.count = count;
  v.value.array.data = data;
  v.value.array.current = 0;
  ServiceBlock block{};
  std::memcpy(block.name, name, size_t(name[0]) + 1);
  block.pointer = &v;
  block.setFlag = 1;
  return CallHostService(kServiceSetVariable, &block);
}

void ClearHostArray(HostArray* array) {
  if (array->count < 1) return;
  // Must come before the shrink, which discards the handles of elements 1 and up.
  freeElementBlocks(array);
  uint8_t type = array->type;
  // The bytes of element 0: 12 for strings of width 10 (width word and one slot), 6 for a text.
  int32_t keep = type == kTypeStringArray ? stringWidth(array->data) + 2
                 : type == kTypeBooleanArray ? 2
                                             : elementSize(type);
  if (keep > 0 && ResizeRelocatableBlock(array->data, keep) == kNoErr) {
    uint8_t* p = static_cast<uint8_t*>(BlockData(array->data));
    int32_t skip = type == kTypeStringArray ? 2 : 0;  // the width word stays
    std::memset(p + skip, 0, size_t(keep - skip));
  }
  array->count = 0;
  array->current = 0;
}

LayerError ResizeHostArray(HostArray* array, int32_t n) {
  uint8_t type = array->type;
  if (n < 0 || !isArrayType(type) || type == kTypeArray2D) return kErrParam;
  // Read while the old block still exists; the new block is stamped with it.
  int32_t width = type == kTypeStringArray ? stringWidth(array->data) : 0;
  if (type == kTypeStringArray && width <= 0) return kErrParam;  // no width to keep
  ClearHostArray(array);
  // Allocated before the old block is freed, so on failure the array still owns its cleared block.
  BlockHandle fresh = NewHostArrayData(type, n, width);
  if (!fresh) return kErrMemory;
  FreeRelocatableBlock(array->data);
  array->data = fresh;
  array->count = n;
  array->current = 0;
  return kNoErr;
}

// out needs room for 256 bytes. An index outside the block returns without touching it, so callers
// should give out a value first.
void PascalFromArrayElement(const HostArray* array, int32_t i, uint8_t* out) {
  if (i < 0) return;
  int32_t size = GetRelocatableBlockSize(array->data);
  if (array->type == kTypeTextArray) {
    // Element 2 needs 18 bytes; the product is 64-bit so a large i cannot wrap past the test.
    if (int64_t(i) * 6 + 6 > size) return;
    TextValue t;
    std::memcpy(&t, static_cast<const uint8_t*>(BlockData(array->data)) + i * 6, sizeof t);
    PascalFromTextValue(&t, out);
  } else if (array->type == kTypeStringArray) {
    int32_t width = stringWidth(array->data);
    // The whole slot must fit: width 10 and i = 3 need 2 + 30 + 10 = 42 bytes.
    if (width < 1 || 2 + int64_t(i) * width + width > size) return;
    // Held to the end of this branch, because slot points into the block.
    BlockLock lock(array->data);
    const uint8_t* slot = lock.bytes() + 2 + i * width;
    int n = slot[0] < width ? slot[0] : width - 1;  // a length byte never reads past its slot
    std::memcpy(out + 1, slot + 1, size_t(n));
    out[0] = uint8_t(n);
  }
}

void PascalFromNamedArrayElement(const uint8_t* name, int32_t i, uint8_t* out) {
  VariableRecord v;
  if (GetHostVariableByName(name, &v) != kHostNoError) return;
  const HostArray* array = ArrayOfVariable(&v);
  // i equal to the count is valid, as elements run from 0 to count; a negative i is turned away by
  // PascalFromArrayElement.
  if (!isArrayType(v.type) || array->count < 1 || i > array->count) return;
  PascalFromArrayElement(array, i, out);
}

}  // namespace well
