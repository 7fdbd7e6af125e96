// Pascal and NUL-terminated strings.
#include "well/strings.h"

#include <cstring>

#include "host/mantlet/text.h"

namespace well {

namespace {

// Appends only what still fits: with 250 characters present and 10 given, room is 5 and the length
// becomes 255. The length byte changes last, because it also locates the end of the old text.
void appendBytes(uint8_t* pascal, const uint8_t* bytes, size_t n) {
  size_t room = 255 - pascal[0];
  if (n > room) n = room;
  std::memmove(pascal + 1 + pascal[0], bytes, n);
  pascal[0] = uint8_t(pascal[0] + n);
}

}  // namespace

// Null counts as empty, and a length past 65535 is held there rather than wrapping to a small
// number.
uint16_t CStringLength(const char* string) {
  if (!string) return 0;
  size_t n = std::strlen(string);
  return uint16_t(n > 0xFFFF ? 0xFFFF : n);
}

char* CopyCString(char* destination, const char* source) {
  std::memmove(destination, source, std::strlen(source) + 1);
  return destination;
}

char* AppendCString(char* destination, const char* source) {
  CopyCString(destination + std::strlen(destination), source);
  return destination;
}

void AppendCharsToCString(char* string, char character, int16_t n) {
  FillCString(string + std::strlen(string), character, n);
}

void FillCString(char* destination, char character, int16_t n) {
  if (n < 0) n = 0;
  std::memset(destination, character, size_t(n));
  destination[n] = '\0';
}

// The length is read first, so out may be the string's own buffer, where the first character lands
// on the length byte.
void CStringFromPascal(const uint8_t* string, char* out) {
  uint8_t n = string[0];
  std::memmove(out, string + 1, n);
  out[n] = '\0';
}

// The text is measured and moved before the length byte is written, so this also works within one
// buffer.
void PascalFromCString(const char* string, uint8_t* out) {
  size_t n = std::strlen(string);
  if (n > 255) n = 255;
  std::memmove(out + 1, string, n);
  out[0] = uint8_t(n);
}

void CStringFromPascalConverted(const uint8_t* string, char* out) {
  uint8_t n = string[0];
  ConvertTextToNativeCharset(string + 1, out, n, 1);
  out[n] = '\0';
}

void PascalFromCStringConverted(const char* string, uint8_t* out) {
  PascalFromCString(string, out);
  // Converts in place after the cut to 255; the length byte stays as it was, so this relies on one
  // output byte for each input byte.
  ConvertTextToHostCharset(out + 1, out + 1, out[0]);
}

void AppendCStringToPascal(const char* string, uint8_t* pascal) {
  appendBytes(pascal, reinterpret_cast<const uint8_t*>(string), std::strlen(string));
}

void AppendPascalToPascal(const uint8_t* source, uint8_t* destination) {
  uint8_t copy[256];
  std::memcpy(copy, source, size_t(source[0]) + 1);  // the source may be the destination
  appendBytes(destination, copy + 1, copy[0]);
}

void JoinPascalStrings(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  uint8_t buffer[256];
  std::memcpy(buffer, a, size_t(a[0]) + 1);
  appendBytes(buffer, b + 1, b[0]);
  std::memcpy(out, buffer, size_t(buffer[0]) + 1);
}

void AppendCharsToPascal(uint8_t* string, uint8_t character, int16_t n) {
  // Stops at 255, where one more step would wrap the length byte to 0; n of 0 or less adds
  // nothing.
  for (int16_t i = 0; i < n && string[0] < 255; ++i) string[++string[0]] = character;
}

void PascalOfRepeatedChar(uint8_t character, int16_t n, uint8_t* out) {
  out[0] = 0;
  AppendCharsToPascal(out, character, n);
}

void PascalSubstring(const uint8_t* string, int16_t start, int16_t end, uint8_t* out) {
  // For a 5-character string, 0..9 becomes 1..5, while 4..2 or 7..9 leaves last below first and
  // gives an empty string.
  int first = start < 1 ? 1 : start;
  int last = end > string[0] ? string[0] : end;
  if (last < first) {
    out[0] = 0;
    return;
  }
  std::memmove(out + 1, string + first, size_t(last - first + 1));
  out[0] = uint8_t(last - first + 1);
}

int16_t FindCharInPascal(uint8_t character, const uint8_t* string) {
  // An int, since a byte counter could never pass a length of 255 and the loop would not end.
  for (int i = 1; i <= string[0]; ++i)
    if (string[i] == character) return int16_t(i);
  return -1;
}

void KeepCharactersInSet(uint8_t* string, const uint8_t* set) {
  // kept never passes i, so each character is read before its place can be overwritten.
  int kept = 0;
  for (int i = 1; i <= string[0]; ++i)
    if (FindCharInPascal(string[i], set) > 0) string[++kept] = string[i];
  string[0] = uint8_t(kept);
}

bool IsTextCharacter(uint8_t c) { return c == 9 || c == 13 || c >= 32; }

bool IsBlankCharacter(uint8_t c) { return !(c == 13 || (c >= 33 && c <= 126)); }

// Control characters other than tab and carriage return become spaces first; the second pass drops
// spaces, tabs and bytes from 127 up. For example A, tab, 7, B, 13 becomes A, B, 13.
void CleanPascalText(uint8_t* string) {
  for (int i = 1; i <= string[0]; ++i)
    if (!IsTextCharacter(string[i])) string[i] = ' ';
  int kept = 0;
  for (int i = 1; i <= string[0]; ++i)
    if (!IsBlankCharacter(string[i])) string[++kept] = string[i];
  string[0] = uint8_t(kept);
}

uint8_t UpperCaseChar(uint8_t c) {
  UpperCaseBytes(&c, 1);
  return c;
}

}  // namespace well
