// Pixels of the drawn grid: a scroll's partial redraw equals a full redraw at the same place,
// highlighting twice restores the row, each cell type's text lands in its cell with its
// justification, damaged cells draw as empty, and small reference images of a whole area.
#include <algorithm>
#include <cstring>

#include "host/mantlet/graphics_picture.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridDrawing : public GridTest {
 protected:
  // The black pixels' columns in a rectangle: first and last, -1 when none.
  std::pair<int, int> InkColumns(const ShortRect& r) {
    int first = -1, last = -1;
    for (int h = r.left; h < r.right; ++h)
      for (int v = r.top; v < r.bottom; ++v)
        if (Pixel(h, v) == 0) {
          if (first < 0) first = h;
          last = h;
          break;
        }
    return {first, last};
  }
  ShortRect Cell(int row, int column) {
    const auto& a = Record();
    int16_t top = int16_t(a.listRect.top + a.rowHeight * (row - a.firstVisibleRow));
    return ShortRect{top, a.columnLeft[column], int16_t(top + a.rowHeight),
                     int16_t(a.columnLeft[column] + Column(column).width)};
  }
  void ClickDownArrow(uint32_t held) {
    ShortRect bar;
    GetControlRect(Record().verticalBar, &bar);
    ScriptMouseClick(Global(bar.left + 7, bar.bottom - 5), held, 0);
    for (int i = 0; i < int(held) + 3; ++i) {
      form().RunEvents(20);
      host().AdvanceTicks(1);
    }
  }
  std::string ReferencePath(const std::string& name) {
    return testkit::SourcePath("plugins/gridmere/tests/data/" + name);
  }
};

TEST_F(GridDrawing, ScrollRedrawEqualsAFullRedraw) {
  // Mixed cells with patterned grid lines, whose phase must follow the content.
  std::vector<std::string> names;
  std::vector<double> prices;
  std::vector<bool> flags;
  for (int i = 1; i <= 60; ++i) {
    names.push_back("item " + std::to_string(i));
    prices.push_back(i * 1.25);
    flags.push_back(i % 3 == 0);
  }
  host().SetTextArray("names", names);
  host().SetRealArray("prices", prices);
  host().SetBooleanArray("flags", flags);
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; names; prices; flags)"), 0);
  Run("Gridmere.SetGridLines(area; \"dotted\"; \"\"; 0; \"light gray\"; \"\"; 0)");
  Update();
  ASSERT_NE(Record().verticalBar, 0u);
  for (uint32_t held : {1u, 3u}) {
    ClickDownArrow(held);
    int16_t top = Record().firstVisibleRow;
    ASSERT_GT(top, 0);
    ShortRect list = Record().listRect;
    std::vector<uint32_t> scrolled = Pixels(list);
    Update();
    ASSERT_EQ(Record().firstVisibleRow, top);
    EXPECT_EQ(scrolled, Pixels(list)) << "after " << held;
  }
}

TEST_F(GridDrawing, HorizontalScrollRedrawsHeaderAndStrip) {
  host().SetLongintArray("a", {1, 22, 333, 4444});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 6; a; a; a; a; a; a)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 6; 90; 90; 90; 90; 90; 90)");
  Run("Gridmere.SetGridLines(area; \"gray\"; \"\"; 0; \"\"; \"\"; 0)");
  Run("Gridmere.SetLockedColumns(area; 1)");
  Run("Gridmere.SetColumnOptions(area; 1; 0; 1; 0; 0; 0; 0)");
  Update();
  ASSERT_NE(Record().horizontalBar, 0u);
  ShortRect bar;
  GetControlRect(Record().horizontalBar, &bar);
  ScriptMouseClick(Global(bar.right - 5, bar.top + 7), 1, 0);
  for (int i = 0; i < 4; ++i) {
    form().RunEvents(20);
    host().AdvanceTicks(1);
  }
  ASSERT_GT(Record().firstScrollColumn, 1);
  ShortRect whole{Record().headerRect.top, Record().listRect.left, Record().listRect.bottom,
                  Record().listRect.right};
  std::vector<uint32_t> scrolled = Pixels(whole);
  Update();
  EXPECT_EQ(scrolled, Pixels(whole));
}

TEST_F(GridDrawing, HighlightingTwiceRestoresThePixels) {
  BindSample(5);
  Update();
  ShortRect list = Record().listRect;
  std::vector<uint32_t> first = Pixels(list);
  // Row 1 is selected after the layout: it is drawn inverted.
  ShortRect row1 = Cell(0, 0);
  EXPECT_GT(CountPortPixels(Port(), &row1, 0x000000), CountPortPixels(Port(), &row1, 0xFFFFFF));
  auto click = [&](int row) {
    const auto& a = Record();
    ScriptMouseClick(Global(a.columnLeft[1] + 4, a.listRect.top + a.rowHeight * row + 2), 1, 0);
    for (int i = 0; i < 3; ++i) {
      form().RunEvents(20);
      host().AdvanceTicks(1);
    }
  };
  click(3);
  EXPECT_EQ(Record().currentRow, 3);
  EXPECT_NE(first, Pixels(list));
  click(0);
  EXPECT_EQ(first, Pixels(list));
  // Hidden highlight: rows change, nothing is inverted.
  Run("Gridmere.SetRowOptions(area; 0; 0; 0; 0; 1; 1)");
  Update();
  EXPECT_LT(CountPortPixels(Port(), &row1, 0x000000), CountPortPixels(Port(), &row1, 0xFFFFFF));
}

// In cell mode 2 a selected cell is inverted after its text is drawn, so drawing it again
// (after a scroll or an update) shows it the same way.
TEST_F(GridDrawing, SelectedCellsStayInvertedAcrossRedraws) {
  BindSample(40);
  Run("Gridmere.SetCellMode(area; 2; 1; 1)");
  Update();
  ShortRect cell = Cell(1, 1);
  uint32_t whiteBefore = uint32_t(CountPortPixels(Port(), &cell, 0xFFFFFF));
  // Select all: every cell's bit is set.
  form().EditCommand(kAreaEditSelectAll);
  Update();
  EXPECT_GT(uint32_t(CountPortPixels(Port(), &cell, 0x000000)), whiteBefore / 2);
  std::vector<uint32_t> once = Pixels(Record().listRect);
  Update();
  EXPECT_EQ(once, Pixels(Record().listRect));
  ClickDownArrow(1);
  std::vector<uint32_t> scrolled = Pixels(Record().listRect);
  Update();
  EXPECT_EQ(scrolled, Pixels(Record().listRect));
}

TEST_F(GridDrawing, EveryCellTypeLandsInItsCell) {
  host().SetTextArray("t", {"one", "left"});
  host().SetLongintArray("l", {1, 4321});
  host().SetRealArray("r", {1, 2.5});
  host().SetDateArray("d", {DateValue{1, 1, 2000}, DateValue{24, 9, 1958}});
  host().SetBooleanArray("b", {false, true});
  host().SetStringArray("s", {"x", "1234"}, 12);
  host().SetIntegerArray("i", {1, -7});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 7; t; l; r; d; b; s; i)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 7; 52; 52; 52; 80; 40; 52; 40)");
  Run("Gridmere.SetColumnFormat(area; 5; \"Ja;Nein\"; 2; 0; 0; 0)");
  Run("Gridmere.SetColumnFormat(area; 6; \"##-##\"; 3; 0; 0; 0)");
  Update();
  struct Case { int column; int align; } cases[] = {
      {0, 1}, {1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 3}, {6, 3}};
  for (const Case& c : cases) {
    ShortRect cell = Cell(1, c.column);
    auto [first, last] = InkColumns(cell);
    ASSERT_GE(first, 0) << c.column;
    EXPECT_GE(first, cell.left) << c.column;
    EXPECT_LT(last, cell.right) << c.column;
    // Left: from left + inset + 1; right: ending by right - inset; centre: equal margins.
    if (c.align == 1) EXPECT_LE(first - cell.left, 5) << c.column;
    if (c.align == 3) EXPECT_LE(cell.right - 1 - last, 5) << c.column;
    if (c.align == 3) EXPECT_GE(cell.right - 1 - last, 2) << c.column;
    if (c.align == 2) EXPECT_LE(std::abs((first - cell.left) - (cell.right - 1 - last)), 3) << c.column;
  }
}

TEST_F(GridDrawing, DamagedCellsDrawAsEmpty) {
  host().SetTextArray("t", {"a", "b", "c"});
  // A picture with an empty frame, shown scaled to fit (mode 3), and one that is fine.
  ShortRect empty{0, 0, 0, 0};
  BlockHandle blank = BeginPictureRecording(&empty);
  ASSERT_NE(blank, 0u);
  EndPictureRecording();
  std::string blankBytes(static_cast<const char*>(BlockData(blank)),
                         size_t(GetRelocatableBlockSize(blank)));
  FreeRelocatableBlock(blank);
  host().SetPictureArray("p", {blankBytes, blankBytes, blankBytes});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; t; p)"), 0);
  Run("Gridmere.SetColumnFormat(area; 2; \"3\"; 0; 0; 0; 1)");
  // Text element 2 loses its block but keeps its length.
  HostArray* t = host().Array("t");
  auto* elements = static_cast<TextValue*>(BlockData(t->data));
  FreeRelocatableBlock(elements[2].handle);
  elements[2].handle = 0;
  elements[2].length = 9;
  Update();
  ShortRect textCell = Cell(1, 0);
  textCell.left = int16_t(textCell.left + 1);
  EXPECT_EQ(CountPortPixels(Port(), &textCell, 0x000000), 0);
  ShortRect pictureCell = Cell(1, 1);
  pictureCell.left = int16_t(pictureCell.left + 1);
  EXPECT_EQ(CountPortPixels(Port(), &pictureCell, 0x000000), 0);
  ShortRect other = Cell(2, 0);
  EXPECT_GT(CountPortPixels(Port(), &other, 0x000000), 0);
}

// A 12 x 30 black picture in a 40-pixel column: mode 1 centres it at its size, mode 3 scales
// it down to fit and keeps it at the top left, and with picture fit the rows grow to it.
TEST_F(GridDrawing, PicturesByMode) {
  ShortRect frame{0, 0, 30, 12};
  OffscreenWorld scratch = 0;
  ShortRect bounds{0, 0, 40, 40};
  ASSERT_EQ(NewOffscreenWorld(&scratch, 32, &bounds, nullptr, 0, 0), 0);
  DrawingPort before = GetCurrentDrawingPort();
  SetCurrentDrawingPort(scratch);
  BlockHandle picture = BeginPictureRecording(&frame);
  ASSERT_NE(picture, 0u);
  PaintRectWithPen(&frame);
  EndPictureRecording();
  SetCurrentDrawingPort(before);
  FreeOffscreenWorld(scratch);
  std::string bytes(static_cast<const char*>(BlockData(picture)), size_t(GetRelocatableBlockSize(picture)));
  FreeRelocatableBlock(picture);
  host().SetPictureArray("p", {bytes, bytes});
  host().SetPictureArray("q", {bytes, bytes});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; p; q)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 2; 40; 40)");
  Run("Gridmere.SetColumnFormat(area; 1; \"1\"; 0; 0; 0; 1)");
  Run("Gridmere.SetColumnFormat(area; 2; \"3\"; 0; 0; 0; 0)");
  Run("Gridmere.SetRowOptions(area; 0; 0; 0; 0; 1; 1)");   // no highlight
  Update();
  EXPECT_GE(Record().rowHeight, 30);
  ShortRect first = Cell(0, 0);
  // Mode 1: 12 x 30 black pixels in the middle of the cell.
  EXPECT_EQ(CountPortPixels(Port(), &first, 0x000000), 12 * 30);
  auto [left, right] = InkColumns(first);
  EXPECT_LE(std::abs((left - first.left - 3) - (first.right - 1 - right)), 2);
  // Mode 3: never larger than the picture, from the cell's top left.
  ShortRect second = Cell(0, 1);
  int32_t ink = CountPortPixels(Port(), &second, 0x000000);
  EXPECT_GT(ink, 0);
  EXPECT_LE(ink, 12 * 30);
  auto [l2, r2] = InkColumns(second);
  EXPECT_EQ(l2, second.left + 3);
}

// Text colours per column and backgrounds per area reach the pixels of header, cells and
// footer; the selected row is inverted from them.
TEST_F(GridDrawing, ColoursOfTextAndBackgrounds) {
  BindSample(3);
  Run("Gridmere.SetTextColours(area; 1; \"blue\"; 0; \"red\"; 0; \"\"; 0)");
  Run("Gridmere.SetBackgrounds(area; \"pale yellow\"; 0; \"light blue\"; 0; \"gray\"; 0)");
  Run("Gridmere.SetAreaOptions(area; 0; 0; \"\"; 1)");
  Run("Gridmere.SetRowOptions(area; 0; 0; 0; 0; 1; 1)");
  Update();
  const auto& a = Record();
  ShortRect cell = Cell(1, 0);
  EXPECT_GT(CountPortPixels(Port(), &cell, 0xDD0806), 0);        // red text
  EXPECT_GT(CountPortPixels(Port(), &cell, 0xCCE5FF), 100);      // light blue ground
  ShortRect other = Cell(1, 1);
  EXPECT_EQ(CountPortPixels(Port(), &other, 0xDD0806), 0);       // column 2 keeps black
  ShortRect header{a.headerRect.top, a.columnLeft[0], a.headerRect.bottom, a.columnLeft[1]};
  EXPECT_GT(CountPortPixels(Port(), &header, 0x0000D4), 0);      // blue title
  EXPECT_GT(CountPortPixels(Port(), &header, 0xFFFFCC), 100);
  EXPECT_GT(CountPortPixels(Port(), &a.footerRect, 0x808080), 100);
}

// Small whole-area images, checked by eye when they were made: a plain grid with a header and
// a selected row, and one with grid lines, a footer and a focus frame.
TEST_F(GridDrawing, ReferenceImages) {
  struct Case { const char* file; const char* setup; } cases[] = {
      {"plain.png", ""},
      {"lines.png",
       "Gridmere.SetGridLines(area; \"solid\"; \"gray\"; 0; \"dotted\"; \"\"; 0)\n"
       "Gridmere.SetAreaOptions(area; 0; 1; \"\"; 1)\n"
       "Gridmere.SetFooters(area; 1; 2; \"sum\"; \"55\")\n"
       "Gridmere.SetColumnFormat(area; 2; \"##0.0\"; 0; 0; 3; 0)"},
  };
  for (const Case& c : cases) {
    OpenForm(ShortRect{4, 4, 100, 160});
    host().SetTextArray("names", {"ant", "bee", "cat", "dog", "eel", "fox", "gnu"});
    host().SetLongintArray("counts", {5, 10, 15, 20, 25, 30, 35});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; names; counts)"), 0);
    if (*c.setup) Run(c.setup);
    Run("Gridmere.SelectRow(area; 2)");
    Update();
    ShortRect r{0, 0, 104, 164};
    if (std::getenv("GRIDMERE_WRITE_REFERENCES")) SavePortRectAsPng(Port(), &r, ReferencePath(c.file).c_str());
    EXPECT_EQ(ComparePortRectWithPng(Port(), &r, ReferencePath(c.file).c_str()), 0) << c.file;
  }
}

}  // namespace
