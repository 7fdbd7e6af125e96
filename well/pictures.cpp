// Host pictures.
#include "well/pictures.h"

#include "host/mantlet/memory.h"

namespace well {

LayerError AppendPictureTrailer(BlockHandle picture) {
  // Field by field, each a native 16-bit value as the host reads it.
  const int16_t fields[3] = {0, 0, 1};
  uint8_t bytes[sizeof(PictureTrailer)];
  for (int i = 0; i < 3; ++i) {
    bytes[2 * i] = uint8_t(uint16_t(fields[i]) & 0xFF);
    bytes[2 * i + 1] = uint8_t(uint16_t(fields[i]) >> 8);
  }
  return AppendBytesToBlock(picture, bytes, sizeof bytes);
}

}  // namespace well
