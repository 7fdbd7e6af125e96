// What every codec fuzz target checks besides memory safety: a decoder fed its input in two
// pieces gives the same bytes and status as one fed it whole.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/corvid/codecs/codec_io.h"

namespace corvid::fuzz {

struct Result {
  int16_t status;
  std::vector<uint8_t> bytes;
  bool operator==(const Result& other) const { return status == other.status && bytes == other.bytes; }
};

// `decode(source, sink)` over the whole input, and over a source that hands it out in two reads
// split at `split`.
template <typename Decode>
void CheckSplitInvariance(const uint8_t* data, size_t size, Decode decode) {
  class SplitSource final : public ByteSource {
   public:
    SplitSource(const uint8_t* d, size_t n, size_t split) : d_(d), n_(n), split_(split) {}
    int64_t Read(uint8_t* buffer, size_t capacity) override {
      size_t limit = pos_ < split_ ? split_ : n_;
      size_t count = limit - pos_ < capacity ? limit - pos_ : capacity;
      for (size_t i = 0; i < count; ++i) buffer[i] = d_[pos_ + i];
      pos_ += count;
      return int64_t(count);
    }
    int16_t Seek(uint64_t offset) override {
      pos_ = offset < n_ ? size_t(offset) : n_;
      return 0;
    }

   private:
    const uint8_t* d_;
    size_t n_, split_, pos_ = 0;
  };
  MemorySource whole(data, size);
  VectorSink a;
  Result first{decode(whole, a), a.bytes};
  size_t split = size > 0 ? data[0] % size : 0;
  SplitSource pieces(data, size, split);
  VectorSink b;
  Result second{decode(pieces, b), b.bytes};
  if (!(first == second)) std::abort();
}

}  // namespace corvid::fuzz
