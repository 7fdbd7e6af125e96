// The Varstow read commands through its entry, on a document made of the input: the buffered
// runs of text and picture arrays and the file mark they give back. Byte 0 chooses the reads,
// byte 1 the destination array; the rest is the document.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_arrays.h"
#include "host/mantlet/memory.h"
#include "varstow/varstow.h"

namespace {

constexpr int32_t kFirstValueCommand = 5;  // WriteInteger
const int32_t kReadCommands[] = {6, 8, 10, 12, 14, 16, 18, 20, 22};

intptr_t StartedVarstow() {
  static intptr_t data = [] {
    intptr_t d = 0;
    varstow::Dispatch(kSelectorStart, nullptr, &d, nullptr);
    return d;
  }();
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  intptr_t cell = StartedVarstow();
  static const std::string path = "/tmp/varstore-fuzz-" + std::to_string(getpid());
  static const std::string hostPath = "C:\\tmp\\varstore-fuzz-" + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 2, 1, size - 2, f);
  std::fclose(f);
  uint8_t name[256];
  name[0] = uint8_t(hostPath.size());
  hostPath.copy(reinterpret_cast<char*>(name + 1), hostPath.size());
  void* openParams[4] = {name, nullptr, nullptr, nullptr};
  ResultCell opened{};
  varstow::Dispatch(3, openParams, &cell, &opened);
  int32_t doc = opened.value;
  if (!doc) return 0;
  // Three reads, each chosen by two bits of byte 0 and byte 1 together.
  for (int k = 0; k < 3; ++k) {
    int32_t selector = kReadCommands[(data[0] >> (2 * k) ^ data[1] >> k) % 9];
    varstore::fuzzing::ReadDestinations to(selector - kFirstValueCommand, data[1]);
    void* params[4] = {&doc, &to.array, nullptr, nullptr};
    varstow::Dispatch(selector, params, &cell, &to.result);
  }
  void* closeParams[4] = {&doc, nullptr, nullptr, nullptr};
  ResultCell closed{};
  varstow::Dispatch(4, closeParams, &cell, &closed);
  return 0;
}
