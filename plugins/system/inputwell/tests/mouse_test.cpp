// The mouse's location, the window part under a point, posted clicks and the button.
#include "plugins/system/inputwell/tests/input_fixture.h"

namespace {

struct Mouse : InputHost {
  WindowRef window = 0;
  void SetUp() override {
    InputHost::SetUp();
    ShortRect content{100, 200, 300, 500};  // top, left, bottom, right
    window = NewColorWindow(&content, nullptr, true, kWindowPlainBox, kWindowInFront, false, 0);
    ASSERT_NE(window, 0u);
    SetCurrentDrawingPort(GetWindowPort(window));
  }
};

TEST_F(Mouse, LocationInGlobalAndLocalCoordinates) {
  SetMouseState(P(250, 130), false);
  EXPECT_EQ(Out("var h, v: integer\nInputwell.GlobalMouse(h; v)\nprint(h & \",\" & v)\n"
                "Inputwell.LocalMouse(h; v)\nprint(h & \",\" & v)"),
            "250,130\n50,30\n");
}

TEST_F(Mouse, WindowPartAtAPointOfTheActiveWindow) {
  struct Case {
    int16_t h, v;  // the active window's coordinates
    int16_t part;
    bool inWindow;
  } cases[] = {{10, 10, kPartContent, true}, {299, 199, kPartContent, true},
               {-150, -50, kPartDesktop, false}, {400, 10, kPartDesktop, false}};
  for (const Case& c : cases) {
    host.SetLongint("w", -1);
    EXPECT_EQ(Out("print(Inputwell.WindowPartAt(" + std::to_string(c.h) + "; " +
                  std::to_string(c.v) + "; w))"),
              std::to_string(c.part) + "\n")
        << c.h << "," << c.v;
    EXPECT_EQ(host.GetLongint("w"), c.inWindow ? int32_t(window) : 0) << c.h << "," << c.v;
  }
  // The current port is left as it was.
  EXPECT_EQ(GetCurrentDrawingPort(), GetWindowPort(window));
}

// With no window the point is global.
TEST_F(Mouse, WindowPartWithoutAnActiveWindow) {
  CloseAllWindows();
  host.SetLongint("w", -1);
  EXPECT_EQ(Out("print(Inputwell.WindowPartAt(250; 150; w))"), "0\n");
  EXPECT_EQ(host.GetLongint("w"), 0);
}

TEST_F(Mouse, PostedClickIsADownAndAnUpAtTheGlobalPoint) {
  ASSERT_EQ(Out("Inputwell.PostClick(5; 7)"), "");
  InputEvent e;
  ASSERT_TRUE(TakeNextEvent(kEveryEvent & ~(1u << kUpdateEvent), &e));
  EXPECT_EQ(e.what, kMouseDown);
  EXPECT_EQ(e.where.h, 205);
  EXPECT_EQ(e.where.v, 107);
  ASSERT_TRUE(TakeNextEvent(kEveryEvent & ~(1u << kUpdateEvent), &e));
  EXPECT_EQ(e.what, kMouseUp);
  EXPECT_EQ(e.where.h, 205);
  EXPECT_EQ(e.where.v, 107);
  EXPECT_EQ(int32_t(e.message), 0);
}

TEST_F(Mouse, StillDownFollowsAScriptedPress) {
  ScriptMouseClick(P(250, 150), 3, 0);
  // The loop sees the press and ends with the release.
  EXPECT_EQ(Out("n := 0\nwhile Inputwell.MouseStillDown()\nn := n + 1\nend\nprint(n > 0)\n"
                "print(Inputwell.MouseStillDown())"),
            "True\nFalse\n");
}

}  // namespace
