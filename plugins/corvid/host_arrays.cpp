// Host arrays edited in place, for the commands that answer lists. Counts change only after the
// data block has taken its new size, so a memory failure leaves a usable array.
#include <cstring>

#include "host/mantlet/memory.h"
#include "plugins/corvid/host_entry.h"

namespace corvid {

namespace {

// Reads, writes and resizes the host's arrays inside the relocatable blocks that hold them. The
// element size comes from ArrayElementSize or a fixed record size, and element() turns it into a
// pointer checked against both count and block size. Element 0 exists besides elements 1 to count,
// so a block holds count + 1 elements. ResizeTwoDimArray treats its array as a list of HostArray
// records and calls ResizeHostArray first on that list, then on each row.
constexpr int32_t kStringHeader = 2;  // a string array's data starts with its element size

int16_t stringElementSize(BlockHandle data) {
  if (GetRelocatableBlockSize(data) < kStringHeader) return 0;
  int16_t size;
  memcpy(&size, BlockData(data), 2);
  return size;
}

int32_t headerOf(const HostArray* array) { return array->type == kTypeStringArray ? kStringHeader : 0; }

// Index 0 and index count are both valid. In a string array of 21-byte elements, index 3 starts at
// 2 + 3 * 21 = 65 and needs a block of 86 bytes; a shorter one gives null even if count allows the
// index.
uint8_t* element(const HostArray* array, int32_t index, int32_t size) {
  int32_t at = headerOf(array) + index * size;
  if (index < 0 || index > array->count || at + size > GetRelocatableBlockSize(array->data))
    return nullptr;
  return static_cast<uint8_t*>(BlockData(array->data)) + at;
}

// Frees the texts before the block that holds their handles. The cleared data handle reaches the
// outer array only when the caller writes the row back.
void freeRow(HostArray* row) {
  if (row->type == kTypeTextArray) {
    for (int32_t i = 0; i <= row->count; i++) {
      uint8_t* e = element(row, i, 6);
      if (!e) break;
      TextValue t;
      memcpy(&t, e, 6);
      FreeRelocatableBlock(t.handle);
    }
  }
  FreeRelocatableBlock(row->data);
  row->data = 0;
}

}  // namespace

int32_t ArrayElementSize(const HostArray* array) {
  switch (array->type) {
    case kTypeArray2D: return int32_t(sizeof(HostArray));
    case kTypeRealArray: return 8;  // host reals are 8-byte doubles here
    case kTypeIntegerArray: return 2;
    case kTypeLongintArray: return 4;
    case kTypeDateArray: return int32_t(sizeof(DateValue));
    case kTypeTextArray: return int32_t(sizeof(TextValue));
    case kTypeStringArray: return stringElementSize(array->data);
    default: return 0;
  }
}

void GetArrayText(int32_t index, uint8_t* out, int32_t maximum, const HostArray* array) {
  out[0] = 0;
  if (maximum > 255) maximum = 255;
  int32_t size = ArrayElementSize(array);
  if (size <= 0) return;
  BlockLock lock(array->data);
  uint8_t* e = element(array, index, size);
  if (!e) return;
  if (array->type == kTypeStringArray) {
    // A length byte too large for the element is cut to size - 1, the room after that byte.
    int32_t n = e[0] < size ? e[0] : size - 1;
    if (n > maximum) n = maximum;
    memcpy(out + 1, e + 1, size_t(n));
    out[0] = uint8_t(n);
  } else if (array->type == kTypeTextArray) {
    TextValue t;
    memcpy(&t, e, 6);
    if (t.length <= 0 || !t.handle) return;
    int32_t n = t.length < maximum ? t.length : maximum;
    if (n > GetRelocatableBlockSize(t.handle)) n = GetRelocatableBlockSize(t.handle);
    memcpy(out + 1, BlockData(t.handle), size_t(n));
    out[0] = uint8_t(n);
  }
}

Status SetArrayText(int32_t index, const uint8_t* bytes, int32_t length, HostArray* array) {
  int32_t size = ArrayElementSize(array);
  if (size <= 0 || (array->type != kTypeStringArray && array->type != kTypeTextArray)) return 0;
  // e points into this block and is written after the text's own block is resized or allocated, so
  // the lock lasts to the end.
  BlockLock lock(array->data);
  uint8_t* e = element(array, index, size);
  if (!e) return kErrParam;
  if (array->type == kTypeStringArray) {
    int32_t n = length < size - 1 ? length : size - 1;
    if (n > 255) n = 255;
    e[0] = uint8_t(n);
    memcpy(e + 1, bytes, size_t(n));
    return 0;
  }
  TextValue t;
  memcpy(&t, e, 6);
  int32_t n = length % 32768;
  if (t.handle) {
    if (LayerError err = ResizeRelocatableBlock(t.handle, n)) return err;
  } else {
    t.handle = AllocRelocatableBlock(n);
    if (!t.handle) return MemoryStatus();
  }
  if (n) memcpy(BlockData(t.handle), bytes, size_t(n));
  t.length = int16_t(n);
  memcpy(e, &t, 6);
  return 0;
}

Status ResizeHostArray(int32_t count, HostArray* array) {
  if (count < 0) return kErrParam;
  if (count == array->count) return 0;
  int32_t size = ArrayElementSize(array);
  if (size <= 0) return StatusBadArrayType;  // no known element size: left alone
  // Texts past the new end are freed while the old count still lets element() reach them. Clearing
  // each record keeps a failed resize from leaving freed handles in the array.
  if (count < array->count && array->type == kTypeTextArray) {
    BlockLock lock(array->data);
    for (int32_t i = count + 1; i <= array->count; i++) {
      uint8_t* e = element(array, i, size);
      if (!e) break;
      TextValue t;
      memcpy(&t, e, 6);
      FreeRelocatableBlock(t.handle);
      t.handle = 0;
      t.length = 0;
      memcpy(e, &t, 6);
    }
  }
  int32_t oldBytes = GetRelocatableBlockSize(array->data);
  // Element 0 counts too: 10 longints take 11 * 4 = 44 bytes.
  int32_t newBytes = headerOf(array) + (count + 1) * size;
  if (LayerError err = ResizeRelocatableBlock(array->data, newBytes)) return err;
  if (newBytes > oldBytes)
    memset(static_cast<uint8_t*>(BlockData(array->data)) + oldBytes, 0, size_t(newBytes - oldBytes));
  array->count = count;
  return 0;
}

uint8_t TwoDimRowType(const HostArray* array) {
  if (array->type != kTypeArray2D) return 0;
  BlockLock lock(array->data);
  uint8_t* e = element(array, 0, int32_t(sizeof(HostArray)));
  return e ? e[0] : 0;
}

// Row 0 is the model for new rows and is not itself resized to columns. Dropped rows are freed
// here, since ResizeHostArray frees the texts of a text array but not the blocks of rows.
Status ResizeTwoDimArray(int32_t rows, int32_t columns, HostArray* array) {
  if (array->type != kTypeArray2D) return StatusBadArrayType;
  const int32_t rowSize = int32_t(sizeof(HostArray));
  HostArray model{};
  {
    BlockLock lock(array->data);
    uint8_t* e = element(array, 0, rowSize);
    if (!e) return kErrParam;
    memcpy(&model, e, sizeof model);
  }
  for (int32_t i = rows + 1; i <= array->count; i++) {
    BlockLock lock(array->data);
    uint8_t* e = element(array, i, rowSize);
    if (!e) break;
    HostArray row;
    memcpy(&row, e, sizeof row);
    freeRow(&row);
    memcpy(e, &row, sizeof row);
  }
  int32_t oldCount = array->count;
  if (Status s = ResizeHostArray(rows, array)) return s;
  for (int32_t i = 1; i <= rows; i++) {
    HostArray row;
    {
      BlockLock lock(array->data);
      memcpy(&row, element(array, i, rowSize), sizeof row);
    }
    if (i > oldCount || !row.data) {
      // A new row: the type of row 0, one zeroed element, and for strings the element size.
      row = HostArray{};
      row.type = model.type;
      int32_t elementSize = model.type == kTypeStringArray ? stringElementSize(model.data)
                                                           : ArrayElementSize(&model);
      int32_t header = model.type == kTypeStringArray ? kStringHeader : 0;
      // One element is what a count of 0 needs. A string row of size 21 starts with 2 + 21 = 23
      // bytes, and 5 columns take it to 2 + 6 * 21 = 128.
      row.data = AllocZeroedRelocatableBlock(header + elementSize);
      if (!row.data) return MemoryStatus();
      if (header) {
        int16_t es = int16_t(elementSize);
        memcpy(BlockData(row.data), &es, 2);
      }
    }
    Status s = ResizeHostArray(columns, &row);
    {
      BlockLock lock(array->data);
      // Stored before the status is checked: the row may own a block allocated just above, whose
      // handle an early return would lose.
      memcpy(element(array, i, rowSize), &row, sizeof row);
    }
    if (s) return s;
  }
  return 0;
}

}  // namespace corvid

namespace corvid {
// Callers return this after a null handle, so it must not be 0, which reads as success.
Status MemoryStatus() {
  LayerError e = LastMemoryError();
  return e ? e : Status(StatusMemory);
}
}  // namespace corvid
