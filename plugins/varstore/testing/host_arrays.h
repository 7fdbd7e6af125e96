// Host arrays built and read back the way the host keeps them, for tests and fuzz targets.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/array_layout.h"
#include "host/mantlet/memory.h"
#include "host/ostra.h"

namespace varstore::testing {

// The caller owns the returned block and gives it back with FreeArray. Zeroed elements count as
// empty, so an array can be freed or read before anything is set.
inline HostArray NewArray(uint8_t type, int32_t count, int32_t width = 0) {
  HostArray a{type, 0, count, 0, 0};
  a.data = AllocZeroedRelocatableBlock(int32_t(ArrayBlockSize(type, count, width)));
  // String arrays start with their slot width as a 16-bit number, and the string helpers read it
  // from there. It must be in place before the first SetString.
  if (type == kTypeStringArray) {
    uint16_t w = uint16_t(width);
    std::memcpy(BlockData(a.data), &w, 2);
  }
  return a;
}

inline uint8_t* Bytes(BlockHandle h) { return static_cast<uint8_t*>(BlockData(h)); }
inline int32_t Size(BlockHandle h) { return GetRelocatableBlockSize(h); }

template <class T>
void Set(const HostArray& a, int32_t i, T v) {
  // Copying bytes avoids any alignment demand on the block. The index isn't checked: i must lie
  // within 0..count.
  std::memcpy(Bytes(a.data) + size_t(i) * sizeof(T), &v, sizeof(T));
}
template <class T>
T Get(const HostArray& a, int32_t i) {
  T v;
  std::memcpy(&v, Bytes(a.data) + size_t(i) * sizeof(T), sizeof(T));
  return v;
}

inline BlockHandle BlockOf(const std::string& s) {
  BlockHandle h = AllocRelocatableBlock(int32_t(s.size()));
  if (!s.empty()) std::memcpy(BlockData(h), s.data(), s.size());
  return h;
}
inline std::string StringOf(BlockHandle h, int32_t n = -1) {
  if (!h) return "<none>";
  if (n < 0) n = Size(h);
  return std::string(reinterpret_cast<char*>(Bytes(h)), size_t(n));
}

// The element owns the new block from here on. The length is a 16-bit number, so s may have at
// most 32767 characters.
inline void SetText(const HostArray& a, int32_t i, const std::string& s) {
  Set(a, i, TextValue{int16_t(s.size()), BlockOf(s)});
}
inline std::string GetText(const HostArray& a, int32_t i) {
  TextValue t = Get<TextValue>(a, i);
  return StringOf(t.handle, t.length);
}
inline void SetPicture(const HostArray& a, int32_t i, const std::string& s) { Set(a, i, BlockOf(s)); }
inline std::string GetPicture(const HostArray& a, int32_t i) {
  BlockHandle h = Get<BlockHandle>(a, i);
  return IsPictureHandle(h) ? StringOf(h) : "";
}

inline int32_t Width(const HostArray& a) {
  uint16_t w;
  std::memcpy(&w, Bytes(a.data), 2);
  return w;
}
inline void SetString(const HostArray& a, int32_t i, const std::string& s) {
  // Slots follow the 2-byte width: with width 20, element 3 starts at 2 + 3 * 20 = 62. The first
  // byte is the length, which leaves room for width - 1 characters.
  uint8_t* slot = Bytes(a.data) + 2 + size_t(i) * Width(a);
  slot[0] = uint8_t(s.size());
  std::memcpy(slot + 1, s.data(), s.size());
}
inline std::string GetString(const HostArray& a, int32_t i) {
  const uint8_t* slot = Bytes(a.data) + 2 + size_t(i) * Width(a);
  return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

inline void SetBool(const HostArray& a, int32_t i, bool v) {
  // Eight elements share a byte, lowest bit first: element 10 is bit 2 of byte 1. The other seven
  // bits must survive the write.
  uint8_t* b = Bytes(a.data) + i / 8;
  if (v) *b = uint8_t(*b | (1 << (i % 8)));
  else *b = uint8_t(*b & ~(1 << (i % 8)));
}
inline bool GetBool(const HostArray& a, int32_t i) { return (Bytes(a.data)[i / 8] >> (i % 8)) & 1; }

inline HostArray GetRow(const HostArray& a, int32_t i) { return Get<HostArray>(a, i); }
inline void SetRow(const HostArray& a, int32_t i, const HostArray& row) { Set(a, i, row); }

// Gives back every block the array owns.
inline void FreeArray(HostArray& a) {
  if (a.type == kTypeArray2D && IsValidBlock(a.data)) {
    // The rows are counted from the block, 12 bytes each, and not from a.count: 60 bytes are five
    // rows, element 0 included.
    int32_t rows = Size(a.data) / 12;
    for (int32_t i = 0; i < rows; ++i) {
      HostArray row = GetRow(a, i);
      FreeArray(row);
    }
  } else {
    DisposeArrayElementHandles(&a);
  }
  // The block goes last, because the element handles and row records freed above are stored in it.
  if (IsValidBlock(a.data)) FreeRelocatableBlock(a.data);
  a.data = 0;
}

}  // namespace varstore::testing
