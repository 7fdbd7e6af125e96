// The entry point: version, debug text, the constant answers, selectors outside the table.
#include "plugins/system/startwell/tests/startwell_fixture.h"

namespace {

using Dispatcher = StartHost;

TEST_F(Dispatcher, VersionDebugTextAndConstants) {
  EXPECT_EQ(Out("print(Startwell.Version())\nprint(Startwell.DebugText())\n"
                "print(Startwell.IsAvailable())\nprint(Startwell.Reserved())"),
            "Startwell v2.6\nDebug logging disabled!\n1\n-50\n");
}

TEST_F(Dispatcher, SelectorsOutsideTheTableLeaveTheResultCell) {
  for (int32_t selector : {0, 14, -3, 1000}) {
    ResultCell cell;
    // A non-zero pattern fills the cell beforehand, so a stray 0 or error code written by the call
    // would show up as a change.
    cell.value = 0x5A5A5A5A;
    ASSERT_TRUE(host.Call("Startwell", selector, {}, &cell));
    EXPECT_EQ(cell.value, 0x5A5A5A5A) << "selector " << selector;
  }
}

TEST_F(Dispatcher, OmittedParametersAreBadParameters) {
  for (int32_t selector : {3, 4, 5, 6, 11}) {
    ResultCell cell;
    // Starting from 1 proves that the call wrote the -50, since an untouched cell would still hold
    // 1.
    cell.value = 1;
    ASSERT_TRUE(host.Call("Startwell", selector, {nullptr, nullptr}, &cell));
    EXPECT_EQ(cell.value, -50) << "selector " << selector;
  }
  ResultCell cell;
  cell.value = 1;
  // Selector 7 gets the same two null parameters but answers 0 instead of -50.
  ASSERT_TRUE(host.Call("Startwell", 7, {nullptr, nullptr}, &cell));
  EXPECT_EQ(cell.value, 0);
  // This covers the loop above as well: none of the six calls may record a request.
  EXPECT_EQ(RecordedRequestCount(), 0);
}

}  // namespace
