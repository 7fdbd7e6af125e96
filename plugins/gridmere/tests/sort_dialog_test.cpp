// The sort dialog driven by the scripted mouse and keys: levels dragged in from the column list,
// added by a double-click, flipped, moved, dragged out and cleared; OK sorts, Cancel and a used-up
// script leave the sort order alone.
#include <cstdlib>
#include <functional>

#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

struct Seen {
  bool called = false;
  ShortRect content{};
};
Seen gSeen;

void Capture(const char*) {
  gSeen.called = true;
  GetWindowContentRect(FrontmostWindow(), &gSeen.content);
  if (getenv("SORT_DIALOG_SNAPSHOT"))
    SavePortAsPng(DevicePort(MainGraphicsDevice()), getenv("SORT_DIALOG_SNAPSHOT"));
}

class GridSortDialog : public GridTest {
 public:
  void SetUp() override {
    GridTest::SetUp();
    gSeen = Seen{};
    SetScriptExhaustedCancels(true);
    SetScriptExhaustedHandler(&Capture);
    host().SetTextArray("names", {"Pears", "Apples", "Plums", "Figs"});
    host().SetLongintArray("counts", {3, 1, 4, 1});
    host().SetPictureArray("pics", {"", "", "", ""});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; names; counts; pics)"), 0);
    Run("Gridmere.SetHeaders(area; 1; 3; \"Fruit\"; \"Count\"; \"Picture\")");
    Update();
    // Opened once with nothing more scripted: the used-up script cancels it and shows where it is.
    ScriptMouseRest(2);
    EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 0);
    ASSERT_TRUE(gSeen.called);
    dialog_ = gSeen.content;
    gSeen = Seen{};
  }
  void TearDown() override {
    SetScriptExhaustedHandler(nullptr);
    SetScriptExhaustedCancels(false);
    GridTest::TearDown();
  }
  // A point of the dialog, global.
  ShortPoint At(int h, int v) const {
    return ShortPoint{int16_t(dialog_.top + v), int16_t(dialog_.left + h)};
  }
  ShortPoint ColumnRow(int row) const { return At(50, 38 + row * 15 + 7); }
  ShortPoint LevelRow(int row) const { return At(200, 38 + row * 15 + 7); }
  ShortPoint LevelIcon(int row) const { return At(292, 38 + row * 15 + 7); }
  ShortPoint Ok() const { return At(265, 286); }
  ShortPoint Clear() const { return At(55, 286); }
  void Drag(ShortPoint from, ShortPoint to) { ScriptMouseDrag(from, to, 10, 0); ScriptMouseRest(2); }
  void Click(ShortPoint p) { ScriptMouseClick(p, 2, 0); ScriptMouseRest(40); }
  std::string Spec() {
    Run("var s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15: integer");
    Run("Gridmere.GetSort(area; s1; s2; s3; s4; s5; s6; s7; s8; s9; s10; s11; s12; s13; s14; s15)");
    std::string out;
    for (int i = 1; i <= 4; ++i) out += (i > 1 ? " " : "") + host().Eval("s" + std::to_string(i));
    return out;
  }
  ShortRect dialog_{};
};

TEST_F(GridSortDialog, PromptComesFromTheDialog) {
  const uint8_t* p = Record().sortDialogPrompt;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), p[0]), "Sort by:");
  EXPECT_EQ(dialog_.right - dialog_.left, 320);
}

TEST_F(GridSortDialog, DragInAndOk) {
  ScriptMouseRest(2);
  Drag(ColumnRow(1), LevelRow(0));
  Click(Ok());
  EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 1);
  EXPECT_EQ(Spec(), "2 0 0 0");
  EXPECT_EQ(host().GetLongintArray("counts"), (std::vector<int32_t>{1, 1, 3, 4}));
  EXPECT_EQ(Record().sortedColumn, 1);
}

// Each case starts from the sort order shown (with the dialog starting from it when asked),
// runs its script and ends with OK (or what the script ends with), then reads the answer,
// the sort order and the counts column.
TEST_F(GridSortDialog, ScriptedEditing) {
  struct Case {
    const char* what;
    int option;
    std::vector<int> start;
    std::function<void(GridSortDialog&)> script;
    int answer;
    const char* spec;
  } cases[] = {
      {"double-click appends, the icon flips", 0, {}, [](GridSortDialog& t) {
         ScriptMouseClick(t.ColumnRow(0), 2, 0);
         ScriptMouseRest(4);
         t.Click(t.ColumnRow(0));
         t.Click(t.LevelIcon(0));
         t.Click(t.Ok());
       }, 1, "-1 0 0 0"},
      {"without the option the levels start empty", 0, {2, -1}, [](GridSortDialog& t) {
         t.Drag(t.ColumnRow(0), t.LevelRow(0));
         t.Click(t.Ok());
       }, 1, "1 0 0 0"},
      {"a level dragged out inside the dialog goes", 1, {2, -1}, [](GridSortDialog& t) {
         t.Drag(t.LevelRow(0), t.At(160, 150));
         t.Click(t.Ok());
       }, 1, "-1 0 0 0"},
      {"a level released outside the dialog stays", 1, {2, -1}, [](GridSortDialog& t) {
         t.Drag(t.LevelRow(0), t.At(-40, 150));
         t.Click(t.Ok());
       }, 1, "2 -1 0 0"},
      {"a level moved below the next", 1, {2, -1}, [](GridSortDialog& t) {
         t.Drag(t.LevelRow(0), t.At(200, 38 + 30 + 1));
         t.Click(t.Ok());
       }, 1, "-1 2 0 0"},
      {"a used column and a picture column cannot be added", 1, {2}, [](GridSortDialog& t) {
         t.Drag(t.ColumnRow(1), t.LevelRow(1));
         t.Drag(t.ColumnRow(2), t.LevelRow(1));
         t.Click(t.Ok());
       }, 1, "2 0 0 0"},
      {"Clear leaves OK inactive; Return does nothing, Escape cancels", 1, {2, -1},
       [](GridSortDialog& t) {
         t.Click(t.Clear());
         t.Click(t.Ok());
         ScriptKeyPress(13, 0x24, 0);
         ScriptMouseRest(4);
         ScriptKeyPress(27, 0x35, 0);
       }, 0, "2 -1 0 0"},
      {"Cancel keeps the sort order", 0, {-2}, [](GridSortDialog& t) {
         t.Drag(t.ColumnRow(0), t.LevelRow(0));
         t.Click(t.At(175, 286));
       }, 0, "-2 0 0 0"},
  };
  for (const Case& c : cases) {
    std::string call = "Gridmere.Sort(area";
    for (int i = 0; i < 15; ++i) call += "; " + std::to_string(i < int(c.start.size()) ? c.start[i] : 0);
    Run(call + ")");
    Run("Gridmere.SetSortOptions(area; 0; 1; 0; \"\"; " + std::to_string(c.option) + ")");
    ScriptMouseRest(2);
    c.script(*this);
    EXPECT_EQ(Number("Gridmere.SortDialog(area)"), c.answer) << c.what;
    EXPECT_EQ(Spec(), c.spec) << c.what;
    EXPECT_FALSE(gSeen.called) << c.what;   // the script was enough
    gSeen = Seen{};
    ResetInputScript();
  }
}

// OK over rows that cannot be sorted answers 0 and leaves them.
TEST_F(GridSortDialog, FailedSortAnswersZero) {
  Run("resize(names; 2)");
  ScriptMouseRest(2);
  Drag(ColumnRow(1), LevelRow(0));
  Click(Ok());
  EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 0);
  EXPECT_EQ(host().GetLongintArray("counts"), (std::vector<int32_t>{3, 1, 4, 1}));
  EXPECT_EQ(Record().sortedColumn, -1);
}

// A Command-click in the header opens the dialog when asked; OK sorts and reports -6.
TEST_F(GridSortDialog, CommandClickInTheHeader) {
  Run("Gridmere.SetSortOptions(area; 0; 1; 1; \"\"; 0)");
  host().SetLongint("GRQEvt", 99);
  int v = (Record().headerRect.top + Record().headerRect.bottom) / 2;
  ScriptMouseClick(Global(Record().columnLeft[0] + 10, v), 2, kModCommand);
  ScriptMouseRest(4);
  Drag(ColumnRow(1), LevelRow(0));
  Click(Ok());
  for (int i = 0; i < 400 && InputScriptActive() && !MouseScriptUsedUp(); ++i) {
    form().RunEvents(50);
    host().AdvanceTicks(1);
  }
  form().RunEvents(50);
  EXPECT_EQ(Spec(), "2 0 0 0");
  EXPECT_EQ(host().GetLongintArray("counts"), (std::vector<int32_t>{1, 1, 3, 4}));
  EXPECT_EQ(host().GetLongint("GRQEvt"), -6);
  EXPECT_FALSE(gSeen.called);
}

TEST_F(GridSortDialog, ColumnListScrolls) {
  std::string bind = "Gridmere.SetArrays(area; 1; 15";
  for (int i = 0; i < 15; ++i) bind += "; counts";
  ASSERT_EQ(Number(bind + ")"), 0);
  ASSERT_EQ(Number("Gridmere.InsertArrays(area; 16; 3; names; counts; counts)"), 0);
  Run("Gridmere.SetHeaders(area; 16; 1; \"Sixteen\")");
  ScriptMouseRest(2);
  // The down arrow of the column bar, three times: the first row shown is then the fourth.
  for (int i = 0; i < 3; ++i) Click(At(150 - 7, 263 - 5));
  Drag(ColumnRow(12), LevelRow(0));
  Click(Ok());
  EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 1);
  EXPECT_EQ(Spec(), "16 0 0 0");
  EXPECT_EQ(host().GetTextArray("names"), (std::vector<std::string>{"Apples", "Figs", "Pears", "Plums"}));
}

// Field mode: the host sorts its selection; fields of another table cannot be levels.
TEST_F(GridSortDialog, FieldModeSortsThroughTheHost) {
  Run("Gridmere.RemoveColumns(area; 1; 3)");
  Run("t := newtable(\"Fruit\")\nfName := newfield(t; \"Name\"; \"alpha\"; 10)\n"
      "fCount := newfield(t; \"Count\"; \"longint\")\n"
      "o := newtable(\"Other\")\nfo := newfield(o; \"Code\"; \"longint\")\n"
      "array fruit: text[4]\nfruit[1] := \"Pears\"\nfruit[2] := \"Apples\"\n"
      "fruit[3] := \"Plums\"\nfruit[4] := \"Figs\"\ni := 1\n"
      "while i <= 4\n  newrecord(t)\n  setfield(t; fName; fruit[i])\n  setfield(t; fCount; 5 - i)\n"
      "  saverecord(t)\n  i := i + 1\nend\nn := selectall(t)");
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 2; fName; fCount)"), 0);
  ASSERT_EQ(Number("Gridmere.InsertFields(area; o; 1; 1; fo)"), 0);
  Run("Gridmere.SetHeaders(area; 1; 3; \"Code\"; \"Name\"; \"Count\")");
  Update();
  ScriptMouseRest(2);
  Drag(ColumnRow(0), LevelRow(0));   // the other table's field: refused
  Drag(ColumnRow(1), LevelRow(0));
  Click(Ok());
  EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 1);
  EXPECT_EQ(Spec(), "2 0 0 0");
  Run("firstrecord(t)\nfirst := getfield(t; fName)\nnextrecord(t)\nsecond := getfield(t; fName)");
  EXPECT_EQ(host().GetText("first"), "Apples");
  EXPECT_EQ(host().GetText("second"), "Figs");
  EXPECT_FALSE(gSeen.called);
  // The other table's field alone gives no level: OK stays inactive and the dialog is still
  // open when the script runs out.
  ResetInputScript();
  ScriptMouseRest(2);
  Drag(ColumnRow(0), LevelRow(0));
  Click(Ok());
  EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 0);
  EXPECT_TRUE(gSeen.called);
}

}  // namespace
