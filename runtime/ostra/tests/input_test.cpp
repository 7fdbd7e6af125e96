// Host code drives the mouse and the keyboard: what the input built-ins queue, a modal dialog
// worked by them, and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"
#include "runtime/testkit/testkit.h"

namespace {

constexpr uint16_t kMouseMask = (1 << kMouseDown) | (1 << kMouseUp);
constexpr uint16_t kKeyMask = 1 << kKeyDown;

struct Input : ::testing::Test {
  void SetUp() override { ResetInputScript(); }
  void TearDown() override {
    CloseAllWindows();
    ResetInputScript();
  }
};

// The events of the mask as they come due, until the script is used up.
std::vector<InputEvent> drain(uint16_t mask) {
  std::vector<InputEvent> out;
  for (int i = 0; i < 200; ++i) {
    InputEvent e;
    while (TakeNextEvent(mask, &e)) out.push_back(e);
    if (MouseScriptUsedUp() && QueuedEventCount() == 0) break;
    WaitTicks(1);
  }
  return out;
}

TEST_F(Input, ClicksAndDragsQueueTheirPressesAndReleases) {
  testkit::TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run("click(5; 6; \"shift\"; 3)"), "");
  std::vector<InputEvent> e = drain(kMouseMask);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].what, kMouseDown);
  EXPECT_EQ(e[0].where.h, 5);
  EXPECT_EQ(e[0].where.v, 6);
  EXPECT_EQ(e[0].modifiers & kModShift, kModShift);
  EXPECT_EQ(e[1].what, kMouseUp);
  EXPECT_EQ(e[1].when - e[0].when, 3u);

  // Two presses closer than the double-click interval, at the same point.
  ASSERT_EQ(host.Run("doubleclick(40; 50; \"command option\")"), "");
  e = drain(kMouseMask);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[2].what, kMouseDown);
  EXPECT_LT(e[2].when - e[0].when, DoubleClickInterval());
  EXPECT_EQ(e[2].where.h, 40);
  EXPECT_EQ(e[2].modifiers & (kModCommand | kModOption), kModCommand | kModOption);

  // A drag: pressed at the start, held while the mouse moves, released at the end.
  ASSERT_EQ(host.Run("drag(10; 10; 110; 60; 5)"), "");
  InputEvent down;
  ASSERT_TRUE(TakeNextEvent(kMouseMask, &down));
  EXPECT_EQ(down.where.h, 10);
  ShortPoint at;
  WaitTicks(3);
  GetGlobalMouseLocation(&at);
  EXPECT_GT(at.h, 10);
  EXPECT_LT(at.h, 110);
  EXPECT_TRUE(MouseButtonIsDown());
  e = drain(kMouseMask);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].what, kMouseUp);
  EXPECT_EQ(e[0].where.h, 110);
  EXPECT_EQ(e[0].where.v, 60);
}

TEST_F(Input, KeysAndTypedTextQueueKeyDownsInOrder) {
  testkit::TestHost host({"TestProbe"});
  struct Case {
    const char* code;
    std::vector<int32_t> messages;  // key code << 8 | character
    uint16_t modifiers;             // of the first key
  };
  const Case cases[] = {
      {"presskey(\"return\")", {0x240D}, 0},
      {"presskey(\"Tab\"; \"shift\")", {0x3009}, kModShift},
      {"presskey(\"escape\")", {0x351B}, 0},
      {"presskey(\"left\")", {0x7B1C}, 0},
      {"presskey(\"backspace\")", {0x3308}, 0},
      {"presskey(\".\"; \"command\")", {0x2F2E}, kModCommand},
      {"presskey(97; 256)", {0x0061}, kModCommand},
      {"typetext(\"aZ 1\")", {0x0061, 0x065A, 0x3120, 0x1231}, 0},
      {"typetext(\"\")", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(host.Run(c.code), "");
    std::vector<InputEvent> e = drain(kKeyMask);
    ASSERT_EQ(e.size(), c.messages.size());
    for (size_t i = 0; i < e.size(); ++i) {
      int32_t message = e[i].message;  // packed fields are read by value
      EXPECT_EQ(message, c.messages[i]) << i;
      if (i) {
        uint32_t gap = e[i].when - e[i - 1].when;
        EXPECT_EQ(gap, 1u);
      }
    }
    if (!e.empty()) {
      uint16_t modifiers = e[0].modifiers;
      EXPECT_EQ(modifiers, c.modifiers);
    }
  }
  // Typed capitals come with Shift held.
  ASSERT_EQ(host.Run("typetext(\"Q\")"), "");
  std::vector<InputEvent> e = drain(kKeyMask);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].modifiers, kModShift);
}

TEST_F(Input, StepsFollowEachOtherAndResetForgetsThem) {
  testkit::TestHost host({"TestProbe"});
  // A key after a click comes after its release; a rest puts ticks between them.
  ASSERT_EQ(host.Run("click(20; 30)\nrestinput(10)\npresskey(\"x\")\nleft := inputticksleft()"), "");
  EXPECT_EQ(host.GetLongint("left"), 2 + 10 + 1);
  std::vector<InputEvent> e = drain(kMouseMask | kKeyMask);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[2].what, kKeyDown);
  EXPECT_EQ(e[2].when - e[1].when, 1u + 10u);
  EXPECT_EQ(e[2].where.h, 20);  // the mouse stays where the click left it

  ASSERT_EQ(host.Run("click(1; 1)\ntypetext(\"abc\")\nresetinput()\nleft := inputticksleft()"), "");
  EXPECT_EQ(host.GetLongint("left"), 0);
  EXPECT_EQ(QueuedEventCount(), 0);

  // waitticks lets the ticks pass, so what was queued for them is due.
  ASSERT_EQ(host.Run("click(1; 1; 0; 4)\nwaitticks(5)\nleft := inputticksleft()"), "");
  EXPECT_EQ(host.GetLongint("left"), 0);
  InputEvent a, b;
  EXPECT_TRUE(TakeNextEvent(kMouseMask, &a));
  EXPECT_TRUE(TakeNextEvent(kMouseMask, &b));
  EXPECT_EQ(b.what, kMouseUp);
}

// A modal dialog with OK (150, 170), Cancel (250, 170) and an edit text, worked by host code.
TEST_F(Input, HostCodeWorksAModalDialog) {
  testkit::TestHost host({"TestProbe"});
  ASSERT_EQ(host.Problems(), "");
  struct Case {
    const char* input;
    const char* answer;
  };
  const Case cases[] = {
      {"click(150; 170)", "1 "},
      {"click(250; 170)", "2 "},
      {"typetext(\"Hi there\")\npresskey(\"return\")", "1 Hi there"},
      {"typetext(\"abc\")\npresskey(\"backspace\")\npresskey(\"escape\")", "2 ab"},
      {"presskey(\".\"; \"command\")", "2 "},
      // A click outside the dialog is no answer; the next one is.
      {"click(10; 10)\nclick(150; 170)", "1 "},
      // Pressed in OK and released over Cancel: neither; then Return.
      {"drag(150; 170; 250; 170)\npresskey(\"enter\")", "1 "},
      {"drag(250; 170; 240; 175)", "2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ResetInputScript();
    ASSERT_EQ(host.Run(std::string(c.input) + "\nanswer := TestProbe.Ask()"), "");
    EXPECT_EQ(host.GetText("answer"), c.answer);
  }
}

TEST_F(Input, BadArgumentsAreErrors) {
  testkit::TestHost host({"TestProbe"});
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"click(1)", "click takes 2 to 4 arguments"},
      {"click(\"a\"; 1)", "argument 1 should be a number"},
      {"click(1; 40000)", "argument 2 is out of range"},
      {"click(1; 2; \"hyper\")", "there is no modifier key hyper"},
      {"click(1; 2; 0; 0)", "argument 4 is out of range"},
      {"drag(0; 0; 1; 1; 0)", "argument 5 is out of range"},
      {"doubleclick(1; 2; true)", "argument 3 should be modifier names or flags"},
      {"presskey(\"nokey\")", "there is no key nokey"},
      {"presskey(300)", "argument 1 is out of range"},
      {"presskey(\"\")", "there is no key "},
      {"typetext(5)", "argument 1 should be a text"},
      {"restinput(-1)", "argument 1 is out of range"},
      {"waitticks(\"x\")", "argument 1 should be a number"},
      {"resetinput(1)", "resetinput takes 0 arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string error = host.Run(c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  EXPECT_EQ(QueuedEventCount(), 0);
}

}  // namespace
