// The list's own keys through the form: Tab, arrows with and without Option, and type-ahead
// in the sorted column, driven by scripted key presses from host code.
#include <string>
#include <vector>

#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridKeys : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    host().SetTextArray("names", {"Adams", "Baker", "Smith", "Smythe", "Sneed", "Turner", "Young"});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; names)"), 0);
    Update();
    ASSERT_TRUE(form().SetFocus(0));
  }
  // Runs host code that queues input, then serves the form until the script has passed.
  void Keys(const std::string& code) {
    Run(code);
    for (int i = 0; i < 400 && InputScriptActive() && !MouseScriptUsedUp(); ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  int32_t LastReply(int16_t code) {
    for (auto it = form().Replies().rbegin(); it != form().Replies().rend(); ++it)
      if (it->code == code) return it->reply;
    return -1;
  }
  std::vector<int16_t> Selected() {
    Run("array picked: integer[0]\nGridmere.GetSelectedRows(area; picked)");
    return host().GetIntegerArray("picked");
  }
  // The sorted column is the sorting code's to set; these tests set it directly.
  void SortedBy(int16_t column) {
    const_cast<gridmere::ListAreaRecord&>(Record()).sortedColumn = column;
  }
};

TEST_F(GridKeys, ArrowsInSingleRowMode) {
  struct Case {
    const char* keys;
    int row;   // 1-based, 0 none
  } cases[] = {
      {"presskey(\"down\")", 2},             // from row 1
      {"presskey(\"down\"; \"option\")", 7},
      {"presskey(\"down\")", 7},             // nothing past the last row
      {"presskey(\"up\")", 6},
      {"presskey(\"up\"; \"option\")", 1},
      {"presskey(\"up\")", 1},               // nothing above the first row
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), c.row) << c.keys;
  }
  // A keyboard step is reported like a single click, at idle once the interval passed.
  host().SetLongint("GRQEvt", 99);
  Keys("presskey(\"down\")");
  for (int i = 0; i < 40; ++i) {
    form().Idle();
    form().RunEvents(50);
    host().AdvanceTicks(1);
  }
  EXPECT_EQ(host().GetLongint("GRQEvt"), 1);
  // The up arrow on row 1 reports nothing.
  Keys("presskey(\"up\"; \"option\")");
  for (int i = 0; i < 40; ++i) {
    form().Idle();
    form().RunEvents(50);
    host().AdvanceTicks(1);
  }
  host().SetLongint("GRQEvt", 99);
  Keys("presskey(\"up\")");
  for (int i = 0; i < 40; ++i) {
    form().Idle();
    form().RunEvents(50);
    host().AdvanceTicks(1);
  }
  EXPECT_EQ(host().GetLongint("GRQEvt"), 99);
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 1);
}

TEST_F(GridKeys, TabAnswersTheFocusMove) {
  Run("Gridmere.SetRowOptions(area; 1; 0; 0; 0; 1; 0)");
  Keys("presskey(\"tab\")");
  EXPECT_EQ(LastReply(kAreaKeyDown), 110);
  Keys("presskey(\"tab\"; \"shift\")");
  EXPECT_EQ(LastReply(kAreaKeyDown), 111);
}

TEST_F(GridKeys, ArrowsOnlyScrollInMultipleRowMode) {
  host().SetTextArray("names", std::vector<std::string>(40, "x"));
  Run("Gridmere.RemoveColumns(area; 1; 1)");
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; names)"), 0);
  Run("Gridmere.SetRowOptions(area; 1; 0; 0; 0; 1; 0)");
  Update();
  Keys("presskey(\"down\")");
  EXPECT_EQ(Record().firstVisibleRow, 1);
  Keys("presskey(\"down\"; \"option\")");
  EXPECT_EQ(Record().lastVisibleRow, 39);
  Keys("presskey(\"up\"; \"option\")");
  EXPECT_EQ(Record().firstVisibleRow, 0);
  // Type-ahead only scrolls here: a row below the visible ones comes to the bottom.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back(std::string(1, char('a' + i / 2)) + std::to_string(i));
  host().SetTextArray("letters", names);
  Run("Gridmere.RemoveColumns(area; 1; 1)");
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; letters)"), 0);
  Update();
  SortedBy(0);
  Keys("typetext(\"p\")");
  EXPECT_EQ(Record().lastVisibleRow, 30);   // "p30", the first not smaller than "P"
  EXPECT_TRUE(Selected().empty());
}

TEST_F(GridKeys, TypeAheadFindsTheFirstRowNotSmaller) {
  SortedBy(0);
  Keys("typetext(\"sm\")");
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 3);   // Smith
  Keys("typetext(\"y\")");
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 4);   // Smythe, "SMY" continues the burst
  // A pause longer than the interval starts again from the first row.
  Keys("restinput(40)\ntypetext(\"b\")");
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 2);
  // Past every prefix: the last row.
  Keys("restinput(40)\ntypetext(\"zz\")");
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 7);
  // A burst longer than the limit stops growing.
  std::string many(100, 'a');
  Keys("restinput(40)\ntypetext(\"" + many + "\")");
  EXPECT_EQ(Record().typeAheadText[0], 81);
  EXPECT_LE(Record().typeAheadLength, 82);
  // Without a sorted column nothing happens.
  SortedBy(-1);
  Keys("restinput(40)\ntypetext(\"t\")");
  EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), 1);
}

}  // namespace
