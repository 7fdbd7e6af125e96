// Windows: the list, visible and update regions, update events, moving, sizing, part codes,
// native handles, and dragging and growing with the scripted mouse.
#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Edges run top, left, bottom, right, so vertical comes first here, whereas P takes horizontal
// first.
ShortRect R(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return ShortRect{top, left, bottom, right};
}
ShortPoint P(int16_t h, int16_t v) { return ShortPoint{v, h}; }

bool Take(uint16_t mask, InputEvent* e) {
  return TakeNextEvent(mask, e);
}

// Fixture for window tests on the virtual clock. The one region is scratch space that each
// UpdateBounds call overwrites, and closing all windows in TearDown lets tests leave theirs open.
struct Windows : ::testing::Test {
  RegionHandle rgn = 0;
  void SetUp() override {
    UseVirtualClock(true);
    ResetInputScript();
    rgn = NewRegion();
  }
  void TearDown() override {
    CloseAllWindows();
    FreeRegion(rgn);
    ResetInputScript();
    UseVirtualClock(false);
  }
  // Answers the bounding box of the update region in global coordinates. An L-shaped region gives
  // the same box as a full rectangle, so a match does not prove that every pixel inside is to be
  // redrawn.
  ShortRect UpdateBounds(WindowRef w) {
    GetWindowUpdateRegion(w, rgn);
    ShortRect b;
    GetRegionBounds(rgn, &b);
    return b;
  }
  // Runs an update without drawing, which empties the update region and gives a test a known
  // start.
  void Serve(WindowRef w) {
    BeginWindowUpdate(w);
    EndWindowUpdate(w);
  }
};

// A Pascal string: the length byte 5, then five letters, which is why the title check compares 6
// bytes.
const uint8_t kTitle[] = "\x05Notes";

TEST_F(Windows, ListOrderFrontAndActive) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef a = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 7);
  WindowRef c = NewColorWindow(&b, kTitle, false, kWindowDocument, kWindowInFront, true, 0);
  WindowRef f = NewColorWindow(&b, kTitle, true, kWindowFloating, kWindowInFront, false, 0);
  ASSERT_TRUE(a && c && f);
  // Each window was put in front of the earlier ones, so the list runs f, c, a from front to back.
  // The hidden c keeps its place in it.
  EXPECT_EQ(FirstWindowInList(), f);
  EXPECT_EQ(NextWindowInList(f), c);
  EXPECT_EQ(NextWindowInList(c), a);
  EXPECT_EQ(NextWindowInList(a), 0u);
  EXPECT_EQ(FrontmostWindow(), f);
  EXPECT_EQ(ActiveWindow(), a);  // the floating one never is, the hidden one is skipped
  EXPECT_EQ(GetWindowRefCon(a), 7);
  ActivateAndRaiseWindow(c);
  EXPECT_TRUE(IsWindowVisible(c));
  // Raising shows the hidden window and puts it ahead of even the floating one.
  EXPECT_EQ(FirstWindowInList(), c);
  EXPECT_EQ(ActiveWindow(), c);
  uint8_t t[256];
  GetWindowTitle(a, t);
  EXPECT_EQ(std::memcmp(t, kTitle, 6), 0);
  FreeWindow(c);
  EXPECT_FALSE(IsValidWindow(c));
  // A freed window's reference may still be asked about: its kind reads as 0, and the list closes
  // up from f to a.
  EXPECT_EQ(GetWindowKind(c), 0);
  EXPECT_EQ(NextWindowInList(f), a);
}

TEST_F(Windows, NewWindowWantsUpdateAndServingClearsIt) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  InputEvent e;
  // A mask has one bit per event number, so 1 << 6 lets through only event 6, the update event.
  ASSERT_TRUE(Take(1 << 6, &e));
  EXPECT_EQ(e.what, 6);
  EXPECT_EQ(uint32_t(e.message), w);
  ShortRect u = UpdateBounds(w);
  EXPECT_TRUE(RectsEqual(&u, &b));
  Serve(w);
  EXPECT_FALSE(Take(1 << 6, &e));
  EXPECT_EQ(e.what, 0);
  // A hidden window asks for nothing until it shows.
  WindowRef h = NewColorWindow(&b, kTitle, false, kWindowDocument, 0, true, 0);
  EXPECT_EQ(NextWindowToUpdate(), 0u);
  RevealWindow(h);
  EXPECT_EQ(NextWindowToUpdate(), 0u);  // it lies wholly behind w
  // Moves the content to 400 to 600 across and 300 to 400 down, clear of w, which ends at 300 and
  // 200. The part now exposed needs drawing.
  PlaceWindow(h, 400, 300, false);
  EXPECT_EQ(NextWindowToUpdate(), h);
}

TEST_F(Windows, DrawingIsClippedToTheUpdateRegionDuringAnUpdate) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  Serve(w);
  DrawingPort port = GetWindowPort(w);
  SetCurrentDrawingPort(port);
  ShortRect portRect;
  GetPortRect(port, &portRect);
  ShortRect expect = R(0, 0, 100, 200);
  EXPECT_TRUE(RectsEqual(&portRect, &expect));
  ShortRect part = R(10, 10, 20, 20);
  // Takes the rectangle in the current port's local coordinates: 10 to 20 becomes 110 to 120 on
  // the screen, as the content starts at (100, 100).
  AddRectToUpdate(&part);
  ShortRect u = UpdateBounds(w);
  ShortRect global = R(110, 110, 120, 120);
  EXPECT_TRUE(RectsEqual(&u, &global));
  BeginWindowUpdate(w);
  // Paints the whole port, yet only the 10 by 10 part being updated may change, which makes 100
  // black pixels. The pixel at (9, 10) is just outside and stays white.
  PaintRectWithPen(&portRect);
  EndWindowUpdate(w);
  EXPECT_EQ(CountPortPixels(port, &portRect, 0x000000), 100);
  EXPECT_EQ(GetPortPixel(port, 10, 10), 0x000000u);
  EXPECT_EQ(GetPortPixel(port, 9, 10), 0xFFFFFFu);
  // The pixels are the screen's, at the window's place.
  EXPECT_EQ(GetPortPixel(DevicePort(MainGraphicsDevice()), 110, 110), 0x000000u);
  ShortPoint p = P(10, 10);
  LocalPointToGlobal(&p);
  EXPECT_EQ(p.h, 110);
  EXPECT_EQ(p.v, 110);
  GlobalPointToLocal(&p);
  EXPECT_EQ(p.h, 10);
  RemoveRectFromUpdate(&portRect);
  EXPECT_FALSE(WindowNeedsUpdate(w));
}

TEST_F(Windows, WindowInFrontClipsAndUncoversIntoTheUpdateRegion) {
  ShortRect back = R(100, 100, 300, 400);
  WindowRef a = NewColorWindow(&back, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  Serve(a);
  ShortRect front = R(150, 150, 250, 250);
  WindowRef f = NewColorWindow(&front, kTitle, true, kWindowPlainBox, kWindowInFront, false, 0);
  Serve(f);
  EXPECT_FALSE(WindowNeedsUpdate(a));  // covering takes nothing from the update region
  // a's drawing does not reach the part f covers.
  DrawingPort pa = GetWindowPort(a);
  SetCurrentDrawingPort(pa);
  ShortRect all = R(0, 0, 200, 300);
  PaintRectWithPen(&all);
  // Local (100, 100) is (200, 200) on the screen, inside f's 150 to 250, so the paint must not
  // have reached it.
  EXPECT_EQ(GetPortPixel(pa, 100, 100), 0xFFFFFFu);   // under f's content
  EXPECT_EQ(GetPortPixel(pa, 10, 10), 0x000000u);
  // Hiding f uncovers its structure (content and border) in a.
  ShowOrHideWindow(f, false);
  ShortRect u = UpdateBounds(a);
  // The border adds one pixel on each side of f's content, turning 150 to 250 into 149 to 251.
  ShortRect expect = R(149, 149, 251, 251);
  EXPECT_TRUE(RectsEqual(&u, &expect));
  EXPECT_EQ(GetPortPixel(pa, 100, 100), 0xFFFFFFu);   // erased, to be redrawn
  EXPECT_EQ(GetPortPixel(pa, 10, 10), 0x000000u);     // kept
}

TEST_F(Windows, MovingKeepsPixelsAndAsksForWhatWasHidden) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  Serve(w);
  DrawingPort port = GetWindowPort(w);
  SetCurrentDrawingPort(port);
  ShortRect dot = R(5, 5, 10, 10);
  PaintRectWithPen(&dot);
  PlaceWindow(w, 150, 120, false);
  ShortRect c;
  GetWindowContentRect(w, &c);
  ShortRect expect = R(120, 150, 220, 350);
  EXPECT_TRUE(RectsEqual(&c, &expect));
  EXPECT_FALSE(WindowNeedsUpdate(w));
  EXPECT_EQ(GetPortPixel(port, 5, 5), 0x000000u);
  // The dot's local (5, 5) now lies at (155, 125), with the content's corner at (150, 120). The
  // old place at (105, 105) must be white again.
  EXPECT_EQ(GetPortPixel(DevicePort(MainGraphicsDevice()), 155, 125), 0x000000u);
  EXPECT_EQ(GetPortPixel(DevicePort(MainGraphicsDevice()), 105, 105), 0xFFFFFFu);
  // Moved partly off the screen and back: the part that was off is to be redrawn.
  ShortRect screen;
  GetDeviceBounds(MainGraphicsDevice(), &screen);
  // Leaves only the leftmost 50 columns on the screen. Back at 150, columns 150 to 200 still have
  // their pixels, the dot among them, and the other 150 columns, 200 to 350, have to be redrawn.
  PlaceWindow(w, int16_t(screen.right - 50), 120, false);
  PlaceWindow(w, 150, 120, false);
  ShortRect u = UpdateBounds(w);
  ShortRect lost = R(120, 200, 220, 350);
  EXPECT_TRUE(RectsEqual(&u, &lost));
  EXPECT_EQ(GetPortPixel(port, 5, 5), 0x000000u);
}

TEST_F(Windows, GrowingAddsTheNewPartOnlyWhenAsked) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  Serve(w);
  ChangeWindowSize(w, 250, 120, false);
  EXPECT_FALSE(WindowNeedsUpdate(w));
  // Growing from 250 by 120 to 300 by 150 adds a strip on the right and one at the bottom. The two
  // together have the whole content as their bounding box, so the expected rectangle starts at
  // (100, 100) although the old part need not be in the region.
  ChangeWindowSize(w, 300, 150, true);
  ShortRect u = UpdateBounds(w);
  ShortRect expect = R(100, 100, 250, 400);
  EXPECT_TRUE(RectsEqual(&u, &expect));
  ShortRect portRect;
  GetPortRect(GetWindowPort(w), &portRect);
  ShortRect pr = R(0, 0, 150, 300);
  EXPECT_TRUE(RectsEqual(&portRect, &pr));
}

TEST_F(Windows, PartCodes) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  WindowRef hit = 0;
  // Points are judged against content of 100 to 300 across and 100 to 200 down. The grow box is at
  // the bottom right corner, the title bar lies above 100, and the border pixel at 99 counts as a
  // place to drag.
  struct Case {
    int16_t h, v, part;
    bool onWindow;
  } cases[] = {
      {150, 150, kPartContent, true}, {295, 195, kPartGrow, true}, {200, 90, kPartDrag, true},
      {112, 90, kPartGoAway, true},   {50, 50, kPartDesktop, false}, {50, 5, kPartMenuBar, false},
      {99, 150, kPartDrag, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindWindowAtPoint(P(c.h, c.v), &hit), c.part) << c.h << "," << c.v;
    // The earlier cases leave w in hit, so the desktop and menu bar cases also show that it is
    // reset to 0.
    EXPECT_EQ(hit, c.onWindow ? w : 0u) << c.h << "," << c.v;
  }
}

TEST_F(Windows, NativeHandles) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowPlainBox, kWindowInFront, false, 0);
  uint32_t n = NativeHandleOfWindow(w);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(WindowOfNativeHandle(n), w);
  NativeRect nr;
  ASSERT_TRUE(GetNativeWindowRect(n, &nr));
  // The native rectangle covers the border as well, one pixel beyond the content on each side.
  EXPECT_EQ(nr.left, 99);
  EXPECT_EQ(nr.top, 99);
  EXPECT_EQ(nr.right, 301);
  EXPECT_EQ(nr.bottom, 201);
  ShortRect back;
  // Values beyond 16 bits are held at the ends of the range; a plain cast would wrap them around.
  NativeRect big{-100000, 0, 100000, 10};
  NativeRectToRect(&big, &back);
  EXPECT_EQ(back.left, -32768);
  EXPECT_EQ(back.right, 32767);
  FreeWindow(w);
  EXPECT_EQ(WindowOfNativeHandle(n), 0u);
  EXPECT_FALSE(GetNativeWindowRect(n, &nr));
}

TEST_F(Windows, DragFollowsTheScriptedMouse) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  // Starts in the title bar, 10 above the content, and moves by 60 across and 50 down. The
  // content's corner goes from (100, 100) to (160, 150).
  ScriptMouseDrag(P(200, 90), P(260, 140), 6, 0);
  InputEvent e;
  ASSERT_TRUE(Take(1 << 1, &e));
  EXPECT_EQ(e.what, 1);
  // Null limits leave the drag unbounded. The starting point comes from the mouse-down event taken
  // just before, as it would in an event loop.
  TrackWindowDrag(w, e.where, nullptr);
  ShortRect c;
  GetWindowContentRect(w, &c);
  EXPECT_EQ(c.left, 160);
  EXPECT_EQ(c.top, 150);
  // Released outside the limits: the window stays.
  ShortRect limits = R(0, 0, 100, 100);
  AdvanceVirtualTicks(MouseScriptTicksLeft());  // the release's tick of the first drag
  // Starts at 140 because the title bar moved along with the window, whose content now begins at
  // 150.
  ScriptMouseDrag(P(220, 140), P(400, 400), 3, 0);
  ASSERT_TRUE(Take(1 << 1, &e));
  TrackWindowDrag(w, e.where, &limits);
  GetWindowContentRect(w, &c);
  EXPECT_EQ(c.left, 160);
}

TEST_F(Windows, GrowIsHeldWithinItsLimits) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  ShortRect limits = R(80, 150, 130, 400);  // least height 80, width 150; most 130, 400
  ScriptMouseDrag(P(295, 195), P(345, 295), 4, 0);
  // The mouse moves 50 across and 100 down. The width becomes 200 + 50 = 250, and the height of
  // 100 + 100 = 200 is cut to 130. The answer packs the height in the upper 16 bits and the width
  // in the lower.
  int32_t size = TrackWindowGrow(w, P(295, 195), &limits);
  EXPECT_EQ(size & 0xFFFF, 250);
  EXPECT_EQ(size >> 16, 130);
  ScriptMouseClick(P(295, 195), 2, 0);
  // A press without movement answers 0, meaning no new size, and not the present one.
  EXPECT_EQ(TrackWindowGrow(w, P(295, 195), &limits), 0);
}

TEST_F(Windows, TrackingWithAUsedUpScriptFailsInsteadOfHanging) {
  ShortRect b = R(100, 100, 200, 300);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowDocument, kWindowInFront, true, 0);
  // The only step holds the button for three ticks, so no release follows. The tracking loop has
  // to end the process once the script runs out. EXPECT_DEATH runs it in a child process, so the
  // test itself goes on.
  MouseScriptStep held{3, P(200, 90), 1, 0, 0};
  ScriptMousePath(&held, 1);
  EXPECT_DEATH(TrackWindowDrag(w, P(200, 90), nullptr), "input script used up");
}

}  // namespace

namespace {

// Drags a strip two pixels wide and checks the offset for each axis setting: 0 allows both
// directions, 1 only horizontal and 2 only vertical. All rectangles and points are local to the
// port except those given to the script, which have 100 added.
TEST_F(Windows, RegionOutlineDragAnswersTheOffset) {
  ShortRect b = R(100, 100, 300, 400);
  WindowRef w = NewColorWindow(&b, kTitle, true, kWindowPlainBox, kWindowInFront, false, 0);
  SetCurrentDrawingPort(GetWindowPort(w));
  RegionHandle divider = NewRegion();
  ShortRect strip = R(10, 50, 150, 52);
  SetRegionToRect(divider, &strip);
  ShortRect limit = R(0, 30, 200, 120);
  // Wider than the limit, so a mouse between the two still counts, with its offset held at the
  // limit. Only a release beyond the slop gives the special answer.
  ShortRect slop = R(-30, 0, 230, 150);
  struct Case {
    int16_t toH, toV;
    int16_t axis;
    int32_t answer;
  } cases[] = {
      {80, 25, 1, 29},                       // horizontal only: the vertical move is dropped
      {200, 20, 1, kDragOutsideSlop},        // released beyond the slop
      {130, 20, 1, 68},                      // held at the limit's right edge, 119
      {60, 40, 0, (20 << 16) | 9},
      {60, 20, 2, 0},                        // vertical only, and no vertical move
  };
  for (const Case& c : cases) {
    // Plays out the previous drag, its release included, so that the next script does not begin in
    // the middle of it.
    AdvanceVirtualTicks(MouseScriptTicksLeft());
    ScriptMouseDrag(P(151, 120), P(int16_t(c.toH + 100), int16_t(c.toV + 100)), 4, 0);
    // Offsets count from the start point (51, 20): 80 - 51 = 29, and a mouse held at 119 gives 68.
    // Vertical goes in the upper 16 bits, so moving by 9 and 20 answers (20 << 16) | 9.
    EXPECT_EQ(DragRegionOutline(divider, P(51, 20), &limit, &slop, c.axis), c.answer)
        << c.toH << "," << c.toV;
  }
  // The outline is gone afterwards.
  ShortRect all = R(0, 0, 200, 300);
  EXPECT_EQ(CountPortPixels(GetWindowPort(w), &all, 0x000000), 0);
  FreeRegion(divider);
}

}  // namespace
