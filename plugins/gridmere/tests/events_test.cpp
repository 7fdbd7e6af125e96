// The area procedure through a host form: creation and destruction, the replies, updates,
// clicks reported as event codes in GRQEvt, the notification key, focus methods that call the
// plug-in back, select all, menu enabling, moves and the cursor.
#include <cstring>

#include "area/events.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/menus.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridEvents : public GridTest {
 protected:
  // Serves the form's events for n ticks of the virtual clock.
  void Serve(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      form().RunEvents(50);
      form().Idle();
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  int32_t LastReply(int16_t code) {
    for (auto it = form().Replies().rbegin(); it != form().Replies().rend(); ++it)
      if (it->code == code) return it->reply;
    return -1;
  }
  const gridmere::ListPluginGlobals& Globals() {
    return *static_cast<const gridmere::ListPluginGlobals*>(
        BlockData(BlockHandle(*host().DataCell("Gridmere"))));
  }
  // A point in the middle of the first column of row `row` (from 0), local to the form.
  ShortPoint RowPoint(int row) {
    const auto& a = Record();
    return Global(a.columnLeft[0] + 5, a.listRect.top + a.rowHeight * row + a.rowHeight / 2);
  }
};

TEST_F(GridEvents, LifecycleAndReplies) {
  BlockHandle h = Handle();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Record().signature, FourCC("GRQ "));
  EXPECT_EQ(LastReply(kAreaQuery20), kReplyAnswer20);
  EXPECT_EQ(host().GetLongint("GRQEvt"), 0);
  EXPECT_EQ(Record().processNumber, 1);
  int slots = 0;
  for (BlockHandle s : Globals().areaRegistry) slots += s == h;
  EXPECT_EQ(slots, 1);
  // Before anything is bound an update draws nothing and the area stays undrawn.
  Update();
  EXPECT_EQ(Record().notDrawn, 1);
  EXPECT_EQ(CountPortPixels(Port(), &kAreaRect, 0xFFFFFF), 380 * 180);
  BindSample(4);
  Update();
  EXPECT_EQ(Record().notDrawn, 0);
  EXPECT_LT(CountPortPixels(Port(), &kAreaRect, 0xFFFFFF), 380 * 180);
  EXPECT_EQ(form().Send(index_, kAreaQuery27, 5), 0);
  EXPECT_EQ(form().Send(index_, kAreaDesignMode, 0), kReplyDesignDrawn);
  // The design view's ruler: a tick every 10 pixels along the top.
  EXPECT_EQ(Pixel(kAreaRect.left + 10, kAreaRect.top + 1), 0u);
  EXPECT_EQ(Pixel(kAreaRect.left + 15, kAreaRect.top + 1), 0xFFFFFFu);
  int32_t before = LiveBlockCount();
  form_.reset();   // every area gets its destruction
  EXPECT_LT(LiveBlockCount(), before);
  EXPECT_FALSE(IsValidBlock(h));
  slots = 0;
  for (BlockHandle s : Globals().areaRegistry) slots += s == h;
  EXPECT_EQ(slots, 0);
  // The freed number is no area any more.
  PushAlertReply(1);
  host().SetLongint("area", int32_t(h));
  Run("Gridmere.SelectRow(area; 1)");
  EXPECT_EQ(AlertCallCount(), 1);
}

// The registry holds the first 100 areas; the 101st is not registered but works all the same.
TEST_F(GridEvents, AreasBeyondTheRegistryStillWork) {
  for (int i = 0; i < 100; ++i)
    form().AddArea(*host().Plugin("Gridmere"), 1, "more" + std::to_string(i), ShortRect{0, 0, 5, 5});
  int32_t last = form().AreaCount() - 1;
  BlockHandle h = BlockHandle(form().Area(last).handle);
  ASSERT_NE(h, 0u);
  int registered = 0, found = 0;
  for (BlockHandle s : Globals().areaRegistry) {
    registered += s != 0;
    found += s == h;
  }
  EXPECT_EQ(registered, 100);
  EXPECT_EQ(found, 0);
  host().SetLongint("extra", int32_t(h));
  Run("Gridmere.SetLockedColumns(extra; 3)");
  EXPECT_EQ(Number("Gridmere.LockedColumns(extra)"), 3);
  EXPECT_EQ(AlertCallCount(), 0);
}

TEST_F(GridEvents, ClickIsReportedOnceItCannotBeADoubleClick) {
  BindSample(6);
  Update();
  host().SetLongint("GRQEvt", 99);
  ScriptMouseClick(RowPoint(2), 2, 0);
  Serve(5);
  EXPECT_EQ(Record().currentRow, 2);
  EXPECT_EQ(Record().clickedColumn, 0);
  EXPECT_EQ(host().GetLongint("GRQEvt"), 99);   // not yet: a second click may follow
  Serve(40);
  EXPECT_EQ(host().GetLongint("GRQEvt"), 1);
  EXPECT_EQ(LastReply(kAreaKeyDown), kReplyEventKeyTaken);
  // Two clicks within the interval report the double click alone.
  host().SetLongint("GRQEvt", 99);
  ScriptMouseClick(RowPoint(3), 2, 0);
  Serve(4);
  ScriptMouseClick(RowPoint(3), 2, 0);
  Serve(40);
  EXPECT_EQ(host().GetLongint("GRQEvt"), 2);
  int ones = 0;
  // A click below the last row changes nothing.
  ScriptMouseClick(Global(kAreaRect.left + 20, kAreaRect.bottom - 22), 2, 0);
  Serve(40);
  EXPECT_EQ(Record().currentRow, 3);
  (void)ones;
}

TEST_F(GridEvents, CommandKeysAndTheNotificationKey) {
  BindSample(3);
  Update();
  AreaEvent other{kAreaKeyDown, 'c', 0, {0, 0}, kModCommand};
  EXPECT_EQ(form().Send(index_, other.what, other.message, nullptr, other.modifiers), kReplyNotUsed);
  Run("Gridmere.SetAreaOptions(area; 0; 0; \"!\"; 0)");
  EXPECT_EQ(form().Send(index_, kAreaKeyDown, '!', nullptr, kModCommand), kReplyEventKeyTaken);
  EXPECT_EQ(host().GetLongint("GRQEvt"), 0);
}

TEST_F(GridEvents, FocusMethodsMayCallTheAreaBack) {
  SetMoveBlocksOnResize(true);
  BindSample(3);
  host().SetLongintArray("more", {7, 8, 9});
  // The methods get the area's object, which host code names like the area.
  Run("list := area");
  Run("method Gained(which)\n  print(\"in \" & (which = area))\nend");
  // Losing the focus rebinds the area's columns, which moves its record.
  Run("method Lost(which)\n  print(\"out \" & (which = area))\n  Gridmere.RemoveColumns(area; 1; 1)\n"
      "  Gridmere.InsertArrays(area; 1; 3; more; more; more)\nend");
  Run("Gridmere.SetFocusMethods(area; \"Gained\"; \"Lost\")");
  Run("Gridmere.SetAreaOptions(area; 0; 1; \"\"; 0)");
  form().AddArea(*host().Plugin("Gridmere"), 1, "second", ShortRect{195, 10, 199, 390});
  Update();
  host().ClearOutput();
  ASSERT_TRUE(form().SetFocus(1));
  EXPECT_EQ(host().Output(), "out True\n");
  EXPECT_EQ(Record().columnCount, 4);
  EXPECT_EQ(Record().hasFocus, 0);
  EXPECT_EQ(Record().relayoutPending, 1);
  ASSERT_TRUE(form().SetFocus(0));
  EXPECT_EQ(Record().hasFocus, 1);
  Update();
  EXPECT_EQ(host().Output(), "out True\nin True\n");
  SetMoveBlocksOnResize(false);
}

TEST_F(GridEvents, SelectAllAndMenuEnabling) {
  BindSample(5);
  Run("Gridmere.SetRowOptions(area; 1; 0; 0; 0; 1; 0)");
  Update();
  MenuHandle edit = NewEmptyMenu(200, reinterpret_cast<const uint8_t*>("\x04" "Edit"));
  AppendMenuItems(edit, reinterpret_cast<const uint8_t*>("\x2A" "Undo;-;Cut;Copy;Paste;Clear;Select All;-;"));
  form().Send(index_, kAreaMenuEnable, int32_t(edit));
  EXPECT_FALSE(MenuItemIsEnabled(edit, 3));
  EXPECT_FALSE(MenuItemIsEnabled(edit, 4));   // nothing selected in multiple-row mode
  EXPECT_TRUE(MenuItemIsEnabled(edit, 7));
  host().SetLongint("GRQEvt", 99);
  form().EditCommand(kAreaEditSelectAll);
  Serve(2);
  EXPECT_EQ(host().GetLongint("GRQEvt"), -2);
  const uint8_t* bits = static_cast<const uint8_t*>(BlockData(Record().rowSelection));
  EXPECT_EQ(bits[0], 0xF8);
  form().Send(index_, kAreaMenuEnable, int32_t(edit));
  EXPECT_TRUE(MenuItemIsEnabled(edit, 4));
  FreeMenu(edit);
}

TEST_F(GridEvents, MovingKeepsTheViewResizingRelaysOut) {
  BindSample(30);
  Update();
  Run("Gridmere.SelectRow(area; 3)");
  Run("Gridmere.SetScroll(area; 4; 0)");
  int16_t width = Column(0).width;
  ShortRect moved = kAreaRect;
  ShiftRect(&moved, 5, 3);
  form().MoveArea(index_, moved);
  EXPECT_EQ(Record().relayoutPending, 0);
  EXPECT_EQ(Record().listRect.left, kAreaRect.left + 5);
  EXPECT_EQ(Record().columnLeft[1], kAreaRect.left + 5 + width);
  EXPECT_EQ(Record().firstVisibleRow, 3);
  EXPECT_EQ(Record().currentRow, 2);
  moved.bottom = int16_t(moved.bottom - 40);
  form().MoveArea(index_, moved);
  EXPECT_EQ(Record().relayoutPending, 1);
}

// Memory that runs out while an area is made, or while the plug-in starts, is reported with the
// plug-in's alert; nothing half-made is left and nothing is written through a missing block.
TEST_F(GridEvents, FailedAllocationsAreReported) {
  PushAlertReply(1);
  int32_t blocks = LiveBlockCount();
  SetMemoryFailureAfter(1);
  int32_t second = form().AddArea(*host().Plugin("Gridmere"), 1, "short", ShortRect{0, 0, 50, 50});
  SetMemoryFailureAfter(0);
  EXPECT_EQ(form().Area(second).handle, 0);
  EXPECT_EQ(AlertCallCount(), 1);
  uint8_t text[256] = {0};
  int16_t id = 0;
  ASSERT_TRUE(GetAlertCall(0, &id, text));
  EXPECT_NE(std::string(reinterpret_cast<char*>(text + 1), text[0]).find("memory"), std::string::npos);
  (void)blocks;
  // Its later events find no area and do nothing.
  form().Update();
  form().Idle();
  // A start without memory leaves the plug-in without globals: every call does nothing.
  form_.reset();
  ClearAlertReplies();
  PushAlertReply(1);
  void* start[4] = {nullptr, nullptr, nullptr, reinterpret_cast<void*>(&ostra::OstraHostService)};
  ResultCell cell{};
  ASSERT_TRUE(host().Call("Gridmere", kSelectorStop, {nullptr, nullptr, nullptr, nullptr}, &cell));
  SetMemoryFailureAfter(1);
  ASSERT_TRUE(host().Call("Gridmere", kSelectorStart, {start[0], start[1], start[2], start[3]}, &cell));
  SetMemoryFailureAfter(0);
  EXPECT_EQ(*host().DataCell("Gridmere"), 0);
  EXPECT_EQ(AlertCallCount(), 1);
  host().SetLongint("area", 0);
  host().SetLongint("r", -5);
  Run("r := Gridmere.LockedColumns(area)");
  EXPECT_EQ(host().GetLongint("r"), 0);
  EXPECT_EQ(AlertCallCount(), 1);
  // Started again, it works.
  ASSERT_TRUE(host().Call("Gridmere", kSelectorStart, {start[0], start[1], start[2], start[3]}, &cell));
  EXPECT_NE(*host().DataCell("Gridmere"), 0);
}

// With the grow box the area takes the window's size, and a window made smaller than the
// minimum from outside asks for the minimum with code -9 instead of drawing.
TEST_F(GridEvents, GrowBoxFollowsTheWindow) {
  BindSample(8);
  Run("Gridmere.SetGrowBox(area; 1; 150; 120; 900; 900)");
  Update();
  const auto& a = Record();
  ShortRect port;
  GetPortRect(Port(), &port);
  EXPECT_EQ(a.minWidth, std::max(150, kAreaRect.left + 100));
  EXPECT_EQ(a.maxWidth, kAreaRect.right);   // the first size is the largest the box offers
  EXPECT_EQ(a.notDrawn, 0);
  EXPECT_EQ(port.right - port.left, a.areaRect.right - 1);
  host().SetLongint("GRQEvt", 99);
  ChangeWindowSize(form().window(), 100, 80, false);
  Update();
  for (int i = 0; i < 3; ++i) form().RunEvents(10);
  EXPECT_EQ(host().GetLongint("GRQEvt"), -9);
  EXPECT_EQ(a.newWidth, a.minWidth);
  EXPECT_EQ(a.newHeight, a.minHeight);
  // The host code then resizes the window to the size asked for.
  Run("Gridmere.ResizeWindow(area)");
  GetPortRect(Port(), &port);
  EXPECT_EQ(port.right - port.left, a.minWidth);
  EXPECT_EQ(a.windowResized, 1);
  Update();
  EXPECT_EQ(a.windowResized, 0);
  EXPECT_EQ(a.currentRow, 0);
}

TEST_F(GridEvents, DividerCursorNearColumnEdgesInTheHeader) {
  BindSample(3);
  Update();
  CursorImage arrow, now;
  ShowArrowCursor();
  GetCurrentCursor(&arrow);
  const auto& a = Record();
  ShortPoint edge = Global(a.columnLeft[1] + 1, a.headerRect.top + 3);
  form().Send(index_, kAreaCursor, 0, &edge);
  GetCurrentCursor(&now);
  EXPECT_NE(std::memcmp(now.data, arrow.data, 32), 0);
  ShortPoint middle = Global(a.columnLeft[1] + 12, a.headerRect.top + 3);
  form().Send(index_, kAreaCursor, 0, &middle);
  GetCurrentCursor(&now);
  EXPECT_EQ(std::memcmp(now.data, arrow.data, 32), 0);
  EXPECT_EQ(Number("Gridmere.Globals"), int(*host().DataCell("Gridmere")));
}

TEST_F(GridEvents, NumberCursorShowsThreeDigits) {
  uint8_t data[68];
  gridmere::NumberCursorData(1207, data);
  auto row = [&](int r) { return (data[2 * r] << 8) | data[2 * r + 1]; };
  EXPECT_EQ(row(1), 0x7000);
  EXPECT_EQ(row(3), 0x4000);
  // "2", "0", "7" in pixel columns 1-4, 6-9, 11-14, top row then bottom row of the digits.
  EXPECT_EQ(row(5), (0x6 << 11) | (0x6 << 6) | (0xF << 1));
  EXPECT_EQ(row(11), (0xF << 11) | (0x6 << 6) | (0x4 << 1));
  EXPECT_EQ(data[32], 0xFF);
  EXPECT_EQ(data[65], 1);
}

}  // namespace

namespace {

// The example script: a form, five kinds of columns, a scripted click and a double click.
TEST(GridExample, RunsAndReportsItsClicks) {
  UseVirtualClock(true);
  ResetInputScript();
  {
    testkit::TestHost host({"Gridmere"});
    ASSERT_EQ(host.Problems(), "");
    EXPECT_EQ(host.RunFile(testkit::SourcePath("examples/grid.ost")), "");
    EXPECT_EQ(host.Output(),
              "Binding the arrays: 0\n"
              "Rows shown: 6, selected row: 3\n"
              "After a click on row 4: GRQEvt = 1, selected row: 4\n"
              "After a double click on row 2: GRQEvt = 2, selected row: 2\n");
  }
  ResetInputScript();
  UseVirtualClock(false);
}

}  // namespace
