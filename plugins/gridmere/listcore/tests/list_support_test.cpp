// Pascal strings, Boolean bits, comparisons and the typed element copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/memory.h"
#include "list_support.h"

namespace {

// Writes the length byte, then the characters, and leaves the bytes after them as they were. The
// buffer must hold s.size() + 1 bytes and the text at most 255 characters, because the length is
// cut to one byte while the copy is not.
void SetPascal(uint8_t* p, const std::string& s) {
  p[0] = static_cast<uint8_t>(s.size());
  std::memcpy(p + 1, s.data(), s.size());
}
std::string FromPascal(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TEST(ListSupport, PascalStrings) {
  uint8_t a[256], b[256];
  SetPascal(a, "abc");
  SetPascal(b, "abc");
  EXPECT_TRUE(PascalEqual(a, b));
  SetPascal(b, "ABC");
  EXPECT_FALSE(PascalEqual(a, b));
  EXPECT_TRUE(PascalIsGreater(a, b));  // upper case first, then lower
  EXPECT_FALSE(PascalIsGreater(b, a));
  SetPascal(a, std::string(250, 'x'));
  // 250 and 10 characters pass the 255 a length byte can count, so the join keeps only the first
  // five of b and fills a[256] to its last byte.
  SetPascal(b, "0123456789");
  ConcatPascal(a, b);
  EXPECT_EQ(FromPascal(a), std::string(250, 'x') + "01234");
  CopyPascal(b, a);
  EXPECT_EQ(FromPascal(b), FromPascal(a));
}

TEST(ListSupport, BooleanBitsLowestFirst) {
  // 0x02 in byte 1 is element 9: 9 / 8 gives byte 1, 9 % 8 gives bit 1.
  uint8_t bits[2] = {0, 0x02};
  EXPECT_TRUE(TestBooleanBit(bits, 9));
  EXPECT_FALSE(TestBooleanBit(bits, 8));
  uint8_t dst[2] = {0xFF, 0xFF};
  // A copy must clear as well as set: element 3 goes to 0 and 0xFF becomes 0xF7, with the seven
  // neighbours untouched.
  CopyBooleanBit(dst, 3, bits, 0);
  EXPECT_EQ(dst[0], 0xF7);
  CopyBooleanBit(dst, 3, bits, 9);
  EXPECT_EQ(dst[0], 0xFF);
  EXPECT_TRUE(BooleanBitsEqual(dst, 15, bits, 9));
  EXPECT_FALSE(BooleanBitsEqual(dst, 15, bits, 10));
}

TEST(ListSupport, DatesAndTexts) {
  const DateValue none{0, 0, 0}, early{1, 1, -5}, late{2, 1, 2000};
  EXPECT_TRUE(DateIsGreater(early, none));  // the empty date comes first even before negative years
  EXPECT_FALSE(DateIsGreater(none, early));
  EXPECT_TRUE(DateIsGreater(late, early));
  EXPECT_TRUE(DatesEqual(late, DateValue{2, 1, 2000}));

  BlockHandle h1 = AllocRelocatableBlock(3), h2 = AllocRelocatableBlock(3);
  std::memcpy(BlockData(h1), "abc", 3);
  std::memcpy(BlockData(h2), "ABC", 3);
  // emptyWithBlock borrows h1 with length 0, so four values share two blocks and two frees are
  // enough.
  const TextValue a{3, h1}, b{3, h2}, missing{0, 0}, emptyWithBlock{0, h1};
  EXPECT_TRUE(TextIsGreater(a, missing));
  EXPECT_FALSE(TextIsGreater(missing, a));
  EXPECT_FALSE(TextIsGreater(emptyWithBlock, missing));
  EXPECT_TRUE(TextsEqual(missing, emptyWithBlock));
  EXPECT_FALSE(TextsEqual(a, b));
  EXPECT_TRUE(TextIsGreater(a, b));
  FreeRelocatableBlock(h1);
  FreeRelocatableBlock(h2);
}

TEST(ListSupport, Values) {
  EXPECT_EQ(SortSpecColumn(-3), 3);
  EXPECT_EQ(SortSpecColumn(4), 4);
  uint8_t f[256];
  SetPascal(f, "&/2");
  EXPECT_TRUE(IsTimeFormat(kListLongint, f));
  EXPECT_FALSE(IsTimeFormat(kListInteger, f));
  // The "&" alone does not make a time format, even for a longint.
  SetPascal(f, "&");
  EXPECT_FALSE(IsTimeFormat(kListLongint, f));
  EXPECT_EQ(RoundReal(2.5), 3);
  EXPECT_EQ(RoundReal(2.49), 2);
}

TEST(ListSupport, CopyArrayElementPerType) {
  // Strings are cut to the destination's width - 1.
  uint8_t wide[3 * 32] = {}, narrow[3 * 8] = {};
  // Twelve characters go into a slot of 8 bytes; the length byte leaves room for seven.
  SetPascal(wide + 2 * 32, "abcdefghijkl");
  CopyArrayElement(wide, kListString, 32, 2, narrow, kListString, 8, 1);
  EXPECT_EQ(FromPascal(narrow + 8), "abcdefg");
  // Different types: nothing.
  int32_t longs[2] = {7, 9};
  int16_t shorts[2] = {1, 2};
  CopyArrayElement(longs, kListLongint, 0, 0, shorts, kListInteger, 0, 1);
  EXPECT_EQ(shorts[1], 2);
  CopyArrayElement(longs, kListLongint, 0, 0, longs, kListLongint, 0, 1);
  EXPECT_EQ(longs[1], 7);
  // Texts: the old block goes, the source is duplicated.
  const int32_t before = LiveBlockCount();
  // Both blocks are made after the count was taken. The copies must free whatever texts[1] held,
  // so that freeing src at the end brings the count back.
  BlockHandle src = AllocRelocatableBlock(2), old = AllocRelocatableBlock(5);
  std::memcpy(BlockData(src), "hi", 2);
  TextValue texts[2] = {{2, src}, {5, old}};
  CopyArrayElement(texts, kListText, 0, 0, texts, kListText, 0, 1);
  EXPECT_EQ(texts[1].length, 2);
  EXPECT_NE(texts[1].handle, src);
  EXPECT_FALSE(IsValidBlock(old));
  EXPECT_EQ(std::memcmp(BlockData(texts[1].handle), "hi", 2), 0);
  // Onto itself: the text stays whole.
  CopyArrayElement(texts, kListText, 0, 1, texts, kListText, 0, 1);
  // With source and destination the same element, freeing the old block before duplicating would
  // destroy the text being copied.
  EXPECT_TRUE(IsValidBlock(texts[1].handle));
  EXPECT_EQ(texts[1].length, 2);
  // A failed duplicate leaves an empty text, not a stale handle.
  SetMemoryFailureAfter(1);
  CopyArrayElement(texts, kListText, 0, 0, texts, kListText, 0, 1);
  SetMemoryFailureAfter(0);
  EXPECT_EQ(texts[1].handle, 0u);
  EXPECT_EQ(texts[1].length, 0);
  FreeRelocatableBlock(src);
  EXPECT_EQ(LiveBlockCount(), before);
  // Booleans.
  uint8_t bits[1] = {0x01};
  // Element 0 is set, so bit 5 is added to 0x01, which gives 0x21.
  CopyArrayElement(bits, kListBoolean, 0, 0, bits, kListBoolean, 0, 5);
  EXPECT_EQ(bits[0], 0x21);
}

}  // namespace
