// The entry point: version, debug text, the constant answers, and selectors outside the table.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/testkit/testkit.h"

namespace {

// Sends selectors straight to the plug-in and runs host code against it, to check how calls are
// routed and answered. Number cells are filled with a marker first, so a written answer can be
// told from a cell left alone. Text and date results are written through the cell's address
// instead, so the test points it at a variable of its own.
TEST(DirwellDispatcher, VersionAndDebugTextThroughHostCode) {
  testkit::TestHost host({"Dirwell"});
  ASSERT_EQ(host.Problems(), "");
  EXPECT_EQ(host.Run("print(Dirwell.Version())\nprint(Dirwell.DebugText())"), "");
  EXPECT_EQ(host.Output(), "Dirwell v2.6\nDebug logging disabled!\n");
}

// These answer without reading a parameter, so a null parameter array is fine.
TEST(DirwellDispatcher, ConstantAnswersReadNoParameter) {
  testkit::TestHost host({"Dirwell"});
  ASSERT_EQ(host.Problems(), "");
  struct Case {
    int32_t selector;
    int32_t value;
  } cases[] = {{17, 0}, {18, 0}, {19, -1}, {25, 0}, {26, -50}, {56, -50}};
  for (const Case& c : cases) {
    ResultCell cell;
    cell.value = 12345;
    ASSERT_TRUE(host.Call("Dirwell", c.selector, {}, &cell));
    EXPECT_EQ(cell.value, c.value) << "selector " << c.selector;
  }
  DateValue d{3, 4, 2000};
  ResultCell cell;
  cell.address = &d;
  ASSERT_TRUE(host.Call("Dirwell", 16, {}, &cell));
  EXPECT_EQ(d.day, 0);
  EXPECT_EQ(d.month, 0);
  EXPECT_EQ(d.year, 0);
  // A counted string of length 3; for an empty answer only the length byte has to become 0.
  uint8_t creator[256] = {3, 'a', 'b', 'c'};
  cell.address = creator;
  ASSERT_TRUE(host.Call("Dirwell", 4, {}, &cell));
  EXPECT_EQ(creator[0], 0);
}

TEST(DirwellDispatcher, SelectorsOutsideTheTableLeaveTheResultCell) {
  testkit::TestHost host({"Dirwell"});
  ASSERT_EQ(host.Problems(), "");
  // The call itself still returns true, so a caller sees an unknown selector only by its unchanged
  // cell.
  for (int32_t selector : {0, 71, -3, 1000}) {
    ResultCell cell;
    cell.value = 0x5A5A5A5A;
    ASSERT_TRUE(host.Call("Dirwell", selector, {}, &cell));
    EXPECT_EQ(cell.value, 0x5A5A5A5A) << "selector " << selector;
  }
}

// A raw call that leaves out a parameter the command reads gets -50 (or an empty answer).
TEST(DirwellDispatcher, OmittedParametersAreBadParameters) {
  testkit::TestHost host({"Dirwell"});
  ASSERT_EQ(host.Problems(), "");
  for (int32_t selector : {3, 23, 30, 42, 48, 50, 54, 58}) {
    ResultCell cell;
    cell.value = 1;
    ASSERT_TRUE(host.Call("Dirwell", selector, {nullptr, nullptr, nullptr}, &cell));
    EXPECT_EQ(cell.value, -50) << "selector " << selector;
  }
  ResultCell cell;
  cell.value = 7;
  ASSERT_TRUE(host.Call("Dirwell", 20, {nullptr}, &cell));
  EXPECT_EQ(cell.value, 0);
}

TEST(DirwellDispatcher, EveryCommandIsDeclared) {
  testkit::TestHost host({"Dirwell"});
  ASSERT_EQ(host.Problems(), "");
  // Host code finds commands by name, so an undeclared one would make Run return a problem; the
  // output then holds the answers in call order.
  EXPECT_EQ(host.Run("print(Dirwell.BackupSeconds())\nprint(Dirwell.SetBackup())\n"
                     "print(Dirwell.SetFileLabel())\nprint(Dirwell.DisconnectShare())"),
            "");
  EXPECT_EQ(host.Output(), "0\n-1\n-50\n-50\n");
}

}  // namespace
