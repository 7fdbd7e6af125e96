// String, time and creator helpers.
#include "plugins/corvid/strings.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/status_texts.h"

namespace corvid {

// Carries bytes between length-prefixed strings, relocatable blocks and zero-terminated C strings,
// and reads the local clock and zone. The makers of C strings hand back a malloc'd buffer through
// `out`, with one byte more than the content for the terminator, or StatusMemory and a null `out`;
// the caller owns the buffer. The bounded copies write into the caller's storage and cut at
// `maximum` without an error, so a C destination needs maximum + 1 bytes. No state is kept between
// calls.
void CopyCBounded(char* destination, const char* source, int32_t maximum) {
  int32_t n = 0;
  while (n < maximum && source[n]) {
    destination[n] = source[n];
    n++;
  }
  destination[n] = 0;
}

// `extra` is spare room behind the terminator for a caller that appends in place: "hello" with
// extra 3 takes 9 bytes, of which the first 6 are set.
Status PascalToNewC(const uint8_t* pascal, int32_t extra, char** out) {
  *out = static_cast<char*>(malloc(size_t(pascal[0]) + size_t(extra) + 1));
  if (!*out) return StatusMemory;
  memcpy(*out, pascal + 1, pascal[0]);
  (*out)[pascal[0]] = 0;
  return 0;
}

// A null block gives an empty string and status 0, not an error.
Status BlockToNewC(BlockHandle block, char** out) {
  int32_t n = block ? GetRelocatableBlockSize(block) : 0;
  *out = static_cast<char*>(malloc(size_t(n) + 1));
  if (!*out) return StatusMemory;
  if (n) memcpy(*out, BlockData(block), size_t(n));
  (*out)[n] = 0;
  return 0;
}

Status TextToNewC(const TextValue* text, char** out) {
  int32_t n = 0;
  if (text->handle && text->length > 0) {
    n = text->length;
    // The length field and the block's size are kept apart; taking the smaller keeps the memcpy
    // inside the block.
    if (n > GetRelocatableBlockSize(text->handle)) n = GetRelocatableBlockSize(text->handle);
  }
  *out = static_cast<char*>(malloc(size_t(n) + 1));
  if (!*out) return StatusMemory;
  if (n) memcpy(*out, BlockData(text->handle), size_t(n));
  (*out)[n] = 0;
  return 0;
}

Status CToText(const char* c, TextValue* text) {
  size_t n = strlen(c);
  // The text's length is stored in 16 bits, so a string of 40,000 bytes is cut to 32,767 and the
  // call still returns 0.
  if (n > 32767) n = 32767;
  LayerError err = 0;
  if (text->handle) {
    err = ResizeRelocatableBlock(text->handle, int32_t(n));
  } else {
    text->handle = AllocRelocatableBlock(int32_t(n));
    if (!text->handle) err = MemoryStatus();
  }
  if (err) {
    // A failed call leaves an empty text, so that the length does not claim bytes the block lacks.
    if (text->handle) ResizeRelocatableBlock(text->handle, 0);
    text->length = 0;
    return err;
  }
  if (n) memcpy(BlockData(text->handle), c, n);
  text->length = int16_t(n);
  return 0;
}

Status NewEmptyC(int32_t length, char** out) {
  *out = static_cast<char*>(malloc(size_t(length) + 1));
  if (!*out) return StatusMemory;
  (*out)[0] = 0;
  return 0;
}

Status DuplicateC(const char* c, char** out) {
  *out = strdup(c);
  return *out ? 0 : StatusMemory;
}

Status AppendC(char** c, const char* more) {
  size_t a = strlen(*c), b = strlen(more);
  // The result goes to its own variable because realloc leaves the old block alive on failure; *c
  // then stays valid and is still the caller's to free.
  char* grown = static_cast<char*>(realloc(*c, a + b + 1));
  if (!grown) return StatusMemory;
  memcpy(grown + a, more, b + 1);
  *c = grown;
  return 0;
}

void FreeCString(char** c) {
  if (*c) free(*c);
  *c = nullptr;
}

void CopyPascalBounded(const uint8_t* source, uint8_t* destination, int32_t maximum) {
  int32_t n = source[0] < maximum ? source[0] : maximum;
  // memmove lets source and destination be the same string, which shortens it in place.
  memmove(destination + 1, source + 1, size_t(n));
  destination[0] = uint8_t(n);
}

void CToPascalBounded(const char* c, uint8_t* pascal, int32_t maximum) {
  if (maximum > 255) maximum = 255;
  int32_t n = 0;
  while (n < maximum && c[n]) {
    pascal[n + 1] = uint8_t(c[n]);
    n++;
  }
  pascal[0] = uint8_t(n);
}

// Returns the address of the terminator, so a caller can write the next piece straight on from
// there.
char* PascalToCBounded(const uint8_t* pascal, char* buffer, int32_t maximum) {
  int32_t n = pascal[0] < maximum ? pascal[0] : maximum;
  memcpy(buffer, pascal + 1, size_t(n));
  buffer[n] = 0;
  return buffer + n;
}

void AppendPascal(uint8_t* destination, const uint8_t* source) {
  memcpy(destination + 1 + destination[0], source + 1, source[0]);
  destination[0] = uint8_t(destination[0] + source[0]);
}

int32_t ListItemToC(int16_t list, int16_t index, char* buffer) {
  uint8_t item[256];
  ReadListItem(list, index, item);
  memcpy(buffer, item + 1, item[0]);
  buffer[item[0]] = 0;
  return item[0];
}

int32_t CrLfToCr(uint8_t* bytes, int32_t length) {
  int32_t kept = 0;
  for (int32_t i = 0; i < length; i++) {
    // `kept` does not pass i, so bytes[i - 1] still holds its original value here. Only an LF
    // directly behind a CR goes: CR LF LF becomes CR LF.
    if (bytes[i] == 10 && i > 0 && bytes[i - 1] == 13) continue;
    bytes[kept++] = bytes[i];
  }
  return kept;
}

void FoldTextCase(uint8_t* bytes, int32_t length, bool upper) {
  while (length > 0) {
    // 40,000 bytes go as 32,767 and then 7,233.
    int32_t n = length > 32767 ? 32767 : length;
    if (upper)
      FoldTextToUpperCase(bytes, n);
    else
      FoldTextToLowerCase(bytes, n);
    bytes += n;
    length -= n;
  }
}

void ZeroBytes(void* address, int32_t count) { memset(address, 0, size_t(count)); }

void GetLocalDateTime(LocalDateTime* out) {
  *out = LocalDateTime{};
  time_t now = time(nullptr);
  tm local;
  if (!localtime_r(&now, &local)) return;
  out->year = int16_t(local.tm_year + 1900);
  out->month = uint8_t(local.tm_mon + 1);
  out->day = uint8_t(local.tm_mday);
  out->hour = uint8_t(local.tm_hour);
  out->minute = uint8_t(local.tm_min);
  out->second = uint8_t(local.tm_sec);
}

bool LocalZoneOffset(int32_t* seconds) {
  // The C library's zone; its offset already counts daylight time when that is in force.
  time_t now = time(nullptr);
  tm local;
  if (!localtime_r(&now, &local)) return false;
  *seconds = int32_t(local.tm_gmtoff);
  return true;
}

FourCharCode CreatorCode(int16_t index) {
  uint8_t item[256];
  ReadListItem(kListFileNames, index, item);
  if (item[0] != 4) return FourCC("ZVH ");
  return (uint32_t(item[1]) << 24) | (uint32_t(item[2]) << 16) | (uint32_t(item[3]) << 8) | item[4];
}

Status SetTextBytes(TextValue* text, const uint8_t* bytes, int32_t count) {
  if (count > 32767) count = 32767;
  if (count < 0) count = 0;
  if (text->handle) {
    // On failure the length stays as it was, where CToText would empty the text.
    if (LayerError e = ResizeRelocatableBlock(text->handle, count)) return e;
  } else {
    text->handle = AllocRelocatableBlock(count);
    if (!text->handle) return MemoryStatus();
  }
  if (count > 0) memcpy(BlockData(text->handle), bytes, size_t(count));
  text->length = int16_t(count);
  return 0;
}

}  // namespace corvid
