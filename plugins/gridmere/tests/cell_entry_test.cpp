// Cell entry and the cell editor through host code and scripted input: values of every column
// type typed in and written back to the arrays, entering and leaving without a change, exit
// methods that refuse, the requests entry and exit methods make, undo, cut, copy and paste of
// text and pictures, Boolean cells, the edit menu and the loss of the focus.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/clipboard.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/input.h"
#include "host/mantlet/menus.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

// Columns: 1 names (text), 2 prices (real), 3 counts (integer), 4 totals (longint), 5 days
// (date), 6 times (longint shown as a time of day), 7 codes (string of 5 characters),
// 8 done (Boolean), 9 pics (picture).
class CellEntry : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    host().SetTextArray("names", {"Pears", "Apples", "Plums"});
    host().SetRealArray("prices", {0.1 + 0.2, 2.5, 1.0 / 3.0});
    host().SetIntegerArray("counts", {7, 8, 9});
    host().SetLongintArray("totals", {100, 200, 300});
    host().SetDateArray("days", {DateValue{24, 9, 1958}, DateValue{1, 1, 2000}, DateValue{0, 0, 0}});
    host().SetLongintArray("times", {3600 * 9 + 61, 0, 3600 * 23 + 59 * 60 + 59});
    host().SetStringArray("codes", {"ab", "cd", "ef"}, 6);
    host().SetBooleanArray("done", {false, true, false});
    host().SetPictureArray("pics", {Picture("first"), "", Picture("third")});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 9; names; prices; counts; totals; days; times; "
                     "codes; done; pics)"),
              0);
    Run("Gridmere.SetColumnFormat(area; 6; \"&/2\"; 0; 0; 0; 0)");
    Run("Gridmere.SetColumnWidths(area; 1; 9; 30; 30; 30; 30; 50; 40; 30; 90; 30)");
    Update();
    ClearClipboard();
    ClearAlertBeeps();
    Run("var ec, er: integer\nlist := area");
  }

  // Picture data as the host holds it: the bytes and the trailer 0, 0, 1.
  static std::string Picture(const std::string& data) {
    std::string p = data;
    const int16_t trailer[3] = {0, 0, 1};
    p.append(reinterpret_cast<const char*>(trailer), 6);
    return p;
  }

  // Serves the scripted input until it is used up.
  void Serve() {
    for (int i = 0; i < 400 && MouseScriptTicksLeft() > 0; ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  void Key(const std::string& key, const std::string& modifiers = "") {
    Run("presskey(\"" + key + "\"" + (modifiers.empty() ? "" : "; \"" + modifiers + "\"") + ")");
    Serve();
  }
  void Type(const std::string& text) {
    Run("typetext(\"" + text + "\")");
    Serve();
  }
  // Enters the cell (1-based) as a request served at the next idle call.
  void Enter(int column, int row) {
    Run("Gridmere.GoToCell(area; " + std::to_string(column) + "; " + std::to_string(row) + ")");
    form().Idle();
  }
  std::string EditCell() {
    Run("Gridmere.GetEditCell(area; ec; er)");
    return host().Eval("ec") + "," + host().Eval("er");
  }
  std::string EditorText() {
    TextEditRef te = Record().editTextRecord;
    std::string s(size_t(TextEditLength(te)), '\0');
    CopyTextEditText(te, s.data(), int32_t(s.size()));
    return s;
  }
  ShortPoint CellPoint(int column, int row, int dh = 5) {
    const auto& a = Record();
    return Global(a.columnLeft[column - 1] + dh, a.listRect.top + a.rowHeight * (row - 1) + a.rowHeight / 2);
  }
  void Click(ShortPoint p, uint16_t modifiers = 0) {
    ScriptMouseClick(p, 2, modifiers);
    Serve();
  }
  int32_t Edit(int16_t code) { return form().EditCommand(code); }

  void SetUpMethods() {
    Run("var log: text\nvar refuse: text\nrefuse := \"\"");
    Run("method Entering(which; reason)\n  Gridmere.GetEditCell(which; ec; er)\n"
        "  log := log & \"in \" & ec & \",\" & er & \" \" & reason & \"; \"\nend");
    Run("method Leaving(which; reason)\n  Gridmere.GetEditCell(which; ec; er)\n"
        "  log := log & \"out \" & ec & \",\" & er & \" \" & reason & \"; \"\n"
        "  return names[er] <> refuse\nend");
    Run("Gridmere.SetEntryMethods(area; \"Entering\"; \"Leaving\")");
  }
};

TEST_F(CellEntry, TypedValuesOfEveryTypeGoBackToTheirArrays) {
  struct Case {
    int column, row;
    std::string typed;
    std::string check;    // host expression
    std::string expected;
  } cases[] = {
      {1, 2, "Quinces", "names[2]", "Quinces"},
      {1, 1, "", "names[1]", ""},
      {2, 2, "3.25", "prices[2]", "3.25"},
      {2, 3, "-1e3x", "prices[3]", "-1000"},
      {2, 1, "abc", "prices[1]", "0"},
      {3, 1, "-12.9", "counts[1]", "-12"},
      {3, 2, "32767", "counts[2]", "32767"},
      {4, 1, "1,234,567", "totals[1]", "1234567"},
      {5, 1, "12/25/2026", "format(days[1]; 6)", "2026-12-25"},
      {5, 2, "no date", "format(days[2]; 6)", "0000-00-00"},
      {6, 1, "14:30", "times[1]", "52200"},
      {6, 3, "2:05:09 PM", "times[3]", "50709"},
      {6, 2, "lunch", "times[2]", "0"},
      {7, 1, "xyz", "codes[1]", "xyz"},
  };
  for (const Case& c : cases) {
    Enter(c.column, c.row);
    ASSERT_EQ(EditCell(), std::to_string(c.column) + "," + std::to_string(c.row)) << c.typed;
    // The whole text is selected on entry: typing replaces it.
    if (c.typed.empty()) Key("backspace");
    else Type(c.typed);
    Run("Gridmere.StopEntry(area)");
    EXPECT_EQ(EditCell(), "0,0") << c.typed;
    EXPECT_EQ(host().Eval(c.check), c.expected) << c.typed;
  }
}

TEST_F(CellEntry, DecimalSeparatorReadsNumbersBack) {
  Run("Gridmere.SetEntryOptions(area; 1; 0; 0; 0; 0; \",\")");
  Enter(2, 2);
  EXPECT_EQ(EditorText(), "2,5");
  Type("1.234,5");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().GetRealArray("prices")[1], 1234.5);
}

TEST_F(CellEntry, EnteringAndLeavingKeepsEveryValue) {
  std::vector<double> prices = host().GetRealArray("prices");
  std::vector<int32_t> times = host().GetLongintArray("times");
  std::vector<DateValue> days = host().GetDateArray("days");
  for (int column : {2, 5, 6}) {
    for (int row = 1; row <= 3; ++row) {
      Run("Gridmere.SetEditSelection(area; 32768; 32768)");
      Enter(column, row);
      ASSERT_EQ(EditCell(), std::to_string(column) + "," + std::to_string(row));
      // A change undone by hand leaves the text as it was loaded.
      Type("9");
      Key("backspace");
      Run("Gridmere.StopEntry(area)");
    }
  }
  std::vector<double> pricesAfter = host().GetRealArray("prices");
  for (size_t i = 0; i < prices.size(); ++i)
    EXPECT_EQ(std::memcmp(&prices[i], &pricesAfter[i], sizeof(double)), 0) << i;
  EXPECT_EQ(host().GetLongintArray("times"), times);
  std::vector<DateValue> daysAfter = host().GetDateArray("days");
  for (size_t i = 0; i < days.size(); ++i)
    EXPECT_EQ(std::memcmp(&days[i], &daysAfter[i], sizeof(DateValue)), 0) << i;
}

TEST_F(CellEntry, IntegerOutOfRangeIsRefusedNotCut) {
  Enter(3, 2);
  Type("40000");
  Run("Gridmere.StopEntry(area)");
  // The cell stays open with its text, the element as it was, and the beep sounded.
  EXPECT_EQ(EditCell(), "3,2");
  EXPECT_EQ(EditorText(), "40000");
  EXPECT_EQ(host().GetIntegerArray("counts")[1], 8);
  ASSERT_GE(AlertBeepCount(), 1);
  EXPECT_EQ(AlertBeepDuration(0), 2);
  Key("backspace");
  Key("backspace");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(EditCell(), "0,0");
  EXPECT_EQ(host().GetIntegerArray("counts")[1], 400);
}

TEST_F(CellEntry, TextCommitNeverKeepsAStaleLength) {
  Enter(1, 3);
  Type("Damsons");
  Run("Gridmere.StopEntry(area)");
  HostArray* names = host().Array("names");
  ASSERT_NE(names, nullptr);
  BlockHandle data = names->data;
  TextValue t;
  std::memcpy(&t, static_cast<uint8_t*>(BlockData(data)) + 3 * 6, 6);
  BlockHandle block = t.handle;
  int16_t stored = t.length;
  ASSERT_TRUE(IsValidBlock(block));
  EXPECT_EQ(stored, 7);
  EXPECT_EQ(GetRelocatableBlockSize(block), 7);
  // Emptied: no block and no length.
  Enter(1, 3);
  Key("backspace");
  Run("Gridmere.StopEntry(area)");
  std::memcpy(&t, static_cast<uint8_t*>(BlockData(data)) + 3 * 6, 6);
  int16_t length = t.length;   // a packed record: read by value
  BlockHandle handle = t.handle;
  EXPECT_EQ(length, 0);
  EXPECT_EQ(handle, 0u);
}

TEST_F(CellEntry, MethodsSeeTheCellAndTheReason) {
  SetUpMethods();
  Enter(1, 2);
  EXPECT_EQ(host().GetText("log"), "in 1,2 6; ");
  // Element 0 holds the value from before the edit while the entry method runs.
  EXPECT_EQ(host().Eval("names[0]"), "Apples");
  Run("log := \"\"\nmethod Coming(which; reason)\n  log := log & \"in \" & reason & \"; \"\nend");
  Run("method Going(which; reason)\n  log := log & \"out \" & reason & \"; \"\n  return True\nend");
  Run("Gridmere.SetEntryMethods(area; \"Coming\"; \"Going\")");
  Key("tab");
  Key("return");
  Run("Gridmere.GetEditCell(area; ec; er)\nlog := log & \"at \" & ec & \",\" & er & \"; \"");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().GetText("log"), "out 2; in 2; out 4; in 4; at " + host().Eval("ec & \",\" & er") + "; out 7; ");
  // The last cell left is the one edited when the entry stopped.
  Run("Gridmere.GetLastEditCell(area; ec; er)\nlog := ec & \",\" & er");
  Run("Gridmere.GetEditCell(area; ec; er)");
  EXPECT_NE(host().GetText("log"), "0,0");
  EXPECT_EQ(host().Eval("ec & \",\" & er"), "0,0");
}

TEST_F(CellEntry, ExitMethodRefusesAValue) {
  SetUpMethods();
  Run("refuse := \"Bad\"");
  Enter(1, 1);
  Type("Bad");
  Key("tab");
  // Refused: the array holds the new value, the editor stays open with its text.
  EXPECT_EQ(host().Eval("names[1]"), "Bad");
  EXPECT_EQ(EditCell(), "1,1");
  EXPECT_EQ(EditorText(), "Bad");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(EditCell(), "1,1");
  Edit(kAreaEditSelectAll);
  Type("Good");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(EditCell(), "0,0");
  EXPECT_EQ(host().Eval("names[1]"), "Good");
  EXPECT_EQ(host().GetText("log"), "in 1,1 6; out 1,1 2; out 1,1 7; out 1,1 7; ");
}

TEST_F(CellEntry, RequestsFromMethods) {
  Run("var log: text\nvar ask: longint");
  Run("method Entering(which; reason)\n  Gridmere.GetEditCell(which; ec; er)\n"
      "  log := log & ec & \",\" & er & \" \" & reason & \"; \"\n"
      "  if ask = 1\n    ask := 0\n    Gridmere.GoToCell(which; 4; 3)\n  end\n"
      "  if ask = 2\n    ask := 0\n    Gridmere.StopEntry(which)\n  end\n"
      "  if ask = 3\n    Gridmere.SkipToNextCell(which)\n  end\nend");
  Run("Gridmere.SetEntryMethods(area; \"Entering\"; \"\")");
  struct Case {
    int ask;
    std::string entered, log;
  } cases[] = {
      {1, "4,3", "1,1 6; 4,3 6; "},
      {2, "0,0", "1,1 6; "},
      // A skip of a cell entered on request enters that cell.
      {3, "1,1", "1,1 6; "},
  };
  for (const Case& c : cases) {
    Run("log := \"\"\nask := " + std::to_string(c.ask));
    Enter(1, 1);
    EXPECT_EQ(EditCell(), c.entered) << c.ask;
    EXPECT_EQ(host().GetText("log"), c.log) << c.ask;
    Run("ask := 0\nGridmere.StopEntry(area)");
  }
  // A method that skips every time it runs, from a cell left by Tab: no cell is entered, and
  // the skips end.
  Enter(1, 1);
  Run("ask := 3\nlog := \"\"");
  Key("tab");
  EXPECT_EQ(EditCell(), "0,0");
  EXPECT_NE(host().GetText("log"), "");
  // A skip requested by a click entry enters nothing.
  Run("Gridmere.SetEntryOptions(area; 2; 0; 0; 0; 0; \"\")\nask := 3\nlog := \"\"");
  Click(CellPoint(1, 2));
  EXPECT_EQ(EditCell(), "0,0");
  EXPECT_EQ(host().GetText("log"), "1,2 1; ");
}

TEST_F(CellEntry, GoToOnlyCellsThatCanBeEntered) {
  Run("array none: integer[0]\nGridmere.SetCellEnterable(area; 2; 2; 0; 0; none; 2)");
  for (const char* cell : {"2; 2", "0; 1", "10; 1", "1; 4"}) {
    Run(std::string("Gridmere.GoToCell(area; ") + cell + ")");
    form().Idle();
    EXPECT_EQ(EditCell(), "0,0") << cell;
  }
  // Outside any method the request waits for the area's idle call.
  Run("Gridmere.GoToCell(area; 3; 2)");
  EXPECT_EQ(EditCell(), "0,0");
  form().Idle();
  EXPECT_EQ(EditCell(), "3,2");
}

TEST_F(CellEntry, DestroyingTheAreaSkipsTheExitMethod) {
  SetUpMethods();
  Enter(1, 2);
  Type("Figs");
  form_.reset();
  EXPECT_EQ(host().GetText("log"), "in 1,2 6; ");
  EXPECT_EQ(host().Eval("names[2]"), "Apples");
}

TEST_F(CellEntry, ExitMethodGoToMovesTheEntry) {
  Run("method Leaving(which; reason)\n  Gridmere.GoToCell(which; 3; 3)\n  return True\nend");
  Run("Gridmere.SetEntryMethods(area; \"\"; \"Leaving\")");
  Enter(1, 1);
  Key("tab");
  EXPECT_EQ(EditCell(), "3,3");
}

TEST_F(CellEntry, SelectionCommands) {
  Run("var s, e: longint");
  // Caret at the start instead of every character selected.
  Run("Gridmere.SetEditSelection(area; 1; 1)");
  Enter(1, 2);
  Type("Red ");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().Eval("names[2]"), "Red Apples");
  // Outside a method the selection reads 0 and 0; inside an exit method it is the editor's.
  Run("Gridmere.GetEditSelection(area; s; e)");
  EXPECT_EQ(host().Eval("s & \",\" & e"), "0,0");
  Run("method Leaving(which; reason)\n  Gridmere.GetEditSelection(which; s; e)\n  return True\nend");
  Run("Gridmere.SetEntryMethods(area; \"\"; \"Leaving\")");
  Enter(1, 1);
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().Eval("s & \",\" & e"), "1,6");
}

TEST_F(CellEntry, UndoSwapsTheChange) {
  Enter(1, 2);
  Type("abc");
  EXPECT_EQ(host().Eval("Gridmere.EditValueChanged(area)"), "1");
  Edit(kAreaEditUndo);
  EXPECT_EQ(EditorText(), "Apples");
  Edit(kAreaEditUndo);
  EXPECT_EQ(EditorText(), "abc");
  // Typing after an undo starts a new run: one undo takes back only it.
  Type("de");
  Edit(kAreaEditUndo);
  EXPECT_EQ(EditorText(), "abc");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().Eval("names[2]"), "abc");
}

TEST_F(CellEntry, TextCutCopyAndPaste) {
  Enter(1, 1);
  Edit(kAreaEditCopy);
  ASSERT_TRUE(ClipboardHasType(FourCC("TEXT")));
  Edit(kAreaEditCut);
  EXPECT_EQ(EditorText(), "");
  Run("Gridmere.StopEntry(area)");
  Enter(1, 3);
  Edit(kAreaEditPaste);
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().Eval("names[1] & \"/\" & names[3]"), "/Pears");
  // The length limit of a String cell holds for a paste as for typing.
  const char kLong[] = "abcdefgh";
  ClearClipboard();
  WriteClipboardData(8, FourCC("TEXT"), kLong);
  Enter(7, 2);
  Edit(kAreaEditPaste);
  EXPECT_EQ(EditorText(), "abcde");
  EXPECT_GE(AlertBeepCount(), 1);
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().Eval("codes[2]"), "abcde");
}

TEST_F(CellEntry, PictureCutCopyPasteAndUndo) {
  Enter(9, 1);
  ASSERT_EQ(Record().editKind, 2);
  auto clip = [] {
    int32_t n = ReadClipboardData(0, FourCC("PICT"));
    if (n < 1) return std::string();
    BlockHandle h = AllocRelocatableBlock(n);
    ReadClipboardData(h, FourCC("PICT"));
    std::string s(static_cast<const char*>(BlockData(h)), size_t(n));
    FreeRelocatableBlock(h);
    return s;
  };
  // The clipboard holds the picture without its trailer.
  Edit(kAreaEditCopy);
  EXPECT_EQ(clip(), "first");
  Edit(kAreaEditCut);
  EXPECT_EQ(host().GetPictureArray("pics")[0], "");
  EXPECT_EQ(clip(), "first");
  Edit(kAreaEditUndo);
  EXPECT_EQ(host().GetPictureArray("pics")[0], Picture("first"));
  Run("Gridmere.StopEntry(area)");
  // Pasted into an empty cell and into a full one: the trailer comes back.
  for (int row : {2, 3}) {
    Enter(9, row);
    Edit(kAreaEditPaste);
    Run("Gridmere.StopEntry(area)");
    EXPECT_EQ(host().GetPictureArray("pics")[size_t(row - 1)], Picture("first")) << row;
  }
  // Backspace clears a picture cell.
  Enter(9, 3);
  Key("backspace");
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().GetPictureArray("pics")[2], "");
}

TEST_F(CellEntry, BooleanCellsByKeyAndClick) {
  Run("Gridmere.SetBooleanStyle(area; 8; 1)");
  Enter(8, 1);
  ASSERT_EQ(Record().editKind, 1);
  ControlRef box = Record().editButton1;
  ASSERT_TRUE(IsValidControl(box));
  EXPECT_EQ(GetControlValue(box), 0);
  Key("space");
  EXPECT_EQ(GetControlValue(box), 1);
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().GetBooleanArray("done")[0], true);
  EXPECT_FALSE(IsValidControl(box));
  // A click entry on the box is passed on to it: the box switches; a second click switches
  // it back.
  Run("Gridmere.SetEntryOptions(area; 2; 0; 0; 0; 0; \"\")");
  ShortPoint p = CellPoint(8, 2, 6);
  Click(p);
  ASSERT_EQ(EditCell(), "8,2");
  box = Record().editButton1;
  EXPECT_EQ(GetControlValue(box), 0);
  EXPECT_EQ(Record().valueChanged, 1);
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().GetBooleanArray("done")[1], false);
  Click(p);
  Click(p);
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().GetBooleanArray("done")[1], false);
}

TEST_F(CellEntry, RadioButtonsSwitchOnlyWhenOff) {
  Run("Gridmere.SetBooleanStyle(area; 8; 2)");
  Run("Gridmere.SetEntryOptions(area; 2; 0; 0; 0; 0; \"\")");
  Click(CellPoint(8, 2));
  ASSERT_EQ(EditCell(), "8,2");
  ControlRef yes = Record().editButton1, no = Record().editButton2;
  ASSERT_TRUE(IsValidControl(no));
  EXPECT_EQ(GetControlValue(yes), 1);
  ShortRect r;
  GetControlRect(yes, &r);
  Click(Global(r.left + 6, (r.top + r.bottom) / 2));
  EXPECT_EQ(Record().valueChanged, 0);
  GetControlRect(no, &r);
  Click(Global(r.left + 6, (r.top + r.bottom) / 2));
  EXPECT_EQ(GetControlValue(yes), 0);
  EXPECT_EQ(GetControlValue(no), 1);
  Run("Gridmere.StopEntry(area)");
  EXPECT_EQ(host().GetBooleanArray("done")[1], false);
}

TEST_F(CellEntry, EditMenuFollowsTheCell) {
  MenuHandle menu = NewEmptyMenu(300, reinterpret_cast<const uint8_t*>("\x04" "Edit"));
  const std::string items = "Undo;-;Cut;Copy;Paste;Clear;Select All";
  std::string list = std::string(1, char(items.size())) + items;
  AppendMenuItems(menu, reinterpret_cast<const uint8_t*>(list.data()));
  auto enabled = [&] {
    form().Send(form().Focus(), kAreaMenuEnable, int32_t(menu));
    std::string s;
    for (int16_t i : {1, 3, 4, 5, 6, 7}) s += MenuItemIsEnabled(menu, i) ? '1' : '0';
    return s;
  };
  ClearClipboard();
  WriteClipboardData(5, FourCC("PICT"), "abcde");
  Enter(1, 1);
  // Text selected, clipboard with a picture only: no paste.
  EXPECT_EQ(enabled(), "011011");
  Type("x");
  EXPECT_EQ(enabled(), "100001");
  Run("Gridmere.StopEntry(area)");
  Enter(9, 1);
  EXPECT_EQ(enabled(), "011110");
  Run("Gridmere.StopEntry(area)");
  Enter(8, 1);
  EXPECT_EQ(enabled(), "000000");
  Run("Gridmere.StopEntry(area)");
  FreeMenu(menu);
}

TEST_F(CellEntry, FocusStaysWhileTheExitIsRefused) {
  SetUpMethods();
  form().AddArea(*host().Plugin("Gridmere"), 1, "second", ShortRect{195, 10, 199, 390});
  Run("refuse := \"Bad\"");
  Enter(1, 1);
  Type("Bad");
  EXPECT_FALSE(form().SetFocus(1));
  EXPECT_EQ(form().Focus(), 0);
  EXPECT_EQ(EditCell(), "1,1");
  Run("refuse := \"\"");
  EXPECT_TRUE(form().SetFocus(1));
  EXPECT_EQ(EditCell(), "0,0");
  EXPECT_EQ(host().GetText("log"), "in 1,1 6; out 1,1 8; out 1,1 8; ");
}

TEST_F(CellEntry, ClickEntryModes) {
  struct Case {
    int mode;
    bool twice;
    std::string modifiers;
    std::string entered;
  } cases[] = {
      {1, true, "", "0,0"},          // the default: clicks never enter
      {2, false, "", "1,2"},
      {3, false, "", "0,0"},
      {3, true, "", "1,2"},
      {4, true, "", "0,0"},
      {4, true, "command", "1,2"},
      {5, true, "shift", "1,2"},
      {6, true, "option", "1,2"},
      {7, true, "control", "1,2"},
  };
  for (const Case& c : cases) {
    Run("Gridmere.SetEntryOptions(area; " + std::to_string(c.mode) + "; 0; 0; 0; 0; \"\")");
    ShortPoint p = CellPoint(1, 2);
    std::string at = std::to_string(p.h) + "; " + std::to_string(p.v);
    std::string mods = c.modifiers.empty() ? "" : "; \"" + c.modifiers + "\"";
    Run(std::string(c.twice ? "doubleclick(" : "click(") + at + mods + ")");
    Serve();
    EXPECT_EQ(EditCell(), c.entered) << c.mode << " " << c.modifiers;
    Run("Gridmere.StopEntry(area)");
    host().AdvanceTicks(60);
  }
  // A cell that is not enterable is never entered by a click.
  Run("Gridmere.SetEntryOptions(area; 2; 0; 0; 0; 0; \"\")");
  Run("array none: integer[0]\nGridmere.SetCellEnterable(area; 1; 2; 0; 0; none; 2)");
  Click(CellPoint(1, 2));
  EXPECT_EQ(EditCell(), "0,0");
}

}  // namespace

namespace {

// The frame of an edited picture cell moves by one pattern row at each idle call.
TEST_F(CellEntry, PictureFrameMarchesAtIdle) {
  Enter(9, 1);
  ASSERT_EQ(Record().editKind, 2);
  const ShortRect r = Record().editRect;
  auto topEdge = [&] {
    std::string s;
    for (int h = r.left; h < r.right; ++h) s += (Pixel(h, r.top) & 0xFFFFFF) == 0 ? '#' : '.';
    return s;
  };
  // The pattern starts F0 78 3C ... and turns by a row at each call; where it stands depends
  // on the calls made before, so the phase is found from the first frame.
  const uint8_t start[8] = {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1};
  auto framed = [&](int turns) {
    std::string s;
    uint8_t row = start[((r.top & 7) - turns % 8 + 8) % 8];
    for (int h = r.left; h < r.right; ++h) s += (row >> (7 - (h & 7))) & 1 ? '#' : '.';
    return s;
  };
  form().Idle();
  int phase = -1;
  for (int k = 0; k < 8 && phase < 0; ++k)
    if (topEdge() == framed(k)) phase = k;
  ASSERT_GE(phase, 0) << topEdge();
  for (int step = 1; step <= 3; ++step) {
    form().Idle();
    EXPECT_EQ(topEdge(), framed(phase + step)) << step;
  }
  Run("Gridmere.StopEntry(area)");
}

}  // namespace

namespace {

// What the editor shows, and the cell drawn at once when it is left: the same pixels as a full
// update of the area draws.
TEST_F(CellEntry, LeftCellsAreDrawnAtOnce) {
  const auto& a = Record();
  ShortRect list = a.listRect;
  Enter(1, 2);
  Type("WWW");
  ShortRect edit = a.editRect;
  bool ink = false;
  for (uint32_t p : Pixels(edit)) ink = ink || (p & 0xFFFFFF) == 0;
  EXPECT_TRUE(ink);
  Run("Gridmere.StopEntry(area)");
  std::vector<uint32_t> atOnce = Pixels(list);
  Update();
  EXPECT_EQ(Pixels(list), atOnce);
  // A cell partly out of view is scrolled in before its editor opens.
  Enter(9, 1);
  EXPECT_GE(Record().editRect.left, list.left);
  EXPECT_LE(Record().editRect.right, list.right - 1);
  EXPECT_GT(Record().editRect.right - Record().editRect.left, 20);
  Run("Gridmere.StopEntry(area)");
}

}  // namespace

namespace {

// Host code run while a cell is left may rebind the columns, which moves the area's blocks.
TEST_F(CellEntry, ExitMethodThatRebindsTheColumns) {
  SetMoveBlocksOnResize(true);
  Run("method Leaving(which; reason)\n  Gridmere.InsertArrays(which; 1; 1; names)\n  return True\nend");
  Run("Gridmere.SetEntryMethods(area; \"\"; \"Leaving\")");
  Run("Gridmere.SetEntryOptions(area; 2; 0; 0; 0; 0; \"\")");
  Enter(1, 2);
  Type("Kiwis");
  Key("tab");
  EXPECT_EQ(host().Eval("names[2]"), "Kiwis");
  EXPECT_EQ(Record().columnCount, 10);
  Run("Gridmere.StopEntry(area)");
  Update();
  Click(CellPoint(2, 3));
  Click(CellPoint(3, 1));
  EXPECT_EQ(Record().columnCount, 12);
  Run("Gridmere.StopEntry(area)");
  SetMoveBlocksOnResize(false);
}

// Host code that removes the edited column, or moves it by inserting or removing columns before
// it, while the cell is entered or edited: the editor closes without writing its text anywhere,
// and no other column takes the typed value.
TEST_F(CellEntry, EditedColumnRemovedOrMovedByHostCode) {
  SetMoveBlocksOnResize(true);
  struct Case {
    int when;   // 1 entry method, 2 exit method (which refuses), 0 host code while editing
    std::string change;
    int column;
  } cases[] = {
      {1, "Gridmere.RemoveColumns(area; 2; 8)", 7},
      {1, "Gridmere.RemoveColumns(area; 7; 1)", 7},
      {1, "Gridmere.InsertArrays(area; 1; 1; counts)", 2},
      {0, "Gridmere.RemoveColumns(area; 2; 8)", 7},
      {0, "Gridmere.RemoveColumns(area; 1; 1)", 2},
      {0, "Gridmere.InsertArrays(area; 1; 1; names)", 2},
      {0, "Gridmere.SetArrays(area; 2; 1; names)", 2},
      {2, "Gridmere.RemoveColumns(area; 2; 8)", 7},
      {2, "Gridmere.InsertArrays(area; 1; 1; names)", 2},
  };
  std::string body = "method Change()\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    body += "  if pick = " + std::to_string(i + 1) + "\n    " + cases[i].change + "\n  end\n";
  Run("var pick, when: longint\nwhen := 0");
  Run(body + "end");
  Run("method Entering(which; reason)\n  if when = 1\n    Change()\n  end\nend");
  Run("method Leaving(which; reason)\n  if when = 2\n    Change()\n  end\n  return when <> 2\nend");
  Run("Gridmere.SetEntryMethods(area; \"Entering\"; \"Leaving\")");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.change + " when " + std::to_string(c.when));
    host().SetTextArray("names", {"Pears", "Apples", "Plums"});
    host().SetIntegerArray("counts", {7, 8, 9});
    host().SetStringArray("codes", {"ab", "cd", "ef"}, 6);
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 9; names; prices; counts; totals; days; times; "
                     "codes; done; pics)"),
              0);
    if (Record().columnCount > 9) Run("Gridmere.RemoveColumns(area; 10; 9)");
    ASSERT_EQ(Record().columnCount, 9);
    Update();
    Run("when := " + std::to_string(c.when) + "\npick := " + std::to_string(i + 1));
    Enter(c.column, 1);
    if (c.when != 1) {
      ASSERT_EQ(EditCell(), std::to_string(c.column) + ",1");
      Type("77");
      if (c.when == 0) Run("Change()");
      else Key("tab");
    }
    EXPECT_EQ(EditCell(), "0,0");
    Update();
    Type("5");
    Key("tab");
    Run("when := 0\nGridmere.StopEntry(area)");
    for (const char* value : {"names[1]", "prices[1]", "counts[1]", "codes[1]"})
      EXPECT_NE(host().Eval(value), "775") << value;
    EXPECT_EQ(host().Eval("names[1]"), "Pears");
    EXPECT_EQ(host().Eval("counts[1]"), "7");
  }
  SetMoveBlocksOnResize(false);
}

}  // namespace

namespace {

// The text each column type loads into the editor.
TEST_F(CellEntry, EditorsStartFromTheValue) {
  struct Case {
    int column, row;
    bool seconds;
    std::string text;
  } cases[] = {
      {1, 1, false, "Pears"},
      {2, 2, false, "2.5"},
      {3, 3, false, "9"},
      {4, 2, false, "200"},
      {5, 1, false, "09/24/1958"},
      {6, 1, false, "09:01"},
      {6, 1, true, "09:01:01"},
      {6, 3, true, "23:59:59"},
      {7, 2, false, "cd"},
  };
  for (const Case& c : cases) {
    Run(std::string("Gridmere.SetEntryOptions(area; 1; 0; ") + (c.seconds ? "1" : "0") + "; 0; 0; \"\")");
    Enter(c.column, c.row);
    EXPECT_EQ(EditorText(), c.text) << c.column << "," << c.row;
    Run("Gridmere.StopEntry(area)");
  }
}

}  // namespace

namespace {

// Cells of an area in field mode go back into the records' fields.
class FieldCellEntry : public GridTest {
 protected:
  void Serve() {
    for (int i = 0; i < 400 && MouseScriptTicksLeft() > 0; ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  std::string FieldOfRecord(int record, const std::string& field) {
    std::string walk = "firstrecord(t)\n";
    for (int i = 1; i < record; ++i) walk += "nextrecord(t)\n";
    Run(walk + "v := getfield(t; " + field + ")");
    return host().Eval("v");
  }
};

TEST_F(FieldCellEntry, TypedValuesGoToTheRecords) {
  Run("t := newtable(\"People\")\nfName := newfield(t; \"Name\"; \"alpha\"; 8)\n"
      "fAge := newfield(t; \"Age\"; \"longint\")\n"
      "i := 1\nwhile i <= 3\n  newrecord(t)\n  setfield(t; fName; \"P\" & i)\n"
      "  setfield(t; fAge; i * 10)\n  saverecord(t)\n  i := i + 1\nend\nn := selectall(t)");
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 2; fAge; fName)"), 0);
  Update();
  Run("var log: text\nlist := area");
  Run("method Entering(which; reason; editable)\n  log := log & reason & \"/\" & editable & \" \"\nend");
  Run("Gridmere.SetEntryMethods(area; \"Entering\"; \"\")");
  struct Case {
    int column, row;
    std::string typed, field, expected;
  } cases[] = {
      {1, 2, "77", "fAge", "77"},
      // The field's length limits typing.
      {2, 3, "ABCDEFGHIJ", "fName", "ABCDEFGH"},
  };
  for (const Case& c : cases) {
    Run("Gridmere.GoToCell(area; " + std::to_string(c.column) + "; " + std::to_string(c.row) + ")");
    form().Idle();
    Run("typetext(\"" + c.typed + "\")");
    Serve();
    Run("Gridmere.StopEntry(area)");
    EXPECT_EQ(FieldOfRecord(c.row, c.field), c.expected) << c.typed;
  }
  EXPECT_EQ(host().GetText("log"), "6/1 6/1 ");
  // The other records are as they were.
  EXPECT_EQ(FieldOfRecord(1, "fAge"), "10");
  EXPECT_EQ(FieldOfRecord(3, "fAge"), "30");
}

}  // namespace
