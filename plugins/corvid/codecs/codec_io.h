// Byte sources and sinks the codecs read from and write to, the file metadata they carry, and the
// statuses they share. The plug-in feeds the codecs its files through these interfaces; tests and
// benchmarks use the memory forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace corvid {

// Statuses shared by every codec (the file layer's numbers).
constexpr int16_t StatusStreamError = 32;       // a read, write or seek failed
constexpr int16_t StatusStreamNotOpened = 10083;

// Where a codec reads from. Read answers the number of bytes placed in the buffer (0 at the end)
// or -1 on failure. Seek moves to an offset counted from the source's own start; sources that
// cannot seek keep the default, which fails.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t Read(uint8_t* buffer, size_t capacity) = 0;
  virtual int16_t Seek(uint64_t offset) {
    (void)offset;
    return StatusStreamError;
  }
};

// Where a codec writes to. Write answers 0 or a status; a codec keeps the first failure and
// writes nothing after it.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual int16_t Write(const uint8_t* data, size_t length) = 0;
};

// A block of memory the caller keeps alive.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, size_t length)
      : data_(static_cast<const uint8_t*>(data)), length_(length) {}
  int64_t Read(uint8_t* buffer, size_t capacity) override;
  int16_t Seek(uint64_t offset) override;

 private:
  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
};

// Collects everything written into a vector.
class VectorSink final : public ByteSink {
 public:
  int16_t Write(const uint8_t* data, size_t length) override;
  std::vector<uint8_t> bytes;
};

// Accepts and drops everything (a resource fork that is checked but not kept, a benchmark).
class DiscardSink final : public ByteSink {
 public:
  int16_t Write(const uint8_t* data, size_t length) override {
    (void)data;
    count += length;
    return 0;
  }
  uint64_t count = 0;
};

// A byte range of an open runtime-library stream: the range decoders' input. The range starts at
// `start` and ends at `end` or at the stream's end, whichever comes first; seeks are counted from
// `start`. The caller keeps the stream open and closes it.
class StdioRangeSource final : public ByteSource {
 public:
  StdioRangeSource(FILE* stream, uint64_t start, uint64_t end);
  // 0, or StatusStreamError when the stream could not be positioned at the start.
  int16_t status() const { return status_; }
  int64_t Read(uint8_t* buffer, size_t capacity) override;
  int16_t Seek(uint64_t offset) override;

 private:
  FILE* stream_;
  uint64_t start_;
  uint64_t end_;
  uint64_t position_ = 0;  // from start_
  int16_t status_ = 0;
};

// Writes to an open runtime-library stream.
class StdioSink final : public ByteSink {
 public:
  explicit StdioSink(FILE* stream) : stream_(stream) {}
  int16_t Write(const uint8_t* data, size_t length) override;

 private:
  FILE* stream_;
};

// Reads until the buffer is full or the source ends; answers the count, or -1 on failure.
int64_t ReadFully(ByteSource& source, uint8_t* buffer, size_t length);

// Platform seconds (unsigned, from 1904-01-01) of 2000-01-01 00:00:00, the epoch of the
// container formats' dates.
constexpr uint32_t kSecondsAt2000 = 3029529600u;

// A four-char code as the platform layer holds it: first character in the most significant byte.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// What the codecs know of a file besides its data fork. Encoders read it; decoders fill what the
// encoded data records and say so in the has* flags, so the caller changes only those fields of
// the output file.
struct CodecFileInfo {
  std::string name;               // host characters; decoders report it made safe
  uint32_t type = 0;              // four-char codes, platform order
  uint32_t creator = 0;
  uint16_t finderFlags = 0;       // decoders report them with bits 15, 14 and 8 cleared
  int16_t iconVertical = 0;
  int16_t iconHorizontal = 0;
  int16_t folderId = 0;           // window or folder identifier of the Finder information
  uint8_t extendedFinderInfo[16] = {};  // kept as the catalog record holds it
  uint32_t creationDate = 0;      // platform seconds
  uint32_t modificationDate = 0;
  uint32_t backupDate = 0;
  uint8_t attributes = 0;         // the catalog attribute byte
  uint64_t dataLength = 0;        // encoders: bytes the data source holds
  uint32_t resourceLength = 0;    // decoders: length of a resource fork that was skipped

  bool hasTypeAndCreator = false;
  bool hasFinderFlags = false;
  bool hasFinderLayout = false;   // icon position and folder identifier
  bool hasExtendedFinderInfo = false;
  bool hasDates = false;          // creation and modification (and backup when hasBackupDate)
  bool hasBackupDate = false;
  bool hasAttributes = false;
};

// Finder flags that a decoded file never takes over from the encoded data (bits 15, 14 and 8).
constexpr uint16_t kFinderFlagsClearedOnDecode = 0xC100;

// Makes a file name taken from encoded data safe to create in a folder: path separators ('/',
// '\', ':') and NUL become '_', a ".." becomes "._", a leading '.' becomes '_'. Other bytes and
// the length are kept; applying it twice changes nothing. Uniqueness is the caller's concern.
std::string SafeDecodedName(const std::string& name);

}  // namespace corvid
