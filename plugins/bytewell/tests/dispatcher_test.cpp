// The entry point: version, debug text, and selectors outside the table left alone.
#include <gtest/gtest.h>

#include "runtime/testkit/testkit.h"

namespace {

TEST(BytewellDispatcher, VersionAndDebugTextThroughHostCode) {
  testkit::TestHost host({"Bytewell"});
  ASSERT_EQ(host.Problems(), "");
  EXPECT_EQ(host.Run("print(Bytewell.Version())\nprint(Bytewell.DebugText())"), "");
  EXPECT_EQ(host.Output(), "Bytewell v2.6\nDebug logging disabled!\n");
}

TEST(BytewellDispatcher, SelectorsOutsideTheTableLeaveTheResultCell) {
  testkit::TestHost host({"Bytewell"});
  ASSERT_EQ(host.Problems(), "");
  int16_t ref = 1;
  uint8_t text[256] = {0};
  std::vector<void*> params = {&ref, text, text, text};
  for (int32_t selector : {0, 36, -3, 1000}) {
    ResultCell cell;
    cell.value = 0x5A5A5A5A;
    ASSERT_TRUE(host.Call("Bytewell", selector, params, &cell));
    EXPECT_EQ(cell.value, 0x5A5A5A5A) << "selector " << selector;
  }
}

}  // namespace
