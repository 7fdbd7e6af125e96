#include "plugins/corvid/codecs/fuzz/fuzz_util.h"
#include "plugins/corvid/codecs/quoted_printable.h"

using namespace corvid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckSplitInvariance(data, size, [](ByteSource& in, ByteSink& out) { return QpDecode(in, out); });
  // Without CR LF pairs in the input (which come back as CR), encoding then decoding gives the
  // input back at any line length.
  std::vector<uint8_t> text(data, data + size);
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') text[i + 1] = 'n';
  }
  VectorSink encoded;
  int lineLength = size > 0 ? data[0] % 100 : 0;
  if (QpEncode(lineLength, text.data(), text.size(), nullptr, encoded) != 0) std::abort();
  MemorySource in(encoded.bytes.data(), encoded.bytes.size());
  VectorSink decoded;
  if (QpDecode(in, decoded) != 0 || decoded.bytes != text) std::abort();
  return 0;
}
