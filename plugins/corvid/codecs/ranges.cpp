/*
 * Decodes a byte range of an open stdio stream by wrapping it in a StdioRangeSource and passing
 * that to the decoder for the format. The source's own status is checked first, so a range that
 * could not be set up is answered without starting the decoder or writing to the sink. Otherwise
 * the decoder's status is passed on. The source lives only for the call, and the stream is not
 * closed here.
 */
#include "plugins/corvid/codecs/ranges.h"

#include "plugins/corvid/codecs/applesingle.h"
#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/binhex.h"
#include "plugins/corvid/codecs/quoted_printable.h"
#include "plugins/corvid/codecs/uuencode.h"

namespace corvid {

int16_t Base64DecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out) {
  StdioRangeSource in(stream, start, end);
  return in.status() != 0 ? in.status() : Base64Decode(in, out);
}

int16_t QpDecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out) {
  StdioRangeSource in(stream, start, end);
  return in.status() != 0 ? in.status() : QpDecode(in, out);
}

int16_t BinHexDecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out, CodecFileInfo* info) {
  StdioRangeSource in(stream, start, end);
  return in.status() != 0 ? in.status() : BinHexDecode(in, out, info);
}

int16_t UudecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out, CodecFileInfo* info) {
  StdioRangeSource in(stream, start, end);
  return in.status() != 0 ? in.status() : Uudecode(in, out, info);
}

int16_t AppleSingleDecodeRange(FILE* stream, uint64_t start, uint64_t end, ByteSink& out, CodecFileInfo* info) {
  StdioRangeSource in(stream, start, end);
  // This decoder takes its sink by pointer, unlike the other four.
  return in.status() != 0 ? in.status() : AppleSingleDecode(in, &out, info);
}

}  // namespace corvid
