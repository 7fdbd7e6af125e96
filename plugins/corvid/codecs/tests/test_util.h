// Small sources and sinks the codec tests share.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "plugins/corvid/codecs/codec_io.h"

namespace corvid::test {

// Hands its data out a few bytes at a time, so that every codec meets its input split at
// awkward places.
class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(const std::string& data, size_t chunk) : data_(data), chunk_(chunk) {}
  int64_t Read(uint8_t* buffer, size_t capacity) override {
    size_t n = std::min({capacity, chunk_, data_.size() - position_});
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return int64_t(n);
  }
  int16_t Seek(uint64_t offset) override {
    position_ = std::min<size_t>(size_t(offset), data_.size());
    return 0;
  }

 private:
  std::string data_;
  size_t chunk_;
  size_t position_ = 0;
};

// Fails every write after the first `allowed` bytes.
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(size_t allowed) : allowed_(allowed) {}
  int16_t Write(const uint8_t* data, size_t length) override {
    (void)data;
    if (written + length > allowed_) return StatusStreamError;
    written += length;
    return 0;
  }
  size_t written = 0;

 private:
  size_t allowed_;
};

inline std::string Str(const VectorSink& sink) { return std::string(sink.bytes.begin(), sink.bytes.end()); }

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = char(rng() & 0xFF);
  return s;
}

}  // namespace corvid::test
