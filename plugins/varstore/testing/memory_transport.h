// A transport over a byte vector, for tests, fuzz targets and the benchmark's reference runs.
// Reads of more than remains move nothing and give -39, as a bundle does. With `partialReads`
// set it instead fills what it has and fails, as a file does at its end, and with
// `hideRemaining` it claims to hold 4096 bytes more than it does, so readers meet failures
// mid-item.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/stream_transport.h"

namespace varstore::testing {

class MemoryTransport : public StreamTransport {
 public:
  MemoryTransport() = default;
  explicit MemoryTransport(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

  int16_t WriteStreamBytes(int32_t count, const void* source) override {
    if (count < 0) return -50;
    if (data.size() < position + count) data.resize(position + count);
    if (count) std::memcpy(data.data() + position, source, size_t(count));
    position += size_t(count);
    return 0;
  }
  int16_t ReadStreamBytes(int32_t count, void* destination) override {
    if (count < 0) return -50;
    size_t left = data.size() - position;
    if (left < size_t(count)) {
      if (partialReads && left) {
        std::memcpy(destination, data.data() + position, left);
        position += left;
      }
      return -39;
    }
    if (count) std::memcpy(destination, data.data() + position, size_t(count));
    position += size_t(count);
    return 0;
  }
  int16_t SkipStreamBytes(int32_t count) override {
    if (count < 0 || data.size() - position < size_t(count)) return -39;
    position += size_t(count);
    return 0;
  }
  int64_t RemainingStreamBytes() override {
    return int64_t(data.size() - position) + (hideRemaining ? 4096 : 0);
  }
  int16_t ReserveStreamSpace(int64_t bytes) override {
    reserved.push_back(bytes);
    return 0;
  }

  std::vector<uint8_t> data;
  size_t position = 0;
  bool partialReads = false;
  bool hideRemaining = false;
  std::vector<int64_t> reserved;
};

}  // namespace varstore::testing
