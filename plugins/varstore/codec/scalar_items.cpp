// Scalar items: strings, texts, pictures and raw blocks, integers, longints, reals and dates.
#include <cstring>

#include "codec/array_layout.h"
#include "codec/byte_order.h"
#include "codec/extended_real.h"
#include "codec/item_io.h"
#include "codec/value_stream.h"
#include "host/mantlet/memory.h"

namespace varstore {

void ValueCodec::SetRealElementSize(uint8_t n) {
  RealElementSize = n;
  if (n == kHostRealSize) {
    CodecFlags |= kFlagDoubleReals;
  } else {
    // The complement is computed as an int, hence the cast back to 8 bits: flags 0xC0 become 0x40,
    // and the byte-order bit survives.
    CodecFlags &= uint8_t(~kFlagDoubleReals);
  }
}

// ---------------------------------------------------------------------------------------------
// Fields

int16_t WriteTypeByte(ValueCodec& c, uint8_t code) {
  // The flags sit above the six code bits: code 5 with both flags set gives 0xC5, and the reader's
  // mask brings back 5.
  uint8_t b = uint8_t(code | c.CodecFlags);
  c.CurrentTypeByte = b;
  return c.transport->WriteStreamBytes(1, &b);
}

int16_t ReadTypeByte(ValueCodec& c, uint8_t expected) {
  uint8_t b = 0;
  int16_t e = c.transport->ReadStreamBytes(1, &b);
  if (e) return e;
  // Stored before the code is compared, because SwapApplies and the real reader take the writer's
  // byte order and real form from it. The type byte stays consumed even when the code turns out
  // wrong.
  c.CurrentTypeByte = b;
  return (b & kTypeCodeMask) == expected ? 0 : kStatusWrongItemType;
}

int16_t CheckRemaining(ValueCodec& c, int64_t bytes) {
  // Compared in 64 bits, so an unsigned 32-bit size from the stream cannot turn negative here.
  // Nothing is consumed.
  return bytes > c.transport->RemainingStreamBytes() ? kStatusEndOfData : 0;
}

namespace {

// A field of n bytes, from the stream or its buffered part, in own byte order.
int16_t ReadOrderedField(ValueCodec& c, bool buffered, int32_t n, uint8_t* b) {
  int16_t e = buffered ? c.transport->ReadBufferedBytes(n, b) : c.transport->ReadStreamBytes(n, b);
  // SwapApplies looks at the current type byte, so ReadTypeByte must have run for this item. A
  // big-endian 258 arrives as 01 02, is turned to 02 01 and loads as 258.
  if (!e && c.SwapApplies()) ReverseBytes(b, n);
  return e;
}

int16_t ReadShortField(ValueCodec& c, bool buffered, uint16_t* value) {
  uint8_t b[2];
  int16_t e = ReadOrderedField(c, buffered, 2, b);
  *value = e ? 0 : LoadU16(b);
  return e;
}

int16_t ReadLongField(ValueCodec& c, bool buffered, uint32_t* value) {
  uint8_t b[4];
  int16_t e = ReadOrderedField(c, buffered, 4, b);
  *value = e ? 0 : LoadU32(b);
  return e;
}

}  // namespace

int16_t ReadStreamShort(ValueCodec& c, uint16_t* value) { return ReadShortField(c, false, value); }
int16_t ReadStreamLong(ValueCodec& c, uint32_t* value) { return ReadLongField(c, false, value); }
int16_t ReadBufferedShort(ValueCodec& c, uint16_t* value) { return ReadShortField(c, true, value); }
int16_t ReadBufferedLong(ValueCodec& c, uint32_t* value) { return ReadLongField(c, true, value); }

int16_t WriteShortField(ValueCodec& c, uint16_t v) {
  uint8_t b[2];
  // No swap on writing: the native order is the one the little-endian flag in the type byte
  // announces.
  StoreU16(b, v);
  return c.transport->WriteStreamBytes(2, b);
}

int16_t WriteLongField(ValueCodec& c, uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  return c.transport->WriteStreamBytes(4, b);
}

// A new block of `size` bytes read from the stream; on any failure no block is left behind.
int16_t ReadNewBlock(ValueCodec& c, int32_t size, bool buffered, BlockHandle* out) {
  *out = 0;
  // Callers check the size against the remaining bytes first, so a false length does not lead to a
  // huge allocation. Size 0 still yields a block, just an empty one.
  BlockHandle h = AllocRelocatableBlock(size);
  if (!h) return LastMemoryError();
  int16_t e = 0;
  if (size > 0) {
    // The inner scope ends the lock before the block is freed or handed out below.
    BlockLock lock(h);
    e = buffered ? c.transport->ReadBufferedBytes(size, lock.bytes())
                 : c.transport->ReadStreamBytes(size, lock.bytes());
  }
  if (e) {
    // A block only partly read never reaches the host.
    FreeRelocatableBlock(h);
    return e;
  }
  *out = h;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Writers

int16_t WriteStringItem(ValueCodec& c, const uint8_t* s) {
  int16_t e = WriteTypeByte(c, kTypeString);
  if (e) return e;
  // The length byte goes out together with the characters, so the longest string takes 256 bytes.
  return c.transport->WriteStreamBytes(1 + s[0], s);
}

int16_t WriteTextItem(ValueCodec& c, const TextValue& t) {
  // The length and block are checked before the type byte is written; a text refused here leaves
  // nothing in the stream.
  if (t.length < 0) return kStatusBadItem;
  if (t.length > 0) {
    if (!IsValidBlock(t.handle)) return kErrBadHandle;
    if (GetRelocatableBlockSize(t.handle) < t.length) return kStatusBadItem;
  }
  int16_t e = WriteTypeByte(c, kTypeText);
  if (!e) e = WriteShortField(c, uint16_t(t.length));
  if (!e && t.length > 0) {
    BlockLock lock(t.handle);
    e = c.transport->WriteStreamBytes(t.length, lock.bytes());
  }
  return e;
}

namespace {

int16_t WriteBlockItem(ValueCodec& c, uint8_t code, BlockHandle h) {
  int32_t size = 0;
  // A zero handle is written as an item of size 0. Reading it back gives a new empty block, not a
  // zero handle.
  if (h) {
    if (!IsValidBlock(h)) return kErrBadHandle;
    size = GetRelocatableBlockSize(h);
  }
  int16_t e = WriteTypeByte(c, code);
  if (!e) e = WriteLongField(c, uint32_t(size));
  if (!e && size > 0) {
    BlockLock lock(h);
    e = c.transport->WriteStreamBytes(size, lock.bytes());
  }
  return e;
}

}  // namespace

int16_t WritePictureItem(ValueCodec& c, BlockHandle picture) {
  return WriteBlockItem(c, kTypePicture, picture);
}

int16_t WriteHandleItem(ValueCodec& c, BlockHandle block) {
  // Raw blocks carry the picture type code, so the stream does not tell the two apart. What
  // differs is the reader chosen: only ReadPictureItem frees the old block and swaps the leading
  // bytes.
  return WriteBlockItem(c, kTypePicture, block);
}

int16_t WriteIntegerItem(ValueCodec& c, int16_t value) {
  int16_t e = WriteTypeByte(c, kTypeInteger);
  return e ? e : WriteShortField(c, uint16_t(value));
}

int16_t WriteLongintItem(ValueCodec& c, int32_t value) {
  int16_t e = WriteTypeByte(c, kTypeLongint);
  return e ? e : WriteLongField(c, uint32_t(value));
}

int16_t WriteRealItem(ValueCodec& c, double value) {
  // This writer keeps its reals as doubles; the flags say so once the front end has started.
  int16_t e = WriteTypeByte(c, kTypeReal);
  // The type byte has already gone out, so a failure here leaves a started item in the stream.
  return e ? e : c.transport->WriteStreamBytes(kHostRealSize, &value);
}

int16_t WriteDateItem(ValueCodec& c, const DateValue& d) {
  int16_t e = WriteTypeByte(c, kTypeDate);
  if (!e) e = WriteShortField(c, uint16_t(d.day));
  if (!e) e = WriteShortField(c, uint16_t(d.month));
  if (!e) e = WriteShortField(c, uint16_t(d.year));
  return e;
}

// ---------------------------------------------------------------------------------------------
// Readers

int16_t ReadStringItem(ValueCodec& c, uint8_t* s) {
  int16_t e = ReadTypeByte(c, kTypeString);
  if (e) return e;
  uint8_t length = 0;
  e = c.transport->ReadStreamBytes(1, &length);
  // The length is checked before the characters are read. On a failure from here on the string
  // becomes empty, while a wrong type byte leaves the old string as it was.
  if (!e) e = CheckRemaining(c, length);
  if (!e) e = c.transport->ReadStreamBytes(length, s + 1);
  s[0] = e ? 0 : length;
  return e;
}

int16_t ReadTextItem(ValueCodec& c, TextValue* t) {
  int16_t e = ReadTypeByte(c, kTypeText);
  if (e) return e;
  uint16_t length = 0;
  e = ReadStreamShort(c, &length);
  // The host's length is a signed 16-bit field: 40000 would come back as -25536, so lengths above
  // 32767 are refused.
  if (!e && length > kMaxTextLength) e = kStatusBadItem;
  if (!e) e = CheckRemaining(c, length);
  // The old text is given up only after the type byte has matched; a text variable read with the
  // wrong command keeps its content. From here on the old block is gone, even if the payload then
  // fails.
  if (t->handle && IsValidBlock(t->handle)) FreeRelocatableBlock(t->handle);
  t->handle = 0;
  t->length = 0;
  if (e) {
    // Whatever went wrong, the destination is an empty text, which still has its block.
    t->handle = AllocRelocatableBlock(0);
    return e;
  }
  BlockHandle h = 0;
  e = ReadNewBlock(c, length, false, &h);
  if (e) {
    t->handle = AllocRelocatableBlock(0);
    return e;
  }
  t->handle = h;
  t->length = int16_t(length);
  return 0;
}

namespace {

int16_t ReadBlockItem(ValueCodec& c, BlockHandle* cell, bool picture) {
  int16_t e = ReadTypeByte(c, kTypePicture);
  if (e) return e;
  uint32_t size = 0;
  e = ReadStreamLong(c, &size);
  // Block sizes are signed 32-bit, so a larger value would turn negative in the cast below.
  if (!e && size > 0x7FFFFFFFu) e = kStatusBadItem;
  if (!e) e = CheckRemaining(c, size);
  // Reached once the type has matched, even when the size was bad: the old picture is then
  // released and the cell stays 0. For a raw block the cell is cleared without freeing what it
  // named.
  if (picture && IsPictureHandle(*cell) && IsValidBlock(*cell)) FreePicture(*cell);
  *cell = 0;
  if (e) return e;
  BlockHandle h = 0;
  e = ReadNewBlock(c, int32_t(size), false, &h);
  if (e) return e;
  // A picture's first 10 bytes are its 16-bit size and frame; they follow the writer's order.
  if (picture && c.SwapApplies()) {
    BlockLock lock(h);
    // Blocks shorter than the 10-byte head are swapped only as far as they go: with 7 bytes, three
    // pairs are swapped and the last byte stays.
    SwapBytePairs(lock.bytes(), size < 10 ? size : 10);
  }
  *cell = h;
  return 0;
}

}  // namespace

int16_t ReadPictureItem(ValueCodec& c, BlockHandle* cell) { return ReadBlockItem(c, cell, true); }

int16_t ReadHandleItem(ValueCodec& c, BlockHandle* cell) { return ReadBlockItem(c, cell, false); }

int16_t ReadIntegerItem(ValueCodec& c, int16_t* value) {
  int16_t e = ReadTypeByte(c, kTypeInteger);
  if (e) return e;
  uint16_t v = 0;
  // If the field cannot be read, v comes back as 0 and the caller's value becomes 0; a wrong type
  // byte has returned earlier and left it alone.
  e = ReadStreamShort(c, &v);
  *value = int16_t(v);
  return e;
}

int16_t ReadLongintItem(ValueCodec& c, int32_t* value) {
  int16_t e = ReadTypeByte(c, kTypeLongint);
  if (e) return e;
  uint32_t v = 0;
  e = ReadStreamLong(c, &v);
  *value = int32_t(v);
  return e;
}

int16_t ReadRealItem(ValueCodec& c, double* value) {
  int16_t e = ReadTypeByte(c, kTypeReal);
  if (e) return e;
  // The item's own flag decides the width, not the codec's setting, so 8-byte and 10-byte reals
  // can follow each other in one stream.
  bool doubleForm = (c.CurrentTypeByte & kFlagDoubleReals) != 0;
  int32_t size = doubleForm ? kHostRealSize : kExtendedRealSize;
  uint8_t b[kExtendedRealSize];
  e = c.transport->ReadStreamBytes(size, b);
  if (e) {
    *value = 0.0;
    return e;
  }
  // The whole real is reversed as one number, which puts the sign and exponent of the 10-byte form
  // in bytes 8 and 9, where DoubleFromExtended expects them.
  if (c.SwapApplies()) ReverseBytes(b, size);
  if (doubleForm) {
    std::memcpy(value, b, kHostRealSize);
  } else {
    *value = DoubleFromExtended(b);
  }
  return 0;
}

int16_t ReadDateItem(ValueCodec& c, DateValue* d) {
  int16_t e = ReadTypeByte(c, kTypeDate);
  if (e) return e;
  uint16_t v = 0;
  e = ReadStreamShort(c, &v);
  // Each part is stored before its status is tested: a failed part becomes 0, the ones before it
  // keep their new values and the ones after it their old.
  d->day = int16_t(v);
  if (e) return e;
  e = ReadStreamShort(c, &v);
  d->month = int16_t(v);
  if (e) return e;
  e = ReadStreamShort(c, &v);
  d->year = int16_t(v);
  return e;
}

}  // namespace varstore
