// The command table through host code: binding arrays with its result codes, column ranges,
// row counts, selection and scroll queries, and the check of the area handle.
#include <cstring>

#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

using GridCommands = GridTest;

TEST_F(GridCommands, BindingAnswersItsCodes) {
  host().SetTextArray("names", {"a", "b", "c"});
  host().SetLongintArray("three", {1, 2, 3});
  host().SetLongintArray("two", {1, 2});
  host().SetRealArray("reals", {1.5, 2.5, 3.5});
  host().SetLongint("scalar", 7);
  // The second array has another count: the first is bound, the scan stops with 3.
  EXPECT_EQ(Number("Gridmere.SetArrays(area; 1; 3; names; two; three)"), 3);
  EXPECT_EQ(Record().columnCount, 1);
  EXPECT_EQ(Record().rowCount, 3);
  struct Case { const char* call; int code; int columns; } cases[] = {
      {"Gridmere.SetArraysByName(area; 2; 1; \"nothing here\")", 1, 1},
      {"Gridmere.SetArraysByName(area; 2; 1; \"scalar\")", 2, 1},
      {"Gridmere.SetArraysByName(area; 2; 1; \"two\")", 3, 1},
      {"Gridmere.SetArraysByName(area; 2; 2; \"three\"; \"reals\")", 0, 3},
      {"Gridmere.InsertArrays(area; 1; 1; three)", 0, 4},
      {"Gridmere.SetArrays(area; 9; 1; names)", 0, 5},   // a position past the end appends
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Number(c.call), c.code) << c.call;
    EXPECT_EQ(Record().columnCount, c.columns) << c.call;
  }
  // Reals are 8-byte doubles in this host.
  EXPECT_EQ(Record().arrayInfo[3].type, kListDouble);
  EXPECT_EQ(Record().arrayInfo[0].type, kListLongint);
  EXPECT_EQ(Column(2).arrayName[0], 5);
  EXPECT_EQ(Column(0).arrayName[0], 0);
  // Inserted columns get their letters; replaced ones keep their settings.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Column(0).headerText + 1), 1), "A");
}

TEST_F(GridCommands, BindingStopsAt255Columns) {
  host().SetLongintArray("a", {1, 2});
  std::string fifteen = "Gridmere.InsertArrays(area; 1; 15; a; a; a; a; a; a; a; a; a; a; a; a; a; a; a)";
  for (int i = 0; i < 17; ++i) ASSERT_EQ(Number(fifteen), 0);
  EXPECT_EQ(Record().columnCount, 255);
  EXPECT_EQ(Number("Gridmere.InsertArrays(area; 1; 1; a)"), 4);
  EXPECT_EQ(Number("Gridmere.SetArrays(area; 255; 2; a; a)"), 4);
  EXPECT_EQ(Record().columnCount, 255);
  Update();
  // The right edge of column 254 is kept in entry 255.
  EXPECT_EQ(Record().columnLeft[255], Record().columnLeft[254] + Column(254).width);
}

TEST_F(GridCommands, MemoryShortBindsNothing) {
  host().SetLongintArray("a", {1, 2});
  SetMemoryFailureAfter(1);
  EXPECT_EQ(Number("Gridmere.SetArrays(area; 1; 1; a)"), 5);
  SetMemoryFailureAfter(0);
  EXPECT_EQ(Record().columnCount, 0);
  EXPECT_EQ(Number("Gridmere.SetArrays(area; 1; 1; a)"), 0);
}

TEST_F(GridCommands, RowsOfTwoDimensionalArraysByName) {
  Run("array grid: longint[3, 4]");
  EXPECT_EQ(Number("Gridmere.SetArraysByName(area; 1; 1; \"grid{2}\")"), 0);
  EXPECT_EQ(Record().rowCount, 4);
  EXPECT_EQ(Number("Gridmere.SetArraysByName(area; 2; 1; \"grid{0}\")"), 1);
  EXPECT_EQ(Number("Gridmere.SetArraysByName(area; 2; 1; \"grid{9}\")"), 1);
}

TEST_F(GridCommands, RowCountFollowsTheArrays) {
  BindSample(5);
  Update();
  Run("Gridmere.SetRowCount(area; 3)");
  EXPECT_EQ(Record().rowCount, 3);
  Run("Gridmere.SetRowCount(area; 50)");
  EXPECT_EQ(Record().rowCount, 5);
  Run("Gridmere.SetRowCount(area; -7)");
  EXPECT_EQ(Record().rowCount, 0);
  // Arrays bound by reference count their data; grown arrays show more rows.
  Run("resize(names; 8)");
  Run("resize(counts; 9)");
  Run("Gridmere.SetRowCount(area; -2)");
  EXPECT_EQ(Record().rowCount, 8);
  EXPECT_EQ(Record().relayoutPending, 1);
}

TEST_F(GridCommands, LongArraysShowAtMost32767Rows) {
  Run("array big: longint[40000]");
  EXPECT_EQ(Number("Gridmere.SetArrays(area; 1; 1; big)"), 0);
  EXPECT_EQ(Record().rowCount, 32767);
  Run("Gridmere.SetRowCount(area; -2)");
  EXPECT_EQ(Record().rowCount, 32767);
  Update();
  EXPECT_GE(Record().visibleRowCount, 1);
  EXPECT_EQ(Record().verticalBarMax, 32767 - Record().visibleRowCount);
  Run("Gridmere.SetScroll(area; 32767; 0)");
  EXPECT_EQ(Record().firstVisibleRow, Record().verticalBarMax);
  EXPECT_GT(Record().firstVisibleRow, 32000);
  Update();
}

TEST_F(GridCommands, ColumnRangesAndQueries) {
  host().SetLongintArray("a", {1, 2});
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(Number("Gridmere.InsertArrays(area; 1; 15; a; a; a; a; a; a; a; a; a; a; a; a; a; a; a)"), 0);
  // A count of 20 sets 15 widths; a first column of 0 starts at the first.
  Run("Gridmere.SetColumnWidths(area; 0; 20; 31; 32; 33; 34; 35; 36; 37; 38; 39; 40; 41; 42; 43; 44; 45)");
  EXPECT_EQ(Column(0).presetWidth, 31);
  EXPECT_EQ(Column(14).presetWidth, 45);
  EXPECT_EQ(Column(15).presetWidth, 0);
  Update();
  Run("var w1, w2: integer");
  Run("Gridmere.GetColumnWidths(area; 2; 2; w1; w2)");
  EXPECT_EQ(host().GetInteger("w1"), 32);
  EXPECT_EQ(host().GetInteger("w2"), 33);
  // Format for every column (p2 = 0), hidden ones included.
  Run("Gridmere.SetColumnOptions(area; 1; 0; 1; 2; 0; 0; 0)");
  EXPECT_EQ(Record().columnCount, 28);
  Run("Gridmere.SetColumnFormat(area; 0; \"0.0\"; 3; 2; 1; 0)");
  EXPECT_EQ(Column(29).format[0], 3);
  EXPECT_EQ(Column(29).listAlign, 3);
  Run("Gridmere.SetColumnFormat(area; 99; \"##\"; 1; 1; 1; 0)");
  EXPECT_EQ(Column(29).format[0], 2);
  EXPECT_EQ(Column(28).format[0], 3);
  Run("Gridmere.SetLockedColumns(area; 2)");
  EXPECT_EQ(Number("Gridmere.LockedColumns(area)"), 2);
  Run("Gridmere.SetLockedColumns(area; -3)");
  EXPECT_EQ(Number("Gridmere.LockedColumns(area)"), 0);
  Run("Gridmere.RemoveColumns(area; 1; 20)");
  EXPECT_EQ(Record().columnCount, 8);
  Run("Gridmere.SetHeaders(area; 1; 1; \"" + std::string(100, 'h') + "\")");
  EXPECT_EQ(Column(0).headerText[0], 81);
}

TEST_F(GridCommands, SelectedRowAnswersThePendingRow) {
  BindSample(5);
  Update();
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 1);
  Run("Gridmere.SelectRow(area; 4)");
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 4);
  Run("Gridmere.SetRowCount(area; -2)");   // a relayout is owed: the row waits for it
  Run("Gridmere.SelectRow(area; 2)");
  EXPECT_EQ(Record().pendingRow, 1);
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 2);
  Update();
  EXPECT_EQ(Record().currentRow, 1);
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 2);
  Run("Gridmere.SetRowCount(area; 0)");
  Update();
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 0);
  EXPECT_EQ(Number("Gridmere.ClickedColumn(area)"), 0);
  Run("var top, left: integer");
  Run("Gridmere.GetScroll(area; top; left)");
  EXPECT_EQ(host().GetInteger("top"), 1);
  EXPECT_EQ(host().GetInteger("left"), 1);
}

TEST_F(GridCommands, OptionCommands) {
  BindSample(3);
  Run("Gridmere.SetAreaOptions(area; 1; 2; \"!\"; 1)");
  EXPECT_EQ(Record().headersHidden, 1);
  EXPECT_EQ(Record().focusFrame, 2);
  EXPECT_EQ(Record().eventKey, '!');
  Run("Gridmere.SetAreaOptions(area; 0; 0; \"\"; 0)");
  EXPECT_EQ(Record().eventKey, '!');
  Run("Gridmere.SetExportOptions(area; 1; \",\"; \"\"; \"\\\"\")");
  EXPECT_EQ(Record().fieldDelimiter, ',');
  EXPECT_EQ(Record().recordDelimiter, 13);
  EXPECT_EQ(Record().quoteCharacter, '"');
  Run("Gridmere.SetExportOptions(area; 1; \"\"; \"\"; \"\")");
  EXPECT_EQ(Record().fieldDelimiter, ',');
  EXPECT_EQ(Record().quoteCharacter, 0);
  Run("Gridmere.SetLineCounts(area; 2; -1; 0; 4; 3; 5)");
  EXPECT_EQ(Record().headerLines, 2);
  EXPECT_EQ(Record().headerExtra, 2);
  EXPECT_EQ(Record().listLines, 1);
  EXPECT_EQ(Record().listExtra, 4);
  Run("Gridmere.SetGrowBox(area; 1; 400; 300; 200; 100)");
  EXPECT_EQ(Record().minWidth, 200);
  EXPECT_EQ(Record().maxWidth, 400);
  EXPECT_EQ(Record().minHeight, 100);
  Run("Gridmere.SetCellMode(area; 2; 0; 9)");
  EXPECT_EQ(Record().cellAttributeStep, 50);
  EXPECT_NE(Record().cellSelection, 0u);
  // Colours by name from the plug-in's list, by index from the front window's palette, and
  // a name it does not know with index 0 leaves the colour alone.
  Run("Gridmere.SetBackgrounds(area; \"red\"; 0; \"no such colour\"; 0; \"\"; 0)");
  EXPECT_GT(Record().headerBackground.red, 0xC000);
  EXPECT_LT(Record().headerBackground.green, 0x2000);
  EXPECT_EQ(Record().listBackground.red, 0xFFFF);
  Run("Gridmere.SetTextColours(area; 0; \"blue\"; 0; \"\"; 0; \"gray\"; 0)");
  EXPECT_GT(Column(1).headerColour.blue, 0xC000);
  EXPECT_EQ(Column(1).footerColour.red, 0x8000);
  // A pattern it does not know switches the lines off.
  Run("Gridmere.SetGridLines(area; \"dotted\"; \"\"; 0; \"plaid\"; \"\"; 0)");
  EXPECT_EQ(Record().columnLines, 1);
  EXPECT_EQ(Record().rowLines, 0);
  Run("Gridmere.SetFocusMethods(area; \"" + std::string(40, 'm') + "\"; \"Out\")");
  EXPECT_EQ(Record().focusInMethod[0], 31);
  // A font it does not know keeps the font, but size and style are set.
  int16_t font = Column(0).listFont;
  Run("Gridmere.SetListFont(area; 1; \"No Such Font\"; 14; 2)");
  EXPECT_EQ(Column(0).listFont, font);
  EXPECT_EQ(Column(0).listSize, 14);
  EXPECT_EQ(Column(0).listStyle, 2);
  Run("Gridmere.SetHeaderFont(area; 2; \"New York\"; 0; 0)");
  EXPECT_NE(Column(1).headerFont, Column(0).headerFont);
}

// Handles that are not list areas: the command does not run, an alert names the command and
// the reason, and nothing is read from a number the memory layer never issued or freed.
TEST_F(GridCommands, ForeignAndFreedHandlesAreRefused) {
  BlockHandle freed = AllocRelocatableBlock(64);
  FreeRelocatableBlock(freed);
  BlockHandle sibling = AllocZeroedRelocatableBlock(64);
  uint32_t vnm = FourCC("VNM ");
  std::memcpy(BlockData(sibling), &vnm, 4);
  BlockHandle copy = Handle();
  ASSERT_EQ(DuplicateBlock(&copy), 0);   // a copy starts with the signature, but is not ours
  BlockHandle tiny = AllocZeroedRelocatableBlock(2);
  struct Case { int32_t handle; const char* reason; } cases[] = {
      {0, "not valid"},
      {int32_t(freed), "not valid"},
      {0x7FFF1234, "not valid"},
      {int32_t(sibling), "another kind"},
      {int32_t(copy), "not a list area"},
      {int32_t(tiny), "not a list area"},
  };
  for (const Case& c : cases) {
    ClearAlertReplies();
    PushAlertReply(1);
    host().SetLongint("other", c.handle);
    host().SetLongint("r", -99);
    Run("r := Gridmere.LockedColumns(other)");
    EXPECT_EQ(AlertCallCount(), 1) << c.handle;
    uint8_t text[256] = {0};
    int16_t id = 0;
    ASSERT_TRUE(GetAlertCall(0, &id, text));
    std::string shown(reinterpret_cast<char*>(text + 1), text[0]);
    EXPECT_NE(shown.find("LockedColumns"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("(area"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
  }
  EXPECT_EQ(AlertFailureCount(), 0);
  FreeRelocatableBlock(sibling);
  FreeRelocatableBlock(copy);
  FreeRelocatableBlock(tiny);
  // Our own area still answers.
  ClearAlertReplies();
  EXPECT_EQ(Number("Gridmere.LockedColumns(area)"), 0);
  EXPECT_EQ(AlertCallCount(), 0);
}

}  // namespace
