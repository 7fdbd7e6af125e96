// The event queue and its wait: masks, scripted events that fall due later, the sleep under the
// virtual clock, and a post from another thread that ends a real sleep.
#include <gtest/gtest.h>

#include <thread>

#include "host/mantlet/events.h"

namespace {

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    FlushEvents(kEveryEvent);
    UseVirtualEventClock(true);
  }
  void TearDown() override {
    FlushEvents(kEveryEvent);
    UseVirtualEventClock(false);
  }
};

TEST_F(Events, TakesByMaskInPostingOrder) {
  PostEvent(kKeyDown, 'a');
  PostEvent(kMouseDown, 0);
  PostEvent(kKeyDown, 'b');
  PostEvent(kHostEvent, 0);
  InputEvent e;
  ASSERT_TRUE(WaitForNextEvent(1 << kMouseDown, &e, 0, 0));
  EXPECT_EQ(e.what, kMouseDown);
  ASSERT_TRUE(WaitForNextEvent(1 << kKeyDown, &e, 0, 0));
  EXPECT_EQ(int32_t(e.message), 'a');
  // Kinds above 15 go only to a mask that takes everything.
  ASSERT_TRUE(WaitForNextEvent(0x7FFF, &e, 0, 0));
  EXPECT_EQ(int32_t(e.message), 'b');
  EXPECT_FALSE(WaitForNextEvent(0x7FFF, &e, 0, 0));
  EXPECT_EQ(e.what, kNullEvent);
  ASSERT_TRUE(WaitForNextEvent(kEveryEvent, &e, 0, 0));
  EXPECT_EQ(e.what, kHostEvent);
  EXPECT_EQ(QueuedEventCount(), 0);
}

TEST_F(Events, SleepMovesTheVirtualClockUpToAScriptedEvent) {
  InputEvent e;
  uint32_t start = EventTicks();
  EXPECT_FALSE(WaitForNextEvent(kEveryEvent, &e, 10, 0));
  EXPECT_EQ(EventTicks() - start, 10u);
  EXPECT_EQ(uint32_t(e.when), start + 10);

  InputEvent escape{};
  escape.what = kKeyDown;
  escape.message = 27;
  escape.when = EventTicks() + 25;
  ASSERT_EQ(PostInputEvent(&escape), 0);
  start = EventTicks();
  EXPECT_FALSE(WaitForNextEvent(kEveryEvent, &e, 10, 0));  // not due yet
  EXPECT_FALSE(WaitForNextEvent(kEveryEvent, &e, 10, 0));
  ASSERT_TRUE(WaitForNextEvent(kEveryEvent, &e, 10, 0));   // due at 25, within this sleep
  EXPECT_EQ(EventTicks() - start, 25u);
  EXPECT_EQ(int32_t(e.message), 27);
}

TEST_F(Events, PostFromAnotherThreadEndsARealSleep) {
  UseVirtualEventClock(false);
  std::thread poster([] { PostEvent(kKeyDown, 'z'); });
  InputEvent e;
  bool got = false;
  // Up to a minute of waits; the post normally lands within the first.
  for (int i = 0; i < 10 && !got; i++) got = WaitForNextEvent(kEveryEvent, &e, 360, 0);
  poster.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(int32_t(e.message), 'z');
}

TEST_F(Events, FlushRemovesOnlyTheMask) {
  PostEvent(kKeyDown, 1);
  PostEvent(kMouseDown, 2);
  FlushEvents(1 << kKeyDown);
  EXPECT_EQ(QueuedEventCount(), 1);
  InputEvent e;
  ASSERT_TRUE(WaitForNextEvent(kEveryEvent, &e, 0, 0));
  EXPECT_EQ(e.what, kMouseDown);
}

}  // namespace
