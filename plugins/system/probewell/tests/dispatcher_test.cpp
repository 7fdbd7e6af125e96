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

namespace {

TEST(ProbewellSettings, ReadAndChangedInMemory) {
  testkit::TestHost host({"Probewell"});
  struct Case {
    const char* code;
    int16_t status;
  } cases[] = {
      {"s := Probewell.GetSetting(0)", 0},
      {"s := Probewell.GetSetting(26)", 0},
      {"s := Probewell.GetSetting(27)", -50},
      {"s := Probewell.GetSetting(-1)", -50},
      {"s := Probewell.SetSetting(27; 5)", -50},
      {"s := Probewell.SetSetting(-1; 5)", -50},
      {"s := Probewell.SetSetting(3; 77)", 0},
      {"s := Probewell.GetSetting(3)", 77},
      {"s := Probewell.SetSetting(26; -2)", 0},
      {"s := Probewell.GetSetting(26)", -2},
      {"s := Probewell.GetSetting(4)", 0},
  };
  ASSERT_EQ(host.Run("var s: integer"), "");
  for (const Case& c : cases) {
    ASSERT_EQ(host.Run(c.code), "") << c.code;
    EXPECT_EQ(host.GetInteger("s"), c.status) << c.code;
  }
}

TEST(ProbewellPrinting, TheTestHostHasNoPrintSettings) {
  // The host offers no print services: every print command reports its error and leaves the
  // out parameters as they were.
  testkit::TestHost host({"Probewell"});
  ASSERT_EQ(host.Run("var a, b, c, s: integer\na := 5\nvar t: text\nt := \"kept\""), "");
  const char* codes[] = {
      "s := Probewell.GetPrintOptions(a; b; c)",
      "s := Probewell.GetPrintLayout(a; b; c; a; b; c; a)",
      "s := Probewell.SetPrintLayout(1; 2; 3; 4; 5; 6; 7)",
      "s := Probewell.SavePrintSettings(t)",
      "s := Probewell.RestorePrintSettings(t)",
      "s := Probewell.DefaultPrintSettings()",
  };
  for (const char* code : codes) {
    ASSERT_EQ(host.Run(code), "") << code;
    EXPECT_EQ(host.GetInteger("s"), -1) << code;
  }
  EXPECT_EQ(host.GetInteger("a"), 5);
  EXPECT_EQ(host.GetText("t"), "kept");
  EXPECT_EQ(host.Eval("Probewell.PageSetup()"), "0");
}

}  // namespace
