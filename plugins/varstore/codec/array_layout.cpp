/*
 * Works out how many bytes arrays take in memory and in a stream, and releases or resets what they
 * own. The size check recomputes everything from the blocks themselves and answers -1 when a
 * record claims more than its blocks hold, so a writer can call it before touching the elements.
 * Emptying first disposes of the handles stored in the elements, then shrinks the block to element
 * 0. Two-dimensional arrays go through the same steps row by row, each row being an array record
 * inside the outer block.
 */
#include "codec/array_layout.h"

#include <algorithm>
#include <cstring>

#include "codec/value_stream.h"
#include "host/mantlet/memory.h"

namespace varstore {

namespace {

constexpr int32_t kRowRecordSize = 12;

int32_t BlockSize(BlockHandle h) { return IsValidBlock(h) ? GetRelocatableBlockSize(h) : 0; }

// Elements 0..count that the block really holds; a damaged record never makes us walk past it.
int64_t HeldElements(const HostArray& a, int32_t elementSize) {
  int32_t count = a.count;  // a packed field: no reference to it
  int64_t n = int64_t(count < 0 ? 0 : count) + 1;
  // The division drops a partial last element: a count of 4 claims 5 texts, but an 18-byte block
  // holds 18 / 6 = 3, so 3 is returned. An invalid block gives 0.
  return std::min<int64_t>(n, BlockSize(a.data) / elementSize);
}

// The result is a copy, so a changed row must go back through StoreRow.
HostArray LoadRow(const uint8_t* p) {
  HostArray r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

void StoreRow(uint8_t* p, const HostArray& r) { std::memcpy(p, &r, sizeof r); }

}  // namespace

// This range test relies on the array type codes lying together between these two.
bool IsArrayType(uint8_t type) { return type >= kTypeArray2D && type <= kTypeBooleanArray; }

int32_t ArrayElementSize(uint8_t type) {
  switch (type) {
    case kTypeArray2D: return kRowRecordSize;
    case kTypeRealArray: return kHostRealSize;
    case kTypeIntegerArray: return 2;
    case kTypeLongintArray: return 4;
    case kTypeDateArray: return 6;
    case kTypeTextArray: return 6;
    case kTypePictureArray: return 4;
    case kTypePointerArray: return kPointerElementSize;
    default: return 0;
  }
}

// Here n is the highest element index, not the number of elements. Strings have a 2-byte width in
// front: n = 4 and width 10 give 2 + 5 * 10 = 52. Booleans are packed eight to a byte: n = 7 gives
// 8 / 8 + 2 = 3.
int64_t ArrayBlockSize(uint8_t type, int64_t n, int32_t width) {
  if (type == kTypeStringArray) return 2 + (n + 1) * width;
  if (type == kTypeBooleanArray) return (n + 1) / 8 + 2;
  return (n + 1) * ArrayElementSize(type);
}

int32_t StringArrayWidth(BlockHandle data) {
  if (BlockSize(data) < 2) return 0;
  uint16_t w;
  std::memcpy(&w, BlockData(data), 2);
  return w;
}

// Counts element bytes only, without any array head, so WriteArrayItem adds the heads itself when
// it reserves space. For rows too, one bad block makes the whole result -1.
int64_t ArrayItemSize(const HostArray& a) {
  if (!IsArrayType(a.type) || a.count < 0 || !IsValidBlock(a.data)) return -1;
  int64_t n = int64_t(a.count) + 1;
  int64_t have = GetRelocatableBlockSize(a.data);
  switch (a.type) {
    case kTypeStringArray: {
      int32_t w = StringArrayWidth(a.data);
      if (w < 1 || have < 2 + n * w) return -1;
      return 2 + n * w;
    }
    case kTypeBooleanArray:
      return have < BooleanStreamBytes(a.count) ? -1 : BooleanStreamBytes(a.count);
    case kTypeTextArray: {
      if (have < n * 6) return -1;
      int64_t total = 0;
      BlockLock lock(a.data);
      for (int64_t i = 0; i < n; ++i) {
        TextValue t;
        std::memcpy(&t, lock.bytes() + i * 6, 6);
        if (t.length < 0) return -1;
        // The handle matters only when there are characters to read from it; an empty text passes
        // with any handle.
        if (t.length > 0 && BlockSize(t.handle) < t.length) return -1;
        // Each text is a 2-byte length and its characters, so lengths 3 and 0 add up to 5 + 2 = 7.
        total += 2 + t.length;
      }
      return total;
    }
    case kTypePictureArray: {
      if (have < n * 4) return -1;
      int64_t total = 0;
      BlockLock lock(a.data);
      for (int64_t i = 0; i < n; ++i) {
        BlockHandle p;
        std::memcpy(&p, lock.bytes() + i * 4, 4);
        if (IsPictureHandle(p) && !IsValidBlock(p)) return -1;
        // An element without a picture still takes its 4-byte size field.
        total += 4 + (IsPictureHandle(p) ? GetRelocatableBlockSize(p) : 0);
      }
      return total;
    }
    case kTypeArray2D: {
      if (have < n * kRowRecordSize) return -1;
      int64_t total = 0;
      for (int64_t i = 0; i < n; ++i) {
        HostArray row = LoadRow(static_cast<uint8_t*>(BlockData(a.data)) + i * kRowRecordSize);
        // Refusing nested two-dimensional rows also keeps the recursion one level deep.
        if (row.type == kTypeArray2D) return -1;
        int64_t s = ArrayItemSize(row);
        if (s < 0) return -1;
        total += s;
      }
      return total;
    }
    default: {
      int64_t need = n * ArrayElementSize(a.type);
      return have < need ? -1 : need;
    }
  }
}

// Frees what the elements refer to but keeps the array's own block and its count. Slots are zeroed
// after freeing, so a second call finds nothing to free twice. Rows keep their data blocks, which
// ReadRows can then reuse.
void DisposeArrayElementHandles(HostArray* a) {
  if (a->type == kTypeTextArray) {
    int64_t n = HeldElements(*a, 6);
    auto* p = static_cast<uint8_t*>(BlockData(a->data));
    for (int64_t i = 0; i < n; ++i) {
      TextValue t;
      std::memcpy(&t, p + i * 6, 6);
      if (t.handle && IsValidBlock(t.handle)) FreeRelocatableBlock(t.handle);
      t = TextValue{0, 0};
      std::memcpy(p + i * 6, &t, 6);
    }
  } else if (a->type == kTypePictureArray) {
    int64_t n = HeldElements(*a, 4);
    auto* p = static_cast<uint8_t*>(BlockData(a->data));
    for (int64_t i = 0; i < n; ++i) {
      BlockHandle h;
      std::memcpy(&h, p + i * 4, 4);
      if (IsPictureHandle(h) && IsValidBlock(h)) FreePicture(h);
      h = 0;
      std::memcpy(p + i * 4, &h, 4);
    }
  } else if (a->type == kTypeArray2D) {
    int64_t n = HeldElements(*a, kRowRecordSize);
    for (int64_t i = 0; i < n; ++i) {
      // The row's own blocks are freed through the layer; the row block itself does not move.
      auto* p = static_cast<uint8_t*>(BlockData(a->data)) + i * kRowRecordSize;
      HostArray row = LoadRow(p);
      if (row.type == kTypeArray2D) continue;  // a row is never itself two-dimensional
      DisposeArrayElementHandles(&row);
      StoreRow(p, row);
    }
  }
}

namespace {

// Reduces a one-dimensional array's block to its element 0, emptied.
int16_t EmptyRowData(HostArray* a, int32_t width) {
  int64_t size;
  if (a->type == kTypeStringArray) {
    // A slot needs its length byte and at least one character, so the smallest string block is 2 +
    // 2 = 4 bytes.
    if (width < 2) width = 2;
    size = 2 + width;
  } else {
    size = ArrayBlockSize(a->type, 0, width);
  }
  if (!IsValidBlock(a->data)) {
    a->data = AllocZeroedRelocatableBlock(int32_t(size));
    if (!a->data) return LastMemoryError();
  } else {
    LayerError e = ResizeRelocatableBlock(a->data, int32_t(size));
    if (e) return e;
    std::memset(BlockData(a->data), 0, size);
  }
  int16_t status = 0;
  auto* p = static_cast<uint8_t*>(BlockData(a->data));
  if (a->type == kTypeStringArray) {
    uint16_t w = uint16_t(width);
    std::memcpy(p, &w, 2);
  } else if (a->type == kTypeTextArray) {
    // An empty text still has its block.
    TextValue t{0, AllocRelocatableBlock(0)};
    if (!t.handle) status = LastMemoryError();
    // The address is fetched again because p was taken before the allocation above. If that
    // failed, a zero handle with length 0 is stored.
    std::memcpy(BlockData(a->data), &t, 6);
  }
  return status;
}

}  // namespace

int16_t EmptyArray(HostArray* a, uint8_t rowCode, int32_t rowWidth) {
  // This must come before the count is cleared, because the count decides how many elements are
  // visited.
  DisposeArrayElementHandles(a);
  a->count = 0;
  a->current = 0;
  if (a->type != kTypeArray2D) {
    int32_t width = a->type == kTypeStringArray ? StringArrayWidth(a->data) : 0;
    // A block too small to hold a width falls back on the caller's.
    if (a->type == kTypeStringArray && width == 0) width = rowWidth;
    return EmptyRowData(a, width);
  }
  // Rows past the first give their blocks back; row 0 stays, of code rowCode, emptied.
  HostArray row0{};
  if (IsValidBlock(a->data)) {
    // The number of rows comes from the block size, as the count is already 0 here.
    int64_t n = BlockSize(a->data) / kRowRecordSize;
    for (int64_t i = 0; i < n; ++i) {
      HostArray row = LoadRow(static_cast<uint8_t*>(BlockData(a->data)) + i * kRowRecordSize);
      if (i == 0) {
        row0 = row;
      } else if (row.data && IsValidBlock(row.data)) {
        FreeRelocatableBlock(row.data);
      }
    }
    LayerError e = ResizeRelocatableBlock(a->data, kRowRecordSize);
    if (e) return e;
  } else {
    a->data = AllocZeroedRelocatableBlock(kRowRecordSize);
    if (!a->data) return LastMemoryError();
  }
  int16_t status = 0;
  if (IsArrayType(rowCode) && rowCode != kTypeArray2D) {
    // A block laid out for another type is not reused; clearing the handle makes EmptyRowData
    // allocate a new one.
    if (row0.type != rowCode && row0.data && IsValidBlock(row0.data)) {
      FreeRelocatableBlock(row0.data);
      row0.data = 0;
    }
    row0.type = rowCode;
    row0.spare = 0;
    row0.count = 0;
    row0.current = 0;
    status = EmptyRowData(&row0, rowWidth);
  } else {
    if (row0.data && IsValidBlock(row0.data)) FreeRelocatableBlock(row0.data);
    row0 = HostArray{rowCode, 0, 0, 0, 0};
  }
  // Row 0 is stored even when emptying it failed, so the outer block never keeps the handle of a
  // block freed above.
  StoreRow(static_cast<uint8_t*>(BlockData(a->data)), row0);
  return status;
}

}  // namespace varstore
