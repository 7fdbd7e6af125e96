// Array items: a head (type byte, current element, count N) and the elements 0 to N. A
// two-dimensional array is its N + 1 rows, each a complete array item of its own.
#include <algorithm>
#include <cstring>

#include "codec/array_layout.h"
#include "codec/byte_order.h"
#include "codec/extended_real.h"
#include "codec/item_io.h"
#include "codec/value_stream.h"
#include "host/mantlet/memory.h"

namespace varstore {

namespace {

constexpr int32_t kRowRecordSize = 12;
constexpr int32_t kArrayHeadSize = 7;  // type byte, 16-bit current element, 32-bit count
constexpr int64_t kMaxBlockBytes = 0x40000000;

HostArray LoadRow(BlockHandle rows, int64_t i) {
  HostArray r;
  std::memcpy(&r, static_cast<uint8_t*>(BlockData(rows)) + i * kRowRecordSize, sizeof r);
  return r;
}

void StoreRow(BlockHandle rows, int64_t i, const HostArray& r) {
  std::memcpy(static_cast<uint8_t*>(BlockData(rows)) + i * kRowRecordSize, &r, sizeof r);
}

// ---------------------------------------------------------------------------------------------
// Writing

int16_t WriteArrayHead(ValueCodec& c, const HostArray& a) {
  int16_t e = WriteTypeByte(c, a.type);
  if (!e) e = WriteShortField(c, uint16_t(a.current));
  if (!e) e = WriteLongField(c, uint32_t(a.count));
  return e;
}

// Elements 0..N of a one-dimensional array whose blocks ArrayItemSize has vouched for.
int16_t WriteArrayElements(ValueCodec& c, const HostArray& a) {
  int64_t n = int64_t(a.count) + 1;
  BlockLock lock(a.data);
  const uint8_t* p = lock.bytes();
  StreamTransport& t = *c.transport;
  switch (a.type) {
    case kTypeStringArray:
      return t.WriteStreamBytes(int32_t(2 + n * StringArrayWidth(a.data)), p);
    case kTypeBooleanArray:
      return t.WriteStreamBytes(int32_t(BooleanStreamBytes(a.count)), p);
    case kTypeTextArray: {
      int16_t e = 0;
      t.ResetTransferBuffer();
      for (int64_t i = 0; i < n && !e; ++i) {
        TextValue v;
        std::memcpy(&v, p + i * 6, 6);
        uint8_t len[2];
        StoreU16(len, uint16_t(v.length));
        e = t.WriteBufferedBytes(2, len);
        if (!e && v.length > 0) {
          BlockLock chars(v.handle);
          e = t.WriteBufferedBytes(v.length, chars.bytes());
        }
      }
      int16_t f = t.FlushTransferBuffer();
      return e ? e : f;
    }
    case kTypePictureArray: {
      int16_t e = 0;
      t.ResetTransferBuffer();
      for (int64_t i = 0; i < n && !e; ++i) {
        BlockHandle h;
        std::memcpy(&h, p + i * 4, 4);
        int32_t size = IsPictureHandle(h) ? GetRelocatableBlockSize(h) : 0;
        uint8_t field[4];
        StoreU32(field, uint32_t(size));
        e = t.WriteBufferedBytes(4, field);
        if (!e && size > 0) {
          BlockLock pic(h);
          e = t.WriteBufferedBytes(size, pic.bytes());
        }
      }
      int16_t f = t.FlushTransferBuffer();
      return e ? e : f;
    }
    default:
      // Real elements are the host's doubles, whatever slack the block may have beyond them.
      return t.WriteStreamBytes(int32_t(n * ArrayElementSize(a.type)), p);
  }
}

}  // namespace

int16_t WriteArrayItem(ValueCodec& c, const HostArray& a) {
  // Nothing is written from an array whose blocks do not hold what its record claims.
  if (!IsArrayType(a.type)) return kStatusBadItem;
  if (!IsValidBlock(a.data)) return kErrBadHandle;
  int64_t size = ArrayItemSize(a);
  if (size < 0) return kStatusBadItem;
  if (c.reservesArraySpace) {
    int64_t total = a.type == kTypeArray2D ? size + int64_t(kArrayHeadSize) * a.count + 14
                                           : size + kArrayHeadSize;
    int16_t e = c.transport->ReserveStreamSpace(total);
    if (e) return e;
  }
  int16_t e = WriteArrayHead(c, a);
  if (e) return e;
  if (a.type != kTypeArray2D) return WriteArrayElements(c, a);
  for (int64_t i = 0; i <= a.count && !e; ++i) {
    HostArray row = LoadRow(a.data, i);
    e = WriteArrayHead(c, row);
    if (!e) e = WriteArrayElements(c, row);
  }
  return e;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Makes the array's data block `size` bytes, all zero unless the caller fills every byte itself
// (an array whose read fails is emptied, so old bytes never stay behind).
int16_t PrepareBlock(HostArray* a, int64_t size, bool zero = true) {
  if (size > kMaxBlockBytes) return kErrMemory;
  if (IsValidBlock(a->data)) {
    LayerError e = ResizeRelocatableBlock(a->data, int32_t(size));
    if (e) return e;
    if (zero) std::memset(BlockData(a->data), 0, size_t(size));
    return 0;
  }
  a->data = AllocZeroedRelocatableBlock(int32_t(size));
  return a->data ? 0 : LastMemoryError();
}

int16_t ReadTextElements(ValueCodec& c, HostArray* a, int64_t n) {
  StreamTransport& t = *c.transport;
  int16_t e = 0;
  t.ResetTransferBuffer();
  {
    BlockLock lock(a->data);
    for (int64_t i = 0; i < n && !e; ++i) {
      uint16_t length = 0;
      e = ReadBufferedShort(c, &length);
      if (!e && length > kMaxTextLength) e = kStatusBadItem;
      if (!e) e = CheckRemaining(c, length);
      BlockHandle h = 0;
      if (!e) e = ReadNewBlock(c, length, true, &h);
      if (!e) {
        TextValue v{int16_t(length), h};
        std::memcpy(lock.bytes() + i * 6, &v, 6);
      }
    }
  }
  int16_t r = t.ReturnUnreadBytes();
  return e ? e : r;
}

int16_t ReadPictureElements(ValueCodec& c, HostArray* a, int64_t n) {
  StreamTransport& t = *c.transport;
  int16_t e = 0;
  t.ResetTransferBuffer();
  {
    BlockLock lock(a->data);
    for (int64_t i = 0; i < n && !e; ++i) {
      uint32_t size = 0;
      e = ReadBufferedLong(c, &size);
      if (!e && size > 0x7FFFFFFFu) e = kStatusBadItem;
      if (!e) e = CheckRemaining(c, size);
      if (e || size == 0) continue;
      BlockHandle h = 0;
      e = ReadNewBlock(c, int32_t(size), true, &h);
      if (e) continue;
      if (c.SwapApplies()) {
        BlockLock pic(h);
        SwapBytePairs(pic.bytes(), std::min<uint32_t>(size, 10));
      }
      std::memcpy(lock.bytes() + i * 4, &h, 4);
    }
  }
  int16_t r = t.ReturnUnreadBytes();
  return e ? e : r;
}

int16_t ReadStringElements(ValueCodec& c, HostArray* a, int64_t n, int32_t width) {
  uint16_t stored = 0;
  int16_t e = ReadStreamShort(c, &stored);
  if (e) return e;
  int32_t s = stored;
  // A slot holds its length byte and at least one character: narrower slots hold no string, and
  // reading them would make up the characters their length bytes claim.
  if (s < 2) return kStatusBadItem;
  if ((e = CheckRemaining(c, n * s))) return e;
  int32_t w = width >= 1 ? width : std::min(s, kMaxStringSlotWidth);
  if ((e = PrepareBlock(a, 2 + n * w))) return e;
  BlockLock lock(a->data);
  uint8_t* p = lock.bytes();
  StoreU16(p, uint16_t(w));
  uint8_t* slots = p + 2;
  if (s == w) {
    e = c.transport->ReadStreamBytes(int32_t(n * s), slots);
  } else {
    // Slots of another width: the stored ones are read whole, then cut or padded to ours.
    BlockHandle tmp = AllocRelocatableBlock(int32_t(n * s));
    if (!tmp) return LastMemoryError();
    {
      BlockLock stored(tmp);
      e = c.transport->ReadStreamBytes(int32_t(n * s), stored.bytes());
      for (int64_t i = 0; i < n && !e; ++i)
        std::memcpy(slots + i * w, stored.bytes() + i * s, size_t(std::min(s, w)));
    }
    FreeRelocatableBlock(tmp);
  }
  if (e) return e;
  // A length byte never claims more than its slot holds, nor more than the stored slot held.
  int32_t most = std::min(s, w) - 1;
  for (int64_t i = 0; i < n; ++i)
    if (slots[i * w] > most) slots[i * w] = uint8_t(most);
  return 0;
}

int16_t ReadRealElements(ValueCodec& c, HostArray* a, int64_t n) {
  bool doubleForm = (c.CurrentTypeByte & kFlagDoubleReals) != 0;
  int32_t es = doubleForm ? kHostRealSize : kExtendedRealSize;
  int16_t e = CheckRemaining(c, n * es);
  if (!e) e = PrepareBlock(a, n * es, false);
  if (e) return e;
  {
    BlockLock lock(a->data);
    uint8_t* p = lock.bytes();
    e = c.transport->ReadStreamBytes(int32_t(n * es), p);
    if (e) return e;
    if (c.SwapApplies()) ReverseItems(p, n, es);
    if (!doubleForm) {
      // Extended elements of another writer become the host's doubles, in place, front to back.
      for (int64_t i = 0; i < n; ++i) {
        uint8_t ext[kExtendedRealSize];
        std::memcpy(ext, p + i * kExtendedRealSize, kExtendedRealSize);
        double d = DoubleFromExtended(ext);
        std::memcpy(p + i * kHostRealSize, &d, kHostRealSize);
      }
    }
  }
  if (!doubleForm) return ResizeRelocatableBlock(a->data, int32_t(n * kHostRealSize));
  return 0;
}

// Elements 0..count of a one-dimensional array whose head has just been read.
int16_t ReadArrayElements(ValueCodec& c, HostArray* a, int32_t width) {
  int64_t n = int64_t(a->count) + 1;
  int16_t e = 0;
  switch (a->type) {
    case kTypeRealArray:
      return ReadRealElements(c, a, n);
    case kTypeStringArray:
      return ReadStringElements(c, a, n, width);
    case kTypeBooleanArray: {
      int64_t bytes = BooleanStreamBytes(a->count);
      if ((e = CheckRemaining(c, bytes))) return e;
      if ((e = PrepareBlock(a, ArrayBlockSize(a->type, a->count, 0)))) return e;
      BlockLock lock(a->data);
      return c.transport->ReadStreamBytes(int32_t(bytes), lock.bytes());
    }
    case kTypeTextArray:
      if ((e = CheckRemaining(c, n * 2))) return e;
      if ((e = PrepareBlock(a, n * 6))) return e;
      return ReadTextElements(c, a, n);
    case kTypePictureArray:
      if ((e = CheckRemaining(c, n * 4))) return e;
      if ((e = PrepareBlock(a, n * 4))) return e;
      return ReadPictureElements(c, a, n);
    case kTypePointerArray:
      // Pointers cannot be turned around.
      if (c.SwapApplies()) return kStatusWrongItemType;
      [[fallthrough]];
    case kTypeIntegerArray:
    case kTypeLongintArray:
    case kTypeDateArray: {
      int32_t size = ArrayElementSize(a->type);
      if ((e = CheckRemaining(c, n * size))) return e;
      if ((e = PrepareBlock(a, n * size, false))) return e;
      BlockLock lock(a->data);
      if ((e = c.transport->ReadStreamBytes(int32_t(n * size), lock.bytes()))) return e;
      if (c.SwapApplies()) {
        if (a->type == kTypeLongintArray) {
          Reverse4ByteItems(lock.bytes(), n);
        } else {
          SwapBytePairs(lock.bytes(), n * size);
        }
      }
      return 0;
    }
    default:
      return kStatusWrongItemType;
  }
}

// Current element and count, after the type byte.
int16_t ReadArrayHead(ValueCodec& c, HostArray* a) {
  uint16_t current = 0;
  uint32_t count = 0;
  int16_t e = ReadStreamShort(c, &current);
  if (!e) e = ReadStreamLong(c, &count);
  if (e) return e;
  if (int32_t(count) < 0) return kStatusBadItem;
  a->count = int32_t(count);
  // A current element outside the array is taken as none.
  int16_t cur = int16_t(current);
  a->current = cur >= 0 && cur <= a->count ? cur : 0;
  return 0;
}

int16_t ReadRows(ValueCodec& c, HostArray* v, int64_t oldRows, uint8_t rowCode, int32_t width) {
  if (!IsArrayType(rowCode) || rowCode == kTypeArray2D) return kStatusWrongItemType;
  int64_t n = int64_t(v->count) + 1;
  int16_t e = CheckRemaining(c, n * kArrayHeadSize);
  if (e) return e;
  if (!IsValidBlock(v->data)) {
    oldRows = 0;
    v->data = AllocZeroedRelocatableBlock(0);
    if (!v->data) return LastMemoryError();
  }
  // Rows that no longer exist give their blocks back before the row block shrinks.
  for (int64_t i = n; i < oldRows; ++i) {
    HostArray row = LoadRow(v->data, i);
    if (row.data && IsValidBlock(row.data)) FreeRelocatableBlock(row.data);
  }
  if (n * kRowRecordSize > kMaxBlockBytes) return kErrMemory;
  LayerError le = ResizeRelocatableBlock(v->data, int32_t(n * kRowRecordSize));
  if (le) return le;
  for (int64_t i = oldRows; i < n; ++i) StoreRow(v->data, i, HostArray{rowCode, 0, 0, 0, 0});
  for (int64_t i = 0; i < n && !e; ++i) {
    HostArray row = LoadRow(v->data, i);
    if (row.type != rowCode && row.data && IsValidBlock(row.data)) {
      FreeRelocatableBlock(row.data);
      row.data = 0;
    }
    row.type = rowCode;
    row.spare = 0;
    row.count = 0;
    row.current = 0;
    e = ReadTypeByte(c, rowCode);
    if (!e) e = ReadArrayHead(c, &row);
    if (!e) e = ReadArrayElements(c, &row, width);
    // The row is stored also after an error, so that emptying the array finds its blocks.
    StoreRow(v->data, i, row);
  }
  return e;
}

}  // namespace

int16_t ReadArrayItem(ValueCodec& c, HostArray* v) {
  if (!IsArrayType(v->type)) {
    // Not an array variable: the item cannot go there.
    int16_t e = ReadTypeByte(c, 0xFF);
    return e == kStatusWrongItemType || e == 0 ? int16_t(kStatusWrongItemType) : e;
  }
  uint8_t rowCode = 0;
  int32_t width = 0;
  int64_t oldRows = 0;
  if (v->type == kTypeArray2D) {
    if (IsValidBlock(v->data)) {
      int64_t held = GetRelocatableBlockSize(v->data) / kRowRecordSize;
      int32_t count = v->count;
      oldRows = std::min<int64_t>(int64_t(count < 0 ? 0 : count) + 1, held);
      if (held >= 1) {
        HostArray row0 = LoadRow(v->data, 0);
        rowCode = row0.type;
        if (rowCode == kTypeStringArray) width = StringArrayWidth(row0.data);
      }
    }
  } else if (v->type == kTypeStringArray) {
    width = StringArrayWidth(v->data);
  }
  DisposeArrayElementHandles(v);
  int16_t e = ReadTypeByte(c, v->type);
  if (!e) e = ReadArrayHead(c, v);
  if (!e) {
    e = v->type == kTypeArray2D ? ReadRows(c, v, oldRows, rowCode, width)
                                : ReadArrayElements(c, v, width);
  }
  if (e) EmptyArray(v, rowCode, width);
  return e;
}

}  // namespace varstore
