// The clipboard: round trips of typed entries, replacement, clearing and reads into blocks.
#include "host/mantlet/clipboard.h"
#include "host/mantlet/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr FourCharCode kText = 0x54455854;  // 'TEXT'
constexpr FourCharCode kPict = 0x50494354;  // 'PICT'
constexpr FourCharCode kOther = 0x7374796C; // 'styl'

TEST(Clipboard, TypedEntriesRoundTripAndClear) {
  // Clearing first makes the counts below independent of what earlier tests left behind.
  ASSERT_EQ(ClearClipboard(), kNoErr);
  int32_t changes = ClipboardChangeCount();
  // Handle 0 asks only for the size or the error, without copying.
  EXPECT_EQ(ReadClipboardData(0, kText), kErrNoClipboardType);
  ASSERT_EQ(WriteClipboardData(5, kText, "hello"), kNoErr);
  const uint8_t pict[] = {0, 12, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0xFF};
  ASSERT_EQ(WriteClipboardData(sizeof pict, kPict, pict), kNoErr);
  // An entry of no bytes may have a null pointer and still counts as present, with size 0.
  ASSERT_EQ(WriteClipboardData(0, kOther, nullptr), kNoErr);
  EXPECT_EQ(ClipboardTypeCount(), 3);
  EXPECT_EQ(ReadClipboardData(0, kText), 5);
  EXPECT_EQ(ReadClipboardData(0, kOther), 0);

  // Starts smaller than the 12-byte picture, which shows that the read resizes the block.
  BlockHandle b = AllocRelocatableBlock(1);
  EXPECT_EQ(ReadClipboardData(b, kPict), int32_t(sizeof pict));
  ASSERT_EQ(GetRelocatableBlockSize(b), int32_t(sizeof pict));
  EXPECT_EQ(std::memcmp(BlockData(b), pict, sizeof pict), 0);
  // Writing a type again replaces its entry; the others stay.
  ASSERT_EQ(WriteClipboardData(3, kText, "bye"), kNoErr);
  EXPECT_EQ(ReadClipboardData(b, kText), 3);
  EXPECT_EQ(std::memcmp(BlockData(b), "bye", 3), 0);
  EXPECT_TRUE(ClipboardHasType(kPict));

  ASSERT_EQ(ClearClipboard(), kNoErr);
  // One more in total: the clear counts, the four writes before it don't.
  EXPECT_EQ(ClipboardChangeCount(), changes + 1);
  EXPECT_FALSE(ClipboardHasType(kText));
  EXPECT_EQ(ReadClipboardData(b, kPict), kErrNoClipboardType);
  FreeRelocatableBlock(b);
}

TEST(Clipboard, BadInputIsRefused) {
  ClearClipboard();
  EXPECT_EQ(WriteClipboardData(-1, kText, "x"), kErrParam);
  EXPECT_EQ(WriteClipboardData(4, kText, nullptr), kErrParam);
  // With the entry present, the error below can only come from the handle and not from a missing
  // type.
  WriteClipboardData(1, kText, "x");
  EXPECT_EQ(ReadClipboardData(0x7FFFFFF0, kText), kErrBadHandle);
}

}  // namespace
