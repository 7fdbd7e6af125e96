// Row and cell attributes through host code: setting, clearing and reading them, the range and
// list forms of the cell commands, the row stores that follow the row count and a sort, and the
// colours that reach the cell's pixels.
#include <cstring>
#include <string>
#include <vector>

#include "area/attributes.h"
#include "host/mantlet/graphics_text.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

using gridmere::CellAttributeEntry;
using gridmere::RowAttributeRecord;

class GridAttributes : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    Run("var font: string\nvar style, fore, back, enterable: integer\narray none: integer[0]");
  }
  // The cell's entry as the store keeps it (0-based column and row).
  bool Entry(int column, int row, CellAttributeEntry* out) {
    const auto& a = Record();
    if (!a.cellAttributeTable) return false;
    int32_t slots = GetRelocatableBlockSize(a.cellAttributeTable) / 4;
    if (row + 1 >= slots) return false;
    BlockHandle list = static_cast<const BlockHandle*>(BlockData(a.cellAttributeTable))[row + 1];
    if (!list) return false;
    int16_t n = *static_cast<const int16_t*>(BlockData(list));
    const auto* e = reinterpret_cast<const CellAttributeEntry*>(static_cast<const uint8_t*>(BlockData(list)) + 2);
    for (int i = 0; i < n; ++i)
      if (e[i].column == column) {
        *out = e[i];
        return true;
      }
    return false;
  }
  uint8_t Flags(int column, int row) {
    CellAttributeEntry e{};
    return Entry(column, row, &e) ? e.flags : uint8_t(0xFF);
  }
  // "font style" of command 52 for the 1-based cell.
  std::string CellStyle(int column, int row) {
    Run("font := \"?\"\nstyle := -9\nGridmere.GetCellStyle(area; " + std::to_string(column) + "; " +
        std::to_string(row) + "; font; style)");
    return host().Eval("font") + " " + host().Eval("style");
  }
  int16_t RowIndex(int row) {
    const auto& a = Record();
    if (!a.rowAttributeIndex) return -1;
    return static_cast<const int16_t*>(BlockData(a.rowAttributeIndex))[row + 1];
  }
  RowAttributeRecord Row(int row) {
    RowAttributeRecord r{};
    int16_t k = RowIndex(row);
    if (k > 0) std::memcpy(&r, static_cast<const uint8_t*>(BlockData(Record().rowAttributePool)) + (k - 1) * 16, 16);
    return r;
  }
  std::string FontName(int16_t number) {
    uint8_t name[256];
    GetFontNameByNumber(number, name);
    return std::string(reinterpret_cast<char*>(name + 1), name[0]);
  }
};

// Which cells a range or a list of pairs covers; bad lists change nothing.
TEST_F(GridAttributes, CellRangesAndLists) {
  host().SetTextArray("a", {"1", "2", "3", "4", "5", "6"});
  host().SetTextArray("b", {"1", "2", "3", "4", "5", "6"});
  host().SetTextArray("c", {"1", "2", "3", "4", "5", "6"});
  host().SetTextArray("d", {"1", "2", "3", "4", "5", "6"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 4; a; b; c; d)"), 0);
  Run("array pairs: integer[2, 2]\npairs[1][1] := 4\npairs[2][1] := 6\npairs[1][2] := 9\npairs[2][2] := 1");
  Run("array uneven: integer[2, 2]\nresize(uneven[2]; 1)\nuneven[1][1] := 1\nuneven[2][1] := 1");
  struct Case {
    const char* call;                // after "Gridmere.SetCellStyle(area; "
    std::vector<std::pair<int, int>> cells;   // 0-based column, row
  } cases[] = {
      // Reversed corners: columns 1 to 3 of rows 2 to 5, row by row.
      {"3; 5; 1; 2; none; 1; \"\")", {{0, 1}, {1, 1}, {2, 1}, {0, 4}, {2, 4}}},
      // Last column or row below 1: the one cell; corners past the grid are clamped.
      {"2; 3; 0; 9; none; 1; \"\")", {{1, 2}}},
      {"9; 9; 0; 0; none; 1; \"\")", {{3, 5}}},
      // The list form: pair 2 lies outside the columns and is skipped.
      {"0; 0; 0; 0; pairs; 1; \"\")", {{3, 5}}},
  };
  for (const Case& c : cases) {
    OpenForm(kAreaRect);
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 4; a; b; c; d)"), 0);
    Run(std::string("Gridmere.SetCellStyle(area; ") + c.call);
    for (auto [col, row] : c.cells) EXPECT_EQ(Flags(col, row), gridmere::kStyleSet) << c.call << col << row;
    int touched = 0;
    for (int row = 0; row < 6; ++row)
      for (int col = 0; col < 4; ++col) touched += Flags(col, row) != 0xFF;
    if (std::string(c.call).rfind("3; 5", 0) == 0) EXPECT_EQ(touched, 12) << c.call;
    else EXPECT_EQ(touched, 1) << c.call;
  }
  OpenForm(kAreaRect);
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 4; a; b; c; d)"), 0);
  Run("Gridmere.SetCellStyle(area; 0; 0; 0; 0; uneven; 1; \"\")");
  Run("Gridmere.SetCellStyle(area; 0; 0; 0; 0; a; 1; \"\")");
  EXPECT_EQ(Record().cellAttributeTable, 0u);
}

// Setting, leaving and clearing font, style and enterable state, as the read commands report.
TEST_F(GridAttributes, CellStyleFontAndEnterable) {
  BindSample(3);
  std::string system = FontName(0);
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(CellStyle(1, 1), "-1 -1");
  struct Case {
    const char* set;   // style; font of SetCellStyle on cell (1, 2)
    const char* read;
  } cases[] = {
      {"1; \"\"", "-1 1"},
      // Style 300 and an unknown font leave both alone.
      {"300; \"no such font\"", "-1 1"},
      {"258; \"-1\"", "-1 1"},
      {"-1; \"-1\"", "-1 -1"},
      {"5; \"\"", "-1 5"},
  };
  for (const Case& c : cases) {
    Run(std::string("Gridmere.SetCellStyle(area; 1; 2; 0; 0; none; ") + c.set + ")");
    EXPECT_EQ(CellStyle(1, 2), c.read) << c.set;
  }
  Run("Gridmere.SetCellStyle(area; 1; 2; 0; 0; none; 300; \"" + system + "\")");
  EXPECT_EQ(CellStyle(1, 2), system + " 5");
  // Clearing the last attributes leaves an entry with no flags.
  Run("Gridmere.SetCellStyle(area; 1; 2; 0; 0; none; -1; \"-1\")");
  EXPECT_EQ(CellStyle(1, 2), "-1 -1");
  EXPECT_EQ(Flags(0, 1), 0);
  // Clearing a cell that has no entry makes none.
  Run("Gridmere.SetCellStyle(area; 2; 3; 0; 0; none; -1; \"-1\")");
  EXPECT_EQ(Flags(1, 2), 0xFF);

  struct Enterable { int value; int read; } states[] = {{1, 1}, {2, 0}, {3, 1}, {-1, -1}};
  for (const Enterable& e : states) {
    Run("Gridmere.SetCellEnterable(area; 2; 1; 0; 0; none; " + std::to_string(e.value) + ")");
    Run("enterable := 7\nGridmere.GetCellEnterable(area; 2; 1; enterable)");
    EXPECT_EQ(Number("enterable"), e.read) << e.value;
  }
  // Outside the grid the outputs stay as they were.
  Run("enterable := 7\nGridmere.GetCellEnterable(area; 3; 1; enterable)");
  EXPECT_EQ(Number("enterable"), 7);
  EXPECT_EQ(CellStyle(1, 4), "? -9");
}

// Colours resolve by name or by the front window's palette; reading them back finds the exact
// palette entry or -1.
TEST_F(GridAttributes, CellColoursAndPalette) {
  BindSample(3);
  struct Entry { uint16_t r, g, b; } entries[] = {{0, 0, 0}, {0x1111, 0x2222, 0x3333}, {0xFFFF, 0, 0xFFFF}};
  BlockHandle palette = AllocZeroedRelocatableBlock(16 + 16 * 3);
  int16_t count = 3;
  std::memcpy(BlockData(palette), &count, 2);
  for (int i = 0; i < 3; ++i)
    std::memcpy(static_cast<uint8_t*>(BlockData(palette)) + 16 + 16 * i, &entries[i], 6);
  SetWindowPalette(form().window(), palette, false);
  auto colours = [&](int col, int row) {
    Run("fore := 7\nback := 7\nGridmere.GetCellColours(area; " + std::to_string(col) + "; " +
        std::to_string(row) + "; fore; back)");
    return host().Eval("fore") + " " + host().Eval("back");
  };
  Run("Gridmere.SetCellColours(area; 2; 2; 0; 0; none; \"\"; 2; \"\"; 3)");
  EXPECT_EQ(colours(2, 2), "2 3");
  // Empty name with 0 leaves; negative clears.
  Run("Gridmere.SetCellColours(area; 2; 2; 0; 0; none; \"\"; 0; \"\"; -1)");
  EXPECT_EQ(colours(2, 2), "2 -1");
  // A named colour that the palette lacks is set but reads as -1.
  Run("Gridmere.SetCellColours(area; 2; 2; 0; 0; none; \"red\"; 0; \"\"; 0)");
  EXPECT_EQ(colours(2, 2), "-1 -1");
  EXPECT_EQ(Flags(1, 1), gridmere::kForeSet);
  EXPECT_EQ(colours(1, 1), "-1 -1");
  EXPECT_EQ(colours(9, 1), "-1 -1");
  SetWindowPalette(form().window(), 0, false);
  FreeRelocatableBlock(palette);
}

// Row styles: one row, a row past the end (the last), all rows; clearing all fonts keeps the
// colours until they are cleared too, which frees the row store.
TEST_F(GridAttributes, RowStylesAndColours) {
  BindSample(4);
  Run("Gridmere.SetRowStyle(area; 9; 2; \"\")");
  EXPECT_EQ(RowIndex(3), 1);
  EXPECT_EQ(Row(3).style, 2);
  EXPECT_EQ(Record().rowFontsInUse, 1);
  Run("Gridmere.SetRowColours(area; 0; \"red\"; 0; \"\"; 0)");
  EXPECT_EQ(Record().rowColoursInUse, 1);
  EXPECT_EQ(Record().rowAttributeCount, 4);
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(Row(r).flags & gridmere::kForeSet) << r;
  Run("Gridmere.SetRowStyle(area; 0; -1; \"-1\")");
  EXPECT_EQ(Record().rowFontsInUse, 0);
  EXPECT_EQ(Record().rowColoursInUse, 1);
  EXPECT_EQ(Row(3).flags, gridmere::kForeSet);
  Run("Gridmere.SetRowColours(area; 0; \"\"; -1; \"\"; -1)");
  EXPECT_EQ(Record().rowAttributeIndex, 0u);
  EXPECT_EQ(Record().rowAttributePool, 0u);
  EXPECT_EQ(Record().rowAttributeCount, 0);
}

// Rows that come and go keep adding pool records; once the 16-bit record numbers are used up
// the pool drops the records no row refers to, so new rows still get theirs.
TEST_F(GridAttributes, FullRowPoolIsCompacted) {
  std::vector<int32_t> many(32767);
  for (size_t i = 0; i < many.size(); ++i) many[i] = int32_t(i);
  host().SetLongintArray("many", many);
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; many)"), 0);
  Run("Gridmere.SetRowStyle(area; 0; 1; \"\")");
  ASSERT_EQ(Record().rowAttributeCount, 32767);
  Run("Gridmere.SetRowCount(area; 2)\nGridmere.SetRowCount(area; -2)");
  Run("Gridmere.SetRowStyle(area; 5; 3; \"\")");
  EXPECT_EQ(Record().rowAttributeCount, 3);
  EXPECT_EQ(Row(0).style, 1);
  EXPECT_EQ(Row(1).style, 1);
  EXPECT_EQ(Row(4).style, 3);
  EXPECT_EQ(RowIndex(4), 3);
  EXPECT_EQ(RowIndex(2), 0);
  EXPECT_EQ(GetRelocatableBlockSize(Record().rowAttributePool), 3 * 16);
}

// The stores follow the row count: rows that go take their attributes with them.
TEST_F(GridAttributes, StoresFollowTheRowCount) {
  BindSample(4);
  Run("Gridmere.SetCellStyle(area; 1; 1; 2; 4; none; 1; \"\")");
  Run("Gridmere.SetRowStyle(area; 0; 1; \"\")");
  Run("Gridmere.SetRowCount(area; 0)");
  EXPECT_EQ(GetRelocatableBlockSize(Record().cellAttributeTable), 4);
  EXPECT_EQ(GetRelocatableBlockSize(Record().rowAttributeIndex), 2);
  Run("Gridmere.SetRowCount(area; -2)");
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(CellStyle(1, r), "-1 -1") << r;
    EXPECT_EQ(RowIndex(r - 1), 0) << r;
  }
}

// A sort carries the cell and row attributes with their rows while they follow, and leaves
// them in place when they do not.
TEST_F(GridAttributes, AttributesFollowASort) {
  for (int follow : {1, 0}) {
    OpenForm(kAreaRect);
    host().SetLongintArray("n", {30, 10, 20});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; n)"), 0);
    Run("Gridmere.SetRowOptions(area; 0; 0; 0; 0; " + std::to_string(follow) + "; 0)");
    Run("Gridmere.SetCellMode(area; 0; " + std::to_string(follow) + "; 1)");
    Run("Gridmere.SetCellStyle(area; 1; 1; 0; 0; none; 4; \"\")");   // the row holding 30
    Run("Gridmere.SetRowStyle(area; 2; 2; \"\")");                 // the row holding 10
    Run("Gridmere.Sort(area; 1; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0)");
    ASSERT_EQ(host().Eval("n[1]") + host().Eval("n[3]"), "1030");
    EXPECT_EQ(CellStyle(1, follow ? 3 : 1), "-1 4") << follow;
    EXPECT_EQ(Row(follow ? 0 : 1).style, 2) << follow;
  }
}

// Cell colours beat row colours, which beat the column's, in the drawn pixels.
TEST_F(GridAttributes, ColoursReachThePixels) {
  BindSample(3);
  Run("Gridmere.SetRowColours(area; 2; \"\"; 0; \"light blue\"; 0)");
  Run("Gridmere.SetCellColours(area; 1; 2; 0; 0; none; \"red\"; 0; \"pale yellow\"; 0)");
  Update();
  const auto& a = Record();
  auto cell = [&](int row, int column) {
    int16_t top = int16_t(a.listRect.top + a.rowHeight * (row - a.firstVisibleRow));
    return ShortRect{top, a.columnLeft[column], int16_t(top + a.rowHeight - 1),
                     int16_t(a.columnLeft[column] + Column(column).width - 1)};
  };
  ShortRect first = cell(1, 0), second = cell(1, 1), plain = cell(0, 0);
  EXPECT_GT(CountPortPixels(Port(), &first, 0xDD0806), 0);
  EXPECT_GT(CountPortPixels(Port(), &first, 0xFFFFCC), 100);
  EXPECT_EQ(CountPortPixels(Port(), &second, 0xDD0806), 0);
  EXPECT_GT(CountPortPixels(Port(), &second, 0xCCE5FF), 100);
  EXPECT_EQ(CountPortPixels(Port(), &plain, 0xCCE5FF), 0);
}

}  // namespace
