// Windows of records: one read or write per window instead of one per field.
#include "plugins/bytewell/tables/record_buffer.h"

#include <algorithm>
#include <cstring>

namespace bytewell {

namespace {
// Keeps one run of consecutive records in memory and turns record numbers into positions inside
// it. Read and Write both go through Load, which flushes a changed window before reading another,
// so Init must come first and a Flush last. The returned pointers point into the window and hold
// only until the next Read or Write.
constexpr int32_t kWindowBytes = 256 * 1024;
}

void RecordBuffer::Init(const TableFileOps* ops, TableFileRef ref, int32_t base,
                        int32_t recordLength, int32_t count, const std::vector<uint8_t>& blank) {
  ops_ = ops;
  ref_ = ref;
  base_ = base;
  length_ = std::max<int32_t>(recordLength, 1);
  count_ = initialCount_ = std::max<int32_t>(count, 0);
  chunk_ = std::max<int32_t>(1, kWindowBytes / length_);
  first_ = 1;
  records_ = 0;
  dirty_ = wrote_ = false;
  blank_ = blank;
  // Exactly one record long from here on, so the k % length_ in Load stays in range.
  blank_.resize(size_t(length_), ' ');
  window_.clear();
}

LayerError RecordBuffer::Flush() {
  if (!dirty_ || records_ == 0) {
    dirty_ = false;
    return kNoErr;
  }
  LayerError e = ops_->writeAt(ref_, int32_t(base_ + int64_t(first_ - 1) * length_),
                               records_ * length_, window_.data());
  if (e == kNoErr) dirty_ = false;
  // Set even when the write failed, as part of the bytes may have reached the file.
  wrote_ = true;
  return e;
}

LayerError RecordBuffer::Load(int32_t r) {
  if (records_ > 0 && r >= first_ && r < first_ + records_) return kNoErr;
  LayerError e = Flush();
  if (e != kNoErr) return e;
  // The window starts at r itself, so going forward through the file is cheap and going backward
  // reloads.
  int32_t n = std::min(chunk_, count_ - r + 1);
  window_.resize(size_t(n) * size_t(length_));
  int32_t got = 0;
  e = ops_->readAt(ref_, int32_t(base_ + int64_t(r - 1) * length_), n * length_, window_.data(),
                   &got);
  if (e != kNoErr) {
    records_ = 0;
    return e;
  }
  // A file cut short reads as blank records rather than stale bytes.
  for (int32_t k = got; k < n * length_; ++k) window_[size_t(k)] = blank_[size_t(k % length_)];
  first_ = r;
  records_ = n;
  return kNoErr;
}

LayerError RecordBuffer::Read(int32_t r, const uint8_t** bytes) {
  if (r < 1 || r > count_) return kErrParam;
  LayerError e = Load(r);
  if (e != kNoErr) return e;
  *bytes = window_.data() + size_t(r - first_) * size_t(length_);
  return kNoErr;
}

LayerError RecordBuffer::Write(int32_t r, uint8_t** bytes) {
  if (r < 1) return kErrParam;
  LayerError e;
  if (r <= count_) {
    if ((e = Load(r)) != kNoErr) return e;
  }
  while (count_ < r) {
    bool windowAtEnd = records_ > 0 && first_ + records_ - 1 == count_;
    // Appending needs a window that ends at the last record and has room; with 3 records and r =
    // 10, blanks 4 to 10 follow one another.
    if (!windowAtEnd || records_ >= chunk_) {
      if ((e = Flush()) != kNoErr) return e;
      first_ = count_ + 1;
      records_ = 0;
      window_.clear();
    }
    window_.insert(window_.end(), blank_.begin(), blank_.end());
    ++records_;
    ++count_;
    dirty_ = true;
  }
  dirty_ = true;
  *bytes = window_.data() + size_t(r - first_) * size_t(length_);
  return kNoErr;
}

}  // namespace bytewell
