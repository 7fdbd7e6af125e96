// Drives the plug-in through its entry point, as the host does: start with a service entry of
// our own, commands with parameter arrays, stop.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "host/mantlet/memory.h"
#include "host/ostra.h"

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result);

namespace corvid_test {

inline int gServiceCalls = 0;
inline void FakeHostEntry(int32_t service, ServiceBlock* block) {
  gServiceCalls++;
  (void)service;
  block->error = kHostUnknownKey;  // no resource map: our numbers stand
}

struct Plugin {
  intptr_t data = 0;

  void Start() {
    void* params[4] = {nullptr, nullptr, nullptr, reinterpret_cast<void*>(&FakeHostEntry)};
    OstraPack(kSelectorStart, params, &data, nullptr);
  }
  void Stop() { OstraPack(kSelectorStop, nullptr, &data, nullptr); }

  // The status a command leaves in the result cell.
  int32_t Call(int32_t selector, std::initializer_list<void*> args) {
    void* params[8] = {};
    int i = 0;
    for (void* a : args) params[i++] = a;
    ResultCell result;
    result.value = 0x5A5A5A5A;
    OstraPack(selector, params, &data, &result);
    return result.value;
  }
};

inline void SetPascal(uint8_t* p, const std::string& s) {
  p[0] = uint8_t(s.size());
  memcpy(p + 1, s.data(), s.size());
}
inline std::string FromPascal(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

inline std::string TextOf(const TextValue& t) {
  if (!t.handle || t.length <= 0) return "";
  return std::string(static_cast<const char*>(BlockData(t.handle)), size_t(t.length));
}

inline TextValue NewText(const std::string& s) {
  TextValue t{int16_t(s.size()), AllocRelocatableBlock(int32_t(s.size()))};
  if (!s.empty()) memcpy(BlockData(t.handle), s.data(), s.size());
  return t;
}

}  // namespace corvid_test
