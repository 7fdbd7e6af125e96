// Field-level helpers the scalar and array items share inside the codec.
#pragma once

#include <cstdint>

#include "codec/value_stream.h"

namespace varstore {

int16_t WriteTypeByte(ValueCodec& c, uint8_t code);
// Reads the type byte into CurrentTypeByte; 59 when its code is not the expected one.
int16_t ReadTypeByte(ValueCodec& c, uint8_t expected);
// -39 when fewer than `bytes` remain to be read.
int16_t CheckRemaining(ValueCodec& c, int64_t bytes);
int16_t WriteShortField(ValueCodec& c, uint16_t v);
int16_t WriteLongField(ValueCodec& c, uint32_t v);
// A new block of `size` bytes read from the stream; on failure *out is 0 and no block remains.
int16_t ReadNewBlock(ValueCodec& c, int32_t size, bool buffered, BlockHandle* out);

}  // namespace varstore
