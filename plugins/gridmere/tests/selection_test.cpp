// Row and cell selection through the form: scripted clicks with Shift and Command, drag
// selection, and the commands that set and read the selection, checked against host arrays.
#include <string>
#include <vector>

#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridSelection : public GridTest {
 protected:
  // Serves the form until the input script has passed, then lets the interval run out.
  void Serve() {
    for (int i = 0; i < 400 && InputScriptActive() && !MouseScriptUsedUp(); ++i) {
      form().RunEvents(50);
      form().Idle();
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  // Host code that clicks the first column of row `row` (from 1) with the modifiers.
  std::string ClickRow(int row, const std::string& mods = "0") {
    const auto& a = Record();
    ShortPoint p = Global(a.columnLeft[0] + 5, a.listRect.top + a.rowHeight * (row - 1) + a.rowHeight / 2);
    return "click(" + std::to_string(p.h) + "; " + std::to_string(p.v) + "; " + mods + ")\n";
  }
  ShortPoint CellPoint(int column, int row) {
    const auto& a = Record();
    return Global(a.columnLeft[column - 1] + 5, a.listRect.top + a.rowHeight * (row - 1) + a.rowHeight / 2);
  }
  void Click(const std::string& code) {
    Run(code);
    Serve();
    host().AdvanceTicks(40);   // no double click with the next one
    form().Idle();
  }
  std::vector<int16_t> Selected() {
    Run("array picked: integer[0]\nok := Gridmere.GetSelectedRows(area; picked)");
    EXPECT_EQ(Number("ok"), 1);
    return host().GetIntegerArray("picked");
  }
};

TEST_F(GridSelection, ClickShiftAndCommandInMultipleRowMode) {
  BindSample(10);
  Run("Gridmere.SetRowOptions(area; 1; 1; 0; 0; 1; 0)");
  Update();
  Click(ClickRow(3));
  Click(ClickRow(6, "\"shift\""));
  EXPECT_EQ(Selected(), (std::vector<int16_t>{3, 4, 5, 6}));
  // Shift-click back towards the anchor deselects what left the span.
  Click(ClickRow(4, "\"shift\""));
  EXPECT_EQ(Selected(), (std::vector<int16_t>{3, 4}));
  // Command-click on a selected row deselects only it; the anchor moves there.
  Click(ClickRow(3, "\"command\""));
  EXPECT_EQ(Selected(), (std::vector<int16_t>{4}));
  EXPECT_EQ(Record().anchorRow, 2);
  Click(ClickRow(8, "\"command\""));
  EXPECT_EQ(Selected(), (std::vector<int16_t>{4, 8}));
  // A plain click selects the one row.
  Click(ClickRow(2));
  EXPECT_EQ(Selected(), (std::vector<int16_t>{2}));
  // What is drawn matches a fresh draw of the same selection.
  ShortRect list = Record().listRect;
  std::vector<uint32_t> shown = Pixels(list);
  Update();
  EXPECT_EQ(Pixels(list), shown);
}

TEST_F(GridSelection, DragSelectsTheSpanUnderThePointer) {
  BindSample(10);
  Run("Gridmere.SetRowOptions(area; 1; 0; 0; 0; 1; 0)");
  Update();
  ShortPoint from = CellPoint(1, 2), to = CellPoint(1, 5);
  Click("drag(" + std::to_string(from.h) + "; " + std::to_string(from.v) + "; " +
        std::to_string(to.h) + "; " + std::to_string(to.v) + "; 6)");
  EXPECT_EQ(Selected(), (std::vector<int16_t>{2, 3, 4, 5}));
}

// Held below the list, the selection grows a row at a time and the rows scroll up.
TEST_F(GridSelection, DragBelowTheListScrolls) {
  BindSample(30);
  Run("Gridmere.SetRowOptions(area; 1; 0; 0; 0; 1; 0)");
  Update();
  ShortPoint from = CellPoint(1, 2);
  ShortPoint below = Global(Record().columnLeft[0] + 5, Record().listRect.bottom + 5);
  MouseScriptStep steps[] = {{1, from, 1, 0, 0}, {1, below, 1, 0, 0}, {20, below, 1, 0, 0},
                             {1, below, 0, 0, 0}};
  ScriptMousePath(steps, 4);
  Serve();
  std::vector<int16_t> rows = Selected();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 2);
  EXPECT_GT(rows.back(), Record().visibleRowCount);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], rows[i - 1] + 1);
  EXPECT_EQ(Record().lastVisibleRow, rows.back() - 1);
  std::vector<uint32_t> shown = Pixels(Record().listRect);
  Update();
  EXPECT_TRUE(Pixels(Record().listRect) == shown);
}

TEST_F(GridSelection, SingleRowModeCommandDeselects) {
  BindSample(5);
  Run("Gridmere.SetRowOptions(area; 0; 1; 0; 0; 1; 0)");
  Update();
  Click(ClickRow(2));
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 2);
  Click(ClickRow(2, "\"command\""));
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 0);
}

TEST_F(GridSelection, SetAndGetSelectedRows) {
  BindSample(6);
  Run("Gridmere.SetRowOptions(area; 1; 0; 0; 0; 1; 0)");
  Update();
  // Elements 0 and beyond the last row are skipped.
  host().SetIntegerArray("want", {0, 2, 9, 5});
  Run("Gridmere.SetSelectedRows(area; want)");
  EXPECT_EQ(Selected(), (std::vector<int16_t>{2, 5}));
  // Anchors always name a row of the list, even when the element is out of range.
  EXPECT_EQ(Record().anchorRow, 0);
  EXPECT_EQ(Record().extendRow, 4);
  // Not an Integer array: nothing changes, and nothing is written into a wrong array.
  host().SetLongintArray("wrong", {1, 2, 3});
  Run("Gridmere.SetSelectedRows(area; wrong)");
  EXPECT_EQ(Selected(), (std::vector<int16_t>{2, 5}));
  EXPECT_EQ(Number("Gridmere.GetSelectedRows(area; wrong)"), 0);
  EXPECT_EQ(host().GetLongintArray("wrong"), (std::vector<int32_t>{1, 2, 3}));
  // A new row count rebuilds the selection.
  Run("Gridmere.SetRowCount(area; 4)");
  EXPECT_EQ(Selected(), (std::vector<int16_t>{}));
}

TEST_F(GridSelection, CellRectanglesAndShapes) {
  BindSample(6);
  Run("Gridmere.SetCellMode(area; 2; 1; 1)");
  Update();
  // Drag from (1,1) to (2,3) and back to (2,2) leaves a 2 x 2 block.
  MouseScriptStep steps[] = {{1, CellPoint(1, 1), 1, 0, 0}, {2, CellPoint(2, 3), 1, 0, 0},
                             {2, CellPoint(2, 2), 1, 0, 0}, {1, CellPoint(2, 2), 0, 0, 0}};
  ScriptMousePath(steps, 4);
  Serve();
  Run("var l: integer\nvar t: integer\nvar r: integer\nvar b: integer\nok := Gridmere.GetCellSelection(area; l; t; r; b)");
  EXPECT_EQ(host().Eval("l & \",\" & t & \",\" & r & \",\" & b & \" \" & ok"), "1,1,2,2 1");
  // An L shape is no rectangle: zeros, and every cell in the 2D array.
  host().SetIntegerArray("cols", {1, 2, 1});
  host().SetIntegerArray("rows", {1, 1, 2});
  Run("array pairs: integer[2, 3]\nk := 1\nwhile k <= 3\n  pairs[1][k] := cols[k]\n  pairs[2][k] := rows[k]\n  k := k + 1\nend");
  Run("Gridmere.SelectCells(area; 0; 0; 0; 0; pairs)");
  Run("array out: integer[2, 0]\nok := Gridmere.GetCellSelection(area; l; t; r; b; out)");
  EXPECT_EQ(host().Eval("l & \",\" & t & \",\" & r & \",\" & b & \" \" & ok"), "0,0,0,0 1");
  EXPECT_EQ(host().Eval("size(out[1]) & \":\" & out[1][1] & out[2][1] & out[1][2] & out[2][2] & out[1][3] & out[2][3]"),
            "3:112112");
  // The range uses the current bounds: a corner past the list is cut to the last cell.
  Run("Gridmere.SelectCells(area; 2; 5; 9; 99)");
  Run("ok := Gridmere.GetCellSelection(area; l; t; r; b)");
  EXPECT_EQ(host().Eval("l & \",\" & t & \",\" & r & \",\" & b"), "2,5,2,6");
}

}  // namespace

namespace {

TEST(GridSelectExample, SelectsSavesRestoresAndCopies) {
  UseVirtualClock(true);
  ResetInputScript();
  {
    testkit::TestHost host{"Gridmere"};
    ASSERT_EQ(host.Problems(), "");
    ASSERT_EQ(host.RunFile(testkit::SourcePath("examples/grid_select.ost")), "");
    EXPECT_EQ(host.Output(),
              "Selected after click, Shift-click and Command-click: 2 4 5\n"
              "Settings written: 1\n"
              "Settings read into the second area: 1\n"
              "The second area selects several rows: 1\n"
              "Clipboard:\n"
              "\"Baker\",\"22\"\n\"Dunn\",\"44\"\n\"Ellis\",\"55\"\n\n"
              "Second area after two down arrows: row 3\n");
  }
  ResetInputScript();
  UseVirtualClock(false);
}

}  // namespace
