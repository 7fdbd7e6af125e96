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

// A raw call that leaves out a parameter the command reads gets -50, not a crash.
TEST(BytewellDispatcher, OmittedParametersAreBadParameters) {
  testkit::TestHost host({"Bytewell"});
  ASSERT_EQ(host.Problems(), "");
  int16_t ref = 1;
  struct Case {
    int32_t selector;
    std::vector<void*> params;
  } cases[] = {
      {9, {&ref, nullptr, nullptr}}, {10, {&ref, nullptr}}, {14, {nullptr, nullptr}},
      {8, {nullptr}},                {15, {nullptr}},       {2, {nullptr, nullptr, nullptr, nullptr}},
  };
  for (Case& c : cases) {
    ResultCell cell;
    cell.value = 1;
    ASSERT_TRUE(host.Call("Bytewell", c.selector, c.params, &cell));
    EXPECT_EQ(cell.value, -50) << "selector " << c.selector;
  }
  ResultCell cell;
  cell.value = 1;
  ASSERT_TRUE(host.Call("Bytewell", 5, {nullptr}, &cell));  // no result, nothing to close
  EXPECT_EQ(cell.value, 1);
}

}  // namespace
