// Memory and stdio forms of the codecs' sources and sinks.
#include "plugins/corvid/codecs/codec_io.h"

#include <algorithm>
#include <cstring>

namespace corvid {

int64_t MemorySource::Read(uint8_t* buffer, size_t capacity) {
  size_t count = std::min(capacity, length_ - position_);
  // An empty source may hold a null pointer, and memcpy must not get one even for zero bytes.
  if (count > 0) std::memcpy(buffer, data_ + position_, count);
  position_ += count;
  return int64_t(count);
}

int16_t MemorySource::Seek(uint64_t offset) {
  // Clamping keeps position_ at or below length_, so the subtraction in Read cannot wrap; a seek
  // past the end succeeds and the next Read answers 0.
  position_ = size_t(std::min<uint64_t>(offset, length_));
  return 0;
}

int16_t VectorSink::Write(const uint8_t* data, size_t length) {
  bytes.insert(bytes.end(), data, data + length);
  return 0;
}

// An end before the start gives an empty range, so end_ - start_ never wraps. A failed positioning
// is kept in status_, and Read answers -1 until a Seek succeeds.
StdioRangeSource::StdioRangeSource(FILE* stream, uint64_t start, uint64_t end)
    : stream_(stream), start_(start), end_(end < start ? start : end) {
  if (stream_ == nullptr || fseeko(stream_, off_t(start_), SEEK_SET) != 0) status_ = StatusStreamError;
}

int64_t StdioRangeSource::Read(uint8_t* buffer, size_t capacity) {
  if (status_ != 0) return -1;
  uint64_t left = end_ - start_ - position_;
  size_t want = size_t(std::min<uint64_t>(capacity, left));
  if (want == 0) return 0;
  size_t got = fread(buffer, 1, want, stream_);
  // A short count without a stream error means the stream ended before end_, and the bytes that
  // did arrive are returned.
  if (got < want && ferror(stream_)) return -1;
  position_ += got;
  return int64_t(got);
}

int16_t StdioRangeSource::Seek(uint64_t offset) {
  if (stream_ == nullptr) return StatusStreamError;
  if (offset > end_ - start_) offset = end_ - start_;
  if (fseeko(stream_, off_t(start_ + offset), SEEK_SET) != 0) return StatusStreamError;
  position_ = offset;
  status_ = 0;
  return 0;
}

int16_t StdioSink::Write(const uint8_t* data, size_t length) {
  if (length == 0) return 0;
  if (stream_ == nullptr || fwrite(data, 1, length, stream_) != length) return StatusStreamError;
  return 0;
}

int64_t ReadFully(ByteSource& source, uint8_t* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    int64_t got = source.Read(buffer + done, length - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += size_t(got);
  }
  return int64_t(done);
}

std::string SafeDecodedName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') c = '_';
  }
  // A replaced dot no longer pairs with the next one: "a...b" becomes "a._.b".
  for (size_t i = 0; i + 1 < safe.size(); ++i) {
    if (safe[i] == '.' && safe[i + 1] == '.') safe[i + 1] = '_';
  }
  // Coming after the pair loop, this turns ".." into "__".
  if (!safe.empty() && safe[0] == '.') safe[0] = '_';
  return safe;
}

}  // namespace corvid
