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

// The real host keeps a print record per process, a letter page at 72 dots an inch to start.
TEST(ProbewellPrinting, TheHostKeepsPrintSettingsPerProcess) {
  testkit::TestHost host({"Probewell"});
  ASSERT_EQ(host.Run("var a, b, c, l, t, r, bt, s: integer\nvar saved: text"), "");
  ASSERT_EQ(host.Run("s := Probewell.GetPrintOptions(a; b; c)"), "");
  EXPECT_EQ(host.GetInteger("s"), 0);
  EXPECT_EQ(host.GetInteger("a"), 3);
  ASSERT_EQ(host.Run("s := Probewell.GetPrintLayout(a; b; c; l; t; r; bt)"), "");
  EXPECT_EQ(host.GetInteger("s"), 0);
  // The page within the paper, which starts 18 points outside it.
  EXPECT_EQ(host.GetInteger("l"), 18);
  EXPECT_EQ(host.GetInteger("t"), 18);
  EXPECT_EQ(host.GetInteger("r"), 594);
  EXPECT_EQ(host.GetInteger("bt"), 752);

  ASSERT_EQ(host.Run("s := Probewell.SetPrintLayout(600; 3; 4; 36; 36; 576; 756)"), "");
  EXPECT_EQ(host.GetInteger("s"), 0);
  ASSERT_EQ(host.Run("s := Probewell.GetPrintLayout(a; b; c; l; t; r; bt)"), "");
  EXPECT_EQ(host.GetInteger("a"), 600);
  EXPECT_EQ(host.GetInteger("c"), 4);
  ASSERT_EQ(host.Run("s := Probewell.SavePrintSettings(saved)"), "");
  EXPECT_EQ(host.GetInteger("s"), 0);
  EXPECT_EQ(host.GetTextRaw("saved").size(), 120u);

  // Another process has settings of its own; the first keeps what it set.
  ASSERT_EQ(host.Run("setprocess(2)\nvar a, b, c, l, t, r, bt, s: integer\n"
                     "s := Probewell.GetPrintLayout(a; b; c; l; t; r; bt)"), "");
  EXPECT_EQ(host.GetInteger("s"), 0);
  EXPECT_EQ(host.GetInteger("a"), 0);
  EXPECT_EQ(host.GetInteger("l"), 18);
  ASSERT_EQ(host.Run("setprocess(1)\ns := Probewell.GetPrintLayout(a; b; c; l; t; r; bt)"), "");
  EXPECT_EQ(host.GetInteger("a"), 600);

  // Without a printer the defaults cannot be asked for, and the page setup is not confirmed.
  EXPECT_EQ(host.Eval("Probewell.DefaultPrintSettings()"), "-4101");
  EXPECT_EQ(host.Eval("Probewell.PageSetup()"), "0");
}

}  // namespace
