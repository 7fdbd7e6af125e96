// Array data blocks: who frees which block when an array's data is replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/mantlet/memory.h"
#include "runtime/ostra/values.h"

namespace {

using namespace ostra;

TextValue TextAt(BlockHandle data, int32_t i) {
  TextValue tv;
  std::memcpy(&tv, static_cast<uint8_t*>(BlockData(data)) + 6 * i, 6);
  return tv;
}

void PutText(BlockHandle data, int32_t i, TextValue tv) {
  std::memcpy(static_cast<uint8_t*>(BlockData(data)) + 6 * i, &tv, 6);
}

// A new array that took over some of the old one's elements keeps them; the rest of the old
// array goes, whatever the order of the handles.
TEST(ArrayData, FreeingTheOldKeepsWhatTheNewTookOver) {
  struct Case {
    int32_t oldCount, newCount;
    std::vector<std::pair<int32_t, int32_t>> moved;  // old element -> new element
  } cases[] = {
      {4, 3, {{1, 3}, {3, 1}}},
      {3, 3, {}},
      {2, 5, {{0, 0}, {1, 1}, {2, 2}}},
      {2000, 2000, {{1999, 1}, {1, 1999}, {1000, 1000}}},
  };
  for (const Case& c : cases) {
    int32_t live = LiveBlockCount();
    BlockHandle old = NewArrayData(kTypeTextArray, c.oldCount, 0);
    BlockHandle now = NewArrayData(kTypeTextArray, c.newCount, 0);
    ASSERT_TRUE(old && now);
    std::vector<BlockHandle> movedHandles;
    for (auto [from, to] : c.moved) {
      BlockHandle replaced = TextAt(now, to).handle;
      FreeRelocatableBlock(replaced);
      PutText(now, to, TextAt(old, from));
      BlockHandle h = TextAt(old, from).handle;  // copied out: the field is not aligned
      movedHandles.push_back(h);
    }
    std::vector<BlockHandle> keep{now};
    CollectElementHandles(kTypeTextArray, c.newCount, now, keep);
    FreeArrayData(kTypeTextArray, c.oldCount, old, &keep);
    EXPECT_FALSE(IsValidBlock(old)) << c.oldCount;
    for (BlockHandle h : movedHandles) EXPECT_TRUE(IsValidBlock(h)) << c.oldCount;
    EXPECT_EQ(LiveBlockCount(), live + 1 + c.newCount + 1) << c.oldCount;  // only the new array
    FreeArrayData(kTypeTextArray, c.newCount, now);
    EXPECT_EQ(LiveBlockCount(), live) << c.oldCount;
  }
}

// Rows of a two-dimensional array are looked up in the kept handles too.
TEST(ArrayData, RowsTakenOverAreKept) {
  int32_t live = LiveBlockCount();
  BlockHandle old = NewArrayData(kTypeArray2D, 2, 0, kTypeTextArray, 2);
  BlockHandle now = NewArrayData(kTypeArray2D, 1, 0, kTypeTextArray, 2);
  ASSERT_TRUE(old && now);
  HostArray oldRow, newRow;
  std::memcpy(&oldRow, static_cast<uint8_t*>(BlockData(old)) + 12 * 2, 12);
  std::memcpy(&newRow, static_cast<uint8_t*>(BlockData(now)) + 12 * 1, 12);
  FreeArrayData(newRow.type, newRow.count, newRow.data);
  std::memcpy(static_cast<uint8_t*>(BlockData(now)) + 12 * 1, &oldRow, 12);
  std::vector<BlockHandle> keep{now};
  CollectElementHandles(kTypeArray2D, 1, now, keep);
  FreeArrayData(kTypeArray2D, 2, old, &keep);
  EXPECT_TRUE(IsValidBlock(oldRow.data));
  BlockHandle element = TextAt(oldRow.data, 2).handle;
  EXPECT_TRUE(IsValidBlock(element));
  FreeArrayData(kTypeArray2D, 1, now);
  EXPECT_EQ(LiveBlockCount(), live);
}

}  // namespace
