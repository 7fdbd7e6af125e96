// Where no person can answer, a loop that waits for input the script no longer gives is
// answered as cancelled: a tracking loop sees the button released away from every window, a
// wait gets one Escape key.
#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gNotes;
void note(const char* message) { gNotes.push_back(message); }

constexpr int32_t kEscape = (0x35 << 8) | 27;
constexpr uint16_t kMouseMask = (1 << kMouseDown) | (1 << kMouseUp);

struct Cancels : ::testing::Test {
  void SetUp() override {
    UseVirtualEventClock(true);
    ResetInputScript();
    FlushEvents(kEveryEvent);
    gNotes.clear();
    SetScriptExhaustedHandler(&note);
    SetScriptExhaustedCancels(true);
  }
  void TearDown() override {
    SetScriptExhaustedCancels(false);
    SetScriptExhaustedHandler(nullptr);
    FlushEvents(kEveryEvent);
    ResetInputScript();
    UseVirtualEventClock(false);
  }
};

TEST_F(Cancels, ATrackingLoopEndsWithTheButtonUpAwayFromEverything) {
  // Pressed and never released: the script ends with the button down.
  MouseScriptStep steps[] = {{3, ShortPoint{50, 60}, 1, 0, 0}};
  ScriptMousePath(steps, 1);
  int polls = 0;
  while (MouseStillDown() && polls < 100) ++polls;
  EXPECT_LT(polls, 100);
  EXPECT_FALSE(MouseButtonIsDown());
  ShortPoint at;
  GetGlobalMouseLocation(&at);
  EXPECT_LT(at.h, 0);
  EXPECT_LT(at.v, 0);
  ASSERT_EQ(gNotes.size(), 1u);
  EXPECT_NE(gNotes[0].find("tracking loop"), std::string::npos) << gNotes[0];
  EXPECT_NE(gNotes[0].find("answered as cancelled"), std::string::npos) << gNotes[0];
  // No key for a tracking loop: the release ends it.
  InputEvent e;
  while (TakeNextEvent(kMouseMask, &e)) {
  }
  EXPECT_EQ(QueuedEventCount(), 0);
}

TEST_F(Cancels, AWaitGetsOneEscapeWithOrWithoutAScript) {
  for (bool scripted : {true, false}) {
    SCOPED_TRACE(scripted);
    gNotes.clear();
    if (scripted) ScriptMouseClick(ShortPoint{10, 10}, 1, 0);
    // A modal loop: every event it is given, until a key comes.
    InputEvent e{};
    int waits = 0;
    std::vector<int16_t> kinds;
    while (waits++ < 1000) {
      if (!WaitForNextEvent(kEveryEvent, &e, 30, 0)) continue;
      kinds.push_back(e.what);
      if (e.what == kKeyDown) break;
    }
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), kKeyDown);
    EXPECT_EQ(int32_t(e.message), kEscape);
    EXPECT_EQ(kinds.size(), scripted ? 3u : 1u);  // the click's press and release first
    ASSERT_EQ(gNotes.size(), 1u);
    EXPECT_NE(gNotes[0].find("WaitForNextEvent"), std::string::npos) << gNotes[0];
  }
}

TEST_F(Cancels, AnEscapeNotTakenIsNotQueuedAgain) {
  // A loop that takes only the mouse never takes the Escape: it waits on, and no second one
  // piles up behind the first.
  InputEvent e{};
  for (int i = 0; i < 200; ++i) WaitForNextEvent(kMouseMask, &e, 30, 0);
  EXPECT_EQ(QueuedEventCount(), 1);
  EXPECT_EQ(gNotes.size(), 1u);
  ASSERT_TRUE(TakeNextEvent(1 << kKeyDown, &e));
  EXPECT_EQ(int32_t(e.message), kEscape);
  // Once it was taken, the next loop that finds nothing is cancelled in turn.
  for (int i = 0; i < 200 && QueuedEventCount() == 0; ++i) WaitForNextEvent(kMouseMask, &e, 30, 0);
  EXPECT_EQ(QueuedEventCount(), 1);
  EXPECT_EQ(gNotes.size(), 2u);
}

}  // namespace

namespace {

TEST_F(Cancels, AWaitForAPeerIsNeverCancelled) {
  // A long transfer waits on its socket for minutes with no input at all.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  RegisterWaitDescriptor(fds[0], kWaitReadable);
  InputEvent e;
  for (int i = 0; i < 200; ++i) EXPECT_FALSE(WaitForNextEvent(kEveryEvent, &e, 30, 0));
  UnregisterWaitDescriptor(fds[0]);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(QueuedEventCount(), 0);
  EXPECT_TRUE(gNotes.empty());
}

}  // namespace
