// Dragging an outline or a picture over the host's port with the scripted mouse: where it was
// dropped, the window under that point, and a screen left as it was found.
#include <cstring>
#include <vector>

#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/memory.h"
#include "plugins/system/inputwell/commands.h"
#include "plugins/system/inputwell/tests/input_fixture.h"
#include "runtime/ostra/host.h"

namespace {

struct Drags : InputHost {
  WindowRef window = 0;
  DrawingPort port = 0;
  void SetUp() override {
    InputHost::SetUp();
    ShortRect content{100, 200, 300, 500};  // global: top, left, bottom, right
    window = NewColorWindow(&content, nullptr, true, kWindowPlainBox, kWindowInFront, false, 0);
    ASSERT_NE(window, 0u);
    port = GetWindowPort(window);
    // Something on the screen that a drag must leave as it was.
    SetCurrentDrawingPort(port);
    ShortRect band{20, 0, 60, 300};
    Pattern black;
    GetStandardPattern(4, &black);
    FillRectWithPattern(&band, &black);
    host.host().globals.currentPort = reinterpret_cast<void*>(uintptr_t(port));
  }
  void TearDown() override {
    host.host().globals.currentPort = nullptr;
    InputHost::TearDown();
  }
  std::vector<uint32_t> Screen() {
    ShortRect r{0, 0, 200, 300};
    std::vector<uint32_t> pixels(200 * 300);
    EXPECT_TRUE(ReadPortPixels(port, &r, pixels.data()));
    return pixels;
  }
  // The drop point and the window, as host code sees them.
  std::string Drop(const std::string& call) {
    return Out("var h, v: longint\nw := " + call + "\nprint(h & \",\" & v & \" \" & w)");
  }
};

TEST_F(Drags, OutlineDroppedInAWindow) {
  std::vector<uint32_t> before = Screen();
  ScriptMouseDrag(P(250, 150), P(320, 190), 12, 0);
  EXPECT_EQ(Drop("Inputwell.DragOutline(0; 0; 40; 30; h; v)"),
            "120,90 " + std::to_string(window) + "\n");
  EXPECT_TRUE(Screen() == before) << "the outline was not erased";
  EXPECT_EQ(GetCurrentDrawingPort(), port);
}

TEST_F(Drags, OutlineDroppedOnTheDesktopReportsThePoint) {
  std::vector<uint32_t> before = Screen();
  ScriptMouseDrag(P(250, 150), P(120, 40), 8, 0);
  EXPECT_EQ(Drop("Inputwell.DragOutline(10; 10; 60; 50; h; v)"), "-80,-60 0\n");
  EXPECT_TRUE(Screen() == before);
}

// A host that names no port of its own: the current port is used.
TEST_F(Drags, OutlineWithoutAHostPort) {
  host.host().globals.currentPort = nullptr;
  ScriptMouseDrag(P(210, 110), P(260, 160), 5, 0);
  EXPECT_EQ(Drop("Inputwell.DragOutline(0; 0; 5; 5; h; v)"),
            "60,60 " + std::to_string(window) + "\n");
}

// A picture of a red square, as a host picture (with its trailer).
std::string RedSquarePicture() {
  OffscreenWorld world = 0;
  ShortRect frame{0, 0, 20, 20};
  EXPECT_EQ(NewOffscreenWorld(&world, 32, &frame, nullptr, 0, 0), kNoErr);
  DrawingPort kept = GetCurrentDrawingPort();
  SetCurrentDrawingWorld(world, 0);
  BlockHandle pic = BeginPictureRecording(&frame);
  RGBColor red{0xFFFF, 0, 0};
  SetForeColorRGB(&red);
  PaintRectWithPen(&frame);
  EndPictureRecording();
  SetCurrentDrawingPort(kept);
  FreeOffscreenWorld(world);
  std::string bytes(static_cast<const char*>(BlockData(pic)), size_t(GetRelocatableBlockSize(pic)));
  FreeRelocatableBlock(pic);
  const int16_t trailer[3] = {0, 0, 1};
  bytes.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
  return bytes;
}

TEST_F(Drags, PictureDroppedInAWindowLeavesTheScreenAsItWas) {
  host.SetPicture("pic", RedSquarePicture());
  std::vector<uint32_t> before = Screen();
  ScriptMouseDrag(P(250, 150), P(400, 250), 10, 0);
  EXPECT_EQ(Drop("Inputwell.DragPicture(pic; h; v)"), "200,150 " + std::to_string(window) + "\n");
  EXPECT_TRUE(Screen() == before) << "the screen under the picture was not restored";
  EXPECT_EQ(GetCurrentDrawingPort(), port);
}

// A picture with no frame cannot be drawn off-screen: the outline is dragged instead.
TEST_F(Drags, EmptyPictureFallsBackToTheOutline) {
  host.SetPicture("pic", std::string(10, '\0') + std::string("\0\0\0\0\1\0", 6));
  std::vector<uint32_t> before = Screen();
  ScriptMouseDrag(P(250, 150), P(600, 150), 6, 0);
  EXPECT_EQ(Drop("Inputwell.DragPicture(pic; h; v)"), "400,50 0\n");
  EXPECT_TRUE(Screen() == before);
}

}  // namespace

namespace {

TEST(BringRectToPoint, MovesTheLeastDistanceToReachThePoint) {
  struct Case {
    int16_t h, v;
    ShortRect expected;  // top, left, bottom, right
  } cases[] = {
      {15, 25, {20, 10, 40, 30}},   // inside: no move
      {10, 20, {20, 10, 40, 30}},   // on the top left corner
      {30, 40, {20, 10, 40, 30}},   // on the bottom right corner
      {50, 25, {20, 30, 40, 50}},   // right of it
      {0, 25, {20, 0, 40, 20}},     // left of it
      {15, 60, {40, 10, 60, 30}},   // below
      {15, 5, {5, 10, 25, 30}},     // above
      {-10, -10, {-10, -10, 10, 10}},
  };
  for (const Case& c : cases) {
    ShortRect r{20, 10, 40, 30};
    inputwell::BringRectToPoint(&r, P(c.h, c.v));
    EXPECT_TRUE(RectsEqual(&r, &c.expected)) << c.h << "," << c.v << " gave " << r.left << ","
                                             << r.top << "," << r.right << "," << r.bottom;
  }
}

}  // namespace
