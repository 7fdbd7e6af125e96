// Host text values (TextValue: a length and a block of characters) and blocks made from strings.
//
// A text value is written by storing a new length and a new handle; the handle that was in the
// record is not freed. A record whose handle is bad or whose length runs past its block is read
// only as far as its block goes.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace well {

constexpr int32_t kPathBufferSize = 260;  // a Windows path: 259 characters and a NUL

// The first min(length, 255) characters, unconverted.
void PascalFromTextValue(const TextValue* text, uint8_t* out);
// A new block with the string's characters (no length byte); 0 when memory is short.
BlockHandle HandleFromPascal(const uint8_t* string);
// When memory is short the length is 0 (and the handle 0).
void TextValueFromPascal(const uint8_t* string, TextValue* out);
// The characters converted to Windows text, then a NUL, in a buffer of capacity bytes; a longer
// text is cut to capacity - 1 characters. Returns the text's whole length, so a result of
// capacity or more tells the caller it was cut.
int32_t CStringFromTextValue(const TextValue* text, char* out, int32_t capacity);
// The string converted to the host set, at most 32,767 characters. When memory is short the
// length is 0 and the handle a new empty block (0 when even that fails).
void TextValueFromCString(const char* string, TextValue* out);
void TextValueFromCStringRaw(const char* string, TextValue* out);
// A new block with the characters, no NUL, unconverted.
BlockHandle HandleFromCString(const char* string);
// The copy gets its own duplicate block. On failure the copy is empty: length 0, handle 0.
LayerError DuplicateTextValue(const TextValue* text, TextValue* copy);

// How many of a text's characters its block really holds (0 for a bad handle).
int32_t TextValueUsableLength(const TextValue* text);

}  // namespace well
