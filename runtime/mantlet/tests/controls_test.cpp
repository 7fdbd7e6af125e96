// Controls: values, part codes, highlighting, drawing into the window and tracking presses with
// the scripted mouse.
#include "host/mantlet/clock.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ShortRect R(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return ShortRect{top, left, bottom, right};
}
// The arguments come as h, v while ShortPoint stores v first, so the two are swapped here.
// Building a ShortPoint directly from the same pair would mirror the point.
ShortPoint P(int16_t h, int16_t v) { return ShortPoint{v, h}; }

// Filled by Record, which is handed over as a plain function pointer and so has no fixture to
// write into. SetUp empties it, so parts from an earlier test are not counted.
std::vector<int16_t> gParts;
void Record(ControlRef, int16_t part) { gParts.push_back(part); }

struct Controls : ::testing::Test {
  WindowRef window = 0;
  void SetUp() override {
    UseVirtualClock(true);
    ResetInputScript();
    ShortRect b = R(100, 100, 300, 400);  // content: local (0, 0) is global (100, 100)
    window = NewColorWindow(&b, nullptr, true, kWindowPlainBox, kWindowInFront, false, 0);
    BeginWindowUpdate(window);
    EndWindowUpdate(window);
    gParts.clear();
  }
  void TearDown() override {
    CloseAllWindows();
    ResetInputScript();
    UseVirtualClock(false);
  }
  // Adds the top left corner of the window made in SetUp: local (205, 165) becomes global (305,
  // 265). The 100s must follow if that rectangle moves. The scripts take global points, the
  // control calls local ones.
  ShortPoint G(ShortPoint local) { return P(int16_t(local.h + 100), int16_t(local.v + 100)); }
};

TEST_F(Controls, ValuesAreHeldInRange) {
  ShortRect r = R(10, 10, 30, 100);
  // The value asked for is 50, outside the range 0 to 10, so the control starts at 10.
  ControlRef c = NewControlInWindow(window, &r, nullptr, true, 50, 0, 10, kControlScrollBar, 3);
  EXPECT_EQ(GetControlValue(c), 10);
  SetControlValue(c, -4);
  EXPECT_EQ(GetControlValue(c), 0);
  SetControlMaximum(c, -5);  // never below the minimum
  EXPECT_EQ(GetControlMaximum(c), 0);
  // The minimum goes above the maximum, which is still 0 here. The value follows the minimum to
  // 20.
  SetControlMinimum(c, 20);
  EXPECT_EQ(GetControlValue(c), 20);
  EXPECT_EQ(GetControlRefCon(c), 3);
  FreeControl(c);
  EXPECT_FALSE(IsValidControl(c));
  EXPECT_EQ(GetControlValue(c), 0);
}

TEST_F(Controls, ScrollBarParts) {
  ShortRect r = R(10, 200, 170, 216);  // vertical: arrows 16, track 128, thumb 16
  ControlRef bar = NewControlInWindow(window, &r, nullptr, true, 0, 0, 10, kControlScrollBar, 0);
  // The bar runs from 10 to 170. Arrows of 16 leave the track 26 to 154, and at value 0 the thumb
  // covers 26 to 42. So 30 is on the thumb, 60 below it, and 169 is the last row, as the bottom
  // edge is exclusive.
  struct Case {
    int16_t v;
    int16_t part;
  } cases[] = {{12, kControlPartUpArrow}, {30, kControlPartThumb}, {60, kControlPartPageDown},
               {160, kControlPartDownArrow}, {169, kControlPartDownArrow}};
  ControlRef hit;
  for (const Case& k : cases) {
    EXPECT_EQ(ControlPartAtPoint(window, P(205, k.v), &hit), k.part) << k.v;
    EXPECT_EQ(hit, bar);
  }
  // At the maximum the thumb covers 138 to 154, so the same point at 60 now lies above it and
  // pages up.
  SetControlValue(bar, 10);  // thumb at the bottom of the track
  EXPECT_EQ(ControlPartAtPoint(window, P(205, 60), &hit), kControlPartPageUp);
  EXPECT_EQ(ControlPartAtPoint(window, P(205, 150), &hit), kControlPartThumb);
  // A miss must also clear the control handed back, or the caller would go on with the bar from
  // the call before.
  EXPECT_EQ(ControlPartAtPoint(window, P(150, 60), &hit), 0);
  EXPECT_EQ(hit, 0u);
  // Inactive (255) bars are not hit; 0 makes them active again.
  HighlightControl(bar, kControlInactive);
  EXPECT_EQ(ControlPartAtPoint(window, P(205, 12), &hit), 0);
  HighlightControl(bar, kControlActive);
  EXPECT_EQ(ControlPartAtPoint(window, P(205, 12), &hit), kControlPartUpArrow);
  // An empty range has no thumb and no page parts.
  SetControlMaximum(bar, 0);
  EXPECT_EQ(ControlPartAtPoint(window, P(205, 60), &hit), 0);
}

TEST_F(Controls, HeldArrowCallsTheActionEachTick) {
  ShortRect r = R(10, 200, 170, 216);
  ControlRef bar = NewControlInWindow(window, &r, nullptr, true, 5, 0, 10, kControlScrollBar, 0);
  ShortPoint arrow = P(205, 165);
  // The button is held for seven ticks, and the action runs once a tick, hence the seven parts
  // below.
  ScriptMouseClick(G(arrow), 7, 0);
  EXPECT_EQ(TrackControlPress(bar, arrow, Record), kControlPartDownArrow);
  ASSERT_EQ(gParts.size(), 7u);
  for (int16_t p : gParts) EXPECT_EQ(p, kControlPartDownArrow);
  EXPECT_EQ(GetControlHighlight(bar), 0);
  // Leaving the arrow while held: the action gets 0, and the release outside answers 0.
  gParts.clear();
  // Runs the clock past what is left of the first script, so that the next one starts with nothing
  // pending.
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  // Two ticks held on the arrow, three held off it, then the release. This gives 21 twice and 0
  // three times; the release step adds no call.
  MouseScriptStep steps[] = {{2, G(arrow), 1, 0, 0}, {3, G(P(100, 100)), 1, 0, 0},
                             {1, G(P(100, 100)), 0, 0, 0}};
  ScriptMousePath(steps, 3);
  EXPECT_EQ(TrackControlPress(bar, arrow, Record), 0);
  EXPECT_EQ(gParts, (std::vector<int16_t>{21, 21, 0, 0, 0}));
}

TEST_F(Controls, ThumbDragSetsTheValueWithoutAction) {
  ShortRect r = R(10, 200, 170, 216);
  // The track of 128 less the thumb of 16 leaves 112 pixels of travel. With a range of 112 one
  // pixel is one value, so the drag from 30 to 86 gives 56.
  ControlRef bar = NewControlInWindow(window, &r, nullptr, true, 0, 0, 112, kControlScrollBar, 0);
  ShortPoint thumb = P(205, 30);
  ScriptMouseDrag(G(thumb), G(P(205, 86)), 4, 0);  // half the room of 112 pixels
  EXPECT_EQ(TrackControlPress(bar, thumb, Record), kControlPartThumb);
  EXPECT_EQ(GetControlValue(bar), 56);
  EXPECT_TRUE(gParts.empty());
}

TEST_F(Controls, ButtonPressAnswersOnlyWhenReleasedInside) {
  ShortRect r = R(150, 20, 170, 100);
  // The title is a Pascal string with its length in front. The hex escape ends by itself because O
  // is not a hex digit; a title starting with A to F would need a split literal.
  ControlRef ok = NewControlInWindow(window, &r, reinterpret_cast<const uint8_t*>("\x02OK"), true,
                                     0, 0, 1, kControlPushButton, 0);
  ScriptMouseClick(G(P(50, 160)), 3, 0);
  EXPECT_EQ(TrackControlPress(ok, P(50, 160), nullptr), kControlPartButton);
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  // The release at v 100 is above the button's top of 150, so the press counts as taken back.
  ScriptMouseDrag(G(P(50, 160)), G(P(50, 100)), 3, 0);
  EXPECT_EQ(TrackControlPress(ok, P(50, 160), nullptr), 0);
  // A check box answers 11 and leaves its value to the caller.
  ShortRect cb = R(20, 20, 40, 150);
  ControlRef box = NewControlInWindow(window, &cb, reinterpret_cast<const uint8_t*>("\x04Wrap"),
                                      true, 0, 0, 1, kControlCheckBox, 0);
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  ScriptMouseClick(G(P(100, 30)), 2, 0);
  EXPECT_EQ(TrackControlPress(box, P(100, 30), nullptr), kControlPartCheckBox);
  EXPECT_EQ(GetControlValue(box), 0);
}

TEST_F(Controls, DrawnIntoTheWindow) {
  DrawingPort port = GetWindowPort(window);
  ShortRect r = R(20, 20, 40, 150);
  ControlRef box = NewControlInWindow(window, &r, nullptr, true, 0, 0, 1, kControlCheckBox, 0);
  // The area is 12 by 12 pixels. A frame one pixel wide around it has 44, just over the 40 asked
  // for below.
  ShortRect square = R(24, 22, 36, 34);
  int32_t before = CountPortPixels(port, &square, 0x000000);
  EXPECT_GT(before, 40);   // the frame of the box
  SetControlValue(box, 1);
  EXPECT_GT(CountPortPixels(port, &square, 0x000000), before);  // and the cross
  ShortRect br = R(60, 20, 80, 100);
  ControlRef b = NewControlInWindow(window, &br, reinterpret_cast<const uint8_t*>("\x02Go"), true,
                                    0, 0, 1, kControlPushButton, 0);
  // Lies 3 rows and 10 columns inside the button, so its outline is left out and the count shows
  // only the title and the filling.
  ShortRect inner = R(63, 30, 77, 90);
  int32_t plain = CountPortPixels(port, &inner, 0x000000);
  HighlightControl(b, kControlPartButton);
  EXPECT_GT(CountPortPixels(port, &inner, 0x000000), plain * 3);
  HighlightControl(b, 0);
  // The exact count of before shows that taking the highlight away leaves nothing of it behind. No
  // update event is served in between: the calls draw by themselves.
  EXPECT_EQ(CountPortPixels(port, &inner, 0x000000), plain);
  HideControl(b);
  EXPECT_EQ(CountPortPixels(port, &br, 0x000000), 0);
  // The check box was not freed by the test, so its handle can only have gone with the window.
  CloseWindowRecord(window);
  EXPECT_FALSE(IsValidControl(box));
}

}  // namespace
