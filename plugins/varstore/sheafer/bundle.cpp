/*
 * Checks, stores and compares bundle headers, and streams item bytes through a bundle's block.
 * ValidateBundle has to pass with kChanges before a BundleTransport is built, because the
 * transport loads the header unchecked and in our byte order. From then on the transport works on
 * its own copy of the header and a cached address. It writes length and position back whenever it
 * moves, so code that runs after it finds the block up to date.
 */
#include "sheafer/bundle.h"

#include <cstring>

#include "codec/byte_order.h"
#include "host/mantlet/memory.h"
#include "sheafer/bundle_alert.h"

namespace sheafer {

namespace {

// The cap also keeps a grown size within int32_t for the resize call.
constexpr int64_t kMaxBlockBytes = 0x40000000;

uint8_t* Bytes(BlockHandle b) { return static_cast<uint8_t*>(BlockData(b)); }

int32_t LoadField(const uint8_t* p) { return int32_t(varstore::LoadU32(p)); }
void StoreField(uint8_t* p, int32_t v) { varstore::StoreU32(p, uint32_t(v)); }

}  // namespace

BundleHeader LoadBundleHeader(BlockHandle b) {
  const uint8_t* p = Bytes(b);
  return BundleHeader{LoadField(p), LoadField(p + 4), LoadField(p + 8), p[12], p[13]};
}

void StoreBundleHeader(BlockHandle b, const BundleHeader& h) {
  uint8_t* p = Bytes(b);
  StoreField(p, h.blockSize);
  StoreField(p + 4, h.dataLength);
  StoreField(p + 8, h.position);
  p[12] = h.version;
  p[13] = h.flags;
}

void WriteNewBundleHeader(BlockHandle b) {
  StoreBundleHeader(b, BundleHeader{kNewBundleSize, 0, 0, kBundleVersion, kFlagLittleEndianHeader});
}

BundleCheck ValidateBundle(BlockHandle b, BundleAccess access, BundleHeader* header) {
  // A handle the layer never issued, or already freed, is no bundle either.
  if (b == 0 || b == 2 || !IsValidBlock(b)) {
    ShowBundleAlert();
    return BundleCheck::kNoBundle;
  }
  int32_t size = GetRelocatableBlockSize(b);
  if (size < kMinBundleSize) {
    ShowBundleAlert();
    return BundleCheck::kNoBundle;
  }
  // The header is read into a copy and judged there; the block changes only once it passed.
  uint8_t raw[kBundleHeaderSize];
  std::memcpy(raw, Bytes(b), sizeof raw);
  // Tested before the flags, so a later version is reported as newer even if it uses flags unknown
  // here. RunCommand then still reads its version byte from the block.
  if (raw[12] > kBundleVersion) return BundleCheck::kNewerVersion;
  if (raw[12] == 0 || (raw[13] & ~kKnownFlags) != 0) return BundleCheck::kDamaged;
  if ((raw[13] & kFlagLittleEndianHeader) == 0) {
    // Stored by a big-endian writer: the three fields turned around to ours.
    varstore::Reverse4ByteItems(raw, 3);
  }
  BundleHeader h{LoadField(raw), LoadField(raw + 4), LoadField(raw + 8), kBundleVersion,
                 uint8_t(raw[13] | kFlagLittleEndianHeader)};
  // The sum is 64-bit so that a length near the int32_t limit cannot wrap and pass. In a 32-byte
  // block a length of 18 fits exactly (18 + 14 = 32) and 19 is damaged.
  if (h.dataLength < 0 || int64_t(h.dataLength) + kBundleHeaderSize > size || h.position < 0 ||
      h.position > h.dataLength)
    return BundleCheck::kDamaged;
  if (access == BundleAccess::kChanges) StoreBundleHeader(b, h);
  if (header) *header = h;
  return BundleCheck::kBundleValid;
}

bool CompareBundles(BlockHandle a, BlockHandle b) {
  auto empty = [](BlockHandle h) {
    // A block of exactly 2 bytes counts as empty, like the handles 0 and 2, and gets no alert.
    return h == 0 || h == 2 || (IsValidBlock(h) && GetRelocatableBlockSize(h) == 2);
  };
  bool ea = empty(a), eb = empty(b);
  if (ea && eb) return true;
  if (ea || eb) return false;
  BundleHeader ha, hb;
  if (ValidateBundle(a, BundleAccess::kReadOnly, &ha) != BundleCheck::kBundleValid) return false;
  if (ValidateBundle(b, BundleAccess::kReadOnly, &hb) != BundleCheck::kBundleValid) return false;
  if (ha.dataLength != hb.dataLength) return false;
  // Both headers come from validation with the byte-order flag set, so bundles that differ just in
  // stored byte order can match. Spare bytes after the data are not compared.
  if (ha.blockSize != hb.blockSize || ha.position != hb.position || ha.flags != hb.flags)
    return false;
  return std::memcmp(Bytes(a) + kBundleHeaderSize, Bytes(b) + kBundleHeaderSize,
                     size_t(ha.dataLength)) == 0;
}

BundleTransport::BundleTransport(BlockHandle bundle) : bundle_(bundle) {
  LockBlock(bundle_);
  bytes_ = Bytes(bundle_);
  blockBytes_ = GetRelocatableBlockSize(bundle_);
  header_ = LoadBundleHeader(bundle_);
}

BundleTransport::~BundleTransport() {
  // The block may have been freed while the transport was alive.
  if (IsValidBlock(bundle_)) UnlockBlock(bundle_);
}

void BundleTransport::StoreFields() {
  StoreField(bytes_ + 4, header_.dataLength);
  StoreField(bytes_ + 8, header_.position);
}

int16_t BundleTransport::ReserveStreamSpace(int64_t n) {
  if (blockBytes_ - header_.dataLength - kBundleHeaderSize >= n) return 0;
  // Growth goes in steps of the block size; a step below 1 cannot be taken.
  if (header_.blockSize < 1) return kErrParam;
  // With block size 32, 10 bytes of data and n = 20, need is 44 and grown is 64. Counting from the
  // data length is enough for a write in the middle too, since position never exceeds it.
  int64_t need = n + header_.dataLength + kBundleHeaderSize;
  int64_t grown = (need + header_.blockSize - 1) / header_.blockSize * header_.blockSize;
  if (grown > kMaxBlockBytes) return kErrMemory;
  // The resize may move the block, so the address and size are fetched again afterwards, even if
  // it failed.
  UnlockBlock(bundle_);
  LayerError e = ResizeRelocatableBlock(bundle_, int32_t(grown));
  LockBlock(bundle_);
  bytes_ = Bytes(bundle_);
  blockBytes_ = GetRelocatableBlockSize(bundle_);
  return e;
}

int16_t BundleTransport::WriteStreamBytes(int32_t count, const void* source) {
  if (count < 0) return kErrParam;
  int16_t e = ReserveStreamSpace(count);
  if (e) return e;
  // Returning here means an empty write in the middle does not cut off the data behind it.
  if (count == 0) return 0;
  std::memmove(bytes_ + kBundleHeaderSize + header_.position, source, size_t(count));
  // A write in the middle cuts off what followed it.
  header_.position += count;
  header_.dataLength = header_.position;
  StoreFields();
  return 0;
}

int16_t BundleTransport::ReadStreamBytes(int32_t count, void* destination) {
  if (count < 0) return kErrParam;
  // A short read copies nothing and leaves the position alone; there are no partial reads.
  if (int64_t(header_.dataLength) - header_.position < count) return kErrEndOfFile;
  if (count == 0) return 0;
  std::memcpy(destination, bytes_ + kBundleHeaderSize + header_.position, size_t(count));
  header_.position += count;
  StoreFields();
  return 0;
}

int16_t BundleTransport::SkipStreamBytes(int32_t count) {
  if (count < 0) return kErrParam;
  // A skip past the data leaves the position where it was.
  if (int64_t(header_.dataLength) - header_.position < count) return kErrEndOfFile;
  header_.position += count;
  StoreFields();
  return 0;
}

int64_t BundleTransport::RemainingStreamBytes() {
  return int64_t(header_.dataLength) - header_.position;
}

}  // namespace sheafer
