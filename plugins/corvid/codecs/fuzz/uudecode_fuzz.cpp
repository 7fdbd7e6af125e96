/*
 * Decodes arbitrary bytes as uuencoded text, whole and split, then checks that encoding the input
 * and decoding it returns the same bytes.
 */
#include "plugins/corvid/codecs/fuzz/fuzz_util.h"
#include "plugins/corvid/codecs/uuencode.h"

using namespace corvid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckSplitInvariance(data, size, [](ByteSource& in, ByteSink& out) {
    CodecFileInfo info;
    int16_t status = Uudecode(in, out, &info);
    // Runs whatever the status, so a name reported by a failed decode must be free of separators
    // and NUL too.
    for (char c : info.name) {
      if (c == '/' || c == '\\' || c == ':' || c == '\0') std::abort();
    }
    return status;
  });
  MemorySource plain(data, size);
  VectorSink encoded;
  if (Uuencode("fuzz.bin", plain, encoded) != 0) std::abort();
  MemorySource in(encoded.bytes.data(), encoded.bytes.size());
  VectorSink decoded;
  if (Uudecode(in, decoded, nullptr) != 0 || decoded.bytes != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
