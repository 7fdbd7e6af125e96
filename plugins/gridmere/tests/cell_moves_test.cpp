// Moving between cells and choosing from pop-ups while cells are edited, through host code and
// scripted input: Tab, Shift-Tab and Return across the enterable cells, the character filter on
// typing and on paste,.
#include <string>
#include <vector>

#include "host/mantlet/clipboard.h"
#include "host/mantlet/input.h"
#include "host/mantlet/menus.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

// Three text columns a, b, c of three rows, entered one cell at a time; the entry method logs
// each cell entered as "column,row".
class CellMoves : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    host().SetTextArray("a", {"a1", "a2", "a3"});
    host().SetTextArray("b", {"b1", "b2", "b3"});
    host().SetIntegerArray("n", {1, 2, 3});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; a; b; n)"), 0);
    Run("Gridmere.SetColumnWidths(area; 1; 3; 100; 100; 100)");
    Update();
    ClearClipboard();
    ClearAlertBeeps();
    Run("var ec, er: integer\nvar log: text\nlist := area");
    Run("method Entering(which; reason)\n  Gridmere.GetEditCell(which; ec; er)\n"
        "  log := log & ec & \",\" & er & \" \"\nend");
    Run("Gridmere.SetEntryMethods(area; \"Entering\"; \"\")");
  }
  void Serve() {
    for (int i = 0; i < 400 && MouseScriptTicksLeft() > 0; ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  void Keys(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
      bool shift = k.size() > 6 && k.compare(0, 6, "shift-") == 0;
      Run("presskey(\"" + (shift ? k.substr(6) : k) + "\"" + (shift ? "; \"shift\"" : "") + ")");
    }
    Serve();
  }
  void Enter(int column, int row) {
    Run("Gridmere.GoToCell(area; " + std::to_string(column) + "; " + std::to_string(row) + ")");
    form().Idle();
  }
  std::string EditorText() {
    TextEditRef te = Record().editTextRecord;
    std::string s(size_t(TextEditLength(te)), '\0');
    CopyTextEditText(te, s.data(), int32_t(s.size()));
    return s;
  }
  ShortPoint ArrowPoint(int column, int row) {
    const auto& a = Record();
    return Global(a.columnLeft[column - 1] + Column(column - 1).width - 8,
                  a.listRect.top + a.rowHeight * (row - 1) + a.rowHeight / 2);
  }
  // Presses on the arrow and lets go over item `item` of a menu that pops up with no item under
  // the point (0: let go outside the menu).
  void ChooseFromArrow(int column, int row, int item) {
    ShortPoint p = ArrowPoint(column, row);
    ShortPoint to = item > 0 ? ShortPoint{int16_t(p.v + (item - 1) * kMenuItemHeight + 8), int16_t(p.h + 12)}
                             : ShortPoint{int16_t(p.v - 60), int16_t(p.h - 200)};
    ScriptMouseDrag(p, to, 20, 0);
    Serve();
  }
};

TEST_F(CellMoves, TabShiftTabAndReturnFollowTheEnterableCells) {
  // No cell of column b can be entered, nor can cell a2.
  Run("array none: integer[0]\nGridmere.SetCellEnterable(area; 2; 1; 2; 3; none; 2)");
  Run("Gridmere.SetCellEnterable(area; 1; 2; 0; 0; none; 2)");
  struct Case {
    int column, row;
    std::vector<std::string> keys;
    std::string log;
  } cases[] = {
      // Tab skips column b and a2, and wraps from the last cell to the first.
      {1, 1, {"tab", "tab", "tab", "tab", "tab", "tab"}, "1,1 3,1 3,2 1,3 3,3 1,1 3,1 "},
      {3, 1, {"shift-tab", "shift-tab", "shift-tab"}, "3,1 1,1 3,3 1,3 "},
      // Return goes down the column, past a2, and from the last row back to the first.
      {1, 1, {"return", "return", "return"}, "1,1 1,3 1,1 1,3 "},
      {3, 2, {"shift-return", "shift-return"}, "3,2 3,1 3,3 "},
  };
  for (const Case& c : cases) {
    Run("log := \"\"");
    Enter(c.column, c.row);
    Keys(c.keys);
    EXPECT_EQ(host().GetText("log"), c.log) << c.column << "," << c.row;
    Run("Gridmere.StopEntry(area)");
  }
}

TEST_F(CellMoves, EnterAndReturnByTheSettings) {
  // Enter does nothing by default, neither moving nor typing; with action 1 it is Tab.
  Run("log := \"\"");
  Enter(1, 1);
  Keys({"enter"});
  EXPECT_EQ(EditorText(), "a1");
  Run("Gridmere.SetEntryOptions(area; 1; 0; 0; 0; 1; \"\")");
  Keys({"enter"});
  EXPECT_EQ(host().GetText("log"), "1,1 2,1 ");
  Run("Gridmere.StopEntry(area)");
  // In an area of one row Return stays, unless it types a line break into a Text cell.
  OpenForm(kAreaRect);
  host().SetTextArray("one", {"x"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; one)"), 0);
  Update();
  Run("list := area");
  Enter(1, 1);
  Keys({"return"});
  Run("Gridmere.GetEditCell(area; ec; er)");
  EXPECT_EQ(host().Eval("ec & \",\" & er"), "1,1");
  EXPECT_EQ(EditorText(), "x");
  Run("Gridmere.SetEntryOptions(area; 1; 1; 0; 0; 0; \"\")");
  Keys({"return"});
  EXPECT_EQ(EditorText(), "\r");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().GetTextArray("one")[0], "\r");
}

TEST_F(CellMoves, FilterHoldsForTypingAndPaste) {
  struct Case {
    int column;
    std::string filter, typed, pasted, expected, array;
  } cases[] = {
      {3, "9", "1a2", "3b4", "1234", "n[1]"},
      {1, "~@", "ab-", "c-d", "ABCD", "a[1]"},
      {2, "\\\"0-9;.;,\\\"", "1.x", ",2", "1.,2", "b[1]"},
  };
  for (const Case& c : cases) {
    Run("Gridmere.SetColumnFilter(area; " + std::to_string(c.column) + "; \"" + c.filter + "\")");
    Enter(c.column, 1);
    Run("typetext(\"" + c.typed + "\")");
    Serve();
    ClearClipboard();
    WriteClipboardData(int32_t(c.pasted.size()), FourCC("TEXT"), c.pasted.data());
    form().EditCommand(kAreaEditPaste);
    EXPECT_EQ(EditorText(), c.expected) << c.filter;
    Run("Gridmere.StopEntry(area)");
    EXPECT_EQ(host().Eval(c.array), c.expected) << c.filter;
  }
  // No beep came from characters the filter drops.
  EXPECT_EQ(AlertBeepCount(), 0);
}

TEST_F(CellMoves, PopupChoicesLandInTheArray) {
  host().SetTextArray("fruits", {"Cherries", "Damsons", "Figs"});
  Run("Gridmere.SetCellPopup(area; 1; 3; fruits; 0)");
  Run("method Coming(which; reason)\n  log := log & \"in \" & reason & \" \"\nend");
  Run("method Going(which; reason)\n  log := log & \"out \" & reason & \" \"\n  return True\nend");
  Run("Gridmere.SetEntryMethods(area; \"Coming\"; \"Going\")");
  struct Case {
    int row, item;
    bool editedFirst;
    std::string value, log;
  } cases[] = {
      {2, 2, false, "Damsons", "in 10 out 10 "},
      // Let go outside the menu: nothing chosen, and the entry still ends.
      {3, 0, false, "a3", "in 10 out 10 "},
      // The arrow of the cell being edited.
      {1, 3, true, "Figs", "in 6 in 11 out 11 "},
  };
  for (const Case& c : cases) {
    Run("log := \"\"");
    if (c.editedFirst) Enter(1, c.row);
    ChooseFromArrow(1, c.row, c.item);
    EXPECT_EQ(host().GetTextArray("a")[size_t(c.row - 1)], c.value) << c.row;
    EXPECT_EQ(host().GetText("log"), c.log) << c.row;
    Run("Gridmere.GetEditCell(area; ec; er)");
    EXPECT_EQ(host().Eval("ec & \",\" & er"), "0,0") << c.row;
    EXPECT_EQ(Record().editing, 0) << c.row;
  }
}

// A value chosen from a list lands in the array whole: a real as that real, whichever decimal
// separator the area reads, and a text longer than a menu item shows as all of it.
TEST_F(CellMoves, PopupChoicesLandWhole) {
  host().SetRealArray("r", {0, 0, 0});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; a; r; n)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 3; 100; 100; 100)");
  Update();
  const std::string longText = std::string(200, 'x') + std::string(120, 'y');
  host().SetRealArray("sizes", {1.5, 2.25, -3});
  host().SetTextArray("texts", {"short", longText});
  Run("Gridmere.SetCellPopup(area; 2; 3; sizes; 0)");
  Run("Gridmere.SetCellPopup(area; 1; 3; texts; 0)");
  struct Case {
    const char* separator;
    int column, row, item;
    double real;        // column 2
    std::string text;   // column 1
  } cases[] = {
      {".", 2, 1, 2, 2.25, ""},
      {",", 2, 2, 2, 2.25, ""},
      {",", 2, 3, 1, 1.5, ""},
      {".", 1, 1, 2, 0, longText},
      {".", 1, 2, 1, 0, "short"},
  };
  for (const Case& c : cases) {
    Run(std::string("Gridmere.SetEntryOptions(area; 1; 0; 0; 0; 0; \"") + c.separator + "\")");
    ChooseFromArrow(c.column, c.row, c.item);
    if (c.column == 2)
      EXPECT_EQ(host().GetRealArray("r")[size_t(c.row - 1)], c.real) << c.separator << " " << c.row;
    else
      EXPECT_EQ(host().GetTextArray("a")[size_t(c.row - 1)], c.text) << c.row;
    EXPECT_EQ(Record().editing, 0) << c.separator;
  }
}

}  // namespace
