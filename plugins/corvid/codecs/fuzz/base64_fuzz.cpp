#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/fuzz/fuzz_util.h"

using namespace corvid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckSplitInvariance(data, size, [](ByteSource& in, ByteSink& out) { return Base64Decode(in, out); });
  // What we encode, we decode to the same bytes, at any line length.
  VectorSink encoded;
  int lineLength = size > 0 ? data[0] % 100 : 0;
  if (Base64Encode(lineLength, data, size, nullptr, encoded) != 0) std::abort();
  MemorySource in(encoded.bytes.data(), encoded.bytes.size());
  VectorSink decoded;
  if (Base64Decode(in, decoded) != 0 || decoded.bytes != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
