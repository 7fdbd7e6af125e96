// The scalar readers over an in-memory stream. Byte 0: how many reads and how the transport
// behaves; bytes 1..4: which reader each read uses; the rest is the stream.
#include <cstddef>
#include <cstdint>

#include "codec/value_stream.h"
#include "host/mantlet/memory.h"
#include "testing/memory_transport.h"

using namespace varstore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // All four reader bytes must be present even when fewer reads are asked for. A size of exactly 5
  // is valid and gives an empty stream.
  if (size < 5) return 0;
  testing::MemoryTransport t(std::vector<uint8_t>(data + 5, data + size));
  t.partialReads = data[0] & 0x10;
  t.hideRemaining = data[0] & 0x20;
  ValueCodec c;
  c.SetRealElementSize(kHostRealSize);
  c.transport = &t;
  // One to four reads, so data[1 + k] stays within the bytes checked above.
  int reads = (data[0] & 3) + 1;
  // A failed read does not end the loop: the next reader starts wherever the failure left the
  // stream.
  for (int k = 0; k < reads; ++k) {
    switch (data[1 + k] % 8) {
      case 0: {
        // Room for a length byte and the 255 characters it can count.
        uint8_t s[256];
        s[0] = 0;
        ReadStringItem(c, s);
        break;
      }
      case 1: {
        TextValue v{0, 0};
        ReadTextItem(c, &v);
        // Checked whatever the status, so a failed read too must not leave a length larger than
        // its block.
        if (v.length > 0 && GetRelocatableBlockSize(v.handle) < v.length) __builtin_trap();
        FreeRelocatableBlock(v.handle);
        break;
      }
      case 2: {
        BlockHandle h = 0;
        ReadPictureItem(c, &h);
        FreeRelocatableBlock(h);
        break;
      }
      case 3: {
        BlockHandle h = 0;
        ReadHandleItem(c, &h);
        FreeRelocatableBlock(h);
        break;
      }
      case 4: {
        int16_t v = 0;
        ReadIntegerItem(c, &v);
        break;
      }
      case 5: {
        int32_t v = 0;
        ReadLongintItem(c, &v);
        break;
      }
      case 6: {
        double v = 0;
        ReadRealItem(c, &v);
        break;
      }
      case 7: {
        DateValue v{};
        ReadDateItem(c, &v);
        break;
      }
    }
  }
  return 0;
}
