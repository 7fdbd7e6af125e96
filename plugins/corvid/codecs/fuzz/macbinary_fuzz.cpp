/*
 * Feeds arbitrary bytes to the MacBinary decoder, whole and split, then again with the header CRC
 * patched so that more inputs get past that check.
 */
#include "plugins/corvid/codecs/fuzz/fuzz_util.h"
#include "plugins/corvid/codecs/macbinary.h"

using namespace corvid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckSplitInvariance(data, size, [](ByteSource& in, ByteSink& out) {
    CodecFileInfo info;
    return MacBinaryDecode(in, out, &info);
  });
  // A header made valid by its CRC, to reach the data copy.
  if (size >= kMacBinaryHeaderSize) {
    std::vector<uint8_t> file(data, data + size);
    uint16_t crc = MacBinaryHeaderCrc(file.data());
    // High byte first, so a CRC of 0x1021 is stored as 0x10, 0x21.
    file[124] = uint8_t(crc >> 8);
    file[125] = uint8_t(crc);
    MemorySource in(file.data(), file.size());
    VectorSink out;
    CodecFileInfo info;
    if (MacBinaryDecode(in, out, &info) == 0 && out.bytes.size() != info.dataLength) std::abort();
  }
  return 0;
}
