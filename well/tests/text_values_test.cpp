/*
 * Checks how text values are built from strings, read back, cut and duplicated, including records
 * that claim more than their block holds. SetMemoryFailureAfter(1) makes the next allocation fail,
 * which drives the out-of-memory paths; the fallback allocation after it succeeds again. The tests
 * own the blocks they receive and free them by handle.
 */
#include "well/text_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/memory.h"
#include "well/pictures.h"

namespace {

using namespace well;

struct TextValues : ::testing::Test {
  // Disarms the failure counter, so an allocation failure that a test left pending cannot hit the
  // next one.
  void TearDown() override { SetMemoryFailureAfter(0); }

  // The length is narrowed to 16 bits, so s may hold at most 32767 characters. The caller frees
  // the block.
  TextValue make(const std::string& s) {
    TextValue t{int16_t(s.size()), AllocRelocatableBlock(int32_t(s.size()))};
    std::memcpy(BlockData(t.handle), s.data(), s.size());
    return t;
  }
  static std::string chars(const TextValue& t) {
    return std::string(static_cast<const char*>(BlockData(t.handle)), size_t(t.length));
  }
  static std::string str(const uint8_t* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }
};

TEST_F(TextValues, PascalBothWays) {
  TextValue t = make(std::string(300, 'a') + "tail");
  uint8_t p[256];
  PascalFromTextValue(&t, p);
  EXPECT_EQ(str(p), std::string(255, 'a'));
  uint8_t s[] = "\x04" "wxyz";
  TextValue made{};
  TextValueFromPascal(s, &made);
  EXPECT_EQ(made.length, 4);
  EXPECT_EQ(GetRelocatableBlockSize(made.handle), 4);
  EXPECT_EQ(chars(made), "wxyz");
  uint8_t empty[] = "\x00";
  TextValue none{};
  TextValueFromPascal(empty, &none);
  EXPECT_EQ(none.length, 0);
  EXPECT_TRUE(IsValidBlock(none.handle));  // an empty text still has a block
  SetMemoryFailureAfter(1);
  // The 7 is there to be overwritten: a length of 0 afterwards proves that the failed call wrote
  // the record.
  TextValue failed{7, 0};
  TextValueFromPascal(s, &failed);
  EXPECT_EQ(failed.length, 0);
  for (BlockHandle h : {t.handle, made.handle, none.handle}) FreeRelocatableBlock(h);
}

TEST_F(TextValues, BadRecordsReadOnlyWhatTheirBlockHolds) {
  // The old length byte 9 shows that a bad handle still produces a proper empty string.
  uint8_t p[256] = {9};
  TextValue bad{12, 0x00ABCDEF};
  PascalFromTextValue(&bad, p);
  EXPECT_EQ(p[0], 0);
  TextValue shortBlock = make("abc");
  shortBlock.length = 200;  // says more than its block holds
  PascalFromTextValue(&shortBlock, p);
  EXPECT_EQ(str(p), "abc");
  char c[16];
  EXPECT_EQ(CStringFromTextValue(&bad, c, sizeof c), 0);
  EXPECT_STREQ(c, "");
  FreeRelocatableBlock(shortBlock.handle);
}

TEST_F(TextValues, CStringsConvertAndCut) {
  TextValue t = make("caf\x8E");
  char out[kPathBufferSize];
  EXPECT_EQ(CStringFromTextValue(&t, out, sizeof out), 4);
  EXPECT_STREQ(out, "caf\xE9");
  // Room for two characters and the NUL; the result 4 is not below the capacity 3, which signals
  // the cut.
  char small[3];
  EXPECT_EQ(CStringFromTextValue(&t, small, sizeof small), 4);  // the caller sees the cut
  EXPECT_STREQ(small, "ca");

  TextValue back{};
  TextValueFromCString(out, &back);
  EXPECT_EQ(chars(back), "caf\x8E");
  TextValue raw{};
  TextValueFromCStringRaw(out, &raw);
  EXPECT_EQ(chars(raw), "caf\xE9");
  // 40000 does not fit the 16-bit length and would wrap to -25536, so the text must be cut before
  // it is stored.
  std::string huge(40000, 'h');
  TextValue big{};
  TextValueFromCString(huge.c_str(), &big);
  EXPECT_EQ(big.length, 32767);
  BlockHandle h = HandleFromCString("abc");
  EXPECT_EQ(GetRelocatableBlockSize(h), 3);

  SetMemoryFailureAfter(1);
  TextValue failed{5, 0};
  TextValueFromCString("abc", &failed);
  EXPECT_EQ(failed.length, 0);
  // Only the first allocation failed, so the record gets a real empty block here, unlike
  // TextValueFromPascal, which leaves handle 0.
  EXPECT_TRUE(IsValidBlock(failed.handle));
  EXPECT_EQ(GetRelocatableBlockSize(failed.handle), 0);
  for (BlockHandle x : {t.handle, back.handle, raw.handle, big.handle, h, failed.handle})
    FreeRelocatableBlock(x);
}

TEST_F(TextValues, DuplicateOwnsItsBlock) {
  TextValue t = make("hello");
  TextValue copy{};
  EXPECT_EQ(DuplicateTextValue(&t, &copy), kNoErr);
  // The unary plus makes a temporary of the handle; the assertion takes references, which must not
  // bind to a field that is not aligned.
  EXPECT_NE(+copy.handle, +t.handle);
  EXPECT_EQ(chars(copy), "hello");
  FreeRelocatableBlock(copy.handle);
  // copy still carries the handle just freed, so the zeros below show that a failure replaces both
  // fields.
  SetMemoryFailureAfter(1);
  EXPECT_EQ(DuplicateTextValue(&t, &copy), kErrMemory);
  EXPECT_EQ(copy.length, 0);
  EXPECT_EQ(+copy.handle, 0u);
  FreeRelocatableBlock(t.handle);
}

TEST_F(TextValues, PictureTrailer) {
  BlockHandle pic = AllocRelocatableBlock(10);
  ASSERT_EQ(AppendPictureTrailer(pic), kNoErr);
  ASSERT_EQ(GetRelocatableBlockSize(pic), 16);
  // The address is taken after the append, because growing a relocatable block may move it.
  const uint8_t* b = static_cast<const uint8_t*>(BlockData(pic)) + 10;
  const uint8_t trailer[6] = {0, 0, 0, 0, 1, 0};
  EXPECT_EQ(std::memcmp(b, trailer, 6), 0);
  BlockHandle tight = AllocRelocatableBlock(4);
  SetMemoryFailureAfter(1);
  EXPECT_EQ(AppendPictureTrailer(tight), kErrMemory);
  SetMemoryFailureAfter(0);
  EXPECT_EQ(GetRelocatableBlockSize(tight), 4);
  FreeRelocatableBlock(tight);
  EXPECT_EQ(AppendPictureTrailer(0x00ABCDEF), kErrBadHandle);
  FreeRelocatableBlock(pic);
}

}  // namespace
