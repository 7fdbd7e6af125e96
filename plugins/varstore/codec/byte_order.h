// Byte order of stream fields. This writer stores numbers in its native order, little-endian;
// items from a writer of the other order are turned around as they are read.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace varstore {

static_assert(std::endian::native == std::endian::little,
              "the codec's flags say little-endian: this writer must be little-endian");

inline void ReverseBytes(uint8_t* p, int32_t n) {
  for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
    uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

// Reverse the bytes of each of n items of `size` bytes in place.
inline void ReverseItems(uint8_t* p, int64_t n, int32_t size) {
  for (int64_t i = 0; i < n; ++i) ReverseBytes(p + i * size, size);
}
inline void Reverse4ByteItems(uint8_t* p, int64_t n) { ReverseItems(p, n, 4); }
inline void Reverse8ByteItems(uint8_t* p, int64_t n) { ReverseItems(p, n, 8); }
inline void Reverse10ByteItems(uint8_t* p, int64_t n) { ReverseItems(p, n, 10); }

// Swap the two bytes of every 16-bit pair in a run of `bytes` bytes (a trailing odd byte stays).
inline void SwapBytePairs(uint8_t* p, int64_t bytes) {
  for (int64_t i = 0; i + 1 < bytes; i += 2) {
    uint8_t t = p[i];
    p[i] = p[i + 1];
    p[i + 1] = t;
  }
}

inline uint16_t LoadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t LoadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace varstore
