// Text operations of the platform layer: Pascal strings, comparison and case in the host's
// character set, the two character-set conversions, decimal numbers, and UTF-8 at the runtime's
// borders with Linux (terminal, script files, file names).
//
// Host text is Mac Roman; the "Windows" character set is Windows-1252. Both conversions keep
// lengths, one byte for one byte. A character that has no counterpart in the other set becomes
// kUnmappedCharacter ('?'); every character that has one survives a round trip exactly.
// Mac Roman 0xDB is taken as the euro sign, so the Windows currency sign 0xA4 has no counterpart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/mantlet/api.h"
#include "host/ostra.h"

extern "C" {

constexpr uint8_t kUnmappedCharacter = '?';

// Pascal strings (a length byte, then the characters).
// Equal lengths and equal characters, each compared as the flags ask: without case sensitivity
// letters compare upper-cased, without diacritics sensitivity accented letters compare as their
// base letters (e with acute equals e).
MANTLET_API bool PascalStringsEqual(const uint8_t* a, const uint8_t* b, bool caseSensitive,
                                    bool diacriticsSensitive);
// Order for people: letters by their base letter regardless of case and accents, then unaccented
// before accented, then upper case before lower case, then by bytes. -1 a before b, 0 equal, 1 after.
MANTLET_API int16_t CompareStringsForOrder(const uint8_t* a, const uint8_t* b);
MANTLET_API int16_t CompareTextForOrder(const void* a, const void* b, int32_t aLength,
                                        int32_t bLength);

// Case in Mac Roman, in place; accents are kept (a with grave becomes A with grave). Letters
// without a counterpart in the set (sharp s, dotless i, y with diaeresis has one) stay.
MANTLET_API void UpperCaseBytes(void* bytes, int32_t length);
MANTLET_API void FoldTextToUpperCase(void* bytes, int32_t length);
MANTLET_API void FoldTextToLowerCase(void* bytes, int32_t length);

// Character sets, length for length; source and destination may be the same buffer.
// Windows-1252 -> host.
MANTLET_API void ConvertTextToHostCharset(const void* source, void* destination, int32_t length);
// Host -> Windows-1252; no NUL is added. The flag is accepted for the callers' sake: both of its
// values convert the same way.
MANTLET_API void ConvertTextToNativeCharset(const void* source, void* destination, int32_t length,
                                            int16_t flag);

// Decimal numbers. Leading blanks are skipped, then an optional sign and the digits up to the
// first other character; a value beyond the 32-bit range is held at its nearest end.
MANTLET_API int32_t DecimalStringToNumber(const uint8_t* string);
MANTLET_API void NumberToDecimalString(int32_t number, uint8_t* out);

// UTF-8 at the borders with Linux.
// Host text to UTF-8: writes at most capacity - 1 bytes and a NUL (nothing when capacity is 0)
// and returns the UTF-8 length of the whole text, so a result >= capacity means it was cut.
// Cuts fall between characters, never inside one.
MANTLET_API int32_t HostTextToUtf8(const void* source, int32_t length, char* destination,
                                   int32_t capacity);
// UTF-8 to host text: writes at most capacity characters and returns the host length of the
// whole input. A code point without a Mac Roman counterpart, and each malformed byte, becomes
// kUnmappedCharacter; *substituted (when not null) receives how many did.
MANTLET_API int32_t Utf8ToHostText(const char* source, int32_t length, void* destination,
                                   int32_t capacity, int32_t* substituted);
// The same two for Windows-1252 text (names on Windows drives). A byte the set leaves undefined
// becomes kUnmappedCharacter in the UTF-8.
MANTLET_API int32_t WindowsTextToUtf8(const void* source, int32_t length, char* destination,
                                      int32_t capacity);
MANTLET_API int32_t Utf8ToWindowsText(const char* source, int32_t length, void* destination,
                                      int32_t capacity, int32_t* substituted);

}  // extern "C"

inline std::string HostTextToUtf8String(const void* source, int32_t length) {
  int32_t n = HostTextToUtf8(source, length, nullptr, 0);
  std::string out(size_t(n) + 1, '\0');
  HostTextToUtf8(source, length, out.data(), n + 1);
  out.resize(size_t(n));
  return out;
}

inline std::string Utf8ToHostString(std::string_view utf8, int32_t* substituted = nullptr) {
  int32_t n = Utf8ToHostText(utf8.data(), int32_t(utf8.size()), nullptr, 0, nullptr);
  std::string out(size_t(n), '\0');
  Utf8ToHostText(utf8.data(), int32_t(utf8.size()), out.data(), n, substituted);
  return out;
}

inline std::string WindowsTextToUtf8String(std::string_view windows) {
  int32_t n = WindowsTextToUtf8(windows.data(), int32_t(windows.size()), nullptr, 0);
  std::string out(size_t(n) + 1, '\0');
  WindowsTextToUtf8(windows.data(), int32_t(windows.size()), out.data(), n + 1);
  out.resize(size_t(n));
  return out;
}

inline std::string Utf8ToWindowsString(std::string_view utf8, int32_t* substituted = nullptr) {
  int32_t n = Utf8ToWindowsText(utf8.data(), int32_t(utf8.size()), nullptr, 0, nullptr);
  std::string out(size_t(n), '\0');
  Utf8ToWindowsText(utf8.data(), int32_t(utf8.size()), out.data(), n, substituted);
  return out;
}
