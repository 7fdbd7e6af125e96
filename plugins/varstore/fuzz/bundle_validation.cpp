// Bundle validation, comparison and reading over any block: the input is the block itself.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/value_stream.h"
#include "host/mantlet/memory.h"
#include "sheafer/bundle.h"

using namespace sheafer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  BlockHandle b = AllocRelocatableBlock(int32_t(size));
  if (size) std::memcpy(BlockData(b), data, size);
  BlockHandle copy = b;
  DuplicateBlock(&copy);
  CompareBundles(b, copy);
  if (ValidateBundle(b, BundleAccess::kChanges) == BundleCheck::kBundleValid) {
    BundleHeader h = LoadBundleHeader(b);
    if (h.position < 0 || h.position > h.dataLength ||
        h.dataLength + kBundleHeaderSize > GetRelocatableBlockSize(b))
      __builtin_trap();
    BundleTransport t(b);
    varstore::ValueCodec c;
    c.SetRealElementSize(varstore::kHostRealSize);
    c.reservesArraySpace = true;
    c.transport = &t;
    // Skip through the items as a reader would, then write one at the end.
    for (int k = 0; k < 64 && t.RemainingStreamBytes() > 0; ++k) {
      int32_t v = 0;
      if (varstore::ReadLongintItem(c, &v) != 0) break;
    }
    // Growth in steps of the header's block size is bounded by the layer; big steps only slow
    // the fuzzer down.
    if (h.blockSize <= 65536) varstore::WriteLongintItem(c, 7);
  }
  FreeRelocatableBlock(b);
  FreeRelocatableBlock(copy);
  return 0;
}
