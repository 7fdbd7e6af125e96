// The Copy command's export of the selected rows as delimited text, read back from the
// clipboard through host code.
#include <string>
#include <vector>

#include "host/mantlet/clipboard.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridCopy : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    ClearClipboard();
  }
  std::string Copy() {
    EXPECT_TRUE(form().SetFocus(0));
    form().EditCommand(kAreaEditCopy);
    return host().Eval("ClipboardText()");
  }
};

TEST_F(GridCopy, SelectedRowsAsDelimitedText) {
  host().SetTextArray("a", {"a", "x", "p"});
  host().SetTextArray("b", {"b", "y", "q"});
  host().SetTextArray("c", {"c", "z", "r"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; a; b; c)"), 0);
  Run("Gridmere.SetRowOptions(area; 1; 0; 0; 0; 1; 0)");
  Update();
  host().SetIntegerArray("rows", {3, 1});
  Run("Gridmere.SetSelectedRows(area; rows)");
  // Ascending row order whatever the order they were selected in.
  EXPECT_EQ(Copy(), "a\tb\tc\rp\tq\tr\r");
  struct Case {
    const char* options;
    const char* text;
  } cases[] = {
      {"0; \",\"; \"\\n\"; \"\"", "a,b,c\np,q,r\n"},
      {"0; \";\"; \"|\"; \"'\"", "'a';'b';'c'|'p';'q';'r'|"},
  };
  for (const Case& c : cases) {
    Run(std::string("Gridmere.SetExportOptions(area; ") + c.options + ")");
    EXPECT_EQ(Copy(), c.text) << c.options;
  }
}

TEST_F(GridCopy, QuotesAreDoubledAndEdgeValues) {
  host().SetTextArray("t", {std::string(300, 'x'), "say \"hi\""});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; t)"), 0);
  Run("array p: picture[2]\nGridmere.InsertArrays(area; 2; 1; p)");
  Update();
  Run("Gridmere.SelectRow(area; 1)");
  // A Text value exports its first 256 characters; an empty picture column is empty.
  EXPECT_EQ(Copy(), std::string(256, 'x') + "\t\r");
  Run("Gridmere.SetExportOptions(area; 0; \"\\t\"; \"\\r\"; \"\\\"\")\nGridmere.SelectRow(area; 2)");
  EXPECT_EQ(Copy(), "\"say \"\"hi\"\"\"\t\"\"\r");
  // No row current: nothing is exported and the clipboard stays cleared.
  Run("Gridmere.SelectRow(area; 0)");
  EXPECT_EQ(Copy(), "");
  EXPECT_FALSE(ClipboardHasType(FourCC("TEXT")));
}

TEST_F(GridCopy, HiddenColumnsOnlyWhenAsked) {
  host().SetTextArray("a", {"1"});
  host().SetTextArray("b", {"2"});
  host().SetTextArray("c", {"3"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; a; b; c)"), 0);
  Run("Gridmere.SetColumnOptions(area; 1; 0; 1; 1; 0; 0; 0)");
  Update();
  Run("Gridmere.SelectRow(area; 1)");
  EXPECT_EQ(Copy(), "1\t2\r");
  Run("Gridmere.SetExportOptions(area; 1; \"\\t\"; \"\\r\"; \"\")");
  EXPECT_EQ(Copy(), "1\t2\t3\r");
}

}  // namespace
