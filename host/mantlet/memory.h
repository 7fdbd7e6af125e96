// Memory blocks of the platform layer.
//
// A BlockHandle is a 32-bit number of the layer's handle table, never an address. Its bytes are
// reached through BlockData(), and stay where they are only while the block is locked: a resize
// may move an unlocked block. Every call checks its handle: a number the table never issued, or
// one already freed, is refused (LastMemoryError() == -109, null or 0 results), never a crash.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/ostra.h"

extern "C" {

MANTLET_API BlockHandle AllocRelocatableBlock(int32_t size);
MANTLET_API BlockHandle AllocZeroedRelocatableBlock(int32_t size);
// Contents are kept up to the smaller size; new bytes are zero. A locked block that would have
// to move is not resized (-108).
MANTLET_API LayerError ResizeRelocatableBlock(BlockHandle h, int32_t size);
MANTLET_API int32_t GetRelocatableBlockSize(BlockHandle h);  // 0 and -109 for a bad handle
MANTLET_API void FreeRelocatableBlock(BlockHandle h);         // null is ignored
MANTLET_API void LockBlock(BlockHandle h);
MANTLET_API void UnlockBlock(BlockHandle h);
MANTLET_API void* BlockData(BlockHandle h);                   // null for a bad handle
MANTLET_API bool IsValidBlock(BlockHandle h);
MANTLET_API int32_t BlockLockCount(BlockHandle h);
// A copy replaces *h; *h is unchanged on failure.
MANTLET_API LayerError DuplicateBlock(BlockHandle* h);
MANTLET_API LayerError AppendBytesToBlock(BlockHandle h, const void* bytes, int32_t count);
MANTLET_API LayerError LastMemoryError(void);
MANTLET_API int32_t AvailableMemorySize(void);

MANTLET_API FixedBlock AllocFixedBlock(int32_t size);
MANTLET_API void FreeFixedBlock(FixedBlock block);
MANTLET_API void FreePicture(BlockHandle picture);

MANTLET_API void MoveBytes(const void* source, void* destination, int32_t count);
// Bit 0 is the top bit of byte 0.
MANTLET_API bool TestBit(const void* bits, int32_t n);

// Switches for tests.
// The n-th block allocation or growth from now fails with -108 (1 = the next one); 0 turns it off.
MANTLET_API void SetMemoryFailureAfter(int32_t n);
// Every unlocked block moves on each resize, so a pointer kept across a resize shows up.
MANTLET_API void SetMoveBlocksOnResize(bool on);
MANTLET_API int32_t LiveBlockCount(void);

}  // extern "C"

// Keeps a block locked, and its address valid, for a scope.
class BlockLock {
 public:
  explicit BlockLock(BlockHandle h) : h_(h) { LockBlock(h_); }
  ~BlockLock() { UnlockBlock(h_); }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;
  uint8_t* bytes() const { return static_cast<uint8_t*>(BlockData(h_)); }
  template <class T> T* as() const { return static_cast<T*>(BlockData(h_)); }

 private:
  BlockHandle h_;
};
