// The range decoders the message reader calls: each decodes the bytes from `start` up to `end`
// (cut to the stream's length) of an open runtime-library stream, which the caller keeps open.
// A stream that cannot be positioned at the start gives StatusStreamError.
#pragma once

#include <cstdint>
#include <cstdio>

#include "plugins/corvid/codecs/codec_io.h"

namespace corvid {

int16_t Base64DecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out);
int16_t QpDecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out);
// These three also report what the data record (`info` may be null).
int16_t BinHexDecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out, CodecFileInfo* info);
int16_t UudecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out, CodecFileInfo* info);
// The container begins at `start`; its entries' offsets count from there.
int16_t AppleSingleDecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out, CodecFileInfo* info);

}  // namespace corvid
