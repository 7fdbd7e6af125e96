/*
 * Checks the BinHex decoder on arbitrary bytes, whole and split, and then that encoding the same
 * bytes and decoding them gives them back.
 */
#include "plugins/corvid/codecs/binhex.h"
#include "plugins/corvid/codecs/fuzz/fuzz_util.h"

using namespace corvid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckSplitInvariance(data, size, [](ByteSource& in, ByteSink& out) {
    CodecFileInfo info;
    int16_t status = BinHexDecode(in, out, &info);
    // Only a successful decode promises a finished name, so a failed one is not checked.
    if (status == 0 && (info.name.size() > 31 || (!info.name.empty() && info.name[0] == '.'))) std::abort();
    return status;
  });
  CodecFileInfo info;
  info.name = "fuzz";
  info.type = FourCC("TEXT");
  info.creator = FourCC("ttxt");
  // Must equal size, because the encoder reads this many bytes.
  info.dataLength = size;
  MemorySource plain(data, size);
  VectorSink encoded;
  if (BinHexEncode(info, plain, encoded) != 0) std::abort();
  MemorySource in(encoded.bytes.data(), encoded.bytes.size());
  VectorSink decoded;
  if (BinHexDecode(in, decoded, nullptr) != 0 || decoded.bytes != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
