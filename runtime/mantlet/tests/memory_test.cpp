/*
 * Checks memory blocks that are reached through a numeric handle instead of a pointer. BlockData
 * turns the handle into an address, which a resize may change unless the block is locked. Failures
 * come back as a null or zero result, an error code, or through LastMemoryError where a call
 * returns nothing. Two switches, one for failing allocations and one for moving blocks, are shared
 * by the whole process, so the fixture turns them off after its tests.
 */
#include "host/mantlet/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct MemoryTest : ::testing::Test {
  void TearDown() override {
    // Runs even when an ASSERT ends a test early, so an armed failure can't hit the next test.
    SetMemoryFailureAfter(0);
    SetMoveBlocksOnResize(false);
  }
};

TEST_F(MemoryTest, UnknownAndFreedHandlesAreRefused) {
  BlockHandle h = AllocRelocatableBlock(10);
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(IsValidBlock(h));
  FreeRelocatableBlock(h);
  for (BlockHandle bad : {h, BlockHandle(0), BlockHandle(0x00FFFFFF), BlockHandle(12345678)}) {
    EXPECT_FALSE(IsValidBlock(bad)) << bad;
    EXPECT_EQ(BlockData(bad), nullptr);
    EXPECT_EQ(GetRelocatableBlockSize(bad), 0);
    EXPECT_EQ(ResizeRelocatableBlock(bad, 4), kErrBadHandle);
    EXPECT_EQ(AppendBytesToBlock(bad, "x", 1), kErrBadHandle);
    // DuplicateBlock takes the source and returns the copy through the same variable, so on
    // failure the handle must come back unchanged.
    BlockHandle copy = bad;
    EXPECT_NE(DuplicateBlock(&copy), kNoErr);
    EXPECT_EQ(copy, bad);
  }
  FreeRelocatableBlock(h);  // a second free is refused, not a crash
  EXPECT_EQ(LastMemoryError(), kErrBadHandle);
}

TEST_F(MemoryTest, FreedNumberIsNotReissuedSoon) {
  BlockHandle first = AllocRelocatableBlock(1);
  FreeRelocatableBlock(first);
  std::vector<BlockHandle> held;
  // The blocks are kept alive so that each round needs another number; freeing them at once could
  // let a few numbers serve for the whole loop.
  for (int i = 0; i < 5000; ++i) {
    held.push_back(AllocRelocatableBlock(1));
    ASSERT_NE(held.back(), first);
  }
  EXPECT_FALSE(IsValidBlock(first));
  for (BlockHandle h : held) FreeRelocatableBlock(h);
}

TEST_F(MemoryTest, DataSurvivesResizesAndSizesAreExact) {
  SetMoveBlocksOnResize(true);
  BlockHandle h = AllocZeroedRelocatableBlock(3);
  std::memcpy(BlockData(h), "abc", 3);
  for (int32_t size : {1000, 5, 0, 7}) {
    ASSERT_EQ(ResizeRelocatableBlock(h, size), kNoErr);
    EXPECT_EQ(GetRelocatableBlockSize(h), size);
  }
  // Shrinking to 0 and back loses the bytes; growth fills with zeros.
  ASSERT_EQ(ResizeRelocatableBlock(h, 3), kNoErr);
  // The address is asked for again after resizing, since one taken earlier may be stale.
  std::memcpy(BlockData(h), "xyz", 3);
  ASSERT_EQ(ResizeRelocatableBlock(h, 6), kNoErr);
  EXPECT_EQ(std::memcmp(BlockData(h), "xyz\0\0\0", 6), 0);
  FreeRelocatableBlock(h);
}

TEST_F(MemoryTest, LockedBlocksDoNotMove) {
  SetMoveBlocksOnResize(true);
  BlockHandle h = AllocRelocatableBlock(16);
  LockBlock(h);
  void* p = BlockData(h);
  // Shrinking fits where the block lies, so the lock doesn't prevent it. The refused growth below
  // must leave both address and size as they were.
  EXPECT_EQ(ResizeRelocatableBlock(h, 8), kNoErr);
  EXPECT_EQ(BlockData(h), p);
  EXPECT_EQ(ResizeRelocatableBlock(h, 1 << 20), kErrMemory);  // would have to move
  EXPECT_EQ(BlockData(h), p);
  EXPECT_EQ(GetRelocatableBlockSize(h), 8);
  UnlockBlock(h);
  EXPECT_EQ(ResizeRelocatableBlock(h, 1 << 20), kNoErr);
  EXPECT_NE(BlockData(h), p);
  {
    // The lock is held until the closing brace, where its destructor releases it.
    BlockLock lock(h);
    EXPECT_EQ(BlockLockCount(h), 1);
  }
  EXPECT_EQ(BlockLockCount(h), 0);
  FreeRelocatableBlock(h);
}

TEST_F(MemoryTest, AppendsAndDuplicates) {
  BlockHandle h = AllocRelocatableBlock(0);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(AppendBytesToBlock(h, "ab", 2), kNoErr);
  EXPECT_EQ(GetRelocatableBlockSize(h), 200000);
  BlockHandle copy = h;
  ASSERT_EQ(DuplicateBlock(&copy), kNoErr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(GetRelocatableBlockSize(copy), 200000);
  EXPECT_EQ(std::memcmp(BlockData(copy), BlockData(h), 200000), 0);
  FreeRelocatableBlock(h);
  FreeRelocatableBlock(copy);
}

TEST_F(MemoryTest, AllocationFailureSwitch) {
  SetMemoryFailureAfter(1);
  EXPECT_EQ(AllocRelocatableBlock(4), 0u);
  EXPECT_EQ(LastMemoryError(), kErrMemory);
  // The switch fails one allocation and is then spent, so this one succeeds and each later case
  // arms it again.
  BlockHandle h = AllocRelocatableBlock(4);
  ASSERT_NE(h, 0u);
  SetMemoryFailureAfter(1);
  BlockHandle copy = h;
  EXPECT_EQ(DuplicateBlock(&copy), kErrMemory);
  EXPECT_EQ(copy, h);
  SetMemoryFailureAfter(1);
  // 29 bytes don't fit in a block of 4, so the append has to allocate, and its failure leaves the
  // size at 4.
  EXPECT_EQ(AppendBytesToBlock(h, "12345678901234567890123456789", 29), kErrMemory);
  EXPECT_EQ(GetRelocatableBlockSize(h), 4);
  SetMemoryFailureAfter(1);
  EXPECT_EQ(AllocFixedBlock(8), nullptr);
  EXPECT_EQ(AllocRelocatableBlock(-1), 0u);
  EXPECT_EQ(LastMemoryError(), kErrParam);
  FreeRelocatableBlock(h);
}

TEST_F(MemoryTest, BitsAndMoves) {
  const uint8_t bits[] = {0x80, 0x01};
  // Bits count from the top of the first byte: 0 is its 0x80, and 15 is the lowest bit of the
  // second.
  EXPECT_TRUE(TestBit(bits, 0));
  EXPECT_FALSE(TestBit(bits, 1));
  EXPECT_TRUE(TestBit(bits, 15));
  char buf[] = "abcdef";
  // Source comes first, then destination. Copying byte by byte from the front would smear the
  // first letter into "aaaaaf".
  MoveBytes(buf, buf + 1, 4);  // overlapping
  EXPECT_STREQ(buf, "aabcdf");
}

}  // namespace

namespace {

TEST(MemoryEmptyBlocks, HaveStorageAndDuplicate) {
  BlockHandle h = AllocRelocatableBlock(0);
  ASSERT_NE(h, 0u);
  // A null address thus means a bad handle and not an empty block.
  EXPECT_NE(BlockData(h), nullptr);
  BlockHandle copy = h;
  ASSERT_EQ(DuplicateBlock(&copy), kNoErr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(GetRelocatableBlockSize(copy), 0);
  EXPECT_NE(BlockData(copy), nullptr);
  FreeRelocatableBlock(h);
  FreeRelocatableBlock(copy);
}

}  // namespace
