// Conversions between the host's PascalStrings and texts and the zero-terminated strings that
// WinSock and the C library want; local time; creator codes. Zero-terminated strings made here
// live on the C heap and are freed with FreeCString.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "plugins/corvid/status.h"

namespace corvid {

void CopyCBounded(char* destination, const char* source, int32_t maximum);
Status PascalToNewC(const uint8_t* pascal, int32_t extra, char** out);
Status BlockToNewC(BlockHandle block, char** out);
Status TextToNewC(const TextValue* text, char** out);
Status CToText(const char* c, TextValue* text);
// The text takes `count` bytes, at most 32,767 (its block resized, or one made); 0 or the
// memory status.
Status SetTextBytes(TextValue* text, const uint8_t* bytes, int32_t count);
Status NewEmptyC(int32_t length, char** out);
Status DuplicateC(const char* c, char** out);
Status AppendC(char** c, const char* more);
void FreeCString(char** c);
void CopyPascalBounded(const uint8_t* source, uint8_t* destination, int32_t maximum);
void CToPascalBounded(const char* c, uint8_t* pascal, int32_t maximum);
char* PascalToCBounded(const uint8_t* pascal, char* buffer, int32_t maximum);
void AppendPascal(uint8_t* destination, const uint8_t* source);
int32_t ListItemToC(int16_t list, int16_t index, char* buffer);
int32_t CrLfToCr(uint8_t* bytes, int32_t length);
// Folds case in place, in pieces of at most 32,767 bytes.
void FoldTextCase(uint8_t* bytes, int32_t length, bool upper);
void ZeroBytes(void* address, int32_t count);

// Local now: year, month, day, hour, minute, second and a zero byte; all zero when unknown.
struct LocalDateTime {
  int16_t year;
  uint8_t month, day, hour, minute, second, zero;
};
void GetLocalDateTime(LocalDateTime* out);
// Seconds east of UTC, daylight time included; false when the zone is not known.
bool LocalZoneOffset(int32_t* seconds);

// Item `index` of our creator list when it is exactly four bytes, else 'ZVH '.
FourCharCode CreatorCode(int16_t index);

}  // namespace corvid
