// Cell entry settings through host code: method names cut to their field, the entry mode that
// decides which clicks are reported as event codes, the keys' roles and the decimal separator,
// and the Boolean style of one or every column.
#include <string>

#include "host/mantlet/input.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridEntry : public GridTest {
 protected:
  void Serve(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      form().RunEvents(50);
      form().Idle();
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  ShortPoint RowPoint(int row) {
    const auto& a = Record();
    return Global(a.columnLeft[0] + 5, a.listRect.top + a.rowHeight * row + a.rowHeight / 2);
  }
  static std::string Text(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
};

TEST_F(GridEntry, EntryModesDecideWhatClicksReport) {
  BindSample(4);
  Update();
  struct Case {
    int mode, clickEntry, clickNotify;
    long afterClick, afterWait;   // GRQEvt at once and once no double click can follow
  } cases[] = {
      {0, 0, 1, 1, 1},
      {1, 0, 2, 99, 1},
      {2, 1, 0, 99, 99},
      {3, 2, 1, 99, 1},
      {7, 6, 2, 99, 1},
      // Outside the table counts as the default.
      {9, 0, 2, 99, 1},
      {-1, 0, 2, 99, 1},
  };
  for (const Case& c : cases) {
    Run("Gridmere.SetEntryOptions(area; " + std::to_string(c.mode) + "; 0; 0; 0; 0; \"\")");
    EXPECT_EQ(Record().clickEntry, c.clickEntry) << c.mode;
    EXPECT_EQ(Record().clickNotify, c.clickNotify) << c.mode;
    host().SetLongint("GRQEvt", 99);
    ScriptMouseClick(RowPoint(1), 2, 0);
    form().RunEvents(50);
    EXPECT_EQ(host().GetLongint("GRQEvt"), c.afterClick) << c.mode;
    Serve(40);
    EXPECT_EQ(host().GetLongint("GRQEvt"), c.afterWait) << c.mode;
    // A mode that enters cells by click left one open: the next click is the list's again.
    Run("Gridmere.StopEntry(area)");
  }
}

TEST_F(GridEntry, OptionsNamesAndBooleanStyle) {
  BindSample(2);
  EXPECT_EQ(Record().decimalSeparator, '.');
  Run("Gridmere.SetEntryOptions(area; 2; 1; 1; 1; 2; \",;\")");
  const auto& a = Record();
  EXPECT_EQ(a.returnInText, 1);
  EXPECT_EQ(a.editTimeWithSeconds, 1);
  EXPECT_EQ(a.arrowKeysMove, 1);
  EXPECT_EQ(a.enterKeyAction, 2);
  EXPECT_EQ(a.decimalSeparator, ',');
  // An empty separator keeps the one set.
  Run("Gridmere.SetEntryOptions(area; 2; 0; 0; 0; 0; \"\")");
  EXPECT_EQ(Record().decimalSeparator, ',');

  std::string longName(40, 'm');
  Run("Gridmere.SetEntryMethods(area; \"" + longName + "\"; \"leaving\")");
  EXPECT_EQ(Text(Record().entryMethodName), longName.substr(0, 31));
  EXPECT_EQ(Text(Record().exitMethodName), "leaving");

  Run("Gridmere.SetBooleanStyle(area; 9; 3)");   // past the last column: the last one
  EXPECT_EQ(Column(0).booleanStyle, 0);
  EXPECT_EQ(Column(1).booleanStyle, 3);
  Run("Gridmere.SetBooleanStyle(area; 0; 1)");
  EXPECT_EQ(Column(0).booleanStyle, 1);
  EXPECT_EQ(Column(1).booleanStyle, 1);
}

}  // namespace
