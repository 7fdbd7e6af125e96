// Probewell's command table as host code calls it, and the selectors it leaves alone.
#include <gtest/gtest.h>

#include <cstring>

#include "host/mantlet/memory.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

TEST(ProbewellDispatcher, FixedAnswers) {
  TestHost host({"Probewell"});
  ASSERT_EQ(host.Problems(), "");
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Probewell.Version()", "Probewell v2.6"},
      {"Probewell.Reserved2()", "1"},
      {"Probewell.Reserved22()", "1"},
      {"Probewell.Reserved4()", "n/a"},
      {"Probewell.Reserved6()", "n/a"},
      {"Probewell.Reserved8()", "n/a"},
      {"Probewell.Reserved9()", "n/a"},
      {"Probewell.Reserved15()", "0"},
      {"Probewell.DebugText()", "Debug logging disabled!"},
  };
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.expression), c.expected) << c.expression;
}

TEST(ProbewellDispatcher, SelectorsOutsideTheTableLeaveTheCell) {
  TestHost host({"Probewell"});
  for (int32_t selector : {0, 58, 100, -3}) {
    ResultCell cell;
    std::memset(&cell, 0x5A, sizeof cell);
    ResultCell before = cell;
    ASSERT_TRUE(host.Call("Probewell", selector, {}, &cell));
    EXPECT_EQ(std::memcmp(&cell, &before, sizeof before), 0) << selector;
  }
}

}  // namespace
