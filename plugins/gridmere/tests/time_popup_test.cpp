// The time grid: choosing with the scripted mouse (press, drag, release) on a 12-hour and a
// 24-hour clock, the time line that follows the rows, the size and placement of the pop-up on
// the screens, the procedure that the plug-in exports, and the look of the open grid.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area/calendar.h"
#include "area/records.h"
#include "area/time_popup.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/menus.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

using gridmere::TimeState;

ShortPoint P(int h, int v) { return ShortPoint{int16_t(v), int16_t(h)}; }

int32_t Hms(int h, int m, int s) { return h * 3600 + m * 60 + s; }

class TimePopup : public ::testing::Test {
 protected:
  // A pop-up asked for at top 100, left 200 opens at top 105, left 205: columns of 30 pixels
  // from there, rows of 12 pixels from the top.
  static constexpr int kTop = 105, kLeft = 205;

  void SetUp() override {
    UseVirtualClock(true);
    ResetInputScript();
    ClearMenuBar();
    ClockRecord today{2026, 12, 21, 9, 12, 40, 0};
    SetVirtualSeconds(DateRecordToSeconds(&today));
    formats_ = GetInternationalResource(0);
    ASSERT_NE(formats_, 0u);
    std::memcpy(saved_, BlockData(formats_), sizeof saved_);
  }
  void TearDown() override {
    std::memcpy(BlockData(formats_), saved_, sizeof saved_);
    ResetInputScript();
    UseVirtualClock(false);
  }
  void Clock(bool twelve) { static_cast<uint8_t*>(BlockData(formats_))[10] = twelve ? 255 : 0; }

  // The middle of row `row` (1-based) of the column that starts `column` x 30 pixels in.
  static ShortPoint Cell(int column, int row) { return P(kLeft + 30 * column + 15, kTop + 12 * (row - 1) + 6); }

  // Presses at the first point, moves through the others with the button down and releases at
  // the last, while the grid is open; answers whether a time was chosen.
  bool Choose(const std::vector<ShortPoint>& path, int32_t preset, int32_t* seconds) {
    std::vector<MouseScriptStep> steps;
    for (const ShortPoint& p : path) steps.push_back(MouseScriptStep{2, p, 1, 0, 0});
    steps.push_back(MouseScriptStep{1, path.back(), 0, 0, 0});
    ScriptMousePath(steps.data(), int32_t(steps.size()));
    bool chosen = gridmere::ChooseTime(P(200, 100), preset, seconds);
    AdvanceVirtualTicks(MouseScriptTicksLeft());
    return chosen;
  }

  BlockHandle formats_ = 0;
  uint8_t saved_[32];
};

TEST_F(TimePopup, ChoosingWithTheMouse) {
  const ShortPoint timeLine = P(kLeft + 45, kTop + 150);
  const ShortPoint outside = P(kLeft + 200, kTop + 50);
  struct Case {
    const char* what;
    bool twelve;
    int32_t preset;
    std::vector<ShortPoint> path;
    bool chosen;
    int32_t seconds;
  } cases[] = {
      // Columns, 12-hour clock: 0 AM/PM, 1 hours 12, 1, ..., 11, 2 minutes. 24-hour clock:
      // 0 hours 0..11, 1 hours 12..23, 2 minutes.
      {"12h unmoved", true, Hms(14, 37, 50), {timeLine}, true, Hms(14, 35, 0)},
      {"24h unmoved", false, Hms(14, 37, 50), {timeLine}, true, Hms(14, 35, 0)},
      {"12 AM", true, Hms(14, 37, 50), {Cell(0, 1), Cell(1, 1), Cell(2, 1)}, true, 0},
      {"12 PM", true, Hms(3, 0, 0), {Cell(0, 2), Cell(1, 1), Cell(2, 7)}, true, Hms(12, 30, 0)},
      {"11 PM", true, Hms(3, 0, 0), {Cell(1, 12), Cell(0, 2), Cell(2, 12)}, true, Hms(23, 55, 0)},
      {"PM to AM", true, Hms(15, 20, 0), {Cell(0, 1)}, true, Hms(3, 20, 0)},
      {"24h right half", false, Hms(3, 0, 0), {Cell(1, 3), Cell(2, 12)}, true, Hms(14, 55, 0)},
      {"24h left half", false, Hms(20, 10, 0), {Cell(0, 1), Cell(2, 1)}, true, 0},
      {"24h last hour", false, 0, {Cell(1, 12)}, true, Hms(23, 0, 0)},
      {"below the AM/PM rows", true, Hms(15, 20, 0), {Cell(0, 5)}, true, Hms(15, 20, 0)},
      {"released outside", true, Hms(14, 37, 50), {Cell(1, 3), Cell(2, 4), outside}, false, -1},
      {"24h released outside", false, Hms(14, 37, 50), {outside}, false, -1},
      // Without a time of day: now (09:12:40).
      {"now", false, -1, {timeLine}, true, Hms(9, 10, 0)},
      {"past midnight", false, 86400, {timeLine}, true, Hms(9, 10, 0)},
  };
  for (const Case& c : cases) {
    Clock(c.twelve);
    int32_t seconds = -1;
    EXPECT_EQ(Choose(c.path, c.preset, &seconds), c.chosen) << c.what;
    EXPECT_EQ(seconds, c.seconds) << c.what;
  }
  EXPECT_EQ(FindMenuById(24876), 0u);
}

// Menus made by hand around a state, for the procedure's own messages.
class TimeMenu : public TimePopup {
 protected:
  void TearDown() override {
    for (auto& [menu, stub, state] : made_) {
      FreeMenu(menu);
      FreeRelocatableBlock(stub);
      gridmere::FreeTimeState(state);
    }
    TimePopup::TearDown();
  }
  MenuHandle Make(int32_t preset, BlockHandle* stateOut = nullptr) {
    static const uint8_t kNoTitle[1] = {0};
    BlockHandle state = gridmere::NewTimeState();
    gridmere::PresetTime(state, preset);
    MenuHandle menu = NewEmptyMenu(24876, kNoTitle);
    BlockHandle stub = NewMenuDefinitionStub(RegisterMenuDefinition(TimeMenuDef), state);
    std::memcpy(static_cast<uint8_t*>(BlockData(menu)) + 6, &stub, 4);
    made_.push_back({menu, stub, state});
    if (stateOut) *stateOut = state;
    return menu;
  }
  static DrawingPort Screen() { return DevicePort(MainGraphicsDevice()); }
  // Draws the grid of a menu into the screen at r, as an open pop-up is drawn.
  static void DrawAt(MenuHandle menu, ShortRect r) {
    SetCurrentDrawingPort(Screen());
    ShortRect frame = r;
    InsetRectBy(&frame, -1, -1);
    EraseRectArea(&frame);
    FrameRectangle(&frame);
    int16_t item = 0;
    TimeMenuDef(kMenuDraw, menu, &r, ShortPoint{0, 0}, &item);
  }
  static int16_t Track(MenuHandle menu, ShortRect r, ShortPoint p) {
    SetCurrentDrawingPort(Screen());
    int16_t item = -1;
    TimeMenuDef(kMenuChoose, menu, &r, p, &item);
    return item;
  }
  std::vector<std::tuple<MenuHandle, BlockHandle, BlockHandle>> made_;
};

TEST_F(TimeMenu, SizeAndPlacement) {
  MenuHandle menu = Make(0);
  ShortRect r{0, 0, 0, 0};
  int16_t item = 0;
  TimeMenuDef(kMenuSize, menu, &r, ShortPoint{0, 0}, &item);
  int16_t width = 0, height = 0;
  std::memcpy(&width, static_cast<uint8_t*>(BlockData(menu)) + 2, 2);
  std::memcpy(&height, static_cast<uint8_t*>(BlockData(menu)) + 4, 2);
  EXPECT_EQ(width, 90);
  EXPECT_EQ(height, 160);
  // The screen is 1024 x 768; the point comes with the left in v and the top in h.
  struct Case {
    int top, left;
    ShortRect placed;
  } cases[] = {
      {100, 200, {105, 205, 265, 295}},
      {700, 200, {603, 205, 763, 295}},     // up, to end 5 pixels above the bottom
      {100, 950, {105, 855, 265, 945}},     // to the left of the point
      {700, 950, {603, 855, 763, 945}},
      {600, 929, {605, 934, 765, 1024}},    // just on the screen: stays
      {900, 200, {905, 205, 1065, 295}},    // on no screen: stays
  };
  for (const Case& c : cases) {
    ShortRect placed{0, 0, 0, 0};
    TimeMenuDef(kMenuPopUpPlace, menu, &placed, ShortPoint{int16_t(c.left), int16_t(c.top)}, &item);
    EXPECT_TRUE(RectsEqual(&placed, &c.placed))
        << c.top << "," << c.left << ": " << placed.top << " " << placed.left << " " << placed.bottom << " " << placed.right;
  }
}

TEST_F(TimeMenu, TheScreenThatHoldsThePoint) {
  GraphicsDevice main = MainGraphicsDevice();
  ShortRect old;
  ASSERT_EQ(GetDeviceBounds(main, &old), kNoErr);
  int16_t oldDepth = GetDevicePixelDepth(main);
  ShortRect screens[2] = {{0, 0, 768, 1024}, {0, 1024, 600, 1824}};
  int16_t depths[2] = {32, 32};
  ASSERT_EQ(SetGraphicsDevices(2, screens, depths), kNoErr);
  struct Case {
    ShortPoint point;
    ShortRect r, placed;
  } cases[] = {
      // The screen of the point counts, not the one the rectangle reaches into.
      {P(1000, 100), {105, 1005, 265, 1095}, {105, 905, 265, 995}},
      {P(1100, 100), {105, 1105, 265, 1195}, {105, 1105, 265, 1195}},
      // Near the bottom of the lower second screen.
      {P(1100, 550), {555, 1105, 715, 1195}, {435, 1105, 595, 1195}},
      {P(1800, 100), {105, 1805, 265, 1895}, {105, 1705, 265, 1795}},
  };
  for (const Case& c : cases) {
    ShortRect r = c.r;
    gridmere::KeepPopupOnScreen(&r, c.point);
    EXPECT_TRUE(RectsEqual(&r, &c.placed)) << c.point.h << "," << c.point.v << ": " << r.top << " " << r.left;
  }
  // Without colour drawing the plug-in's own screen rectangle counts.
  gridmere::ListPluginGlobals globals{};
  globals.screenRect = ShortRect{0, 0, 400, 500};
  globals.colourAvailable = 0;
  gridmere::gGlobals = &globals;
  ShortRect r{305, 105, 465, 195};
  gridmere::KeepPopupOnScreen(&r, P(100, 300));
  gridmere::gGlobals = nullptr;
  ShortRect expected{235, 105, 395, 195};
  EXPECT_TRUE(RectsEqual(&r, &expected)) << r.top;
  ASSERT_EQ(SetGraphicsDevices(1, &old, &oldDepth), kNoErr);
}

// The time line shows the time of the rows after every row change; the pixels of its strip
// are those of a grid opened on that time.
TEST_F(TimeMenu, TimeLineFollowsTheRows) {
  for (bool twelve : {true, false}) {
    Clock(twelve);
    MenuHandle menu = Make(Hms(14, 37, 50));
    ShortRect m{20, 20, 180, 110};
    DrawAt(menu, m);
    ShortRect strip{166, 20, 178, 110};
    for (int row = 1; row <= 12; ++row) {
      EXPECT_EQ(Track(menu, m, P(95, 20 + 12 * (row - 1) + 6)), 1);
      MenuHandle other = Make(Hms(14, (row - 1) * 5, 0));
      ShortRect o{200, 20, 360, 110};
      DrawAt(other, o);
      ShortRect otherStrip{346, 20, 358, 110};
      std::vector<uint32_t> a(90 * 12), b(90 * 12);
      ReadPortPixels(Screen(), &strip, a.data());
      ReadPortPixels(Screen(), &otherStrip, b.data());
      EXPECT_EQ(a, b) << (twelve ? "12h" : "24h") << " row " << row;
    }
    // A point outside the grid answers no item and changes nothing.
    BlockHandle state = 0;
    MenuHandle third = Make(Hms(8, 0, 0), &state);
    DrawAt(third, m);
    EXPECT_EQ(Track(third, m, P(300, 50)), 0);
    EXPECT_EQ(gridmere::ChosenTimeSeconds(state), Hms(8, 0, 0));
  }
}

TEST_F(TimeMenu, TheCallersFontIsKept) {
  MenuHandle menu = Make(Hms(10, 0, 0));
  SetCurrentDrawingPort(Screen());
  SetTextFont(3);
  SetTextSize(14);
  SetTextStyle(kStyleBold);
  ShortRect m{20, 20, 180, 110};
  int16_t item = 0;
  TimeMenuDef(kMenuDraw, menu, &m, ShortPoint{0, 0}, &item);
  TimeMenuDef(kMenuChoose, menu, &m, P(30, 30), &item);
  int16_t font, size, style, mode;
  GetTextState(&font, &size, &style, &mode);
  EXPECT_EQ(font, 3);
  EXPECT_EQ(size, 14);
  EXPECT_EQ(style, kStyleBold);
}

// A menu whose stub or state is gone is left alone and chooses nothing.
TEST_F(TimeMenu, DamagedStubs) {
  static const uint8_t kNoTitle[1] = {0};
  MenuHandle plain = NewEmptyMenu(24877, kNoTitle);
  BlockHandle stateless = NewMenuDefinitionStub(RegisterMenuDefinition(TimeMenuDef), 0);
  MenuHandle noState = NewEmptyMenu(24878, kNoTitle);
  std::memcpy(static_cast<uint8_t*>(BlockData(noState)) + 6, &stateless, 4);
  for (MenuHandle menu : {plain, noState, MenuHandle(0)}) {
    ShortRect m{20, 20, 180, 110};
    int16_t item = 7;
    TimeMenuDef(kMenuChoose, menu, &m, P(30, 30), &item);
    EXPECT_EQ(item, 0);
    TimeMenuDef(kMenuDraw, menu, &m, P(30, 30), &item);
  }
  FreeMenu(plain);
  FreeMenu(noState);
  FreeRelocatableBlock(stateless);
}

// The open grid on both clocks, 14:37:50 preset, then moved to 9:50 PM on the 12-hour clock;
// checked by eye when it was made.
TEST_F(TimeMenu, ReferenceImage) {
  ShortRect r{8, 8, 172, 302};
  SetCurrentDrawingPort(Screen());
  EraseRectArea(&r);
  Clock(true);
  MenuHandle twelve = Make(Hms(14, 37, 50));
  DrawAt(twelve, ShortRect{10, 10, 170, 100});
  Clock(false);
  MenuHandle twentyFour = Make(Hms(14, 37, 50));
  DrawAt(twentyFour, ShortRect{10, 110, 170, 200});
  Clock(true);
  MenuHandle moved = Make(Hms(14, 37, 50));
  ShortRect m{10, 210, 170, 300};
  DrawAt(moved, m);
  Track(moved, m, P(225, 10 + 12 + 6));        // PM
  Track(moved, m, P(255, 10 + 12 * 9 + 6));    // 9
  Track(moved, m, P(285, 10 + 12 * 10 + 6));   // 50
  std::string path = testkit::SourcePath("plugins/gridmere/tests/data/time_grid.png");
  if (std::getenv("GRIDMERE_WRITE_REFERENCES")) SavePortRectAsPng(Screen(), &r, path.c_str());
  EXPECT_EQ(ComparePortRectWithPng(Screen(), &r, path.c_str()), 0);
}

// The plug-in exports the procedure the platform calls; it answers for a state the list area
// makes.
TEST(TimeMenuExport, ThePluginExportsTheProcedure) {
  testkit::TestHost host({"Gridmere"});
  ASSERT_EQ(host.Problems(), "");
  ostra::Plugin* plugin = host.Plugin("Gridmere");
  ASSERT_NE(plugin, nullptr);
  auto exported = reinterpret_cast<MenuDefProc>(dlsym(plugin->library, "TimeMenuDef"));
  ASSERT_NE(exported, nullptr);
  static const uint8_t kNoTitle[1] = {0};
  BlockHandle state = gridmere::NewTimeState();
  MenuHandle menu = NewEmptyMenu(24876, kNoTitle);
  BlockHandle stub = NewMenuDefinitionStub(RegisterMenuDefinition(exported), state);
  std::memcpy(static_cast<uint8_t*>(BlockData(menu)) + 6, &stub, 4);
  ShortRect r{0, 0, 0, 0};
  int16_t item = 0;
  exported(kMenuSize, menu, &r, ShortPoint{0, 0}, &item);
  int16_t size[2];
  std::memcpy(size, static_cast<uint8_t*>(BlockData(menu)) + 2, 4);
  EXPECT_EQ(size[0], 90);
  EXPECT_EQ(size[1], 160);
  exported(kMenuPopUpPlace, menu, &r, ShortPoint{200, 100}, &item);
  ShortRect expected{105, 205, 265, 295};
  EXPECT_TRUE(RectsEqual(&r, &expected));
  FreeMenu(menu);
  FreeRelocatableBlock(stub);
  gridmere::FreeTimeState(state);
}

}  // namespace

namespace {

// The time grid opened from a time-of-day cell through the host: the click on the cell's
// arrow pops it up, and the time chosen with the same press lands in the host's array.
class TimeCells : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    host().SetLongintArray("times", {9 * 3600 + 61, 20 * 3600});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; times)"), 0);
    Run("Gridmere.SetColumnFormat(area; 1; \"&/2\"; 0; 0; 0; 0)");
    Run("Gridmere.SetColumnWidths(area; 1; 1; 100)");
    Run("array none: integer[0]\nGridmere.SetCellPopup(area; 1; 2; none; 0)");
    Update();
  }
  // The press on the arrow of row `row` (from 1), moved through the grid's cells and
  // released on the last; columns of the 12-hour grid: 0 AM/PM, 1 hours, 2 minutes.
  void Press(int row, const std::vector<std::pair<int, int>>& cells, bool releaseOutside) {
    const auto& a = Record();
    int right = std::min<int>(a.columnLeft[0] + Column(0).width, a.listRect.right);
    ShortPoint click = Global(right - 8, a.listRect.top + a.rowHeight * (row - 1) + a.rowHeight / 2);
    std::vector<MouseScriptStep> steps{{2, click, 1, 0, 0}};
    ShortPoint p = click;
    for (auto [column, cellRow] : cells) {
      p = ShortPoint{int16_t(click.v + 5 + 12 * (cellRow - 1) + 6), int16_t(click.h + 5 + 30 * column + 15)};
      steps.push_back(MouseScriptStep{2, p, 1, 0, 0});
    }
    if (releaseOutside) p = ShortPoint{p.v, int16_t(click.h + 200)};
    steps.push_back(MouseScriptStep{2, p, 1, 0, 0});
    steps.push_back(MouseScriptStep{1, p, 0, 0, 0});
    ScriptMousePath(steps.data(), int32_t(steps.size()));
    for (int i = 0; i < 100 && MouseScriptTicksLeft() > 0; ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
};

TEST_F(TimeCells, TheChosenTimeLandsInTheArray) {
  struct Case {
    int row;
    std::vector<std::pair<int, int>> cells;
    bool outside;
    std::vector<int32_t> times;
  } cases[] = {
      // 9:01:01 AM opens on 9 AM and 0 minutes: PM, 2, 35 give 14:35.
      {1, {{0, 2}, {1, 3}, {2, 8}}, false, {14 * 3600 + 35 * 60, 20 * 3600}},
      // 8 PM: 12 and 55 give 12:55 PM.
      {2, {{1, 1}, {2, 12}}, false, {14 * 3600 + 35 * 60, 12 * 3600 + 55 * 60}},
      // Released outside: nothing changes.
      {2, {{0, 1}, {2, 3}}, true, {14 * 3600 + 35 * 60, 12 * 3600 + 55 * 60}},
      // Released where it was pressed: the time it opened on, to the 5 minutes.
      {1, {}, false, {14 * 3600 + 35 * 60, 12 * 3600 + 55 * 60}},
  };
  for (const Case& c : cases) {
    Press(c.row, c.cells, c.outside);
    EXPECT_EQ(host().GetLongintArray("times"), c.times) << c.row;
  }
}

}  // namespace
