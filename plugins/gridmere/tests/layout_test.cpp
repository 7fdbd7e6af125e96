// Layout geometry: column widths and the list width, the horizontal bar, rows cut to whole
// rows, areas too low for a row, the locked columns and the selection a relayout leaves.
#include "area/drawing.h"
#include "area/layout.h"
#include "host/mantlet/graphics_text.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

using GridLayout = GridTest;

TEST_F(GridLayout, OneColumnFillsTheListAndStopsResizing) {
  host().SetTextArray("names", {"a", "b"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; names)"), 0);
  Update();
  const auto& a = Record();
  EXPECT_EQ(Column(0).width, a.listRect.right - a.listRect.left);
  EXPECT_EQ(a.columnResize, 0);
  EXPECT_EQ(a.listRect.right, kAreaRect.right - 1 - 15);
}

TEST_F(GridLayout, WideColumnsNeedTheHorizontalBar) {
  OpenForm(ShortRect{10, 10, 190, 10 + 250 + 16});   // a list 250 wide
  host().SetLongintArray("a", {1, 2});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; a; a; a)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 3; 100; 100; 100)");
  Run("Gridmere.SetColumnOptions(area; 0; 0; 1; 0; 0; 0; 0)");
  Update();
  const auto& r = Record();
  EXPECT_EQ(r.listRect.right - r.listRect.left, 250);
  EXPECT_EQ(r.horizontalBarShown, 1);
  EXPECT_EQ(r.horizontalBarMax, 1);
  EXPECT_NE(r.horizontalBar, 0u);
  // Scrolled by one column, the first column is out of view.
  Run("Gridmere.SetScroll(area; 1; 2)");
  EXPECT_EQ(r.scrolledOut[0], 1);
  EXPECT_EQ(r.columnLeft[1], r.listRect.left);
  Run("var top, left: integer");
  Run("Gridmere.GetScroll(area; top; left)");
  EXPECT_EQ(host().GetInteger("left"), 2);
}

TEST_F(GridLayout, RowsAreWholeAndAreasTooLowGetOne) {
  BindSample(10);
  Run("Gridmere.SetAreaOptions(area; 1; 0; \"\"; 0)");   // no header
  Run("Gridmere.SetScroll(area; -2; -3)");               // no horizontal bar
  Update();
  int16_t natural = Record().rowHeight;
  ASSERT_GT(natural, 0);
  ASSERT_LT(natural, 20);
  Run("Gridmere.SetLineCounts(area; 0; -1; 0; " + std::to_string(20 - natural) + "; 0; -1)");
  // The list starts one pixel below the top; 96 pixels high leaves 95 for the list.
  struct Case { int16_t height; int16_t listHeight; int16_t rowHeight; int16_t rows; } cases[] = {
      {96, 80, 20, 4}, {121, 120, 20, 6}, {12, 11, 11, 1}, {2, 1, 1, 1}, {1, 0, 1, 0}, {-5, 0, 1, 0}};
  for (const Case& c : cases) {
    OpenForm(ShortRect{10, 10, int16_t(10 + c.height), 300});
    BindSample(10);
    Run("Gridmere.SetAreaOptions(area; 1; 0; \"\"; 0)");
    Run("Gridmere.SetScroll(area; -2; -3)");
    Run("Gridmere.SetLineCounts(area; 0; -1; 0; " + std::to_string(20 - natural) + "; 0; -1)");
    Update();
    const auto& a = Record();
    EXPECT_EQ(a.listRect.bottom - a.listRect.top, c.listHeight) << c.height;
    EXPECT_EQ(a.rowHeight, c.rowHeight) << c.height;
    EXPECT_EQ(a.visibleRowCount, c.rows) << c.height;
    EXPECT_EQ(a.lastVisibleRow, c.rows - 1) << c.height;
    EXPECT_GE(a.verticalBarMax, 0) << c.height;
  }
}

TEST_F(GridLayout, AutomaticWidths) {
  host().SetIntegerArray("ints", {1, 2});
  host().SetTextArray("texts", {"short", "a much longer text"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; ints; texts)"), 0);
  Run("Gridmere.SetColumnFormat(area; 1; \"0\"; 0; 0; 0; 0)");
  Update();
  // An Integer column is as wide as -32768 in its format plus 27 (list font), or its header
  // plus 13 (header font), whichever is larger.
  const auto& c = Column(0);
  SetTextFont(c.listFont);
  SetTextSize(c.listSize);
  SetTextStyle(c.listStyle);
  int list = PascalStringWidth(reinterpret_cast<const uint8_t*>("\x06-32768")) + 27;
  SetTextFont(c.headerFont);
  SetTextSize(c.headerSize);
  SetTextStyle(c.headerStyle);
  int header = PascalStringWidth(c.headerText) + 13;
  EXPECT_EQ(c.width, std::max(list, header));
  EXPECT_EQ(c.listAlign, 3);
  EXPECT_EQ(Column(1).listAlign, 1);
  SetTextFont(Column(1).listFont);
  SetTextSize(Column(1).listSize);
  SetTextStyle(Column(1).listStyle);
  EXPECT_EQ(Column(1).width,
            PascalStringWidth(reinterpret_cast<const uint8_t*>("\x12" "a much longer text")) + 13);
}

TEST_F(GridLayout, LockedColumnsAndTheSelectionAfterARelayout) {
  host().SetLongintArray("a", {1, 2, 3});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; a; a)"), 0);
  Run("Gridmere.SetLockedColumns(area; 1)");
  Update();
  // With two columns the locked count is dropped and the divider is no longer shown.
  EXPECT_EQ(Record().lockedColumns, 0);
  EXPECT_EQ(Record().lockDivider, 0);
  EXPECT_EQ(Record().lockHandleRect.right, Record().lockHandleRect.left);
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 3; 1; a)"), 0);
  Run("Gridmere.SetColumnOptions(area; 1; 0; 1; 0; 0; 0; 0)");
  Run("Gridmere.SetLockedColumns(area; 1)");
  Run("Gridmere.SelectRow(area; 3)");
  Update();
  EXPECT_EQ(Record().lockedColumns, 1);
  EXPECT_EQ(Record().firstScrollColumn, 1);
  EXPECT_EQ(Record().lockHandleRect.right - Record().lockHandleRect.left, 5);
  EXPECT_EQ(Record().currentRow, 2);
  // A relayout without a pending row selects the first.
  Run("Gridmere.SetRowCount(area; -2)");
  Update();
  EXPECT_EQ(Record().currentRow, 0);
}

// Columns without a format take the plug-in's defaults at layout; a Boolean format becomes its
// two texts, and a given one is kept.
TEST_F(GridLayout, FormatsFromTheDefaultList) {
  host().SetRealArray("r", {1.5, 2});
  host().SetBooleanArray("b", {true, false});
  host().SetBooleanArray("c", {true, false});
  host().SetIntegerArray("i", {1, 2});
  host().SetTextArray("t", {"x", "y"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 5; r; b; c; i; t)"), 0);
  Run("Gridmere.SetColumnFormat(area; 3; \"Oui;Non\"; 0; 0; 0; 0)");
  Update();
  auto text = [](const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); };
  EXPECT_EQ(text(Column(0).format), "###,###,##0.00");
  EXPECT_EQ(text(Column(1).format), "True");
  EXPECT_EQ(text(Column(1).format + 1 + Column(1).format[0]), "False");
  EXPECT_EQ(text(Column(2).format), "Oui");
  EXPECT_EQ(text(Column(2).format + 4), "Non");
  EXPECT_EQ(text(Column(3).format), "###,##0");
  EXPECT_EQ(text(Column(4).format), "");
  EXPECT_EQ(Column(0).formatPending, 0);
  // Replaced by an array of the same type, a column keeps its completed format; of another
  // type, its format is completed again for that type.
  host().SetBooleanArray("c2", {false, true});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 3; 1; c2)"), 0);
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 4; 1; c2)"), 0);
  Update();
  EXPECT_EQ(text(Column(2).format), "Oui");
  EXPECT_EQ(text(Column(2).format + 4), "Non");
  EXPECT_EQ(text(Column(3).format), "True");
  // The fonts come from the font list: a bold header, a plain list.
  EXPECT_EQ(Column(0).headerStyle, 1);
  EXPECT_EQ(Column(0).listStyle, 0);
  EXPECT_EQ(Column(0).listSize, 10);
}

TEST(GridPatterns, ShiftedPatternsKeepTheirPhase) {
  Pattern p{{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}};
  auto pixel = [](const Pattern& q, int x, int y) { return (q.bits[y % 8] >> (7 - x % 8)) & 1; };
  for (int dh : {0, 1, 3, 8, 13, -2}) {
    for (int dv : {0, 2, 7, 20, -5}) {
      Pattern s = gridmere::ShiftedPattern(p, dh, dv);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          ASSERT_EQ(pixel(s, x, y), pixel(p, ((x + dh) % 8 + 8) % 8, ((y + dv) % 8 + 8) % 8))
              << dh << " " << dv;
    }
  }
}

}  // namespace

namespace {

// The geometry queries over a record laid out by hand: three columns of 50 pixels from x = 10
// in a list 10..130 by 20..80 with rows of 10 pixels, the first column locked.
class GridQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = AllocZeroedRelocatableBlock(gridmere::AreaRecordSize(3));
    LockBlock(handle_);
    gridmere::AddLiveArea(handle_);
    gridmere::SetCurrentArea(handle_);
    gridmere::ListAreaRecord& a = *gridmere::gArea;
    a.columns = AllocZeroedRelocatableBlock(3 * int32_t(sizeof(gridmere::ColumnRecord)));
    LockBlock(a.columns);
    a.listRect = ShortRect{20, 10, 80, 130};
    a.rowHeight = 10;
    a.columnCount = 3;
    a.lastColumn = 2;
    a.rowCount = 20;
    a.lastRow = 19;
    a.lockedColumns = a.firstScrollColumn = 1;
    for (int i = 0; i < 3; ++i) gridmere::Columns()[i].width = 50;
    for (int i = 0; i <= 3; ++i) a.columnLeft[i] = int16_t(10 + 50 * i);
    a.lastVisibleColumn = gridmere::LastVisibleColumn();
    a.lastVisibleRow = 5;
  }
  void TearDown() override {
    UnlockBlock(gridmere::gArea->columns);
    FreeRelocatableBlock(gridmere::gArea->columns);
    gridmere::RemoveLiveArea(handle_);
    gridmere::SetCurrentArea(0);
    UnlockBlock(handle_);
    FreeRelocatableBlock(handle_);
  }
  BlockHandle handle_ = 0;
};

TEST_F(GridQueries, RowsColumnsAndLimits) {
  using namespace gridmere;
  struct Point { int16_t h; int16_t column; } points[] = {
      {5, -4}, {10, -4}, {11, 0}, {59, 0}, {60, 1}, {125, 2}, {130, -3}, {200, -3}};
  for (const Point& p : points) EXPECT_EQ(ColumnAt(ShortPoint{30, p.h}), p.column) << p.h;
  struct Row { int16_t v; int16_t row; } rows[] = {{20, -2}, {21, 0}, {35, 1}, {79, 5}, {80, -1}};
  for (const Row& r : rows) EXPECT_EQ(RowAt(r.v), r.row) << r.v;
  EXPECT_EQ(LastVisibleColumn(), 2);
  EXPECT_EQ(NextVisibleColumn(0), 1);
  EXPECT_EQ(NextVisibleColumn(2), -1);
  // Columns 1 and 2 are wider than the 70 pixels right of the locked column: one can scroll.
  EXPECT_EQ(MaxScrollColumns(), 1);
  EXPECT_EQ(MaxLockedColumns(), 1);
  ScrollColumns(1);
  EXPECT_EQ(gArea->scrolledOut[1], 1);
  EXPECT_EQ(gArea->columnLeft[2], 60);
  EXPECT_EQ(NextVisibleColumn(0), 2);
  EXPECT_EQ(gArea->scrollColumns, 1);
  struct Frame { int16_t focus; int16_t frame; int16_t style; } frames[] = {
      {0, 2, 1}, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}};
  for (const Frame& f : frames) {
    gArea->hasFocus = f.focus;
    gArea->focusFrame = f.frame;
    EXPECT_EQ(FocusFrameStyle(), f.style);
  }
  ShiftColumnEdges(1, 5);
  EXPECT_EQ(gArea->columnLeft[0], 10);
  EXPECT_EQ(gArea->columnLeft[3], 115);   // 160, less the scrolled column, plus 5
}

TEST(GridColumns, LettersOfColumns) {
  struct Case { int index; const char* letters; } cases[] = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {254, "IU"}};
  for (const Case& c : cases) {
    uint8_t out[4];
    gridmere::ColumnLetters(c.index, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.letters) << c.index;
  }
}

}  // namespace
