// The host's character set (Mac Roman), Windows-1252 and UTF-8.
//
// Both 8-bit sets are described by the code point of each byte from 0x80 up; the byte-for-byte
// tables between them are derived from those two lists once, so neither can drift from the other.
#include "host/mantlet/text.h"
#include "runtime/mantlet/text_internal.h"

#include <array>

namespace {

constexpr uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

// Windows-1252 from 0x80 to 0x9F; 0 marks the five bytes the set leaves undefined. From 0xA0 up
// the set is Latin-1, each byte its own code point.
constexpr uint16_t kWindows1252Low[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

uint32_t windowsCodePoint(uint8_t b) {
  if (b < 0x80 || b >= 0xA0) return b;
  return kWindows1252Low[b - 0x80];
}

struct Tables {
  std::array<uint8_t, 256> hostToWindows{};
  std::array<uint8_t, 256> windowsToHost{};
};

const Tables& tables() {
  static const Tables t = [] {
    Tables x;
    for (int b = 0; b < 256; ++b) {
      x.hostToWindows[b] = b < 0x80 ? uint8_t(b) : kUnmappedCharacter;
      x.windowsToHost[b] = b < 0x80 ? uint8_t(b) : kUnmappedCharacter;
    }
    for (int m = 0x80; m < 0x100; ++m) {
      for (int w = 0x80; w < 0x100; ++w) {
        if (windowsCodePoint(uint8_t(w)) == kMacRomanHigh[m - 0x80]) {
          x.hostToWindows[m] = uint8_t(w);
          x.windowsToHost[w] = uint8_t(m);
        }
      }
    }
    return x;
  }();
  return t;
}

void translate(const void* source, void* destination, int32_t length,
               const std::array<uint8_t, 256>& map) {
  if (!source || !destination || length <= 0) return;
  auto* in = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < length; ++i) out[i] = map[in[i]];
}

int utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

void putUtf8(uint32_t cp, char* out) {
  int n = utf8Length(cp);
  if (n == 1) {
    out[0] = char(cp);
    return;
  }
  static constexpr uint8_t lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int i = n - 1; i > 0; --i) {
    out[i] = char(0x80 | (cp & 0x3F));
    cp >>= 6;
  }
  out[0] = char(lead[n] | cp);
}

// One code point from UTF-8; returns the bytes used, or 0 for a malformed sequence (which the
// caller then skips one byte of).
int readUtf8(const uint8_t* s, int32_t left, uint32_t* cp) {
  uint8_t b = s[0];
  int n;
  uint32_t v;
  if (b < 0x80) {
    *cp = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2, v = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, v = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, v = b & 0x07;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (int i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (v < (n == 3 ? 0x800u : n == 4 ? 0x10000u : 0x80u) || (v >= 0xD800 && v <= 0xDFFF) ||
      v > 0x10FFFF)
    return 0;
  *cp = v;
  return n;
}

uint8_t windowsByteOf(uint32_t cp, bool* found) {
  *found = true;
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return uint8_t(cp);
  for (int i = 0; i < 32; ++i)
    if (kWindows1252Low[i] == cp && cp != 0) return uint8_t(0x80 + i);
  *found = false;
  return kUnmappedCharacter;
}

// An 8-bit text to UTF-8 through its set's code points (0 for a byte the set leaves undefined,
// which becomes kUnmappedCharacter); the contract is HostTextToUtf8's.
int32_t eightBitToUtf8(const void* source, int32_t length, char* destination, int32_t capacity,
                       uint32_t (*codePoint)(uint8_t)) {
  auto* in = static_cast<const uint8_t*>(source);
  int32_t total = 0, written = 0;
  bool room = destination && capacity > 0;
  for (int32_t i = 0; in && i < length; ++i) {
    uint32_t cp = codePoint(in[i]);
    if (cp == 0 && in[i] != 0) cp = kUnmappedCharacter;
    int n = utf8Length(cp);
    if (room && written + n <= capacity - 1) {
      putUtf8(cp, destination + written);
      written += n;
    } else {
      room = false;  // once a character does not fit, none after it is written
    }
    total += n;
  }
  if (destination && capacity > 0) destination[written] = '\0';
  return total;
}

// UTF-8 to an 8-bit set through its byte lookup; the contract is Utf8ToHostText's.
int32_t utf8ToEightBit(const char* source, int32_t length, void* destination, int32_t capacity,
                       int32_t* substituted, uint8_t (*byteOf)(uint32_t, bool*)) {
  auto* in = reinterpret_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(destination);
  int32_t count = 0, missing = 0;
  for (int32_t i = 0; in && i < length;) {
    uint32_t cp = 0;
    int used = readUtf8(in + i, length - i, &cp);
    bool found = false;
    uint8_t b = kUnmappedCharacter;
    if (used == 0) {
      used = 1;
    } else {
      b = byteOf(cp, &found);
    }
    if (!found) ++missing;
    if (out && count < capacity) out[count] = b;
    ++count;
    i += used;
  }
  if (substituted) *substituted = missing;
  return count;
}

}  // namespace

namespace mantlet_text {

uint32_t HostCodePoint(uint8_t b) { return b < 0x80 ? b : kMacRomanHigh[b - 0x80]; }

uint8_t HostByteOf(uint32_t cp, bool* found) {
  *found = true;
  if (cp < 0x80) return uint8_t(cp);
  for (int i = 0; i < 128; ++i)
    if (kMacRomanHigh[i] == cp) return uint8_t(0x80 + i);
  *found = false;
  return kUnmappedCharacter;
}

}  // namespace mantlet_text

using mantlet_text::HostByteOf;
using mantlet_text::HostCodePoint;

extern "C" {

MANTLET_API void ConvertTextToHostCharset(const void* source, void* destination, int32_t length) {
  translate(source, destination, length, tables().windowsToHost);
}

MANTLET_API void ConvertTextToNativeCharset(const void* source, void* destination, int32_t length,
                                            int16_t /*flag*/) {
  translate(source, destination, length, tables().hostToWindows);
}

MANTLET_API int32_t HostTextToUtf8(const void* source, int32_t length, char* destination,
                                   int32_t capacity) {
  return eightBitToUtf8(source, length, destination, capacity, HostCodePoint);
}

MANTLET_API int32_t Utf8ToHostText(const char* source, int32_t length, void* destination,
                                   int32_t capacity, int32_t* substituted) {
  return utf8ToEightBit(source, length, destination, capacity, substituted, HostByteOf);
}

MANTLET_API int32_t WindowsTextToUtf8(const void* source, int32_t length, char* destination,
                                      int32_t capacity) {
  return eightBitToUtf8(source, length, destination, capacity, windowsCodePoint);
}

MANTLET_API int32_t Utf8ToWindowsText(const char* source, int32_t length, void* destination,
                                      int32_t capacity, int32_t* substituted) {
  return utf8ToEightBit(source, length, destination, capacity, substituted, windowsByteOf);
}

}  // extern "C"
