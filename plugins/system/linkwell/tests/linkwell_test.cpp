// Linkwell answers its version, two zeros and the debug text; every other selector is left
// alone.
#include <gtest/gtest.h>

#include <cstring>

#include "host/mantlet/memory.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

TEST(Linkwell, SelectorsAsTheHostCallsThem) {
  TestHost host({"Linkwell"});
  ASSERT_EQ(host.Problems(), "");
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Linkwell.Version()", "Linkwell v2.6"},
      {"Linkwell.Reserved2()", "0"},
      {"Linkwell.Reserved10()", "0"},
      {"Linkwell.DebugText()", "Debug logging disabled!"},
  };
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.expression), c.expected) << c.expression;
}

TEST(Linkwell, RawSelectors) {
  TestHost host({"Linkwell"});
  // 1: the string result goes into the host's buffer.
  uint8_t buffer[256];
  memset(buffer, 0xCC, sizeof buffer);
  ResultCell cell;
  cell.address = buffer;
  ASSERT_TRUE(host.Call("Linkwell", 1, {}, &cell));
  EXPECT_EQ(testkit::PascalBytes(buffer), "Linkwell v2.6");

  // 2 and 10: longint 0 over whatever the cell held.
  for (int32_t selector : {2, 10}) {
    cell.value = 1234;
    ASSERT_TRUE(host.Call("Linkwell", selector, {}, &cell));
    EXPECT_EQ(cell.value, 0) << selector;
  }

  // 21: a new text block; the old one is not freed.
  TextValue text = testkit::MakeText("old");
  BlockHandle old = text.handle;
  cell.address = &text;
  ASSERT_TRUE(host.Call("Linkwell", 21, {}, &cell));
  EXPECT_EQ(testkit::TextBytes(text), "Debug logging disabled!");
  BlockHandle now = text.handle;
  EXPECT_NE(now, old);
  EXPECT_TRUE(IsValidBlock(old));
  FreeRelocatableBlock(old);
  FreeRelocatableBlock(text.handle);

  // Every other selector leaves the cell exactly as it was.
  for (int32_t selector : {0, 3, 5, 9, 11, 20, 22, 100, -3}) {
    ResultCell untouched;
    memset(&untouched, 0x5A, sizeof untouched);
    ResultCell before = untouched;
    ASSERT_TRUE(host.Call("Linkwell", selector, {}, &untouched));
    EXPECT_EQ(memcmp(&untouched, &before, sizeof before), 0) << selector;
  }
}

}  // namespace
