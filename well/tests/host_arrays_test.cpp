/*
 * Tests how host arrays are sized, cleared, resized, found and stored by name, and read as Pascal
 * strings. The array functions work directly on relocatable blocks, where element 0 comes before
 * the counted elements, while access by name goes through the fake host's variables. Tests build
 * arrays by hand, run one operation and look at both the record and the block. Leak checks compare
 * the number of live blocks with the number at the start, so a test must free its own blocks
 * before it checks.
 */
#include "well/host_arrays.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/mantlet/memory.h"
#include "well/tests/fake_host.h"
#include "well/tests/pascal_string.h"

namespace {

using namespace well;

// The host is declared first, so blocks it may take while starting are already in liveBefore.
struct HostArrays : ::testing::Test {
  fake::Host host;
  int32_t liveBefore = LiveBlockCount();
  // Turns simulated memory failure off even when a test stops early, so it can't spill into the
  // next one.
  void TearDown() override { SetMemoryFailureAfter(0); }

  // Makes n + 1 text elements, 0 to n, each with its own 2-byte block, so that a missed element
  // shows up as a leak.
  HostArray textArray(int n) {
    HostArray a{kTypeTextArray, 0, n, NewHostArrayData(kTypeTextArray, n, 0), 3};
    for (int i = 0; i <= n; ++i) {
      TextValue t{2, AllocRelocatableBlock(2)};
      // The data address is fetched again after each allocation, since a relocatable block may
      // have moved. Elements are 6 bytes apart.
      std::memcpy(static_cast<uint8_t*>(BlockData(a.data)) + 6 * i, &t, 6);
    }
    return a;
  }
};

TEST_F(HostArrays, DataSizes) {
  // Sizes include element 0: three reals take 8 * 4 = 32 bytes, and ten strings of width 32 take 2
  // + 32 * 11 = 354, with the width in front. Booleans are bits, and their sizes fit n / 8 + 2: 3
  // for nine, 2 for none. Unknown types, negative counts and strings without a width give 0.
  struct Case {
    uint8_t type;
    int32_t n, width, size;
  } cases[] = {
      {kTypeArray2D, 3, 0, 48},      {kTypeRealArray, 3, 0, 32},   {kTypeIntegerArray, 3, 0, 8},
      {kTypeLongintArray, 3, 0, 16}, {kTypePictureArray, 3, 0, 16}, {kTypeDateArray, 3, 0, 24},
      {kTypeTextArray, 3, 0, 24},    {kTypeStringArray, 10, 32, 354}, {kTypeBooleanArray, 9, 0, 3},
      {kTypeBooleanArray, 0, 0, 2},  {kTypeRealArray, 0, 0, 8},    {20, 5, 0, 0},
      {kTypeText, 5, 0, 0},          {kTypeIntegerArray, -1, 0, 0}, {kTypeStringArray, 3, 0, 0},
      {kTypeArray2D, 0x7FFFFFFF, 0, 0},  // too big to say: no size rather than a wrapped one
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostArrayDataSize(c.type, c.n, c.width), c.size) << int(c.type) << " n " << c.n;
  EXPECT_EQ(NewHostArrayData(20, 5, 0), 0u);
}

TEST_F(HostArrays, BooleanBitsAndStringWidth) {
  BlockHandle b = NewHostArrayData(kTypeBooleanArray, 9, 0);
  ASSERT_EQ(GetRelocatableBlockSize(b), 3);
  uint8_t* bits = static_cast<uint8_t*>(BlockData(b));
  // Element 9 is in byte 9 / 8 = 1 at bit 9 % 8 = 1, hence the mask 2. Byte 0 staying 0 also shows
  // that new data starts cleared.
  bits[1] |= 2;  // element 9
  EXPECT_EQ(bits[0], 0);
  FreeRelocatableBlock(b);
  BlockHandle s = NewHostArrayData(kTypeStringArray, 2, 32);
  int16_t width;
  std::memcpy(&width, BlockData(s), 2);
  EXPECT_EQ(width, 32);
  FreeRelocatableBlock(s);
}

TEST_F(HostArrays, ClearFreesElementsAndKeepsElementZero) {
  HostArray a = textArray(4);
  ClearHostArray(&a);
  // The plus passes a copy, because EXPECT_EQ takes references and a packed field can't be bound
  // to one.
  EXPECT_EQ(+a.count, 0);
  EXPECT_EQ(+a.current, 0);
  EXPECT_EQ(GetRelocatableBlockSize(a.data), 6);
  const uint8_t zero[6] = {};
  EXPECT_EQ(std::memcmp(BlockData(a.data), zero, 6), 0);
  FreeRelocatableBlock(a.data);
  EXPECT_EQ(LiveBlockCount(), liveBefore);  // all five element blocks went

  // An array with no elements is left as it is: both the current index 7 and the 99 in element 0
  // must survive.
  HostArray empty{kTypeIntegerArray, 0, 0, NewHostArrayData(kTypeIntegerArray, 0, 0), 7};
  static_cast<int16_t*>(BlockData(empty.data))[0] = 99;
  ClearHostArray(&empty);
  EXPECT_EQ(+empty.current, 7);
  EXPECT_EQ(static_cast<int16_t*>(BlockData(empty.data))[0], 99);
  FreeRelocatableBlock(empty.data);
}

// The block holds three elements, 18 bytes, so the walk has to stop at the block's size and not at
// the count, and still free all three texts.
TEST_F(HostArrays, ClearToleratesCountBeyondBlock) {
  HostArray a = textArray(2);
  a.count = 1000;  // a record that claims more than its block holds
  ClearHostArray(&a);
  EXPECT_EQ(+a.count, 0);
  FreeRelocatableBlock(a.data);
  EXPECT_EQ(LiveBlockCount(), liveBefore);
}

TEST_F(HostArrays, ClearTwoDimensionalFreesRows) {
  HostArray rows{kTypeArray2D, 0, 2, NewHostArrayData(kTypeArray2D, 2, 0), 0};
  for (int i = 1; i <= 2; ++i) {
    HostArray row{kTypeLongintArray, 0, 3, NewHostArrayData(kTypeLongintArray, 3, 0), 0};
    // A row is itself a 12-byte array record, so clearing the outer array must go one level down
    // and free each row's data. Row 0 stays as allocated.
    std::memcpy(static_cast<uint8_t*>(BlockData(rows.data)) + 12 * i, &row, 12);
  }
  ClearHostArray(&rows);
  FreeRelocatableBlock(rows.data);
  EXPECT_EQ(LiveBlockCount(), liveBefore);
}

// The resize call is given no width, so it must take it from the first two bytes of the old block.
// The current index goes back to 0.
TEST_F(HostArrays, ResizeKeepsStringWidth) {
  HostArray a{kTypeStringArray, 0, 3, NewHostArrayData(kTypeStringArray, 3, 32), 2};
  ASSERT_EQ(ResizeHostArray(&a, 10), kNoErr);
  EXPECT_EQ(+a.count, 10);
  EXPECT_EQ(+a.current, 0);
  ASSERT_EQ(GetRelocatableBlockSize(a.data), 354);
  int16_t width;
  std::memcpy(&width, BlockData(a.data), 2);
  EXPECT_EQ(width, 32);
  FreeRelocatableBlock(a.data);
  EXPECT_EQ(LiveBlockCount(), liveBefore);
}

TEST_F(HostArrays, ResizeFailures) {
  HostArray a = textArray(2);
  SetMemoryFailureAfter(1);  // the old block shrinks in place; the new block fails
  EXPECT_EQ(ResizeHostArray(&a, 5), kErrMemory);
  SetMemoryFailureAfter(0);
  EXPECT_EQ(+a.count, 0);  // cleared, with its one element
  // After the failure the record still has a valid block, so the caller can go on using the array
  // and must still free it.
  EXPECT_TRUE(IsValidBlock(a.data));
  HostArray notArray{kTypeText, 0, 1, 0, 0};
  EXPECT_EQ(ResizeHostArray(&notArray, 5), kErrParam);
  EXPECT_EQ(ResizeHostArray(&a, -1), kErrParam);
  FreeRelocatableBlock(a.data);
}

TEST_F(HostArrays, VariablesByName) {
  VariableRecord longint{};
  longint.type = kTypeLongint;
  longint.value.longint = 5;
  host.variables["vCount"] = longint;
  VariableRecord arr{};
  arr.type = kTypeRealArray;
  arr.value.array = {7, NewHostArrayData(kTypeRealArray, 7, 0), 0};
  host.variables["aReals"] = arr;

  int32_t count = 0;
  // A variable that is no array answers like a missing one. The count of -1 keeps both apart from
  // an array with no elements.
  EXPECT_EQ(LookUpHostArrayByName(P("vCount"), &count), kTypeUndefined);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(LookUpHostArrayByName(P("missing"), &count), kTypeUndefined);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(LookUpHostArrayByName(P("aReals"), &count), kTypeRealArray);
  EXPECT_EQ(count, 7);
  VariableRecord v;
  EXPECT_EQ(GetHostVariableByName(P("vCount"), &v), 0);
  EXPECT_EQ(+v.value.longint, 5);

  int before = int(host.calls.size());
  // Type 20 is no array type, so the call must fail before it reaches the host.
  EXPECT_EQ(SetHostArrayByName(P("aNew"), 20, 3, 0), -1);
  EXPECT_EQ(int(host.calls.size()), before);  // the host was not asked

  BlockHandle data = NewHostArrayData(kTypeIntegerArray, 3, 0);
  EXPECT_EQ(SetHostArrayByName(P("aNew"), kTypeIntegerArray, 3, data), 0);
  const fake::Host::Call* set = host.last(kServiceSetVariable);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->block.setFlag, 1);
  EXPECT_EQ(fake::Str(set->block.name), "aNew");
  const VariableRecord& stored = host.variables["aNew"];
  EXPECT_EQ(stored.type, kTypeIntegerArray);
  EXPECT_EQ(+stored.value.array.count, 3);
  // The host holds the very handle passed in, not a copy. It owns the block from here on, so this
  // test doesn't free it.
  EXPECT_EQ(+stored.value.array.data, data);
  EXPECT_EQ(+stored.value.array.current, 0);
}

// A plain TEST, because the fixture's host would start the library.
TEST(HostNotStarted, ServicesAnswerAnError) {
  WellStart(nullptr);
  VariableRecord v;
  EXPECT_EQ(GetHostVariableByName(P("x"), &v), kHostNotStarted);
  EXPECT_EQ(v.type, kTypeUndefined);
}

TEST_F(HostArrays, ElementsAsPascalStrings) {
  HostArray texts = textArray(2);
  TextValue t{300, AllocRelocatableBlock(300)};
  std::memset(BlockData(t.handle), 'q', 300);
  // The old text of element 2, at offset 6 * 2 = 12, is freed before its handle is overwritten, or
  // it would be lost.
  FreeRelocatableBlock(reinterpret_cast<TextValue*>(static_cast<uint8_t*>(BlockData(texts.data)) + 12)->handle);
  std::memcpy(static_cast<uint8_t*>(BlockData(texts.data)) + 12, &t, 6);  // element 2
  VariableRecord v{};
  v.type = kTypeTextArray;
  v.value.array = {texts.count, texts.data, 0};
  host.variables["aTexts"] = v;

  BlockHandle strings = NewHostArrayData(kTypeStringArray, 3, 8);
  // The slots start after the two width bytes. Each has 8 bytes: a length and up to 7 characters.
  uint8_t* slots = static_cast<uint8_t*>(BlockData(strings)) + 2;
  std::memcpy(slots + 8 * 1, "\x03" "abc", 4);
  std::memcpy(slots + 8 * 2, "\xFF" "toolong", 8);  // a length byte past its slot
  HostArray strs{kTypeStringArray, 0, 3, strings, 0};

  uint8_t out[256];
  PascalFromNamedArrayElement(P("aTexts"), 2, out);
  // The 300 characters are cut to the 255 that a length byte can count.
  EXPECT_EQ(fake::Str(out), std::string(255, 'q'));
  // The 9 marks an untouched buffer: calls that find nothing must leave it, so callers have to set
  // a default themselves.
  out[0] = 9;
  PascalFromNamedArrayElement(P("aTexts"), 3, out);  // above the count: nothing
  EXPECT_EQ(out[0], 9);
  PascalFromNamedArrayElement(P("missing"), 1, out);
  EXPECT_EQ(out[0], 9);
  PascalFromArrayElement(&strs, 1, out);
  EXPECT_EQ(fake::Str(out), "abc");
  PascalFromArrayElement(&strs, 2, out);
  // The length byte claims 255, but only the 7 characters of the slot may be read.
  EXPECT_EQ(fake::Str(out), "toolong");
  out[0] = 9;
  // Element 4 would start at 2 + 8 * 4 = 34, which is exactly where the block ends.
  PascalFromArrayElement(&strs, 4, out);  // beyond the block: nothing read
  EXPECT_EQ(out[0], 9);
  HostArray longs{kTypeLongintArray, 0, 1, NewHostArrayData(kTypeLongintArray, 1, 0), 0};
  PascalFromArrayElement(&longs, 1, out);
  EXPECT_EQ(out[0], 9);
  FreeRelocatableBlock(longs.data);
  FreeRelocatableBlock(strings);
}

}  // namespace
