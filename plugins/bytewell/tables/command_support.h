// Reading command parameters and filling host arrays, shared by the table, column and file
// commands.
#pragma once

#include <cstdint>
#include <string>

#include "host/mantlet/memory.h"
#include "host/ostra.h"

namespace bytewell {

inline int16_t IntegerParam(void* p) { return p ? *static_cast<int16_t*>(p) : 0; }
inline int32_t LongintParam(void* p) { return p ? *static_cast<int32_t*>(p) : 0; }
inline HostArray* ArrayParam(void* p, uint8_t type) {
  HostArray* a = static_cast<HostArray*>(p);
  return a && a->type == type ? a : nullptr;
}

// Element i of an integer array (0 when outside it).
int16_t IntegerElement(const HostArray* a, int32_t i);
// Element i of a text array as a PascalString (cut at 255).
void PascalElement(const HostArray* a, int32_t i, uint8_t* out);
// Element i of a text array in full.
std::string TextElement(const HostArray* a, int32_t i);

// Stores a new element value into a data block of the given array type (the block's
// element i); text bytes get a block of their own. False when memory is short.
bool StoreTextElement(BlockHandle data, int32_t i, const void* bytes, int32_t length);
void StoreBooleanElement(BlockHandle data, int32_t i, bool value);
// Element i of a real, integer, longint or date data block, from the value's text; a data
// block of another type is left alone. False for a real that the text does not hold (a blank
// text is 0), the element then left as it was.
bool StoreElementFromText(uint8_t type, BlockHandle data, int32_t i, uint8_t* value);
// Frees the element blocks of a text data block of n + 1 elements, then the block.
void FreeArrayData(uint8_t type, BlockHandle data, int32_t n);

// A host text's bytes (as far as its block goes).
std::string TextBytes(const TextValue* text);
// A new text value holding the bytes; false when memory is short.
bool MakeTextValue(const void* bytes, int32_t length, TextValue* out);

// The decimal text of a number as a PascalString.
void DecimalText(int32_t n, uint8_t* out);
void SetPascalText(uint8_t* out, const void* bytes, size_t n);

// The short date text of a host date; empty for the null date (which has no day to show).
void ShortDateText(const DateValue* date, uint8_t* out);

// The Windows path of a path parameter; the error for one too long.
LayerError PathParam(const TextValue* text, char* path);
// Writes the path used back into an in/out path parameter.
void ReturnPath(TextValue* text, const char* path);

}  // namespace bytewell
