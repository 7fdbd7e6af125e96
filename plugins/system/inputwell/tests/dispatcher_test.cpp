// The entry point: version, debug text, selectors outside the table, omitted parameters.
#include "plugins/system/inputwell/tests/input_fixture.h"

namespace {

using Dispatcher = InputHost;

TEST_F(Dispatcher, VersionAndDebugTextThroughHostCode) {
  EXPECT_EQ(Out("print(Inputwell.Version())\nprint(Inputwell.DebugText())"),
            "Inputwell v2.6\nDebug logging disabled!\n");
}

TEST_F(Dispatcher, SelectorsOutsideTheTableLeaveTheResultCell) {
  for (int32_t selector : {0, 26, -3, 1000}) {
    ResultCell cell;
    cell.value = 0x5A5A5A5A;
    ASSERT_TRUE(host.Call("Inputwell", selector, {}, &cell));
    EXPECT_EQ(cell.value, 0x5A5A5A5A) << "selector " << selector;
  }
}

// A raw call without the parameters a command writes or reads does nothing and answers 0 or -50.
TEST_F(Dispatcher, OmittedParametersAreRefused) {
  struct Case {
    int32_t selector;
    int32_t value;
  } cases[] = {{8, 77}, {9, 77}, {11, -50}, {12, 77}, {13, 77}, {19, 0}, {20, 0}, {22, 77}, {24, 77}};
  for (const Case& c : cases) {
    ResultCell cell;
    cell.value = 77;
    ASSERT_TRUE(host.Call("Inputwell", c.selector, {nullptr, nullptr, nullptr}, &cell));
    EXPECT_EQ(cell.value, c.value) << "selector " << c.selector;
  }
  EXPECT_EQ(QueuedEventCount(), 0);
  EXPECT_EQ(AlertBeepCount(), 0);
}

TEST_F(Dispatcher, TicksFollowTheClock) {
  ASSERT_EQ(Out("t := Inputwell.Ticks()\nprint(Inputwell.Ticks() - t)"), "0\n");
  EXPECT_EQ(Out("t := Inputwell.Ticks()\nInputwell.Pause(45)\nprint(Inputwell.Ticks() - t)"),
            "45\n");
}

}  // namespace
