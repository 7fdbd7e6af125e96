// The buffer every codec writes through: it collects output, hands it to the sink in large
// pieces, and keeps the first write failure, after which nothing more is written.
#pragma once

#include <cstring>

#include "plugins/corvid/codecs/codec_io.h"

namespace corvid {

class OutputBuffer {
 public:
  static constexpr size_t kSize = 32768;

  explicit OutputBuffer(ByteSink& sink) : sink_(sink) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Room for at least `count` bytes (count <= kSize) at the returned pointer; Commit them after.
  uint8_t* Reserve(size_t count) {
    if (fill_ + count > kSize) Flush();
    return buffer_ + fill_;
  }
  void Commit(size_t count) { fill_ += count; }

  void Put(uint8_t byte) {
    if (fill_ == kSize) Flush();
    buffer_[fill_++] = byte;
  }
  void Put(const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
      if (fill_ == kSize) Flush();
      size_t n = kSize - fill_ < length ? kSize - fill_ : length;
      std::memcpy(buffer_ + fill_, p, n);
      fill_ += n;
      p += n;
      length -= n;
    }
  }

  // Writes out what is buffered; answers the first failure so far (0 when none).
  int16_t Flush() {
    if (fill_ > 0 && error_ == 0) error_ = sink_.Write(buffer_, fill_);
    fill_ = 0;
    return error_;
  }
  int16_t error() const { return error_; }

 private:
  ByteSink& sink_;
  size_t fill_ = 0;
  int16_t error_ = 0;
  uint8_t buffer_[kSize];
};

}  // namespace corvid
