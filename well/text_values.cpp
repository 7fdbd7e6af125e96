// Host text values.
#include "well/text_values.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "well/strings.h"

namespace well {

namespace {

// The largest value the record's 16-bit length can hold.
constexpr int32_t kMaxTextLength = 32767;

// A length of 0 still gives a real, empty block, so a 0 result means only that memory ran short.
// The caller owns the block.
BlockHandle blockOfBytes(const void* bytes, int32_t n) {
  BlockHandle h = AllocRelocatableBlock(n);
  if (!h) return 0;
  if (n > 0) std::memcpy(BlockData(h), bytes, size_t(n));
  return h;
}

// A null string has length 0 and becomes an empty block without being read.
void textFromCString(const char* string, TextValue* out, bool convert) {
  int32_t n = CStringLength(string);
  if (n > kMaxTextLength) n = kMaxTextLength;
  BlockHandle h = blockOfBytes(string, n);
  if (!h) {
    out->length = 0;
    out->handle = AllocRelocatableBlock(0);
    return;
  }
  if (convert) {
    // The lock keeps the block in place while the conversion uses its address. It rewrites the
    // characters where they lie, one byte for each, so n stays right.
    BlockLock lock(h);
    ConvertTextToHostCharset(lock.bytes(), lock.bytes(), n);
  }
  out->length = int16_t(n);
  out->handle = h;
}

}  // namespace

int32_t TextValueUsableLength(const TextValue* text) {
  // The handle is checked before its size is asked for; a zero or negative length also ends here.
  if (!text || text->length <= 0 || !IsValidBlock(text->handle)) return 0;
  int32_t size = GetRelocatableBlockSize(text->handle);
  return text->length < size ? text->length : size;
}

void PascalFromTextValue(const TextValue* text, uint8_t* out) {
  int32_t n = TextValueUsableLength(text);
  if (n > 255) n = 255;
  if (n > 0) std::memcpy(out + 1, BlockData(text->handle), size_t(n));
  out[0] = uint8_t(n);
}

BlockHandle HandleFromPascal(const uint8_t* string) { return blockOfBytes(string + 1, string[0]); }

void TextValueFromPascal(const uint8_t* string, TextValue* out) {
  BlockHandle h = HandleFromPascal(string);
  out->length = h ? string[0] : 0;
  out->handle = h;
}

int32_t CStringFromTextValue(const TextValue* text, char* out, int32_t capacity) {
  int32_t whole = TextValueUsableLength(text);
  if (capacity <= 0) return whole;
  // One byte is kept for the NUL: "café" in 3 bytes gives n = 2 and returns 4.
  int32_t n = whole < capacity - 1 ? whole : capacity - 1;
  if (n > 0) ConvertTextToNativeCharset(BlockData(text->handle), out, n, 1);
  out[n] = '\0';
  return whole;
}

void TextValueFromCString(const char* string, TextValue* out) { textFromCString(string, out, true); }

void TextValueFromCStringRaw(const char* string, TextValue* out) {
  textFromCString(string, out, false);
}

// Not cut at 32767, since a bare block has no 16-bit length to overflow.
BlockHandle HandleFromCString(const char* string) { return blockOfBytes(string, CStringLength(string)); }

LayerError DuplicateTextValue(const TextValue* text, TextValue* copy) {
  BlockHandle h = text->handle;  // a local: the record's field is not 4-byte aligned
  // On success h no longer names the source block but its duplicate.
  LayerError e = DuplicateBlock(&h);
  if (e != kNoErr) {
    *copy = TextValue{0, 0};  // never two records owning one block
    return e;
  }
  *copy = TextValue{text->length, h};
  return e;
}

}  // namespace well
