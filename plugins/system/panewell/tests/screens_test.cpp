// Panewell's screens and rectangle forms on a configured list of two screens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/mantlet/graphics.h"
#include "host/mantlet/windows.h"
#include "runtime/testkit/testkit.h"

namespace {

// The main screen 640 x 480 at 32 bits, a second 800 x 600 at 8 bits on its right.
const ShortRect kScreens[2] = {{0, 0, 480, 640}, {0, 640, 600, 1440}};
// Matched to kScreens by index.
const int16_t kDepths[2] = {32, 8};

// The commands run through host code, so these tests also cover how parameters and results pass
// between the script and the plug-in.
struct PanewellScreens : ::testing::Test {
  testkit::TestHost host{"Panewell"};

  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    ASSERT_EQ(SetGraphicsDevices(2, kScreens, kDepths), 0);
  }
  void TearDown() override { CloseAllWindows(); }

  std::string Eval(const std::string& e) { return host.Eval(e); }
  // Joins four host variables into one string, so that a single comparison checks a whole
  // rectangle and a failure prints all of it.
  std::string Four(const char* a, const char* b, const char* c, const char* d) {
    return std::to_string(host.GetInteger(a)) + " " + std::to_string(host.GetInteger(b)) + " " +
           std::to_string(host.GetInteger(c)) + " " + std::to_string(host.GetInteger(d));
  }
};

TEST_F(PanewellScreens, CountsMainScreenAndDepths) {
  EXPECT_EQ(Eval("Panewell.ScreenCount"), "2");
  EXPECT_EQ(Eval("Panewell.MainScreen"), "1");
  struct Case {
    int screen;
    const char* depth;
  } cases[] = {{0, "0"}, {1, "32"}, {2, "8"}, {3, "0"}, {-1, "0"}};
  for (const Case& c : cases)
    EXPECT_EQ(Eval("Panewell.ScreenDepth(" + std::to_string(c.screen) + ")"), c.depth) << c.screen;
}

TEST_F(PanewellScreens, UsableRectanglesAndTheirPoints) {
  // On the main screen the points are taken from the part below the menu bar. With a bar of 20 the
  // centre would be at 20 + 230 = 250 and the alert point, a third of the way down, at 20 + 153 =
  // 173.
  int mb = MenuBarHeight();
  struct Case {
    int screen;
    std::string rect, centre, alert;
  } cases[] = {
      {1, "0 " + std::to_string(mb) + " 640 480", "320 " + std::to_string(mb + (480 - mb) / 2),
       "320 " + std::to_string(mb + (480 - mb) / 3)},
      {2, "640 0 1440 600", "1040 300", "1040 200"},
      {3, "0 0 0 0", "0 0", "0 0"},
      {0, "0 0 0 0", "0 0", "0 0"},
  };
  for (const Case& c : cases) {
    std::string n = std::to_string(c.screen);
    // All variables start at 9, so the zeros expected for screens that don't exist must have been
    // written by the commands.
    ASSERT_EQ(host.Run("var l, t, r, b, h, v, ah, av: integer\n"
                       "l := 9\nt := 9\nr := 9\nb := 9\nh := 9\nv := 9\nah := 9\nav := 9\n"
                       "Panewell.ScreenRect(" + n + "; l; t; r; b)\n"
                       "Panewell.ScreenCentre(" + n + "; h; v)\n"
                       "Panewell.ScreenAlertPosition(" + n + "; ah; av)"),
              "");
    EXPECT_EQ(Four("l", "t", "r", "b"), c.rect) << n;
    EXPECT_EQ(std::to_string(host.GetInteger("h")) + " " + std::to_string(host.GetInteger("v")),
              c.centre) << n;
    EXPECT_EQ(std::to_string(host.GetInteger("ah")) + " " + std::to_string(host.GetInteger("av")),
              c.alert) << n;
  }
}

// Rectangles are given as left, top, right, bottom, and the shares are compared by area. The
// second case is 90 high, so it has 40 * 90 = 3600 on the main screen against 60 * 90 = 5400 on
// the other.
TEST_F(PanewellScreens, ARectangleBelongsToTheScreenHoldingMostOfIt) {
  struct Case {
    const char* rect;
    const char* screen;
  } cases[] = {
      {"10; 10; 100; 100", "1"},
      {"600; 10; 700; 100", "2"},      // 40 wide on the main screen, 60 on the second
      {"580; 10; 700; 100", "1"},      // 60 and 60: the first one wins the tie
      {"2000; 2000; 2100; 2100", "1"}, // on no screen: the main one
      {"700; 500; 800; 550", "2"},     // below the main screen's bottom
  };
  for (const Case& c : cases)
    EXPECT_EQ(Eval(std::string("Panewell.RectScreen(") + c.rect + ")"), c.screen) << c.rect;

  // The fields run top, left, bottom, right: this window spans 900 to 1000 across, and the second
  // screen starts at 640.
  ShortRect onSecond{100, 900, 200, 1000};
  WindowRef w = NewColorWindow(&onSecond, nullptr, true, kWindowDocument, kWindowInFront, false, 0);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(Eval("Panewell.WindowScreen(" + std::to_string(int32_t(w)) + ")"), "2");
  // A number that is no window gives 0, not the main screen.
  EXPECT_EQ(Eval("Panewell.WindowScreen(31337)"), "0");
}

// Past the right and bottom edges the shifts are 1440 - 1500 - 1 = -61 and 600 - 650 - 1 = -51,
// which gives 1339 and 499. The rectangle 799 wide moves by 640 - 637 + 1 = 4 and ends exactly on
// the right edge at 1440, so no second shift follows.
TEST_F(PanewellScreens, FittingRectanglesOntoAScreen) {
  int mb = MenuBarHeight();
  std::string top = std::to_string(mb);
  struct Case {
    int screen;
    const char* in;
    std::string out;
  } cases[] = {
      {2, "700; 100; 800; 200", "700 100 800 200"},        // already on it
      {2, "600; 100; 700; 200", "641 100 741 200"},        // left of it: one pixel inside
      {2, "1400; 550; 1500; 650", "1339 499 1439 599"},    // past right and bottom
      {2, "500; 10; 1500; 60", "640 10 1440 60"},          // wider than the screen
      {2, "637; 10; 1437; 60", "640 10 1440 60"},          // exactly as wide
      {2, "637; 10; 1436; 60", "641 10 1440 60"},          // a pixel narrower
      {1, "10; 0; 60; 40", "10 " + std::to_string(mb + 1) + " 60 " + std::to_string(mb + 41)},
      {1, "10; 0; 60; 1000", "10 " + top + " 60 480"},     // taller: the usable top and bottom
  };
  for (const Case& c : cases) {
    std::string n = std::to_string(c.screen);
    int v[4];
    ASSERT_EQ(sscanf(c.in, "%d; %d; %d; %d", &v[0], &v[1], &v[2], &v[3]), 4);
    // The command changes these variables in place, and they are read back after the call.
    host.SetInteger("l", int16_t(v[0]));
    host.SetInteger("t", int16_t(v[1]));
    host.SetInteger("r", int16_t(v[2]));
    host.SetInteger("b", int16_t(v[3]));
    ASSERT_EQ(host.Run("Panewell.FitOnScreen(" + n + "; l; t; r; b)"), "");
    EXPECT_EQ(Four("l", "t", "r", "b"), c.out) << c.in;
  }
}

// CentreToRect takes a centre and a size and goes half the size to either side: 10 with width 5
// gives 8 and 12, so an odd size loses one. With -5 the half is -2, and left ends up right of
// right. RectToSize counts both edges, 110 - 10 + 1 = 101, and SizeToRect undoes that.
TEST_F(PanewellScreens, RectangleForms) {
  struct Case {
    const char* command;
    int16_t in[4];
    std::string out;
  } cases[] = {
      {"CentreToRect", {10, 20, 5, 8}, "8 16 12 24"},    // half of 5 is 2
      {"CentreToRect", {0, 0, -5, 3}, "2 -1 -2 1"},      // halves truncate toward zero
      {"RectToSize", {10, 20, 110, 70}, "10 20 101 51"},
      {"SizeToRect", {10, 20, 101, 51}, "10 20 110 70"},
  };
  for (const Case& c : cases) {
    host.SetInteger("a", c.in[0]);
    host.SetInteger("b", c.in[1]);
    host.SetInteger("c", c.in[2]);
    host.SetInteger("d", c.in[3]);
    ASSERT_EQ(host.Run(std::string("Panewell.") + c.command + "(a; b; c; d)"), "");
    EXPECT_EQ(Four("a", "b", "c", "d"), c.out) << c.command;
  }
}

// The structure rectangle of a real window goes in, and the margins measured on the plug-in's own
// window have to turn it into the content that the real one was opened with.
TEST_F(PanewellScreens, FrameMarginsTurnStructureIntoContent) {
  for (int16_t kind : {kWindowDocument, kWindowPlainBox, kWindowModalBox, kWindowFloating}) {
    ShortRect bounds{100, 100, 200, 300};
    WindowRef w = NewColorWindow(&bounds, nullptr, true, kind, kWindowInFront, false, 0);
    ASSERT_NE(w, 0u);
    ShortRect s;
    GetWindowStructureRect(w, &s);
    host.SetInteger("l", s.left);
    host.SetInteger("t", s.top);
    host.SetInteger("r", s.right);
    host.SetInteger("b", s.bottom);
    // Counted with the test's own window open, so an equal count later means that nothing was left
    // behind.
    int32_t windows = WindowCount();
    ASSERT_EQ(host.Run("Panewell.AddFrame(" + std::to_string(kind) + "; l; t; r; b)"), "");
    EXPECT_EQ(WindowCount(), windows);  // the measuring window is gone
    EXPECT_EQ(Four("l", "t", "r", "b"), "100 100 300 200") << kind;
    // Works on the variables AddFrame has just changed, so this checks that the two commands undo
    // each other.
    ASSERT_EQ(host.Run("Panewell.RemoveFrame(" + std::to_string(kind) + "; l; t; r; b)"), "");
    EXPECT_EQ(Four("l", "t", "r", "b"),
              std::to_string(s.left) + " " + std::to_string(s.top) + " " +
                  std::to_string(s.right) + " " + std::to_string(s.bottom)) << kind;
    FreeWindow(w);
  }
}

}  // namespace
