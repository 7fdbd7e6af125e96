/*
 * Decodes arbitrary bytes as AppleSingle through CheckSplitInvariance, which aborts when split
 * reads change the status or output.
 */
#include "plugins/corvid/codecs/applesingle.h"
#include "plugins/corvid/codecs/fuzz/fuzz_util.h"

using namespace corvid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckSplitInvariance(data, size, [](ByteSource& in, ByteSink& out) {
    CodecFileInfo info;
    return AppleSingleDecode(in, &out, &info);
  });
  return 0;
}
