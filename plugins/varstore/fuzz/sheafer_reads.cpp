// Every Sheafer read command through its entry, on a bundle made of the input. Byte 0 chooses
// the command, byte 1 the destination array of ReadArray; the rest is the bundle block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_arrays.h"
#include "host/mantlet/memory.h"
#include "sheafer/sheafer.h"

namespace {

constexpr int32_t kFirstValueCommand = 11;  // WriteInteger
const int32_t kReadCommands[] = {4, 8, 9, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 3, 29, 7};

intptr_t StartedSheafer() {
  static intptr_t data = [] {
    intptr_t d = 0;
    sheafer::Dispatch(kSelectorStart, nullptr, &d, nullptr);
    return d;
  }();
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 20)) return 0;
  intptr_t cell = StartedSheafer();
  int32_t selector = kReadCommands[data[0] % (sizeof kReadCommands / sizeof kReadCommands[0])];
  BlockHandle b = AllocRelocatableBlock(int32_t(size - 2));
  if (size > 2) std::memcpy(BlockData(b), data + 2, size - 2);
  int32_t bundle = int32_t(b);
  int32_t position = data[1];
  {
    varstore::fuzzing::ReadDestinations to(selector - kFirstValueCommand, data[1]);
    void* params[4] = {&bundle, selector == 26 ? static_cast<void*>(&to.array) : &position,
                       nullptr, nullptr};
    sheafer::Dispatch(selector, params, &cell, &to.result);
  }
  if (IsValidBlock(b)) FreeRelocatableBlock(b);
  return 0;
}
