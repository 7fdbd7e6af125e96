// The button and cursor areas, their properties, the cursor command and the icon square.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "plugins/forkwell/icon_drawing.h"
#include "plugins/forkwell/tests/forkwell_fixture.h"

namespace {

class AreasTest : public ForkwellTest {
 protected:
  void SetUp() override {
    ForkwellTest::SetUp();
    file_ = CreateCompanion("Areas.osd");
    ASSERT_GT(file_, 0);
    port_ = OpenColorDrawingPort();
    ASSERT_NE(port_, DrawingPort(0));
    ShortRect r{0, 0, 200, 200};
    SetPortRect(port_, &r);
    SetCurrentDrawingPort(port_);
    host().UseVirtualClock(true);
    ResetInputScript();
  }
  void TearDown() override {
    ResetInputScript();
    CloseColorDrawingPort(port_);
    ForkwellTest::TearDown();
  }
  // Puts a resource straight into the plug-in's file.
  void AddResource(FourCharCode type, int16_t id, const std::string& name, const std::string& bytes) {
    ResourceFileRef callers = CurrentResourceFile();
    SelectResourceFile(ResourceFileRef(file_));
    BlockHandle h = AllocRelocatableBlock(int32_t(bytes.size()));
    memcpy(BlockData(h), bytes.data(), bytes.size());
    uint8_t pname[256];
    testkit::SetPascal(pname, name);
    AddResourceToCurrentFile(h, type, id, pname);
    ASSERT_EQ(LastResourceError(), 0);
    SelectResourceFile(callers);
  }
  // Sends an area event and answers the reply in the message field.
  int32_t Event(int32_t selector, int16_t what, ShortRect rect, const std::string& name,
                int32_t* variable, ShortPoint where = {0, 0}) {
    AreaEvent event{what, 0, 0, where, 0};
    uint8_t pname[256];
    testkit::SetPascal(pname, name);
    ResultCell cell;
    cell.value = 0;
    EXPECT_TRUE(host().Call("Forkwell", selector, {&event, &rect, pname, variable}, &cell));
    return event.message;
  }
  int file_ = 0;
  DrawingPort port_ = 0;
};

TEST(IconRectTest, SquareBySmallerSide) {
  struct Case { ShortRect in; int16_t size; } cases[] = {
      {{0, 0, 20, 50}, 16}, {{5, 5, 105, 105}, 64}, {{0, 0, 10, 10}, 12}, {{0, 0, 40, 40}, 32}};
  for (auto& c : cases) {
    ShortRect r = c.in;
    forkwell::IconRect(&r);
    EXPECT_EQ(r.top, c.in.top);
    EXPECT_EQ(r.left, c.in.left);
    EXPECT_EQ(r.bottom - r.top, c.size);
    EXPECT_EQ(r.right - r.left, c.size);
  }
  ShortRect r{0, 0, 32, 32};
  EXPECT_EQ(forkwell::DrawIconOfKind(&r, 0, 128, FourCC("PICT")), -50);
}

TEST_F(AreasTest, IconFamiliesDrawIntoTheirSquare) {
  AddResource(FourCC("ICN#"), 400, "", std::string(256, char(0xFF)));
  AddResource(FourCC("icl4"), 400, "", std::string(512, char(0xFF)));
  ShortRect all{0, 0, 200, 200};
  EraseRectArea(&all);
  ShortRect r{0, 0, 20, 50};  // 50 wide, 20 high: a 16-pixel square
  // Drawn from here, as the plug-in would with its file current.
  ResourceFileRef callers = CurrentResourceFile();
  SelectResourceFile(ResourceFileRef(file_));
  EXPECT_EQ(forkwell::DrawIconOfKind(&r, 0, 400, FourCC("ICN#")), 0);
  const PixelMap* pixels = GetPortPixelMap(port_);
  ASSERT_NE(pixels, nullptr);
  auto pixel = [&](int v, int h) {
    return static_cast<const uint32_t*>(pixels->baseAddress)[v * (pixels->rowBytes & 0x3FFF) / 4 + h] &
           0xFFFFFF;
  };
  EXPECT_EQ(pixel(0, 0), 0u);
  EXPECT_EQ(pixel(15, 15), 0u);
  EXPECT_EQ(pixel(0, 16), 0xFFFFFFu);
  EXPECT_EQ(pixel(16, 0), 0xFFFFFFu);
  // An icon that is not there draws nothing and is no error.
  EXPECT_EQ(forkwell::DrawIconOfKind(&r, 0, 401, FourCC("ICN#")), 0);
  SelectResourceFile(callers);
}

TEST_F(AreasTest, CursorsByIdAndByAreaName) {
  std::string curs(68, '\0');
  for (int i = 0; i < 32; ++i) curs[size_t(i)] = char(0xA5);
  AddResource(FourCC("CURS"), 200, "Pointer", curs);
  Run("Forkwell.SetCursor(200)");
  CursorImage now;
  GetCurrentCursor(&now);
  EXPECT_EQ(now.data[0], 0xA5);
  // Nothing by that id or name: the arrow.
  Run("Forkwell.SetCursor(999)");
  CursorImage arrow;
  GetCurrentCursor(&arrow);
  EXPECT_NE(arrow.data[0], 0xA5);
  // The cursor area sets the cursor named like itself; others events are not its own.
  int32_t variable = 0;
  Event(33, kAreaCursor, {0, 0, 20, 20}, "Pointer", &variable);
  GetCurrentCursor(&now);
  EXPECT_EQ(now.data[0], 0xA5);
  Event(33, kAreaCursor, {0, 0, 20, 20}, "Nothing", &variable);
  GetCurrentCursor(&now);
  EXPECT_NE(now.data[0], 0xA5);
  EXPECT_EQ(Event(33, kAreaMouseDown, {0, 0, 20, 20}, "Pointer", &variable), kReplyNotUsed);
  EXPECT_EQ(Event(33, kAreaDesignMode, {0, 0, 20, 80}, "Pointer", &variable), kReplyDesignDrawn);
}

TEST_F(AreasTest, PictureButtons) {
  host().SetLongint("button", 0);
  int32_t* variable = &host().Record("button")->value.longint;
  ShortRect rect{10, 10, 50, 90};
  EXPECT_EQ(Event(25, kAreaCreate, rect, "Go", variable), 0);
  ASSERT_NE(*variable, 0);
  int32_t block = *variable;
  // Without tracking a click is not the button's.
  Run("Forkwell.PictureButtonProperties(button; 0; 0; 0; false)");
  EXPECT_EQ(*variable, block);
  EXPECT_EQ(Event(25, kAreaMouseDown, rect, "Go", variable, {20, 20}), kReplyNotUsed);
  EXPECT_EQ(Eval("Forkwell.PictureButtonClicked(button)"), "False");
  // With it, a click released inside counts and one dragged out before release does not; the
  // button's look is back to normal either way.
  Run("Forkwell.PictureButtonProperties(button; 0; 0; 0; true)");
  const PixelMap* pixels = GetPortPixelMap(port_);
  ASSERT_NE(pixels, nullptr);
  auto pixel = [&](int v, int h) {
    return static_cast<const uint32_t*>(pixels->baseAddress)[v * (pixels->rowBytes & 0x3FFF) / 4 + h] &
           0xFFFFFF;
  };
  uint32_t before = pixel(20, 20);
  ScriptMouseClick({20, 20}, 3, 0);
  Event(25, kAreaMouseDown, rect, "Go", variable, {20, 20});
  EXPECT_EQ(Eval("Forkwell.PictureButtonClicked(button)"), "True");
  EXPECT_EQ(pixel(20, 20), before);
  ScriptMouseDrag({20, 20}, {100, 100}, 5, 0);
  Event(25, kAreaMouseDown, rect, "Go", variable, {20, 20});
  EXPECT_EQ(Eval("Forkwell.PictureButtonClicked(button)"), "False");
  EXPECT_EQ(pixel(20, 20), before);
  EXPECT_EQ(Event(25, kAreaDesignMode, rect, "Go", variable), kReplyDesignDrawn);
  EXPECT_EQ(Event(25, kAreaDestroy, rect, "Go", variable), kReplyNotUsed);
  // A variable holding nothing of ours is no button.
  host().SetLongint("other", 0);
  EXPECT_EQ(Eval("Forkwell.PictureButtonClicked(other)"), "False");
  FreeRelocatableBlock(BlockHandle(block));
}

TEST_F(AreasTest, IconButtons) {
  std::string icon(128, char(0xFF));
  AddResource(FourCC("ICON"), 300, "Star", icon);
  host().SetLongint("button", 0);
  int32_t* variable = &host().Record("button")->value.longint;
  ShortRect rect{0, 0, 32, 32};
  Event(28, kAreaCreate, rect, "Star", variable);
  ASSERT_NE(*variable, 0);
  int32_t block = *variable;
  Event(28, kAreaUpdate, rect, "Star", variable);
  // The icon was found by the area's name and drawn: the square is black.
  const PixelMap* pixels = GetPortPixelMap(port_);
  ASSERT_NE(pixels, nullptr);
  uint32_t first = *static_cast<const uint32_t*>(pixels->baseAddress);
  EXPECT_EQ(first & 0xFFFFFF, 0u);
  ScriptMouseClick({5, 5}, 3, 0);
  Event(28, kAreaMouseDown, rect, "Star", variable, {5, 5});
  EXPECT_EQ(Eval("Forkwell.IconButtonClicked(button)"), "True");
  ScriptMouseDrag({5, 5}, {100, 100}, 5, 0);
  Event(28, kAreaMouseDown, rect, "Star", variable, {5, 5});
  EXPECT_EQ(Eval("Forkwell.IconButtonClicked(button)"), "False");
  // Released outside, the icon is back in its normal look.
  EXPECT_EQ(*static_cast<const uint32_t*>(pixels->baseAddress) & 0xFFFFFF, 0u);
  // Mode 1 never reports a click.
  Run("Forkwell.IconButtonProperties(button; \"ICON\"; 300; \"\"; 1; 1)");
  ScriptMouseClick({5, 5}, 3, 0);
  Event(28, kAreaMouseDown, rect, "Star", variable, {5, 5});
  EXPECT_EQ(Eval("Forkwell.IconButtonClicked(button)"), "False");
  ResetInputScript();
  Run("Forkwell.RedrawIconButton(button)");
  // Design mode without an icon of its name shows the name in a box.
  int32_t none = 0;
  EXPECT_EQ(Event(28, kAreaDesignMode, {40, 40, 80, 120}, "Nameless", &none), kReplyDesignDrawn);
  FreeRelocatableBlock(BlockHandle(block));
}

}  // namespace
