// The array reader over an in-memory stream. Bytes 0-3: destination type, string width, row
// code of a two-dimensional destination, transport behaviour; the rest is the stream. What was
// read is written again and read back, which must succeed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_arrays.h"
#include "host/mantlet/memory.h"
#include "testing/memory_transport.h"

using namespace varstore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  testing::MemoryTransport t(std::vector<uint8_t>(data + 4, data + size));
  t.partialReads = data[3] & 1;
  t.hideRemaining = data[3] & 2;
  ValueCodec c;
  c.SetRealElementSize(kHostRealSize);
  c.transport = &t;
  HostArray a = fuzzing::DestinationArray(fuzzing::ArrayTypeFromByte(data[0]), data[1], data[2]);
  int16_t e = ReadArrayItem(c, &a);
  fuzzing::CheckArray(a);
  if (e == 0) {
    testing::MemoryTransport again;
    c.transport = &again;
    if (WriteArrayItem(c, a) != 0) __builtin_trap();
    again.position = 0;
    HostArray b = fuzzing::DestinationArray(a.type, data[1], data[2]);
    if (ReadArrayItem(c, &b) != 0 || b.count != a.count) __builtin_trap();
    testing::FreeArray(b);
  }
  testing::FreeArray(a);
  return 0;
}
