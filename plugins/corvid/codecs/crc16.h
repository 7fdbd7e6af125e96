// CRC-16 with polynomial 0x1021, initial value 0, most significant bit first (CRC-16/XMODEM):
// the check of BinHex 4.0 sections and of the MacBinary II header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvid {

constexpr std::array<uint16_t, 256> MakeCrc16XmodemTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    table[i] = uint16_t(crc);
  }
  return table;
}

// Built at compile time and never converted at run time, so every use sees the same entries.
inline constexpr std::array<uint16_t, 256> kCrc16XmodemTable = MakeCrc16XmodemTable();

inline uint16_t Crc16Update(uint16_t crc, uint8_t byte) {
  return uint16_t((crc << 8) ^ kCrc16XmodemTable[uint8_t((crc >> 8) ^ byte)]);
}

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t length);

}  // namespace corvid
