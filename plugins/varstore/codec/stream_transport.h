// The transport a front end plugs under the value-stream codec: a document file with its transfer
// buffer, or a memory bundle. Every operation returns a 16-bit status, 0 on success.
#pragma once

#include <cstdint>

namespace varstore {

class StreamTransport {
 public:
  virtual ~StreamTransport() = default;

  // Move count bytes at the current place.
  virtual int16_t WriteStreamBytes(int32_t count, const void* source) = 0;
  virtual int16_t ReadStreamBytes(int32_t count, void* destination) = 0;
  // Move the current place forward without reading.
  virtual int16_t SkipStreamBytes(int32_t count) = 0;
  // Bytes that can still be read from the current place, buffered ones included. Every length
  // and count read from a stream is checked against it before anything is allocated.
  virtual int64_t RemainingStreamBytes() = 0;

  // Element runs of text and picture arrays. A transport without a buffer keeps these defaults.
  virtual void ResetTransferBuffer() {}
  virtual int16_t ReadBufferedBytes(int32_t count, void* destination) {
    return ReadStreamBytes(count, destination);
  }
  virtual int16_t WriteBufferedBytes(int32_t count, const void* source) {
    return WriteStreamBytes(count, source);
  }
  virtual int16_t ReturnUnreadBytes() { return 0; }
  virtual int16_t FlushTransferBuffer() { return 0; }
  // Called once before an array item is written, with the item's total size.
  virtual int16_t ReserveStreamSpace(int64_t bytes) {
    (void)bytes;
    return 0;
  }
};

}  // namespace varstore
