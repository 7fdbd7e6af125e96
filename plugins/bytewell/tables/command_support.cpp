// Parameter and host-array helpers of the table, column and file commands.
#include "plugins/bytewell/tables/command_support.h"

#include <cstdio>
#include <cstring>

#include "well/paths.h"
#include "well/text_values.h"
#include "well/value_text.h"

namespace bytewell {

// Reads elements out of host arrays, stores new ones into array data blocks, and converts between
// host values and PascalStrings or C++ strings. An element lies i sizes into its block, because
// element 0 comes first. The readers check the index against both the array's count and the
// block's real size and answer 0 or an empty text outside them; the storing functions check
// neither, so their callers must pass a block with room for element i.
int16_t IntegerElement(const HostArray* a, int32_t i) {
  if (!a || i < 0 || i > a->count) return 0;
  int32_t size = GetRelocatableBlockSize(a->data);
  if (int64_t(i + 1) * 2 > size) return 0;
  int16_t v = 0;
  std::memcpy(&v, static_cast<uint8_t*>(BlockData(a->data)) + i * 2, 2);
  return v;
}

std::string TextElement(const HostArray* a, int32_t i) {
  if (!a || i < 0 || i > a->count) return {};
  int32_t size = GetRelocatableBlockSize(a->data);
  if (int64_t(i + 1) * 6 > size) return {};
  TextValue t{};
  std::memcpy(&t, static_cast<uint8_t*>(BlockData(a->data)) + i * 6, 6);
  return TextBytes(&t);
}

void PascalElement(const HostArray* a, int32_t i, uint8_t* out) {
  std::string s = TextElement(a, i);
  SetPascalText(out, s.data(), s.size());
}

bool StoreTextElement(BlockHandle data, int32_t i, const void* bytes, int32_t length) {
  TextValue t{};
  // The text's own block is allocated before the address of the data block is taken, because an
  // allocation may move relocatable blocks.
  if (!MakeTextValue(bytes, length, &t)) return false;
  std::memcpy(static_cast<uint8_t*>(BlockData(data)) + i * 6, &t, 6);
  return true;
}

void StoreBooleanElement(BlockHandle data, int32_t i, bool value) {
  uint8_t* bits = static_cast<uint8_t*>(BlockData(data));
  // The bit is cleared explicitly, so the result does not depend on what the block held. Element
  // 10 is bit 2 of byte 1, mask 0x04.
  if (value) bits[i / 8] |= uint8_t(1 << (i % 8));
  else bits[i / 8] &= uint8_t(~(1 << (i % 8)));
}

bool StoreElementFromText(uint8_t type, BlockHandle data, int32_t i, uint8_t* value) {
  if (type == kTypeRealArray) {
    double v = 0;
    // The host evaluates the number: the element's place is found after it.
    if (!well::RealFromNumberText(value, &v)) return false;
    std::memcpy(static_cast<uint8_t*>(BlockData(data)) + i * 8, &v, 8);
    return true;
  }
  uint8_t* element = static_cast<uint8_t*>(BlockData(data));
  switch (type) {
    case kTypeIntegerArray: {
      int16_t v = int16_t(well::LongFromPascal(value));
      std::memcpy(element + i * 2, &v, 2);
      break;
    }
    case kTypeLongintArray: {
      int32_t v = well::LongFromPascal(value);
      std::memcpy(element + i * 4, &v, 4);
      break;
    }
    case kTypeDateArray: {
      DateValue d{};
      well::DateFromText(value, &d);
      std::memcpy(element + i * 6, &d, 6);
      break;
    }
  }
  return true;
}

void FreeArrayData(uint8_t type, BlockHandle data, int32_t n) {
  if (!data) return;
  if (type == kTypeTextArray) {
    // Runs up to n itself, since element 0 has a text block as well. The handles are stored inside
    // the data block, which therefore has to be freed last.
    for (int32_t i = 0; i <= n; ++i) {
      TextValue t{};
      std::memcpy(&t, static_cast<uint8_t*>(BlockData(data)) + i * 6, 6);
      FreeRelocatableBlock(t.handle);
    }
  }
  FreeRelocatableBlock(data);
}

std::string TextBytes(const TextValue* text) {
  int32_t n = well::TextValueUsableLength(text);
  if (n <= 0) return {};
  return std::string(static_cast<const char*>(BlockData(text->handle)), size_t(n));
}

bool MakeTextValue(const void* bytes, int32_t length, TextValue* out) {
  // A length of 0 still gets a block, so after success the caller has a handle to free or pass on.
  // On failure the output is left as it was.
  BlockHandle h = AllocRelocatableBlock(length);
  if (!h) return false;
  if (length > 0) std::memcpy(BlockData(h), bytes, size_t(length));
  out->length = int16_t(length);
  out->handle = h;
  return true;
}

void SetPascalText(uint8_t* out, const void* bytes, size_t n) {
  // A text of 300 bytes keeps its first 255, the most a length byte can count; the output needs
  // room for one byte more.
  if (n > 255) n = 255;
  out[0] = uint8_t(n);
  std::memcpy(out + 1, bytes, n);
}

void DecimalText(int32_t n, uint8_t* out) {
  char digits[16];
  int len = std::snprintf(digits, sizeof digits, "%d", n);
  SetPascalText(out, digits, size_t(len));
}

void ShortDateText(const DateValue* date, uint8_t* out) {
  if (date->day == 0 && date->month == 0 && date->year == 0) out[0] = 0;
  else well::ShortDateTextFromDate(date, out);
}

LayerError PathParam(const TextValue* text, char* path) {
  // Emptied first, so the caller holds a valid empty path even when the parameter is missing.
  path[0] = 0;
  if (!text) return kErrParam;
  if (well::PathFromTextValue(text, path) != 0) return -37;  // too long: refused, never cut
  return kNoErr;
}

void ReturnPath(TextValue* text, const char* path) {
  if (text) well::TextValueFromCString(path, text);
}

}  // namespace bytewell
