// The scripted mouse on the scroll bars, the header dividers and the lock handle: what the
// area shows afterwards must equal a fresh draw of the same state.
#include <string>
#include <vector>

#include "host/mantlet/controls.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridMouse : public GridTest {
 protected:
  void Serve() {
    for (int i = 0; i < 400 && InputScriptActive() && !MouseScriptUsedUp(); ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  void Drag(ShortPoint from, ShortPoint to) {
    ScriptMouseDrag(from, to, 5, 0);
    Serve();
  }
  // The shown area equals what a full redraw at the same position draws.
  void ExpectSameAsFreshDraw() {
    std::vector<uint32_t> shown = Pixels(kAreaRect);
    Update();
    std::vector<uint32_t> fresh = Pixels(kAreaRect);
    size_t differ = 0;
    for (size_t i = 0; i < fresh.size(); ++i) differ += fresh[i] != shown[i];
    EXPECT_EQ(differ, 0u) << "pixels that differ from a fresh draw";
  }
  ShortRect BarRect(ControlRef bar) {
    ShortRect r;
    GetControlRect(bar, &r);
    return r;
  }
  int HeaderMiddle() { return (Record().headerRect.top + Record().headerRect.bottom) / 2; }
};

TEST_F(GridMouse, ScrollBarPartsAndPageDownStopsAtTheEnd) {
  BindSample(40);
  Update();
  ASSERT_NE(Record().verticalBar, 0u);
  ShortRect bar = BarRect(Record().verticalBar);
  int h = (bar.left + bar.right) / 2;
  // The down arrow: one row.
  ScriptMouseClick(Global(h, bar.bottom - 5), 1, 0);
  Serve();
  EXPECT_EQ(Record().firstVisibleRow, 1);
  ExpectSameAsFreshDraw();
  // Page down until the end: the last row ends at the bottom of the list.
  for (int i = 0; i < 8; ++i) {
    ScriptMouseClick(Global(h, bar.bottom - 24), 1, 0);
    Serve();
  }
  EXPECT_EQ(Record().lastVisibleRow, 39);
  EXPECT_EQ(Record().firstVisibleRow, 40 - Record().visibleRowCount);
  EXPECT_EQ(GetControlValue(Record().verticalBar), Record().firstVisibleRow);
  ExpectSameAsFreshDraw();
  // The up arrow.
  ScriptMouseClick(Global(h, bar.top + 5), 1, 0);
  Serve();
  EXPECT_EQ(Record().firstVisibleRow, 40 - Record().visibleRowCount - 1);
  ExpectSameAsFreshDraw();
}

TEST_F(GridMouse, ThumbDragScrollsToItsValue) {
  BindSample(40);
  Update();
  ShortRect bar = BarRect(Record().verticalBar);
  int h = (bar.left + bar.right) / 2;
  // The thumb sits just below the up arrow at the top.
  Drag(Global(h, bar.top + 22), Global(h, (bar.top + bar.bottom) / 2 + 10));
  EXPECT_GT(Record().firstVisibleRow, 0);
  EXPECT_EQ(GetControlValue(Record().verticalBar), Record().firstVisibleRow);
  ExpectSameAsFreshDraw();
}

TEST_F(GridMouse, HorizontalBarScrollsByColumns) {
  BindSample(5);
  ASSERT_EQ(Number("Gridmere.InsertArrays(area; 3; 4; counts; names; counts; names)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 6; 120; 120; 120; 120; 120; 120)");
  Update();
  ASSERT_NE(Record().horizontalBar, 0u);
  ShortRect bar = BarRect(Record().horizontalBar);
  int v = (bar.top + bar.bottom) / 2;
  ScriptMouseClick(Global(bar.right - 5, v), 1, 0);   // right arrow
  Serve();
  EXPECT_EQ(Record().firstScrollColumn, 1);
  EXPECT_EQ(GetControlValue(Record().horizontalBar), 1);
  ExpectSameAsFreshDraw();
  ScriptMouseClick(Global(bar.left + 5, v), 1, 0);    // left arrow
  Serve();
  EXPECT_EQ(Record().firstScrollColumn, 0);
  ExpectSameAsFreshDraw();
}

TEST_F(GridMouse, HeaderDividerResizesWithinTwoPixels) {
  BindSample(5);
  Update();
  int16_t edge = Record().columnLeft[1];
  int16_t width = Column(0).width;
  struct Case {
    int offset;   // from the divider
    bool resizes;
  } cases[] = {{-2, true}, {2, true}, {3, false}, {-3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    int16_t before = Column(0).width;
    int16_t at = int16_t(Record().columnLeft[1] + c.offset);
    Drag(Global(at, HeaderMiddle()), Global(at + 20, HeaderMiddle()));
    EXPECT_EQ(Column(0).width, before + (c.resizes ? 20 : 0));
  }
  EXPECT_EQ(Record().columnLeft[1], edge + 40);
  EXPECT_EQ(Column(0).width, width + 40);
  EXPECT_EQ(host().GetLongint("GRQEvt"), -3);
  ExpectSameAsFreshDraw();
  // Released where it started: no change.
  host().SetLongint("GRQEvt", 99);
  ShortPoint p = Global(Record().columnLeft[1], HeaderMiddle());
  ScriptMouseClick(p, 3, 0);
  Serve();
  EXPECT_EQ(Column(0).width, width + 40);
  EXPECT_EQ(host().GetLongint("GRQEvt"), 99);
}

TEST_F(GridMouse, WidthBoxTogglesOnARelease) {
  BindSample(5);
  Run("Gridmere.SetColumnOptions(area; 1; 0; 1; 0; 1; 0; 0)");
  Update();
  ShortRect box = Record().widthBoxRect;
  ASSERT_LT(box.left, box.right);
  ShortPoint in = Global((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  ScriptMouseClick(in, 2, 0);
  Serve();
  EXPECT_EQ(Record().widthNumbers, 1);
  ExpectSameAsFreshDraw();
  // Released outside the box: nothing.
  Drag(in, Global(box.left - 40, box.bottom + 40));
  EXPECT_EQ(Record().widthNumbers, 1);
  ScriptMouseClick(in, 2, 0);
  Serve();
  EXPECT_EQ(Record().widthNumbers, 0);
}

TEST_F(GridMouse, LockHandleToTheFarLeftUnlocks) {
  BindSample(5);
  ASSERT_EQ(Number("Gridmere.InsertArrays(area; 3; 3; counts; names; counts)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 5; 60; 60; 60; 60; 60)\nGridmere.SetLockedColumns(area; 1)");
  Update();
  ASSERT_EQ(Record().lockedColumns, 1);
  ShortRect handle = Record().lockHandleRect;
  int v = (handle.top + handle.bottom) / 2;   // the handle sits left of the horizontal bar
  int h = (handle.left + handle.right) / 2;
  // Dropped where it was: nothing changes and nothing is reported.
  host().SetLongint("GRQEvt", 99);
  ScriptMouseClick(Global(h, v), 3, 0);
  Serve();
  EXPECT_EQ(Record().lockedColumns, 1);
  EXPECT_EQ(host().GetLongint("GRQEvt"), 99);
  Drag(Global(h, v), Global(Record().listRect.left + 1, v));
  EXPECT_EQ(Record().lockedColumns, 0);
  EXPECT_EQ(host().GetLongint("GRQEvt"), -4);
}

}  // namespace
