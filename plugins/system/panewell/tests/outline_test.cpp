// The outline area on a host form: drawn on update, dimmed by EnableOutline at the next idle
// event, and its lifecycle events answered as the form expects.
#include <gtest/gtest.h>

#include <string>

#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "runtime/testkit/testkit.h"

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kEventAppDefined = 15;

struct PanewellOutline : ::testing::Test {
  testkit::TestHost host{"Panewell"};

  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    UseVirtualClock(true);
    ShortRect screen{0, 0, 768, 1024};
    int16_t depth = 32;
    ASSERT_EQ(SetGraphicsDevices(1, &screen, &depth), 0);
  }
  void TearDown() override {
    CloseAllWindows();
    UseVirtualClock(false);
  }

  uint32_t Pixel(WindowRef w, int16_t h, int16_t v) {
    return GetPortPixel(GetWindowPort(w), h, v) & 0xFFFFFF;
  }

  // Calls the area procedure as the host does.
  int32_t Send(int16_t what, BlockHandle* handle) {
    AreaEvent ev{what, 0, 0, ShortPoint{0, 0}, 0};
    ShortRect rect{10, 10, 40, 90};
    uint8_t name[] = "\x02ok";
    ResultCell result{};
    EXPECT_TRUE(host.Call("Panewell", 42, {&ev, &rect, name, handle}, &result));
    return ev.message;
  }
};

TEST_F(PanewellOutline, DrawsThenDimsAtTheNextIdleEvent) {
  ASSERT_EQ(host.Run("form := OpenForm(\"Dialog\"; 100; 100; 300; 200)\n"
                     "AddFormArea(form; \"Panewell\"; 42; \"ok\"; 10; 10; 90; 40)\n"
                     "UpdateForm(form)\n"
                     "area := FormAreaHandle(form; \"ok\")"),
            "");
  WindowRef w = FrontmostWindow();
  ASSERT_NE(w, 0u);
  EXPECT_NE(host.GetLongint("area"), 0);
  // Three pixels wide along the top edge, nothing inside.
  for (int16_t v : {10, 11, 12}) EXPECT_EQ(Pixel(w, 50, v), kBlack) << v;
  EXPECT_EQ(Pixel(w, 50, 13), kWhite);
  EXPECT_EQ(Pixel(w, 50, 25), kWhite);
  EXPECT_EQ(Pixel(w, 10, 10), kWhite);  // the corner is rounded

  ASSERT_EQ(host.Run("Panewell.EnableOutline(area; false)"), "");
  EXPECT_EQ(Pixel(w, 50, 11), kBlack);  // nothing changes before the idle event
  // The form idles its areas after each event it serves.
  ASSERT_EQ(PostEvent(kEventAppDefined, 0), 0);
  ASSERT_EQ(host.Run("RunFormEvents(form)"), "");
  uint32_t gray = Pixel(w, 50, 11);
  EXPECT_NE(gray, kBlack);
  EXPECT_NE(gray, kWhite);

  ASSERT_EQ(PostEvent(kEventAppDefined, 0), 0);
  ASSERT_EQ(host.Run("Panewell.EnableOutline(area; true)\nRunFormEvents(form)"), "");
  EXPECT_EQ(Pixel(w, 50, 11), kBlack);
  EXPECT_EQ(host.Run("Panewell.EnableOutline(0; true)\nCloseForm(form)"), "");
}

TEST_F(PanewellOutline, LifecycleAndReplies) {
  int32_t blocks = LiveBlockCount();
  BlockHandle handle = 0;
  EXPECT_EQ(Send(26, &handle), 102);  // design mode makes the state
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(GetRelocatableBlockSize(handle), 4);
  BlockHandle kept = handle;
  EXPECT_EQ(Send(16, &handle), 0);  // created: the state stays
  EXPECT_EQ(handle, kept);
  EXPECT_EQ(Send(18, &handle), 0);  // cursor
  EXPECT_EQ(Send(3, &handle), 112);
  EXPECT_EQ(Send(17, &handle), 0);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(LiveBlockCount(), blocks);

  // Creation with memory short leaves the variable 0; the area still answers.
  SetMemoryFailureAfter(1);
  EXPECT_EQ(Send(16, &handle), 0);
  SetMemoryFailureAfter(0);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(Send(6, &handle), 0);
  EXPECT_EQ(Send(0, &handle), 0);
}

}  // namespace
