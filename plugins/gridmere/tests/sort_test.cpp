// Sorting a list area through host code: the sort commands and the validation of the
// sort order, the rows kept whole across every array, what a sort resets, the automatic
// sort at relayout, refused sorts that leave the rows alone, and header clicks in each mode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include "area/sort.h"
#include "host/mantlet/text.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

class GridSort : public GridTest {
 protected:
  const gridmere::ListPluginGlobals& Globals() {
    return *static_cast<const gridmere::ListPluginGlobals*>(
        BlockData(BlockHandle(*host().DataCell("Gridmere"))));
  }
  // Longints, texts and reals of the given rows as columns 1 to 3.
  void BindThree(const std::vector<int32_t>& n, const std::vector<std::string>& t,
                 const std::vector<double>& r) {
    host().SetLongintArray("n", n);
    host().SetTextArray("t", t);
    host().SetRealArray("r", r);
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; n; t; r)"), 0);
  }
  std::string Spec() {
    Run("var s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15: integer");
    Run("Gridmere.GetSort(area; s1; s2; s3; s4; s5; s6; s7; s8; s9; s10; s11; s12; s13; s14; s15)");
    std::string out;
    for (int i = 1; i <= 15; ++i) out += (i > 1 ? " " : "") + host().Eval("s" + std::to_string(i));
    return out;
  }
  static std::string SortCall(const std::vector<int>& levels) {
    std::string call = "Gridmere.Sort(area";
    for (int i = 0; i < 15; ++i) call += "; " + std::to_string(i < int(levels.size()) ? levels[i] : 0);
    return call + ")";
  }
  // Runs HeaderClickSort on the area as the click path does, with the area current.
  bool HeaderClick(int16_t column, uint16_t modifiers) {
    BlockHandle h = Handle();
    gridmere::AddLiveArea(h);
    LockBlock(h);
    gridmere::SetCurrentArea(h);
    LockBlock(gridmere::gArea->columns);
    bool taken = gridmere::HeaderClickSort(gridmere::gArea, column, modifiers);
    UnlockBlock(gridmere::gArea->columns);
    UnlockBlock(h);
    gridmere::SetCurrentArea(0);
    gridmere::RemoveLiveArea(h);
    return taken;
  }
};

TEST_F(GridSort, SortOrderIsValidatedAndStored) {
  BindThree({3, 1, 2}, {"c", "a", "b"}, {1, 2, 3});
  host().SetPictureArray("p", {"", "", ""});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 4; 1; p)"), 0);
  Update();
  struct Case {
    std::vector<int> levels;
    const char* stored;
    int sortedColumn;
    std::vector<int32_t> rows;
  } cases[] = {
      // A repeated first level only marks the column.
      {{2, 2}, "2 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 1, {3, 1, 2}},
      // The repeat of column 1 ends the sort order; what follows it stays.
      {{1, -3, 1, 2}, "1 -3 0 2 0 0 0 0 0 0 0 0 0 0 0", 0, {1, 2, 3}},
      {{-1}, "-1 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 0, {3, 2, 1}},
      // Beyond the bound columns, and a picture column: nothing to sort, the mark goes.
      {{9, 1}, "0 1 0 0 0 0 0 0 0 0 0 0 0 0 0", -1, {3, 2, 1}},
      {{4, 1}, "0 1 0 0 0 0 0 0 0 0 0 0 0 0 0", -1, {3, 2, 1}},
      // A picture column later cuts the sort order there.
      {{2, 4, 1}, "2 0 1 0 0 0 0 0 0 0 0 0 0 0 0", 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Run(SortCall(c.levels));
    EXPECT_EQ(Spec(), c.stored) << c.stored;
    EXPECT_EQ(Record().sortedColumn, c.sortedColumn) << c.stored;
    EXPECT_EQ(host().GetLongintArray("n"), c.rows) << c.stored;
  }
}

TEST_F(GridSort, OptionsAreStored) {
  std::string prompt(90, 'x');
  Run("Gridmere.SetSortOptions(area; 1; 2; 1; \"" + prompt + "\"; 1)");
  EXPECT_EQ(Record().autoSort, 1);
  EXPECT_EQ(Record().headerSortMode, 2);
  EXPECT_EQ(Record().headerDialogClick, 1);
  EXPECT_EQ(Record().sortDialogPrompt[0], 81);
  EXPECT_EQ(Record().sortDialogOption, 1);
  // The dialog does not open before the first drawing, nor without columns.
  EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 0);
  Update();
  EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 0);
  EXPECT_EQ(Globals().sortDialogOpen, 0);
}

// Every row keeps its values across all arrays, and the keys are in order level by level.
TEST_F(GridSort, RowsStayWholeAndKeysAreOrdered) {
  std::mt19937 random(7);
  for (int rows : {1, 2, 3, 400}) {
    std::vector<int32_t> n;
    std::vector<std::string> t;
    std::vector<double> r;
    std::vector<bool> b;
    std::vector<DateValue> d;
    for (int i = 0; i < rows; ++i) {
      n.push_back(int32_t(random() % 5) - 2);
      t.push_back(std::string(1, char('a' + random() % 3)) + char('a' + random() % 2));
      r.push_back(double(random() % 7) / 4);
      b.push_back(random() % 2);
      d.push_back(DateValue{int16_t(random() % 2 ? 1 + random() % 28 : 0), 0, 0});
      if (d.back().day) d.back() = DateValue{d.back().day, int16_t(1 + random() % 2), 2020};
    }
    if (Record().columnCount > 0) Run("Gridmere.RemoveColumns(area; 1; 6)");
    BindThree(n, t, r);
    host().SetBooleanArray("b", b);
    host().SetDateArray("d", d);
    host().SetLongintArray("id", [&] { std::vector<int32_t> v; for (int i = 0; i < rows; ++i) v.push_back(i); return v; }());
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 4; 3; b; d; id)"), 0);
    Run("n[0] := 77\nt[0] := \"zero\"");
    Update();
    Run(SortCall({4, -1, 5, 2, 3}));
    auto n2 = host().GetLongintArray("n");
    auto t2 = host().GetTextArray("t");
    auto r2 = host().GetRealArray("r");
    auto b2 = host().GetBooleanArray("b");
    auto d2 = host().GetDateArray("d");
    auto id = host().GetLongintArray("id");
    ASSERT_EQ(int(id.size()), rows);
    std::vector<int32_t> seen = id;
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < rows; ++i) {
      ASSERT_EQ(seen[i], i);
      int k = id[i];
      EXPECT_EQ(n2[i], n[k]);
      EXPECT_EQ(t2[i], t[k]);
      EXPECT_EQ(r2[i], r[k]);
      EXPECT_EQ(b2[i], b[k]);
      EXPECT_EQ(d2[i].day, d[k].day);
    }
    auto dateKey = [](const DateValue& v) { return std::tuple(v.year, v.month, v.day); };
    for (int i = 1; i < rows; ++i) {
      // Booleans ascending, longints descending, dates ascending (the empty date first), texts.
      ASSERT_LE(b2[i - 1], b2[i]);
      if (b2[i - 1] != b2[i]) continue;
      ASSERT_GE(n2[i - 1], n2[i]);
      if (n2[i - 1] != n2[i]) continue;
      ASSERT_LE(dateKey(d2[i - 1]), dateKey(d2[i]));
      if (dateKey(d2[i - 1]) != dateKey(d2[i])) continue;
      ASSERT_LE(CompareTextForOrder(t2[i - 1].data(), t2[i].data(), int32_t(t2[i - 1].size()),
                                    int32_t(t2[i].size())), 0);
      if (t2[i - 1] != t2[i]) continue;
      ASSERT_LE(r2[i - 1], r2[i]);
    }
    EXPECT_EQ(Number("n[0]"), 77);
    EXPECT_EQ(host().Eval("t[0]"), "zero");
  }
}

TEST_F(GridSort, NoRowsSortToNothing) {
  Run("array n: longint[0]\narray t: text[0]\nn[0] := 5");
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; n; t)"), 0);
  Update();
  Run(SortCall({-2, 1}));
  EXPECT_EQ(Record().sortedColumn, 1);
  EXPECT_EQ(Number("size(n)"), 0);
  EXPECT_EQ(Number("n[0]"), 5);
}

TEST_F(GridSort, AllFifteenLevelsAndEqualKeys) {
  std::vector<std::string> names;
  std::string bind = "Gridmere.SetArrays(area; 1; 15";
  std::mt19937 random(3);
  const int rows = 300;
  for (int c = 0; c < 15; ++c) {
    std::vector<int32_t> v;
    // Column 1 is all equal, the others take few values so that every level has runs.
    for (int i = 0; i < rows; ++i) v.push_back(c == 0 ? 5 : int32_t(random() % 2));
    names.push_back("k" + std::to_string(c));
    host().SetLongintArray(names.back(), v);
    bind += "; " + names.back();
  }
  ASSERT_EQ(Number(bind + ")"), 0);
  Update();
  std::vector<int> levels;
  for (int c = 1; c <= 15; ++c) levels.push_back(c % 2 ? c : -c);
  Run(SortCall(levels));
  std::vector<std::vector<int32_t>> cols;
  for (auto& n : names) cols.push_back(host().GetLongintArray(n));
  for (int i = 1; i < rows; ++i) {
    for (int c = 0; c < 15; ++c) {
      int32_t a = cols[c][i - 1], b = cols[c][i];
      if (a == b) continue;
      ASSERT_TRUE(c % 2 == 0 ? a < b : a > b) << "row " << i << " level " << c;
      break;
    }
  }
}

TEST_F(GridSort, SortResetsTheSelectionAndScroll) {
  std::vector<int32_t> n;
  for (int i = 0; i < 40; ++i) n.push_back(40 - i);
  host().SetLongintArray("n", n);
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; n)"), 0);
  Run("Gridmere.SelectRow(area; 5)");
  Update();
  Run("Gridmere.SetScroll(area; 10; 1)");
  ASSERT_EQ(Record().firstVisibleRow, 9);
  Run(SortCall({1}));
  EXPECT_EQ(Record().currentRow, 0);
  EXPECT_EQ(Record().firstVisibleRow, 0);
  EXPECT_EQ(Record().topRow, 0);
  EXPECT_EQ(Record().lastVisibleRow, Record().visibleRowCount - 1);
  EXPECT_EQ(Number("n[1]"), 1);
  // In cell mode 1 the current cell goes.
  Run("Gridmere.SetCellMode(area; 1; 1; 0)");
  Run(SortCall({-1}));
  EXPECT_EQ(Record().currentCellRow, -1);
  EXPECT_EQ(Number("n[1]"), 40);
}

// A sort order stored before the area has content waits for the first layout.
TEST_F(GridSort, AutomaticSortAtRelayout) {
  Run("Gridmere.SetSortOptions(area; 1; 1; 0; \"\"; 0)");
  Run(SortCall({-1}));
  BindThree({1, 3, 2}, {"a", "c", "b"}, {1, 3, 2});
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{1, 3, 2}));
  Update();
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(Record().sortedColumn, 0);
  // New data sorts at the next relayout.
  host().SetLongintArray("n", {1, 9, 4});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; n)"), 0);
  Update();
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{9, 4, 1}));
  // A sort command while a relayout is owed sorts at once, and that relayout does not sort again.
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; n)"), 0);
  ASSERT_EQ(Record().relayoutPending, 1);
  Run(SortCall({1}));
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{1, 4, 9}));
  Run("n[1] := 50");
  Update();
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{50, 4, 9}));
  EXPECT_EQ(Record().skipNextAutoSort, 0);
}

TEST_F(GridSort, RefusedSortLeavesRowsAndMark) {
  BindThree({3, 1, 2}, {"c", "a", "b"}, {3, 1, 2});
  Update();
  Run(SortCall({3}));
  EXPECT_EQ(Record().sortedColumn, 2);
  Run(SortCall({-3}));
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{3, 2, 1}));
  // An array that lost rows since it was bound cannot follow the others.
  Run("resize(t; 2)");
  Run(SortCall({1}));
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(host().GetTextArray("t"), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(Record().sortedColumn, 2);
  // No memory for the descriptor.
  Run("resize(t; 3)\nt[3] := \"a\"");
  SetMemoryFailureAfter(1);
  Run(SortCall({1}));
  SetMemoryFailureAfter(0);
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(Record().sortedColumn, 2);
  Run(SortCall({1}));
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(host().GetTextArray("t"), (std::vector<std::string>{"a", "b", "c"}));
}

// A real that is no number sorts after every number ascending, and before them descending;
// two of them form no run, so they keep no particular order between them.
TEST_F(GridSort, NotANumberHasItsPlace) {
  double nan = std::nan("");
  BindThree({3, 9, 1, 8, 2}, {"c", "x", "a", "y", "b"}, {3, nan, 1, nan, 2});
  Update();
  struct Case { std::vector<int> levels; std::vector<int32_t> numbers; size_t at; } cases[] = {
      {{3, -1}, {1, 2, 3}, 0},
      {{-3, 2}, {3, 2, 1}, 2},
  };
  for (const Case& c : cases) {
    Run(SortCall(c.levels));
    auto n = host().GetLongintArray("n");
    auto t = host().GetTextArray("t");
    std::vector<int32_t> numbers(n.begin() + long(c.at), n.begin() + long(c.at) + 3);
    EXPECT_EQ(numbers, c.numbers);
    std::vector<int32_t> others;
    for (size_t i = 0; i < n.size(); ++i)
      if (i < c.at || i >= c.at + 3) others.push_back(n[i]);
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, (std::vector<int32_t>{8, 9}));
    for (size_t i = 0; i < n.size(); ++i) EXPECT_EQ(t[i], n[i] == 9 ? "x" : n[i] == 8 ? "y" : std::string(1, char('a' + n[i] - 1)));
  }
}

TEST_F(GridSort, OneArrayInTwoColumnsMovesOnce) {
  host().SetLongintArray("n", {4, 2, 3, 1});
  host().SetTextArray("t", {"d", "b", "c", "a"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; n; t; n)"), 0);
  Update();
  Run(SortCall({2}));
  EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{1, 2, 3, 4}));
  Run(SortCall({-3}));
  EXPECT_EQ(host().GetTextArray("t"), (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST_F(GridSort, RowAttributesFollowWhenAsked) {
  BindThree({3, 1, 2}, {"c", "a", "b"}, {3, 1, 2});
  Update();
  for (int follow : {1, 0}) {
    Run("Gridmere.SetRowOptions(area; 0; 0; 0; 0; " + std::to_string(follow) + "; 0)");
    BlockHandle index = AllocZeroedRelocatableBlock(4 * 2);
    int16_t* v = static_cast<int16_t*>(BlockData(index));
    v[1] = 30; v[2] = 10; v[3] = 20;   // the attribute index of rows holding 3, 1, 2
    auto& rec = const_cast<gridmere::ListAreaRecord&>(Record());
    BlockHandle old = rec.rowAttributeIndex;
    rec.rowAttributeIndex = index;
    Run("n[1] := 3\nn[2] := 1\nn[3] := 2");
    Run(SortCall({1}));
    v = static_cast<int16_t*>(BlockData(index));
    std::vector<int16_t> got(v + 1, v + 4);
    std::vector<int16_t> want = follow ? std::vector<int16_t>{10, 20, 30} : std::vector<int16_t>{30, 10, 20};
    EXPECT_EQ(got, want);
    EXPECT_EQ(host().GetLongintArray("n"), (std::vector<int32_t>{1, 2, 3}));
    const_cast<gridmere::ListAreaRecord&>(Record()).rowAttributeIndex = old;
    FreeRelocatableBlock(index);
  }
}

TEST_F(GridSort, HeaderClicksInEachMode) {
  host().SetPictureArray("p", {"", "", ""});
  struct Case {
    int mode;
    int column;
    uint16_t modifiers;
    bool taken;
    std::vector<int32_t> rows;
    int sortedColumn;
  } cases[] = {
      {0, 0, 0, false, {2, 3, 1}, -1},
      {1, 0, 0, true, {1, 2, 3}, 0},
      {1, 0, kModOption, true, {3, 2, 1}, 0},
      {1, 2, 0, true, {1, 3, 2}, 2},   // by the reals, column 3
      {1, 3, 0, false, {2, 3, 1}, -1},  // a picture column
      {2, 1, 0, true, {2, 3, 1}, 1},   // marks only
      {3, 1, kModOption, true, {3, 2, 1}, 1},
  };
  for (const Case& c : cases) {
    BindThree({2, 3, 1}, {"b", "c", "a"}, {3, 2, 1});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 4; 1; p)"), 0);
    Run("Gridmere.SetSortOptions(area; 0; " + std::to_string(c.mode) + "; 0; \"\"; 0)");
    Run(SortCall({}));
    Update();
    host().SetLongint("GRQEvt", 99);
    EXPECT_EQ(HeaderClick(int16_t(c.column), c.modifiers), c.taken) << c.mode << " " << c.column;
    EXPECT_EQ(host().GetLongintArray("n"), c.rows) << c.mode << " " << c.column;
    EXPECT_EQ(Record().sortedColumn, c.sortedColumn) << c.mode << " " << c.column;
    form().RunEvents(50);
    EXPECT_EQ(host().GetLongint("GRQEvt"), c.taken ? -1 : 99) << c.mode << " " << c.column;
  }
}

// The same through the scripted mouse and the form's events: a click in the second header
// cell sorts by it, with Option downwards, and the shown area is what a fresh draw shows.
TEST_F(GridSort, HeaderClickThroughTheForm) {
  BindThree({2, 3, 1}, {"b", "c", "a"}, {3, 2, 1});
  Update();
  auto serve = [&] {
    for (int i = 0; i < 400 && InputScriptActive() && !MouseScriptUsedUp(); ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  };
  int v = (Record().headerRect.top + Record().headerRect.bottom) / 2;
  int h = (Record().columnLeft[1] + Record().columnLeft[2]) / 2;
  for (uint16_t modifiers : {uint16_t(0), uint16_t(kModOption)}) {
    host().SetLongint("GRQEvt", 99);
    ScriptMouseClick(Global(h, v), 2, modifiers);
    serve();
    std::vector<std::string> want = modifiers ? std::vector<std::string>{"c", "b", "a"}
                                              : std::vector<std::string>{"a", "b", "c"};
    EXPECT_EQ(host().GetTextArray("t"), want);
    EXPECT_EQ(Record().sortedColumn, 1);
    EXPECT_EQ(host().GetLongint("GRQEvt"), -1);
    std::vector<uint32_t> shown = Pixels(kAreaRect);
    Update();
    EXPECT_EQ(shown == Pixels(kAreaRect), true) << "the area differs from a fresh draw";
  }
}

}  // namespace
