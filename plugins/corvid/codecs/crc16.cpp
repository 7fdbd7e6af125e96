/*
 * Runs a block through the one-byte update in order, so a CRC can continue across blocks.
 */
#include "plugins/corvid/codecs/crc16.h"

namespace corvid {

static_assert(kCrc16XmodemTable[1] == 0x1021 && kCrc16XmodemTable[255] == 0x1EF0);

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) crc = Crc16Update(crc, data[i]);
  return crc;
}

}  // namespace corvid
