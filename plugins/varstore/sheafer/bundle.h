// Memory bundles: one relocatable block holding a 14-byte header and a value stream.
//
//   +0  block size: the growth quantum of the block, 32 when created
//   +4  data length: bytes of item data
//   +8  position: next data byte to read or write, 0 to data length
//   +12 version: 4
//   +13 flags: bit 0 set when the three 32-bit fields are stored little-endian
//   +14 item data
//
// The three fields are in the byte order of the plug-in that last validated the bundle; after
// ValidateBundle they are in ours.
#pragma once

#include <cstdint>

#include "codec/stream_transport.h"
#include "host/ostra.h"

namespace sheafer {

constexpr int32_t kBundleHeaderSize = 14;
constexpr int32_t kNewBundleSize = 32;
constexpr int32_t kMinBundleSize = 32;
constexpr uint8_t kBundleVersion = 4;
constexpr uint8_t kFlagLittleEndianHeader = 0x01;

enum : int16_t {
  kStatusNoBundle = 54,  // no bundle, a block under 32 bytes, a newer version, a damaged header
};

constexpr uint8_t kKnownFlags = kFlagLittleEndianHeader;

// What validation found; the status of every outcome but kBundleValid is 54.
enum class BundleCheck { kBundleValid, kNoBundle, kNewerVersion, kDamaged };

struct BundleHeader {
  int32_t blockSize;
  int32_t dataLength;
  int32_t position;
  uint8_t version;
  uint8_t flags;
};

// The header of a block known to be at least 14 bytes, fields taken in our byte order.
BundleHeader LoadBundleHeader(BlockHandle b);
void StoreBundleHeader(BlockHandle b, const BundleHeader& h);
// Writes the header of a new or cleared bundle {32, 0, 0, 4, ours} into a 32-byte block.
void WriteNewBundleHeader(BlockHandle b);

// Whether the command about to run changes the bundle (writes, reads that move the position,
// clearing) or only looks at it.
enum class BundleAccess { kReadOnly, kChanges };

// Checks the block and gives its header at version 4 in our byte order. A missing bundle or a
// block under 32 bytes shows the stop alert. The header must be a consistent one (a version from
// 1 up, no flag but the byte order's, data length and position inside the block) before anything
// is done, so that a block that is no bundle is never written and no later command reads or
// writes outside it. Only a valid bundle about to be changed gets its header brought to version
// 4 and our byte order in the block; a read-only command leaves every byte as it was.
BundleCheck ValidateBundle(BlockHandle b, BundleAccess access, BundleHeader* header = nullptr);
inline int16_t StatusOf(BundleCheck c) { return c == BundleCheck::kBundleValid ? 0 : kStatusNoBundle; }

// True when both are empty or both hold the same header and data (headers compared in our byte
// order). Neither block is changed.
bool CompareBundles(BlockHandle a, BlockHandle b);

// The codec's transport over a validated bundle. The bundle stays locked while the transport
// holds its address; only the transport's own growth unlocks it for the resize.
class BundleTransport : public varstore::StreamTransport {
 public:
  explicit BundleTransport(BlockHandle bundle);
  ~BundleTransport() override;
  BundleTransport(const BundleTransport&) = delete;
  BundleTransport& operator=(const BundleTransport&) = delete;

  int16_t WriteStreamBytes(int32_t count, const void* source) override;  // WriteBundleBytes
  int16_t ReadStreamBytes(int32_t count, void* destination) override;    // ReadBundleBytes
  int16_t SkipStreamBytes(int32_t count) override;                       // AdvanceBundlePosition
  int64_t RemainingStreamBytes() override;
  int16_t ReserveStreamSpace(int64_t bytes) override;                    // ReserveBundleSpace

 private:
  void StoreFields();

  BlockHandle bundle_;
  uint8_t* bytes_;
  int64_t blockBytes_;
  BundleHeader header_;
};

}  // namespace sheafer
