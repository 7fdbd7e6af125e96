// The interactive half of events: queued and scripted events in order and by mask, update
// events after the queue, the mouse over virtual ticks, the key map, beeps, and the guard that
// ends a wait or a tracking loop which the script can no longer satisfy.
#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ShortPoint P(int16_t h, int16_t v) { return ShortPoint{v, h}; }

struct Events : ::testing::Test {
  void SetUp() override {
    UseVirtualEventClock(true);
    ResetInputScript();
    FlushEvents(kEveryEvent);
  }
  void TearDown() override {
    CloseAllWindows();
    FlushEvents(kEveryEvent);
    ResetInputScript();
    SetDoubleClickInterval(30);
    UseVirtualEventClock(false);
  }
};

TEST_F(Events, QueueFirstThenUpdatesAndMasksSkipOthers) {
  ShortRect b{100, 100, 200, 300};
  WindowRef back = NewColorWindow(&b, nullptr, true, kWindowPlainBox, kWindowInFront, false, 0);
  ShortRect f{300, 400, 350, 500};
  WindowRef front = NewColorWindow(&f, nullptr, true, kWindowPlainBox, kWindowInFront, false, 0);
  PostEvent(kKeyDown, 'a');
  ScriptMouseClick(P(150, 150), 2, kModShift);
  InputEvent e;
  // A mask of mouse-downs passes over the key already queued.
  ASSERT_TRUE(WaitForNextEvent(1 << kMouseDown, &e, 0, 0));
  EXPECT_EQ(e.what, kMouseDown);
  EXPECT_EQ(e.where.h, 150);
  EXPECT_EQ(e.modifiers & kModShift, kModShift);
  ASSERT_TRUE(WaitForNextEvent(kEveryEvent, &e, 0, 0));
  EXPECT_EQ(e.what, kKeyDown);
  // Updates come once the queue has nothing due: the front window's first.
  ASSERT_TRUE(WaitForNextEvent(kEveryEvent, &e, 0, 0));
  EXPECT_EQ(e.what, kUpdateEvent);
  EXPECT_EQ(uint32_t(e.message), front);
  BeginWindowUpdate(front);
  EndWindowUpdate(front);
  // The release is two ticks ahead: a wait that may sleep gets it before the back update;
  // one that may not sleep gets the update.
  ASSERT_TRUE(TakeNextEvent(kEveryEvent, &e));
  EXPECT_EQ(e.what, kUpdateEvent);
  EXPECT_EQ(uint32_t(e.message), back);
  ASSERT_TRUE(WaitForNextEvent(1 << kMouseUp, &e, 10, 0));
  EXPECT_EQ(e.what, kMouseUp);
  EXPECT_FALSE(TakeNextEvent(1 << kKeyDown, &e));
  EXPECT_EQ(e.what, kNullEvent);
  EXPECT_EQ(e.where.h, 150);  // null events carry the mouse
}

TEST_F(Events, PostedEntryTakesItsModifiers) {
  InputEvent* entry = nullptr;
  ASSERT_EQ(PostEventGetEntry(kKeyDown, 'k', &entry), kNoErr);
  ASSERT_NE(entry, nullptr);
  entry->modifiers = kModCommand;
  InputEvent e;
  ASSERT_TRUE(WaitForNextEvent(1 << kKeyDown, &e, 0, 0));
  EXPECT_EQ(int32_t(e.message), 'k');
  EXPECT_EQ(e.modifiers, kModCommand);
}

TEST_F(Events, MousePathOverTicks) {
  MouseScriptStep steps[] = {{3, P(10, 20), 0, 0, 0}, {4, P(30, 40), 1, 0, kModOption},
                             {2, P(50, 60), 0, 0, 0}};
  ScriptMousePath(steps, 3);
  ShortPoint m;
  GetGlobalMouseLocation(&m);
  EXPECT_EQ(m.h, 10);
  EXPECT_FALSE(MouseButtonIsDown());
  AdvanceEventTicks(3);
  EXPECT_TRUE(MouseButtonIsDown());
  EXPECT_EQ(CurrentModifierFlags(), kModOption);
  // Each poll of a held button lets a tick pass: 4 ticks down are 3 more polls that see it.
  int polls = 0;
  while (MouseStillDown()) ++polls;
  EXPECT_EQ(polls, 3);
  GetGlobalMouseLocation(&m);
  EXPECT_EQ(m.h, 50);
  EXPECT_FALSE(MouseScriptUsedUp());
  AdvanceEventTicks(2);
  EXPECT_TRUE(MouseScriptUsedUp());
  GetGlobalMouseLocation(&m);
  EXPECT_EQ(m.v, 60);  // the last step's place stays
}

TEST_F(Events, KeyMapModifiersAndBeeps) {
  uint8_t keys[16];
  struct Case {
    uint16_t mods;
    int32_t bit;   // as Inputwell tests them
  } cases[] = {{kModControl, 60}, {kModOption, 61}, {kModCommand, 48}, {kModShift, 63}};
  for (const Case& c : cases) {
    SetModifierKeys(c.mods);
    ReadKeyMap(keys);
    for (const Case& other : cases)
      EXPECT_EQ(TestBit(keys, other.bit), other.bit == c.bit) << c.bit << " " << other.bit;
  }
  SetModifierKeys(0);
  SetKeyIsDown(0, true);
  ReadKeyMap(keys);
  EXPECT_TRUE(TestBit(keys, 7));
  EXPECT_EQ(DoubleClickInterval(), 30u);
  SetDoubleClickInterval(12);
  EXPECT_EQ(DoubleClickInterval(), 12u);
  ClearAlertBeeps();
  SoundAlertBeep(2);
  SoundAlertBeep(1);
  EXPECT_EQ(AlertBeepCount(), 2);
  EXPECT_EQ(AlertBeepDuration(0), 2);
  EXPECT_EQ(AlertBeepDuration(5), 0);
  uint32_t before = CurrentTicks();
  WaitTicks(20);
  EXPECT_EQ(CurrentTicks() - before, 20u);
}

TEST_F(Events, ModalWaitWithAUsedUpScriptFails) {
  ScriptMouseClick(P(10, 10), 1, 0);
  InputEvent e;
  ASSERT_TRUE(WaitForNextEvent(kEveryEvent, &e, 0, 0));
  ASSERT_TRUE(WaitForNextEvent(kEveryEvent, &e, 5, 0));
  EXPECT_DEATH(
      {
        for (;;) WaitForNextEvent(kEveryEvent, &e, 6, 0);  // a loop that waits for a click
      },
      "input script used up in WaitForNextEvent");
  CheckInputScript("the release's own tick");  // the script still runs: nothing happens
  AdvanceEventTicks(MouseScriptTicksLeft());
  EXPECT_DEATH(CheckInputScript("the pick list"), "input script used up in the pick list");
  // Without a script nothing is guarded: waits simply time out.
  ResetInputScript();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(WaitForNextEvent(kEveryEvent, &e, 60 * 60 * 60, 0));
  CheckInputScript("unscripted");
}

}  // namespace

namespace {

TEST_F(Events, MouseSetByHandIsSeenAndNeverHangsATrackingLoop) {
  SetMouseState(P(40, 50), false);
  ShortPoint m;
  GetGlobalMouseLocation(&m);
  EXPECT_EQ(m.h, 40);
  EXPECT_FALSE(MouseStillDown());
  SetMouseState(P(40, 50), true);
  EXPECT_TRUE(MouseButtonIsDown());
  EXPECT_DEATH(MouseStillDown(), "input script used up in a tracking loop");
}

}  // namespace
