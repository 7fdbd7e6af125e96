/*
 * Moves the codec's bytes between memory and an open document, either directly at the file mark or
 * through one buffer block. index_ and fill_ describe that block for both directions, so buffered
 * reads must end with ReturnUnreadBytes and buffered writes with FlushTransferBuffer before a
 * plain transfer follows. fileLeft_ follows the mark through the transfers.
 */
#include "varstow/document_transport.h"

#include <algorithm>
#include <cstring>

#include "host/mantlet/memory.h"
#include "varstow/document_file.h"

namespace varstow {

uint8_t* DocumentTransport::Buffer() const { return static_cast<uint8_t*>(BlockData(buffer_)); }

int16_t DocumentTransport::LearnFileLeft() {
  // A negative value means not yet known; 0 is a valid answer at the end of the file.
  if (fileLeft_ >= 0) return 0;
  int32_t mark = 0, length = 0;
  LayerError e = docfile::GetFileMark(ref_, &mark);
  if (!e) e = docfile::GetEndOfFile(ref_, &length);
  if (e) return e;
  fileLeft_ = std::max<int64_t>(0, int64_t(length) - mark);
  return 0;
}

int16_t DocumentTransport::WriteStreamBytes(int32_t count, const void* source) {
  if (count <= 0) return count < 0 ? kErrParam : 0;
  int32_t n = count;
  LayerError e = docfile::WriteFileBytes(ref_, &n, source);
  // Written over what followed, or past the end: the bytes left after the mark shrink by n.
  if (fileLeft_ >= 0) fileLeft_ = std::max<int64_t>(0, fileLeft_ - n);
  return e;
}

int16_t DocumentTransport::ReadStreamBytes(int32_t count, void* destination) {
  if (count <= 0) return count < 0 ? kErrParam : 0;
  int32_t n = count;
  LayerError e = docfile::ReadFileBytes(ref_, &n, destination);
  if (fileLeft_ >= 0) fileLeft_ = std::max<int64_t>(0, fileLeft_ - n);
  return e;
}

int16_t DocumentTransport::SkipStreamBytes(int32_t count) {
  // The mark may stop short of the requested distance, so the remainder is forgotten and learnt
  // again when needed.
  fileLeft_ = -1;
  return docfile::SetFileMark(ref_, docfile::kFromMark, count);
}

int64_t DocumentTransport::RemainingStreamBytes() {
  if (LearnFileLeft()) return 0;
  // Unread buffered bytes are added because the file mark has already passed them.
  return fileLeft_ + (fill_ - index_);
}

void DocumentTransport::ResetTransferBuffer() {
  index_ = 0;
  fill_ = 0;
}

int16_t DocumentTransport::ReadBufferedBytes(int32_t count, void* destination) {
  auto* d = static_cast<uint8_t*>(destination);
  int16_t e = 0;
  while (count > 0 && !e) {
    int32_t take = std::min(count, fill_ - index_);
    if (take > 0) {
      std::memcpy(d, Buffer() + index_, size_t(take));
      index_ += take;
      d += take;
      count -= take;
    }
    if (count == 0) break;
    // The buffer is used up at this point, so the large remainder can go straight to the caller.
    if (count > kDirectTransferSize) return ReadStreamBytes(count, d);
    int32_t got = kTransferBufferSize;
    e = docfile::ReadFileBytes(ref_, &got, Buffer());
    if (fileLeft_ >= 0) fileLeft_ = std::max<int64_t>(0, fileLeft_ - got);
    // The end of the file is no error while what is still wanted arrived.
    if (e == kErrEndOfFile && got >= count) e = 0;
    index_ = 0;
    fill_ = got;
  }
  return e;
}

int16_t DocumentTransport::ReturnUnreadBytes() {
  int32_t unread = fill_ - index_;
  index_ = 0;
  fill_ = 0;
  if (unread <= 0) return 0;
  // The next item starts right after the array, not after the buffered bytes.
  if (fileLeft_ >= 0) fileLeft_ += unread;
  // After 4096 bytes buffered and 1000 used, the mark moves back by 3096.
  return docfile::SetFileMark(ref_, docfile::kFromMark, -unread);
}

int16_t DocumentTransport::WriteBufferedBytes(int32_t count, const void* source) {
  auto* s = static_cast<const uint8_t*>(source);
  if (count > kDirectTransferSize) {
    // Earlier buffered bytes must reach the file first to keep the order.
    int16_t e = FlushTransferBuffer();
    if (e) return e;
    return WriteStreamBytes(count, s);
  }
  while (count > 0) {
    int32_t take = std::min(count, kTransferBufferSize - fill_);
    std::memcpy(Buffer() + fill_, s, size_t(take));
    fill_ += take;
    s += take;
    count -= take;
    if (fill_ == kTransferBufferSize) {
      int16_t e = FlushTransferBuffer();
      if (e) return e;
    }
  }
  return 0;
}

int16_t DocumentTransport::FlushTransferBuffer() {
  int32_t n = fill_;
  fill_ = 0;
  index_ = 0;
  return n > 0 ? WriteStreamBytes(n, Buffer()) : 0;
}

}  // namespace varstow
