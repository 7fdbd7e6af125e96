// The pick-list dialog driven from host code through the real host: keys, clicks, type-ahead,
// selection, header sorting, layout, drawing, settings, and the multi-array sort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mantlet/graphics_png.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "runtime/testkit/testkit.h"

namespace {

// What the dialog looked like when the script ran out while it was open.
struct Seen {
  bool called = false;
  ShortRect content{};
  int16_t rowTop = 0;   // the highlighted row's band, local
  int16_t rowHeight = 0;
  int32_t referenceDiff = -2;  // pixels that differ from the reference image, when one is named
};
Seen gSeen;
std::string gReference;  // a reference image of the dialog's content to compare with

// The chosen row's band, found by its inverted pixels along the list's left edge.
void FindHighlight(DrawingPort port, int16_t* top, int16_t* height) {
  *top = *height = 0;
  int16_t run = 0;
  for (int16_t v = 27; v < 260; ++v) {
    bool black = GetPortPixel(port, 7, v) == 0x000000;
    if (black) {
      ++run;
    } else {
      if (run >= 4) {
        *top = int16_t(v - run);
        *height = run;
        return;
      }
      run = 0;
    }
  }
}

void Capture(const char*) {
  gSeen.called = true;
  WindowRef w = FrontmostWindow();
  GetWindowContentRect(w, &gSeen.content);
  DrawingPort port = GetWindowPort(w);
  FindHighlight(port, &gSeen.rowTop, &gSeen.rowHeight);
  if (!gReference.empty()) {
    ShortRect local;
    GetPortRect(port, &local);
    // PICK_REFERENCE_WRITE=1 makes the image afresh after a deliberate change of the drawing.
    if (getenv("PICK_REFERENCE_WRITE")) SavePortRectAsPng(port, &local, gReference.c_str());
    gSeen.referenceDiff = ComparePortRectWithPng(port, &local, gReference.c_str());
  }
  if (getenv("PICK_SNAPSHOT")) SavePortAsPng(DevicePort(MainGraphicsDevice()), getenv("PICK_SNAPSHOT"));
}

struct PickList : ::testing::Test {
  void SetUp() override {
    ResetInputScript();
    gSeen = Seen{};
    // As the ostra program does: a loop that finds the script used up is cancelled, and the
    // handler sees the dialog while it is still open.
    SetScriptExhaustedCancels(true);
    SetScriptExhaustedHandler(&Capture);
  }
  void TearDown() override {
    SetScriptExhaustedHandler(nullptr);
    SetScriptExhaustedCancels(false);
    CloseAllWindows();
    ResetInputScript();
  }
};

// Four people; the dialog sorts by the name column when it opens: alice, Bob, Carol, Dave.
const char* kPeople = R"(
array names: text[4]
array ages: longint[4]
array heights: real[4]
names[1] := "Carol"
names[2] := "alice"
names[3] := "Bob"
names[4] := "Dave"
ages[1] := 31
ages[2] := 27
ages[3] := 45
ages[4] := 19
heights[1] := 1.62
heights[2] := 1.75
heights[3] := 1.80
heights[4] := 1.68
Scrollery.SetColumnTitles("Name"; "Age"; "Height")
)";

// Where the rows of the people's dialog lie: opened once with nothing scripted, it shows its
// chosen row highlighted before the used-up script cancels it.
struct Layout {
  ShortRect content;
  int16_t listTop;
  int16_t rowHeight;
};
Layout PeopleLayout() {
  static Layout layout{};
  if (layout.rowHeight) return layout;
  testkit::TestHost host({"Scrollery"});
  gSeen = Seen{};
  // Row 2 is chosen, so its band stands clear of the header's frame.
  EXPECT_EQ(host.Run(std::string(kPeople) + "Scrollery.SetInitialRow(2)\nrestinput(2)\n"
                                            "row := Scrollery.PickList(names; ages; heights)\n"),
            "");
  EXPECT_TRUE(gSeen.called);
  layout = Layout{gSeen.content, int16_t(gSeen.rowTop - gSeen.rowHeight), gSeen.rowHeight};
  gSeen = Seen{};
  return layout;
}

std::string RowPoint(int row, int16_t h = 40) {
  Layout l = PeopleLayout();
  return std::to_string(l.content.left + h) + "; " +
         std::to_string(l.content.top + l.listTop + l.rowHeight * row + l.rowHeight / 2);
}

TEST_F(PickList, KeysChooseAndCloseTheDialog) {
  struct Case {
    const char* setup;
    const char* input;
    int row;
    int button;
    const char* name;
  } cases[] = {
      {"", "presskey(\"return\")", 1, 1, "alice"},
      {"", "presskey(\"enter\")", 1, 1, "alice"},
      {"", "presskey(\"tab\")", 0, 2, ""},
      {"", "presskey(\"escape\")", 0, 2, ""},
      {"", "presskey(\".\"; \"command\")", 0, 2, ""},
      {"", "presskey(\"down\")\npresskey(\"down\")\npresskey(\"return\")", 3, 1, "Carol"},
      {"", "presskey(\"up\")\npresskey(\"return\")", 1, 1, "alice"},
      {"", "presskey(\"down\"; \"option\")\npresskey(\"return\")", 4, 1, "Dave"},
      {"", "typetext(\"ca\")\npresskey(\"return\")", 3, 1, "Carol"},
      {"", "typetext(\"d\")\npresskey(\"return\")", 4, 1, "Dave"},
      {"Scrollery.SetInitialRow(2)", "presskey(\"return\")", 2, 1, "Bob"},
      {"Scrollery.SetButtons(\"Take\"; \"Leave\"; \"Pick one\"; \"Quit\"; \"Q\")",
       "presskey(\"q\"; \"command\")", 1, 3, "alice"},
      // A Cancel titled "-" is hidden and its keys do nothing.
      {"Scrollery.SetButtons(\"OK\"; \"-\")", "presskey(\"escape\")\npresskey(\"return\")", 1, 1,
       "alice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    testkit::TestHost host({"Scrollery"});
    ASSERT_EQ(host.Problems(), "");
    std::string script = std::string(kPeople) + c.setup + "\n" + c.input + R"(
row := Scrollery.PickList(names; ages; heights)
button := Scrollery.ClosingButton()
)";
    ASSERT_EQ(host.Run(script), "");
    EXPECT_EQ(host.GetInteger("row"), c.row);
    EXPECT_EQ(host.GetInteger("button"), c.button);
    if (c.row > 0) {
      EXPECT_EQ(host.Eval("names[row]"), c.name);
    }
    // The rows moved together when the dialog sorted them.
    EXPECT_EQ(host.GetLongintArray("ages"), (std::vector<int32_t>{27, 45, 31, 19}));
  }
}

TEST_F(PickList, ClicksSelectAndADoubleClickChooses) {
  std::string row1 = RowPoint(1), row2 = RowPoint(2);
  testkit::TestHost host({"Scrollery"});
  std::string script = std::string(kPeople) + "doubleclick(" + row2 + R"()
row := Scrollery.PickList(names; ages; heights)
)";
  ASSERT_EQ(host.Run(script), "");
  EXPECT_EQ(host.GetInteger("row"), 3);
  EXPECT_EQ(host.Eval("names[row]"), "Carol");
  EXPECT_EQ(std::stoi(host.Eval("Scrollery.ClosingButton")), 1);

  // A single click selects; OK then takes that row.
  std::string again = std::string(kPeople) + "click(" + row1 + ")\nrestinput(40)\n" +
                      "presskey(\"return\")\nrow := Scrollery.PickList(names; ages; heights)\n";
  ASSERT_EQ(host.Run(again), "");
  EXPECT_EQ(host.GetInteger("row"), 2);
  EXPECT_EQ(host.Eval("names[row]"), "Bob");
}

TEST_F(PickList, HeaderClicksSortByTheirColumn) {
  Layout l = PeopleLayout();
  // The age column's header: the name column is narrower than 100 pixels from the list's left.
  std::string header = std::to_string(l.content.left + 6 + 100) + "; " + std::to_string(l.content.top + 27 + 4);
  struct Case {
    const char* modifiers;
    const char* first;
  } cases[] = {{"0", "Dave"}, {"\"option\"", "Bob"}};
  for (const Case& c : cases) {
    testkit::TestHost host({"Scrollery"});
    std::string script = std::string(kPeople) + "click(" + header + "; " + c.modifiers + R"()
restinput(40)
presskey("return")
row := Scrollery.PickList(names; ages; heights)
)";
    ASSERT_EQ(host.Run(script), "");
    EXPECT_EQ(host.GetInteger("row"), 1) << c.modifiers;
    EXPECT_EQ(host.Eval("names[1]"), c.first) << c.modifiers;
  }
}

TEST_F(PickList, MultipleSelection) {
  struct Case {
    const char* setup;
    const char* input;
    std::vector<int16_t> selected;
    int button;
  } cases[] = {
      // The preselection picks rows 2 and 4; OK keeps them.
      {"Scrollery.SetPreselection(pre)", "presskey(\"return\")", {2, 4}, 1},
      // Values outside 1..rows are ignored; with none left row 1 alone is chosen, not selected.
      {"pre{1} := 0\npre{2} := 9\nScrollery.SetPreselection(pre)", "presskey(\"return\")", {}, 2},
      // Without a preselection row 1 is selected.
      {"", "presskey(\"return\")", {1}, 1},
      // Cancel clears every bit.
      {"Scrollery.SetPreselection(pre)", "presskey(\"escape\")", {}, 2},
      // Command-click adds a row; Shift-click extends from the anchor.
      {"", "click(ROW3; \"command\")\nrestinput(40)\npresskey(\"return\")", {1, 3}, 1},
      {"", "click(ROW3; \"shift\")\nrestinput(40)\npresskey(\"return\")", {1, 2, 3}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string input = c.input;
    for (size_t at; (at = input.find("ROW3")) != std::string::npos;) input.replace(at, 4, RowPoint(2));
    testkit::TestHost host({"Scrollery"});
    std::string setup = c.setup;
    for (size_t at; (at = setup.find('{')) != std::string::npos;) setup[at] = '[';
    for (size_t at; (at = setup.find('}')) != std::string::npos;) setup[at] = ']';
    std::string script = std::string(kPeople) + R"(
array pre: integer[2]
pre[1] := 2
pre[2] := 4
array chosen: integer[0]
Scrollery.SetOptions(1)
)" + setup + "\n" + input + R"(
row := Scrollery.PickList(names; ages; heights)
ok := Scrollery.SelectedRows(chosen)
)";
    ASSERT_EQ(host.Run(script), "");
    EXPECT_EQ(host.GetIntegerArray("chosen"), c.selected);
    EXPECT_EQ(std::stoi(host.Eval("Scrollery.ClosingButton")), c.button);
  }
}

TEST_F(PickList, OkWaitsForASelection) {
  std::string row0 = RowPoint(0);
  testkit::TestHost host({"Scrollery"});
  // Command-click takes the only selected row away; Return then does nothing, Escape cancels.
  std::string script = std::string(kPeople) + "Scrollery.SetOptions(1)\nclick(" + row0 +
                       "; \"command\")\nrestinput(40)\npresskey(\"return\")\n"
                       "presskey(\"escape\")\nrow := Scrollery.PickList(names; ages; heights)\n";
  ASSERT_EQ(host.Run(script), "");
  EXPECT_EQ(host.GetInteger("row"), 0);
  EXPECT_EQ(std::stoi(host.Eval("Scrollery.ClosingButton")), 2);
}

TEST_F(PickList, DialogSizes) {
  struct Case {
    const char* setup;
    int columns;
    int16_t width;
    int16_t height;
  } cases[] = {
      {"", 6, 490, 262},
      {"", 2, 298, 262},
      {"", 1, 250, 262},
      {"Scrollery.SetDialogSize(100; 100)", 2, 250, 175},
      {"Scrollery.SetDialogSize(300; 400)", 2, 400, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    gSeen = Seen{};
    testkit::TestHost host({"Scrollery"});
    std::string arrays = "array a: longint[3]\n";
    std::string call = "row := Scrollery.PickList(a";
    for (int i = 1; i < c.columns; ++i) call += "; a";
    ASSERT_EQ(host.Run(arrays + c.setup + "\nrestinput(2)\n" + call + ")\n"), "");
    ASSERT_TRUE(gSeen.called);
    EXPECT_EQ(gSeen.content.right - gSeen.content.left, c.width);
    EXPECT_EQ(gSeen.content.bottom - gSeen.content.top, c.height);
    EXPECT_EQ(host.GetInteger("row"), 0);  // the used-up script cancels
    EXPECT_EQ(std::stoi(host.Eval("Scrollery.ClosingButton")), 2);
  }
}

TEST_F(PickList, TheChosenRowIsHighlighted) {
  Layout l = PeopleLayout();
  EXPECT_GT(l.rowHeight, 8);
  // With row 4 chosen the band lies three rows below the first.
  testkit::TestHost host({"Scrollery"});
  ASSERT_EQ(host.Run(std::string(kPeople) + "Scrollery.SetInitialRow(4)\nrestinput(2)\n"
                                            "row := Scrollery.PickList(names; ages; heights)\n"),
            "");
  ASSERT_TRUE(gSeen.called);
  EXPECT_EQ(gSeen.rowTop, l.listTop + 3 * l.rowHeight);
  EXPECT_EQ(gSeen.rowHeight, l.rowHeight);
}

TEST_F(PickList, WidthsComeBackAndSettingsLastOneDialog) {
  testkit::TestHost host({"Scrollery"});
  std::string script = std::string(kPeople) + R"(
Scrollery.SetColumnWidths(80; 60; 70)
presskey("return")
row := Scrollery.PickList(names; ages; heights)
var w1: integer
var w2: integer
var w3: integer
Scrollery.FinalWidths(w1; w2; w3)
presskey("return")
row := Scrollery.PickList(names; ages; heights)
var v1: integer
var v2: integer
var v3: integer
Scrollery.FinalWidths(v1; v2; v3)
)";
  ASSERT_EQ(host.Run(script), "");
  EXPECT_EQ(host.GetInteger("w1"), 80);
  EXPECT_EQ(host.GetInteger("w2"), 60);
  EXPECT_EQ(host.GetInteger("w3"), 70);
  // The second dialog measured its columns itself.
  EXPECT_NE(host.GetInteger("v2"), 60);
  EXPECT_GT(host.GetInteger("v1"), 10);
}

TEST_F(PickList, WhatOpensNoDialog) {
  testkit::TestHost host({"Scrollery"});
  struct Case {
    const char* script;
  } cases[] = {
      {"array a: longint[0]\nrow := Scrollery.PickList(a)"},
      {"array a: longint[32768]\nrow := Scrollery.PickList(a)"},
      {"a := 5\nrow := Scrollery.PickList(a)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    gSeen = Seen{};
    ASSERT_EQ(host.Run(c.script), "");
    EXPECT_EQ(host.GetInteger("row"), 0);
    EXPECT_FALSE(gSeen.called);
    EXPECT_EQ(WindowCount(), 0);
  }
  // A column whose count differs ends the columns; the dialog shows those before it.
  ASSERT_EQ(host.Run("array a: longint[3]\narray b: longint[2]\npresskey(\"return\")\n"
                     "row := Scrollery.PickList(a; b)"),
            "");
  EXPECT_EQ(host.GetInteger("row"), 1);
}

TEST_F(PickList, CountingAndSelectedRowArrays) {
  testkit::TestHost host({"Scrollery"});
  ASSERT_EQ(host.Run("array n: integer[0]\nok := Scrollery.CountingArray(n; 4)\n"
                     "array t: text[0]\nok2 := Scrollery.CountingArray(t; 4)\n"
                     "array s: integer[3]\nok3 := Scrollery.SelectedRows(s)"),
            "");
  EXPECT_EQ(host.GetIntegerArray("n"), (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(host.GetInteger("ok"), 1);
  EXPECT_EQ(host.GetInteger("ok2"), 1);
  EXPECT_EQ(host.GetTextArray("t").size(), 0u);
  // No multiple-selection dialog has run: no rows.
  EXPECT_EQ(host.GetIntegerArray("s"), (std::vector<int16_t>{}));
}

// The multi-array sort.
const char* kSortArrays = R"(
array k: longint[5]
array f: text[5]
array g: real[5]
k[1] := 3
k[2] := 1
k[3] := 2
k[4] := 1
k[5] := 3
f[1] := "c"
f[2] := "a"
f[3] := "b"
f[4] := "a2"
f[5] := "c2"
g[1] := 30
g[2] := 10
g[3] := 20
g[4] := 11
g[5] := 31
array short: longint[4]
array pics: picture[5]
)";

TEST_F(PickList, SortArraysKeepsRowsTogether) {
  struct Case {
    const char* call;
    int result;
    std::vector<int32_t> keys;
    std::vector<double> follow;
  } cases[] = {
      // Ascending by k; the others follow.
      {"Scrollery.SortArrays(k; \">\"; f; \"=\"; g; \"=\")", 1, {1, 1, 2, 3, 3}, {}},
      // Descending.
      {"Scrollery.SortArrays(k; \"<\"; f; \"=\"; g; \"=\")", 1, {3, 3, 2, 1, 1}, {}},
      // Two levels: k ascending, then g descending.
      {"Scrollery.SortArrays(k; \">\"; g; \"<\"; f; \"=\")", 1, {1, 1, 2, 3, 3},
       {11, 10, 20, 31, 30}},
      // A keyed array after a follower only follows.
      {"Scrollery.SortArrays(k; \">\"; f; \"=\"; g; \"<\")", 1, {1, 1, 2, 3, 3}, {}},
      // Arrays that cannot be used: nothing moves.
      {"Scrollery.SortArrays(k; \">\"; short; \"=\")", 0, {3, 1, 2, 1, 3}, {30, 10, 20, 11, 31}},
      {"Scrollery.SortArrays(pics; \">\"; k; \"=\")", 0, {3, 1, 2, 1, 3}, {30, 10, 20, 11, 31}},
      {"Scrollery.SortArrays(k; \">\"; g; \"?\")", 0, {3, 1, 2, 1, 3}, {30, 10, 20, 11, 31}},
      // Pictures follow the rows.
      {"Scrollery.SortArrays(k; \">\"; pics; \"=\"; g; \"=\"; f; \"=\")", 1, {1, 1, 2, 3, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    testkit::TestHost host({"Scrollery"});
    ASSERT_EQ(host.Run(std::string(kSortArrays) + "r := " + c.call), "");
    EXPECT_EQ(host.GetInteger("r"), c.result);
    EXPECT_EQ(host.GetLongintArray("k"), c.keys);
    if (!c.follow.empty()) EXPECT_EQ(host.GetRealArray("g"), c.follow);
    // Whatever happened, each row still holds its own values.
    std::vector<int32_t> k = host.GetLongintArray("k");
    std::vector<double> g = host.GetRealArray("g");
    std::vector<std::string> f = host.GetTextArray("f");
    for (size_t i = 0; i < k.size(); ++i) {
      EXPECT_EQ(int(g[i]) / 10, k[i]) << i;
      EXPECT_EQ(f[i][0] - 'a' + 1, k[i]) << i;
    }
  }
}

TEST_F(PickList, SortArraysContinuesOverTwoCalls) {
  testkit::TestHost host({"Scrollery"});
  std::string pad;
  for (int i = 0; i < 7; ++i) pad += "; d; \"\"";
  std::string script = std::string(kSortArrays) + "array d: longint[5]\n" +
                       "r1 := Scrollery.SortArrays(k; \"<\"; f; \"=\"; g; \"=\"" + pad + "; \"*\")\n" +
                       "before := k[1]\n" + "r2 := Scrollery.SortArrays(d; \"\")\n";
  ASSERT_EQ(host.Run(script), "");
  EXPECT_EQ(host.GetInteger("r1"), 1);
  EXPECT_EQ(host.GetLongint("before"), 3);  // the first call only waited
  EXPECT_EQ(host.GetInteger("r2"), 1);
  EXPECT_EQ(host.GetLongintArray("k"), (std::vector<int32_t>{3, 3, 2, 1, 1}));

  // An array freed between the calls is refused, not read.
  script = std::string(kSortArrays) + "array d: longint[5]\n" +
           "r1 := Scrollery.SortArrays(k; \">\"; g; \"=\"" + pad + "; d; \"\"; \"*\")\n" +
           "array g: real[0]\nr2 := Scrollery.SortArrays(d; \"\")\n";
  ASSERT_EQ(host.Run(script), "");
  EXPECT_EQ(host.GetInteger("r2"), 0);
  EXPECT_EQ(host.GetLongintArray("k"), (std::vector<int32_t>{3, 1, 2, 1, 3}));
}

}  // namespace

namespace {

TEST_F(PickList, TheExampleChoosesByDoubleClickAndSorts) {
  testkit::TestHost host({"Scrollery"});
  ASSERT_EQ(host.RunFile(testkit::SourcePath("examples/pick.ost")), "");
  EXPECT_EQ(host.Output(),
            "chosen row: 3 (Carol, Lyon, 31)\n"
            "closing button: 1\n"
            "Lyon 45 Bob\nLyon 31 Carol\nLyon 19 Dave\nOslo 38 Erin\nOslo 27 alice\n");
}

}  // namespace

namespace {

// Forty numbered rows: more than the list shows.
const char* kManyRows = R"(
array n: longint[40]
array label: text[40]
i := 1
while i <= 40
  n[i] := i
  label[i] := "row " & i
  i := i + 1
end
Scrollery.SetColumnTitles("Number"; "Label")
Scrollery.SetOptions(0; 1; 1; 1; 1; 0; 0)
)";

TEST_F(PickList, ScrollingByKeysAndBar) {
  Layout l = PeopleLayout();  // the same fonts, so the same rows
  // Two columns: 298 wide, centred.
  int16_t left = (1024 - 298) / 2, top = (768 - 262 - 20) / 2 + 20;
  int16_t barH = int16_t(left + 298 - 6 - 15 + 7);
  // The down arrow: the bar's bottom end, just below the last visible row.
  int16_t visible = int16_t((262 - 40 - l.listTop - 15) / l.rowHeight);
  int16_t arrowV = int16_t(top + l.listTop + visible * l.rowHeight - 6);
  struct Case {
    std::string input;
    int row;
  } cases[] = {
      // Keys move the chosen row past the last visible one; the list follows.
      {"i := 1\nwhile i <= 20\npresskey(\"down\")\ni := i + 1\nend\npresskey(\"return\")", 21},
      // Two clicks on the bar's down arrow scroll two rows; a click on the first visible row
      // then takes row 3.
      {"click(" + std::to_string(barH) + "; " + std::to_string(arrowV) + ")\nrestinput(40)\n" +
           "click(" + std::to_string(barH) + "; " + std::to_string(arrowV) + ")\nrestinput(40)\n" +
           "click(" + std::to_string(left + 30) + "; " +
           std::to_string(top + l.listTop + l.rowHeight / 2) + ")\nrestinput(40)\npresskey(\"return\")",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    testkit::TestHost host({"Scrollery"});
    ASSERT_EQ(host.Run(std::string(kManyRows) + c.input + "\nrow := Scrollery.PickList(n; label)\n"), "");
    EXPECT_EQ(host.GetInteger("row"), c.row);
  }
}

TEST_F(PickList, DraggingAColumnEdgeResizesIt) {
  PeopleLayout();
  int16_t left = (1024 - 298) / 2, top = (768 - 262 - 20) / 2 + 20;
  testkit::TestHost host({"Scrollery"});
  // The first column is 100 wide from the list's left edge at 6: its right edge is at 106.
  std::string edge = std::to_string(left + 106) + "; " + std::to_string(top + 30);
  std::string to = std::to_string(left + 146) + "; " + std::to_string(top + 30);
  std::string far = std::to_string(left + 146) + "; " + std::to_string(top + 120 + 200);
  std::string script = std::string(kManyRows) + "Scrollery.SetColumnWidths(100; 80)\n" +
                       "drag(" + edge + "; " + to + ")\nrestinput(20)\npresskey(\"return\")\n" +
                       "row := Scrollery.PickList(n; label)\nvar w1, w2: integer\n" +
                       "Scrollery.FinalWidths(w1; w2)\n";
  ASSERT_EQ(host.Run(script), "");
  EXPECT_EQ(host.GetInteger("w1"), 140);
  EXPECT_EQ(host.GetInteger("w2"), 80);
  // Released far outside the band: the width stays.
  script = std::string(kManyRows) + "Scrollery.SetColumnWidths(100; 80)\n" + "drag(" + edge + "; " +
           far + ")\nrestinput(20)\npresskey(\"return\")\n" +
           "row := Scrollery.PickList(n; label)\nvar w1, w2: integer\nScrollery.FinalWidths(w1; w2)\n";
  ASSERT_EQ(host.Run(script), "");
  EXPECT_EQ(host.GetInteger("w1"), 100);
}

}  // namespace

namespace {

TEST_F(PickList, BooleanLabelsSizeTheirColumn) {
  // The column measures itself by the longer of its two labels.
  struct Case {
    const char* format;
    const char* longer;  // a format whose labels are as wide as the case's
  } cases[] = {
      {"Yes;No", "Yes;No"},
      {"Absolutely;Never", "Absolutely;x"},
      {"Yes", "True;False"},           // no ';': True and False
      {"Yes;", "True;False"},          // nothing after the ';': the same
      {"up;down;sideways", "x;sideways"},  // split at the last ';': "up;down" and "sideways"
  };
  auto width = [](const std::string& format) {
    testkit::TestHost host({"Scrollery"});
    EXPECT_EQ(host.Run("array k: longint[2]\narray b: boolean[2]\nScrollery.SetColumnTitles(\"K\"; \"B\")\n"
                       "Scrollery.SetColumnFormat(2; \"" + format + "\")\npresskey(\"return\")\n"
                       "row := Scrollery.PickList(k; b)\nvar w1, w2: integer\n"
                       "Scrollery.FinalWidths(w1; w2)\n"),
              "");
    return host.GetInteger("w2");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(width(c.format), width(c.longer));
  }
  EXPECT_GT(width("Absolutely;Never"), width("Yes;No"));
  EXPECT_GT(width("up;down;sideways"), width("up;x"));
}

}  // namespace

namespace {

TEST_F(PickList, TheDialogLooksAsBefore) {
  testkit::TestHost host({"Scrollery"});
  gReference = testkit::SourcePath("plugins/scrollery/tests/reference/people.png");
  std::string script = std::string(kPeople) + R"(
Scrollery.SetButtons("Take"; "Leave"; "Pick a person")
Scrollery.SetGridLines("Gray"; ""; 0; "Dotted"; ""; 0)
Scrollery.SetColumnFormat(3; "0.0")
restinput(2)
row := Scrollery.PickList(names; ages; heights)
)";
  ASSERT_EQ(host.Run(script), "");
  gReference.clear();
  ASSERT_TRUE(gSeen.called);
  EXPECT_EQ(gSeen.referenceDiff, 0);
}

}  // namespace

namespace {

TEST_F(PickList, SettingsHoldWhenBlocksMove) {
  // Every resize moves every unlocked block: the settings and the arrays must be found anew.
  SetMoveBlocksOnResize(true);
  testkit::TestHost host({"Scrollery"});
  std::string script = std::string(kPeople) + R"(
array pre: integer[2]
pre[1] := 2
pre[2] := 3
array chosen: integer[0]
Scrollery.SetOptions(1)
Scrollery.SetPreselection(pre)
resize(pre; 0)
presskey("return")
row := Scrollery.PickList(names; ages; heights)
ok := Scrollery.SelectedRows(chosen)
)";
  EXPECT_EQ(host.Run(script), "");
  SetMoveBlocksOnResize(false);
  EXPECT_EQ(host.GetIntegerArray("chosen"), (std::vector<int16_t>{2, 3}));
  EXPECT_EQ(host.GetInteger("row"), 2);
}

}  // namespace
