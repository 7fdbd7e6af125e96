// The codec's transport over an open document: plain transfers at the file mark, and the
// 4096-byte transfer buffer for the element runs of text and picture arrays.
#pragma once

#include <cstdint>

#include "codec/stream_transport.h"
#include "host/ostra.h"

namespace varstow {

constexpr int32_t kTransferBufferSize = 4096;
// Transfers above this go around the buffer.
constexpr int32_t kDirectTransferSize = 2048;

class DocumentTransport : public varstore::StreamTransport {
 public:
  // buffer: a block of kTransferBufferSize bytes, empty between commands.
  DocumentTransport(int16_t ref, BlockHandle buffer) : ref_(ref), buffer_(buffer) {}

  int16_t WriteStreamBytes(int32_t count, const void* source) override;
  int16_t ReadStreamBytes(int32_t count, void* destination) override;
  int16_t SkipStreamBytes(int32_t count) override;
  int64_t RemainingStreamBytes() override;

  void ResetTransferBuffer() override;
  int16_t ReadBufferedBytes(int32_t count, void* destination) override;
  int16_t WriteBufferedBytes(int32_t count, const void* source) override;
  int16_t ReturnUnreadBytes() override;
  int16_t FlushTransferBuffer() override;

 private:
  uint8_t* Buffer() const;
  // Bytes from the file mark to the end of the file, learnt once per command and kept up to date
  // by every transfer, so that checks against what remains cost no call.
  int16_t LearnFileLeft();

  int16_t ref_;
  BlockHandle buffer_;
  int32_t index_ = 0;  // next unread byte of the buffer
  int32_t fill_ = 0;   // bytes the buffer holds
  int64_t fileLeft_ = -1;
};

}  // namespace varstow
