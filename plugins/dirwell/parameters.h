// Reading a command's parameters and writing its result, for every Dirwell command.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "host/win32/base.h"

namespace dirwell {

inline const TextValue* TextParam(void** params, int i) {
  return static_cast<const TextValue*>(params[i]);
}
inline TextValue* TextInOut(void** params, int i) { return static_cast<TextValue*>(params[i]); }
inline const uint8_t* StringParam(void** params, int i) {
  return static_cast<const uint8_t*>(params[i]);
}
inline uint8_t* StringInOut(void** params, int i) { return static_cast<uint8_t*>(params[i]); }
inline int16_t IntegerParam(void** params, int i) { return *static_cast<int16_t*>(params[i]); }
inline int32_t LongintParam(void** params, int i) { return *static_cast<int32_t*>(params[i]); }
inline bool BooleanParam(void** params, int i) { return *static_cast<uint8_t*>(params[i]) != 0; }
inline const DateValue* DateParam(void** params, int i) {
  return static_cast<const DateValue*>(params[i]);
}

// The host text as a Windows path in a 260-byte buffer: 0, or ERROR_BAD_PATHNAME for a text
// longer than 259 characters, which is refused rather than cut so no other file is named.
DWORD PathParam(void** params, int i, char* path);

// Results written through the cell.
inline TextValue* TextResult(ResultCell* result) { return static_cast<TextValue*>(result->address); }
inline uint8_t* StringResult(ResultCell* result) { return static_cast<uint8_t*>(result->address); }
inline DateValue* DateResult(ResultCell* result) { return static_cast<DateValue*>(result->address); }
inline void SetInteger(ResultCell* result, int32_t status) { result->value = int16_t(status); }

// The text result becomes the Windows path (converted to the host's set).
void SetTextResultPath(ResultCell* result, const char* path);
// A text the plug-in writes into a variable of the host: the new text replaces the old, whose
// block is freed since nothing else holds it.
void ReplaceTextWithPath(TextValue* text, const char* path);

}  // namespace dirwell
