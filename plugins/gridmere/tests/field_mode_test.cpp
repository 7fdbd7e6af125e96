// Field mode through host code: a list area showing fields of a host table's selection, the
// field list and its array names, the record window loaded in full and in part as the list
// scrolls (each row's record in its ring slot), the record range, the host's sort, a field
// written back, and the failures the commands report.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "area/drag_rows.h"
#include "area/field_mode.h"
#include "area/sort.h"
#include "host/mantlet/text.h"
#include "list_host.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

using gridmere::FieldEntry;
using gridmere::FieldListHeader;

class GridFields : public GridTest {
 protected:
  // A table "People" of `records` records: Name "P<i>" (alpha 20), Age i * 10 (longint),
  // Note "note <i>" (text), Born (date), Tall (boolean, odd i), Score i / 4 (real).
  void MakePeople(int records) {
    Run("t := newtable(\"People\")\n"
        "fName := newfield(t; \"Name\"; \"alpha\"; 20)\n"
        "fAge := newfield(t; \"Age\"; \"longint\")\n"
        "fNote := newfield(t; \"Note\"; \"text\")\n"
        "fBorn := newfield(t; \"Born\"; \"date\")\n"
        "fTall := newfield(t; \"Tall\"; \"boolean\")\n"
        "fScore := newfield(t; \"Score\"; \"real\")\n"
        "i := 1\n"
        "while i <= " + std::to_string(records) + "\n"
        "  newrecord(t)\n"
        "  setfield(t; fName; \"P\" & i)\n"
        "  setfield(t; fAge; i * 10)\n"
        "  setfield(t; fNote; \"note \" & i)\n"
        "  setfield(t; fBorn; date(1; 1; 1900 + i % 100))\n"
        "  setfield(t; fTall; i % 2 = 1)\n"
        "  setfield(t; fScore; i / 4)\n"
        "  saverecord(t)\n"
        "  i := i + 1\n"
        "end\n"
        "n := selectall(t)");
  }
  const FieldListHeader* List() const {
    BlockHandle h = Record().fieldList;
    return h ? static_cast<const FieldListHeader*>(BlockData(h)) : nullptr;
  }
  const FieldEntry& Entry(int i) const {
    return reinterpret_cast<const FieldEntry*>(List() + 1)[i];
  }
  std::string ArrayName(int i) const {
    const uint8_t* n = Entry(i).arrayName;
    return std::string(reinterpret_cast<const char*>(n + 1), n[0]);
  }
  // The ring slot of a row, as drawing finds it.
  int Slot(int row) const {
    const FieldListHeader* l = List();
    int k = (row - Record().firstVisibleRow + l->ringHead) % l->ringCapacity;
    if (k < 0) k += l->ringCapacity;
    return k + 1;
  }
  // The cached element of a row in a longint column, and in a text column.
  int32_t LongintShown(int column, int row) const {
    BlockHandle a = Column(column).array;
    int32_t v = -1;
    if (!a || (Slot(row) + 1) * 4 > GetRelocatableBlockSize(a)) return -1;
    std::memcpy(&v, static_cast<const uint8_t*>(BlockData(a)) + Slot(row) * 4, 4);
    return v;
  }
  std::string TextShown(int column, int row) const {
    BlockHandle a = Column(column).array;
    if (!a || (Slot(row) + 1) * 6 > GetRelocatableBlockSize(a)) return "?";
    TextValue t;
    std::memcpy(&t, static_cast<const uint8_t*>(BlockData(a)) + Slot(row) * 6, 6);
    if (!t.handle) return "";
    return std::string(static_cast<const char*>(BlockData(t.handle)), size_t(t.length));
  }
  std::string StringShown(int column, int row) const {
    BlockHandle a = Column(column).array;
    const uint8_t* d = static_cast<const uint8_t*>(BlockData(a));
    int16_t width;
    std::memcpy(&width, d, 2);
    const uint8_t* s = d + 2 + Slot(row) * width;
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
  }
  // Every visible row shows the record at its selection position (Age = 10 x the record).
  void ExpectVisibleRowsRight(int column, const std::string& what) {
    const gridmere::ListAreaRecord& a = Record();
    for (int row = a.firstVisibleRow; row <= a.lastVisibleRow; ++row) {
      int record = List()->firstRecord + row + 1;
      EXPECT_EQ(LongintShown(column, row), record * 10) << what << ", row " << row;
    }
  }
  // Runs f with the area current in this program's copy of the list code, as a call of the
  // plug-in has it.
  template <class F>
  void WithArea(F f) {
    BlockHandle h = Handle();
    gridmere::AddLiveArea(h);
    LockBlock(h);
    gridmere::SetCurrentArea(h);
    SetListHostEntry(&ostra::OstraHostService);
    f();
    SetListHostEntry(nullptr);
    SetHostCallGuard(nullptr, nullptr);
    UnlockBlock(h);
    gridmere::SetCurrentArea(0);
    gridmere::RemoveLiveArea(h);
  }
  uint8_t* Element(int column, int row, int each) const {
    return static_cast<uint8_t*>(BlockData(Column(column).array)) + Slot(row) * each;
  }
  // The field of the record at 1-based selection position `record`, as host code reads it.
  std::string FieldOfRecord(int record, const std::string& field) {
    std::string walk = "firstrecord(t)\n";
    for (int i = 1; i < record; ++i) walk += "nextrecord(t)\n";
    Run(walk + "v := getfield(t; " + field + ")");
    return host().Eval("v");
  }
  void ShowAgeNameNote() {
    EXPECT_EQ(Number("Gridmere.SetFields(area; t; 1; 3; fAge; fName; fNote)"), 0);
  }
};

TEST_F(GridFields, SetFieldsNamesArraysAndShowsTheSelection) {
  MakePeople(1000);
  EXPECT_EQ(Number("Gridmere.SetFields(area; t; 1; 6; fName; fAge; fNote; fBorn; fTall; fScore)"), 0);
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(List()->fieldCount, 6);
  EXPECT_EQ(List()->recordCount, 1000);
  EXPECT_EQ(Record().rowCount, 1000);
  EXPECT_EQ(Record().mainTable, 1);
  const char* names[] = {"aGRQAlph1", "aGRQLong1", "aGRQText1", "aGRQDate1", "aGRQBool1", "aGRQReal1"};
  const int32_t types[] = {21, 16, 18, 17, 22, 114};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ArrayName(i), names[i]) << i;
    EXPECT_EQ(Record().arrayInfo[i].type, types[i]) << i;
  }
  EXPECT_EQ(Entry(0).alphaLength, 20);
  Update();
  ASSERT_GT(Record().visibleRowCount, 0);
  ExpectVisibleRowsRight(1, "first draw");
  EXPECT_EQ(StringShown(0, 0), "P1");
  EXPECT_EQ(TextShown(2, 3), "note 4");
  // The host's array of the window is there for host code too.
  EXPECT_EQ(host().Eval("size(◊aGRQLong1)"), std::to_string(List()->ringCapacity));
}

TEST_F(GridFields, ScrollingLoadsTheRowsThatCameIntoView) {
  MakePeople(1000);
  ShowAgeNameNote();
  Update();
  int visible = Record().visibleRowCount;
  ASSERT_GE(visible, 6);
  // Small steps load in part (the ring head moves), long jumps load the window again.
  struct Step {
    int topRow;     // 1-based, as SetScroll takes it
    bool partial;
  } steps[] = {{2, true}, {4, true}, {3, true}, {1, true}, {500, false}, {498, true},
               {501, true}, {990, false}, {985, true}, {1, false}};
  for (const Step& s : steps) {
    int before = List()->ringHead;
    int from = Record().firstVisibleRow;
    Run("Gridmere.SetScroll(area; " + std::to_string(s.topRow) + "; 1)");
    int to = Record().firstVisibleRow;
    std::string what = "to row " + std::to_string(s.topRow);
    ASSERT_EQ(to, std::min(s.topRow - 1, 1000 - visible)) << what;
    int capacity = List()->ringCapacity;
    if (s.partial && to != from) {
      EXPECT_EQ(List()->ringHead, ((before + to - from) % capacity + capacity) % capacity) << what;
    } else if (!s.partial) {
      EXPECT_EQ(List()->ringHead, 0) << what;
    }
    ExpectVisibleRowsRight(0, what);
    for (int row = to; row <= Record().lastVisibleRow; ++row)
      EXPECT_EQ(TextShown(2, row), "note " + std::to_string(row + 1)) << what << " row " << row;
  }
}

TEST_F(GridFields, RecordRangeAndRecount) {
  MakePeople(50);
  ShowAgeNameNote();
  Update();
  struct Case {
    int32_t first, count;
    int32_t firstRecord, rows;
  } cases[] = {
      {11, 5, 10, 5},
      {11, -1, 10, 40},
      {49, 100, 48, 2},
      {200, 3, 49, 1},     // beyond the selection: the last record only
      {0, 10, 0, 10},
      {1, -1, 0, 50},
  };
  for (const Case& c : cases) {
    Run("Gridmere.SetRecordRange(area; " + std::to_string(c.first) + "; " + std::to_string(c.count) + ")");
    std::string what = std::to_string(c.first) + "/" + std::to_string(c.count);
    EXPECT_EQ(List()->firstRecord, c.firstRecord) << what;
    EXPECT_EQ(List()->recordCount, c.rows) << what;
    EXPECT_EQ(Record().rowCount, c.rows) << what;
    Update();
    ExpectVisibleRowsRight(0, what);
  }
  // Recount: records added to the selection show from the current first one on.
  Run("Gridmere.SetRecordRange(area; 41; 3)");
  Run("newrecord(t)\nsetfield(t; fAge; 510)\nsaverecord(t)");
  Run("Gridmere.RefreshFields(area; 2)");
  EXPECT_EQ(List()->firstRecord, 40);
  EXPECT_EQ(Record().rowCount, 11);
  EXPECT_EQ(Record().relayoutPending, 1);
  Update();
  ExpectVisibleRowsRight(0, "after the recount");
}

TEST_F(GridFields, RefreshReloadsTheVisibleRecords) {
  MakePeople(30);
  ShowAgeNameNote();
  Update();
  EXPECT_EQ(LongintShown(0, 2), 30);
  Run("firstrecord(t)\nnextrecord(t)\nnextrecord(t)\nsetfield(t; fAge; 999)\nsaverecord(t)");
  EXPECT_EQ(LongintShown(0, 2), 30);
  Run("Gridmere.RefreshFields(area; 1)");
  EXPECT_EQ(LongintShown(0, 2), 999);
  EXPECT_EQ(LongintShown(0, 3), 40);
}

TEST_F(GridFields, SetFieldsStopsAtTheFirstFieldItCannotShow) {
  MakePeople(5);
  Run("t2 := newtable(\"Empty\")");
  struct Case {
    const char* call;
    int result;
    int fields;       // in the list afterwards (-1: field mode off)
  } cases[] = {
      // The third of five does not exist: the first two are installed.
      {"SetFields(area; t; 1; 5; fAge; fName; 99; fNote; fBorn)", 2, 2},
      {"SetFields(area; 7; 1; 2; fAge; fName)", 1, -1},
      {"SetFields(area; t; 1; 0; fAge)", 0, 1},     // a count below 1 counts as 1
      {"SetFields(area; t; 1; 2; 0; fAge)", 2, -1},
      // No field of the main table: nothing could be loaded, field mode stays off.
      {"SetFieldTable(area; t2)", 4003, -1},
  };
  for (const Case& c : cases) {
    Run("Gridmere.RemoveFields(area; 1; 255)");
    ASSERT_EQ(Record().fieldList, 0u) << c.call;
    EXPECT_EQ(Number(std::string("Gridmere.") + c.call), c.result) << c.call;
    if (c.fields < 0) {
      EXPECT_EQ(Record().fieldList, 0u) << c.call;
      EXPECT_EQ(Record().columnCount, 0) << c.call;
    } else {
      ASSERT_NE(List(), nullptr) << c.call;
      EXPECT_EQ(List()->fieldCount, c.fields) << c.call;
      EXPECT_EQ(Record().columnCount, c.fields) << c.call;
    }
  }
}

TEST_F(GridFields, AFirstLoadThatFailsLeavesFieldModeOff) {
  MakePeople(5);
  Run("t2 := newtable(\"Other\")\ng := newfield(t2; \"Code\"; \"longint\")");
  // The area's table is People; fields of Other alone cannot be loaded.
  EXPECT_EQ(Number("Gridmere.SetFieldTable(area; t)"), 0);
  EXPECT_EQ(Record().mainTable, 1);
  EXPECT_EQ(Number("Gridmere.SetFields(area; t2; 1; 1; g)"), 7);
  EXPECT_EQ(Record().fieldList, 0u);
  EXPECT_EQ(Record().fieldMode, 0);
  EXPECT_EQ(Record().columnCount, 0);
  EXPECT_EQ(Record().mainTable, 1);
  // A field of People first, then one of Other: shown, the second read-only and empty.
  EXPECT_EQ(Number("Gridmere.SetFields(area; t; 1; 1; fAge)"), 0);
  EXPECT_EQ(Number("Gridmere.InsertFields(area; t2; 2; 1; g)"), 0);
  Update();
  EXPECT_EQ(LongintShown(0, 1), 20);
  EXPECT_EQ(LongintShown(1, 1), 0);
  WithArea([] {
    EXPECT_FALSE(gridmere::FieldColumnReadOnly(0));
    EXPECT_TRUE(gridmere::FieldColumnReadOnly(1));
  });
  // Unknown tables, and a table set while fields are shown, are answered and ignored.
  EXPECT_EQ(Number("Gridmere.SetFieldTable(area; t2)"), 0);
  EXPECT_EQ(Record().mainTable, 1);
}

TEST_F(GridFields, SetFieldTableAnswers) {
  MakePeople(2);
  Run("t2 := newtable(\"Bare\")");
  EXPECT_EQ(Number("Gridmere.SetFieldTable(area; 9)"), 1);
  EXPECT_EQ(Record().mainTable, 0);
  EXPECT_EQ(Number("Gridmere.SetFieldTable(area; t2)"), 4003);
  EXPECT_EQ(Number("Gridmere.SetFieldTable(area; t)"), 0);
  EXPECT_EQ(Record().mainTable, 1);
}

TEST_F(GridFields, AreasOfArraysTakeNoFields) {
  MakePeople(3);
  BindSample(3);
  Run("r := 55\nr := Gridmere.SetFields(area; t; 1; 1; fAge)");
  EXPECT_EQ(Record().fieldList, 0u);
  EXPECT_EQ(Record().columnCount, 2);
}

TEST_F(GridFields, TheColumnLimitCutsTheLastCall) {
  MakePeople(3);
  std::string fifteen = "; fAge; fAge; fAge; fAge; fAge; fAge; fAge; fAge; fAge; fAge; fAge; fAge; fAge; fAge; fAge)";
  for (int k = 0; k < 16; ++k)
    ASSERT_EQ(Number("Gridmere.InsertFields(area; t; 1; 15" + fifteen), 0) << k;
  ASSERT_EQ(Number("Gridmere.InsertFields(area; t; 1; 14" + fifteen), 0);
  ASSERT_EQ(List()->fieldCount, 254);
  EXPECT_EQ(Number("Gridmere.InsertFields(area; t; 1; 3; fName; fNote; fBorn)"), 4);
  EXPECT_EQ(List()->fieldCount, 255);
  EXPECT_EQ(Record().columnCount, 255);
  // Inserted entries keep the names they were given: the latest ones come first.
  EXPECT_EQ(ArrayName(0), "aGRQAlph1");
  EXPECT_EQ(ArrayName(1), "aGRQLong241");
  EXPECT_EQ(ArrayName(254), "aGRQLong15");
  // Setting past the end is cut the same way; setting within the list replaces.
  EXPECT_EQ(Number("Gridmere.SetFields(area; t; 255; 2; fNote; fBorn)"), 4);
  EXPECT_EQ(List()->fieldCount, 255);
  EXPECT_EQ(Entry(254).type, 2);
  EXPECT_EQ(Record().arrayInfo[254].type, 18);
  Update();
  EXPECT_EQ(TextShown(254, 2), "note 3");
  EXPECT_EQ(LongintShown(253, 2), 30);
}

TEST_F(GridFields, RemovingFieldsRenamesTheRest) {
  MakePeople(3);
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 5; fNote; fAge; fNote; fName; fNote)"), 0);
  EXPECT_EQ(ArrayName(4), "aGRQText3");
  struct Step {
    const char* call;
    std::vector<std::string> names;
  } steps[] = {
      {"RemoveFields(area; 3; 1)", {"aGRQText1", "aGRQLong1", "aGRQAlph1", "aGRQText2"}},
      {"RemoveFields(area; 9; 1)", {"aGRQText1", "aGRQLong1", "aGRQAlph1"}},   // clamped to the last
      {"RemoveFields(area; 1; 0)", {"aGRQLong1", "aGRQAlph1"}},              // a count of 0 is 1
      {"RemoveColumns(area; 2; 1)", {"aGRQLong1"}},                          // columns go as fields
  };
  for (const Step& s : steps) {
    Run(std::string("Gridmere.") + s.call);
    ASSERT_NE(List(), nullptr) << s.call;
    ASSERT_EQ(List()->fieldCount, int(s.names.size())) << s.call;
    EXPECT_EQ(Record().columnCount, int(s.names.size())) << s.call;
    for (size_t i = 0; i < s.names.size(); ++i) EXPECT_EQ(ArrayName(int(i)), s.names[i]) << s.call;
  }
  Update();
  EXPECT_EQ(LongintShown(0, 2), 30);
  // The last field removed ends field mode; the area takes arrays again.
  Run("Gridmere.RemoveFields(area; 1; 5)");
  EXPECT_EQ(Record().fieldList, 0u);
  EXPECT_EQ(Record().mainTable, 0);
  BindSample(4);
  EXPECT_EQ(Record().rowCount, 4);
}

TEST_F(GridFields, TheHostMethodRunsOnceForThePlugin) {
  MakePeople(3);
  Run("ran := 0\nmethod Compiler_GRQ\n  ran := ran + 1\nend");
  EXPECT_EQ(Number("Gridmere.SetFields(area; t; 1; 1; fAge)"), 0);
  Run("Gridmere.RemoveFields(area; 1; 1)");
  EXPECT_EQ(Number("Gridmere.SetFields(area; t; 1; 1; fName)"), 0);
  // A second area of another form.
  ostra::Form other(host().host(), ShortRect{300, 40, 500, 440}, "Other");
  int32_t index = other.AddArea(*host().Plugin("Gridmere"), 1, "second", kAreaRect);
  host().SetLongint("area2", other.Area(index).handle);
  EXPECT_EQ(Number("Gridmere.SetFields(area2; t; 1; 1; fAge)"), 0);
  EXPECT_EQ(Number("ran"), 1);
}

TEST_F(GridFields, TheHostSortsTheSelection) {
  MakePeople(1000);
  Run("t2 := newtable(\"Other\")\ng := newfield(t2; \"Code\"; \"longint\")");
  ShowAgeNameNote();
  ASSERT_EQ(Number("Gridmere.InsertFields(area; t2; 4; 1; g)"), 0);
  Update();
  Run("Gridmere.SetScroll(area; 300; 1)");
  ASSERT_EQ(Record().firstVisibleRow, 299);
  // Age descending: the selection is the host's, sorted there; the list shows it from the top.
  Run("Gridmere.Sort(area; -1; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0)");
  EXPECT_EQ(Record().firstVisibleRow, 0);
  EXPECT_EQ(Record().sortedColumn, 0);
  for (int row = 0; row <= Record().lastVisibleRow; ++row) {
    EXPECT_EQ(LongintShown(0, row), (1000 - row) * 10) << row;
    EXPECT_EQ(TextShown(2, row), "note " + std::to_string(1000 - row)) << row;
  }
  EXPECT_EQ(FieldOfRecord(1, "fAge"), "10000");
  // Names go byte by byte: P1, P10, P100, P1000, P101...
  Run("Gridmere.Sort(area; 2; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0)");
  const char* names[] = {"P1", "P10", "P100", "P1000", "P101"};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(StringShown(1, row), names[row]) << row;
  // A column of another table is no level: the sort order ends before it.
  Run("Gridmere.Sort(area; 4; -1; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0)");
  EXPECT_EQ(Record().sortSpec[0], 0);
  EXPECT_EQ(StringShown(1, 3), "P1000");
}

TEST_F(GridFields, APartialLoadReadsOnlyWhatTheHostLoaded) {
  MakePeople(50);
  ShowAgeNameNote();
  Update();
  int visible = Record().visibleRowCount;
  ASSERT_GE(visible, 6);
  // The selection shrinks behind the list's back: rows past its end get no records.
  Run("Gridmere.SetScroll(area; " + std::to_string(30 - visible) + "; 1)");
  Run("m := selectwhere(t; \"Age\"; \"<=\"; 300)");
  Run("Gridmere.SetScroll(area; " + std::to_string(33 - visible) + "; 1)");
  EXPECT_EQ(Record().firstVisibleRow, 32 - visible);
  for (int row = Record().firstVisibleRow; row < 30; ++row)
    EXPECT_EQ(LongintShown(0, row), (row + 1) * 10) << row;
}

TEST_F(GridFields, GoingToARecordCountsFromOne) {
  MakePeople(30);
  ShowAgeNameNote();
  Update();
  struct Case {
    const char* range;   // SetRecordRange arguments, or none
    int row;
    const char* age;
  } cases[] = {{nullptr, 0, "10"}, {nullptr, 4, "50"}, {"11; -1", 0, "110"}, {"11; -1", 19, "300"}};
  for (const Case& c : cases) {
    if (c.range) Run(std::string("Gridmere.SetRecordRange(area; ") + c.range + ")");
    bool editable = false;
    WithArea([&] { editable = gridmere::GoToFieldRecord(c.row); });
    EXPECT_TRUE(editable) << c.row;
    EXPECT_EQ(host().Eval("getfield(t; fAge)"), c.age) << c.row;
  }
  // Past the selection: not editable.
  bool editable = true;
  WithArea([&] { editable = gridmere::GoToFieldRecord(20); });
  EXPECT_FALSE(editable);
}

TEST_F(GridFields, AWrittenFieldIsSavedAndTheHostIsTold) {
  MakePeople(30);
  Run("method NoteTableChange(x)\n  print(\"saved \" & x & \" \" & countselection(x))\nend");
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 6; fAge; fName; fNote; fBorn; fTall; fScore)"), 0);
  Update();
  Run("Gridmere.SetScroll(area; 3; 1)");
  struct Case {
    int column;
    int row;
    std::function<void(uint8_t*)> set;   // writes the new value into the row's element
    const char* field;
    const char* stored;
  } cases[] = {
      {0, 4, [](uint8_t* d) { int32_t v = 4321; std::memcpy(d, &v, 4); }, "fAge", "4321"},
      {1, 5, [](uint8_t* d) { std::memcpy(d, "\x03Zed", 4); }, "fName", "Zed"},
      {2, 6,
       [](uint8_t* d) {
         TextValue t;
         std::memcpy(&t, d, 6);
         FreeRelocatableBlock(t.handle);
         t.handle = ostra::NewTextBlock("edited note");
         t.length = 11;
         std::memcpy(d, &t, 6);
       },
       "fNote", "edited note"},
      {3, 7, [](uint8_t* d) { DateValue v{2, 3, 2001}; std::memcpy(d, &v, 6); }, "fBorn", "03/02/2001"},
      {5, 8, [](uint8_t* d) { double v = 2.5; std::memcpy(d, &v, 8); }, "fScore", "2.5"},
  };
  for (const Case& c : cases) {
    int each = c.column == 1 ? 0 : c.column == 2 || c.column == 3 ? 6 : c.column == 5 ? 8 : 4;
    uint8_t* d;
    if (each == 0) {
      int16_t width;
      std::memcpy(&width, BlockData(Column(1).array), 2);
      d = static_cast<uint8_t*>(BlockData(Column(1).array)) + 2 + Slot(c.row) * width;
    } else {
      d = Element(c.column, c.row, each);
    }
    c.set(d);
    // Host code moved to another record meanwhile: the value still goes to the row's.
    Run("firstrecord(t)");
    WithArea([&] { gridmere::WriteFieldValue(c.column, c.row, true); });
    EXPECT_EQ(FieldOfRecord(c.row + 1, c.field), c.stored) << c.field;
  }
  // Unchanged: nothing written, the host is told all the same.
  WithArea([] { gridmere::WriteFieldValue(0, 9, false); });
  EXPECT_EQ(FieldOfRecord(10, "fAge"), "100");
  EXPECT_EQ(host().Output(), "saved People 30\nsaved People 30\nsaved People 30\nsaved People 30\n"
                             "saved People 30\nsaved People 30\n");
  // The Boolean column: its bit.
  uint8_t* bits = static_cast<uint8_t*>(BlockData(Column(4).array));
  int slot = Slot(10);
  bits[slot / 8] = uint8_t(bits[slot / 8] & ~(1 << (slot % 8)));
  WithArea([] { gridmere::WriteFieldValue(4, 10, true); });
  EXPECT_EQ(FieldOfRecord(11, "fTall"), "False");
}

TEST_F(GridFields, ATallAreaLoadsEveryRowItShows) {
  MakePeople(100);
  form_.reset();
  form_ = std::make_unique<ostra::Form>(host().host(), ShortRect{20, 20, 760, 440}, "Tall");
  index_ = form_->AddArea(*host().Plugin("Gridmere"), 1, "list", ShortRect{10, 10, 730, 390});
  host().SetLongint("area", form_->Area(index_).handle);
  ShowAgeNameNote();
  Update();
  ASSERT_GT(Record().visibleRowCount, 20);
  EXPECT_GE(List()->ringCapacity, Record().visibleRowCount);
  ExpectVisibleRowsRight(0, "tall area");
  Run("Gridmere.SetScroll(area; 4; 1)");
  ExpectVisibleRowsRight(0, "tall area, scrolled");
}

TEST_F(GridFields, HeaderClicksSortFieldsOfTheTable) {
  MakePeople(20);
  Run("t2 := newtable(\"Other\")\ng := newfield(t2; \"Code\"; \"longint\")");
  ShowAgeNameNote();
  ASSERT_EQ(Number("Gridmere.InsertFields(area; t2; 4; 1; g)"), 0);
  Update();
  struct Case {
    int mode;
    int16_t column;
    bool taken;
    int firstAge;   // of row 0 afterwards
  } cases[] = {
      {1, 3, false, 10},    // the other table's field
      {2, 3, true, 10},     // marking only: any column
      {3, 0, false, 10},    // the host flags no field
      {1, 0, true, 200},    // Option: descending
  };
  for (const Case& c : cases) {
    Run("Gridmere.SetSortOptions(area; 0; " + std::to_string(c.mode) + "; 0; \"\"; 0)");
    bool taken = false;
    WithArea([&] {
      LockBlock(gridmere::gArea->columns);
      taken = gridmere::HeaderClickSort(gridmere::gArea, c.column, c.firstAge == 200 ? kModOption : 0);
      if (gridmere::gArea) UnlockBlock(gridmere::gArea->columns);
    });
    EXPECT_EQ(taken, c.taken) << c.mode << "/" << c.column;
    EXPECT_EQ(LongintShown(0, 0), c.firstAge) << c.mode << "/" << c.column;
  }
}

TEST_F(GridFields, OnlyTableNamesThatReadBackAreSentToTheHost) {
  Run("method NoteTableChange(x)\n  print(\"told \" & x)\nend\nmethod Other\n  print(\"other ran\")\nend");
  struct Case {
    const char* name;
    bool told;
  } cases[] = {{"Stock Items", true}, {"Odd]) Other([Odd", false}, {"Two  Spaces", false},
               {"Line\\nBreak", false}, {"Caf\u00e9_2", true}};
  int k = 0;
  for (const Case& c : cases) {
    std::string t = "tk" + std::to_string(++k);
    Run(t + " := newtable(\"" + c.name + "\")\nfk := newfield(" + t + "; \"N\"; \"longint\")\n"
        "newrecord(" + t + ")\nsaverecord(" + t + ")\nm := selectall(" + t + ")");
    Run("Gridmere.RemoveFields(area; 1; 255)");
    ASSERT_EQ(Number("Gridmere.SetFields(area; " + t + "; 1; 1; fk)"), 0) << c.name;
    Update();
    WithArea([] { gridmere::WriteFieldValue(0, 0, false); });
  }
  EXPECT_EQ(host().Output(), "told Stock Items\ntold Caf\u00e9_2\n");
}

TEST_F(GridFields, ASelectionPastTheRowLimitShowsItsFirstRecords) {
  Run("t := newtable(\"Many\")\nf := newfield(t; \"N\"; \"longint\")\ni := 1\n"
      "while i <= 40000\n  newrecord(t)\n  setfield(t; f; i)\n  saverecord(t)\n  i := i + 1\nend");
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 1; f)"), 0);
  EXPECT_EQ(Record().rowCount, 32750);
  Run("Gridmere.SetRecordRange(area; 5001; -1)");
  EXPECT_EQ(Record().rowCount, 32750);
  Run("Gridmere.SetRecordRange(area; 10001; -1)");
  EXPECT_EQ(Record().rowCount, 30000);
  Update();
  Run("Gridmere.SetScroll(area; 29999; 1)");
  const gridmere::ListAreaRecord& a = Record();
  EXPECT_EQ(LongintShown(0, a.lastVisibleRow), 40000);
  EXPECT_EQ(LongintShown(0, a.firstVisibleRow), 10000 + a.firstVisibleRow + 1);
}

TEST_F(GridFields, AMovedColumnTakesItsField) {
  MakePeople(3);
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 4; fAge; fName; fNote; fBorn)"), 0);
  struct Case {
    int from, to;
    std::vector<std::string> names;
  } cases[] = {
      {0, 2, {"aGRQAlph1", "aGRQText1", "aGRQLong1", "aGRQDate1"}},
      {3, 0, {"aGRQDate1", "aGRQAlph1", "aGRQText1", "aGRQLong1"}},
      {1, 1, {"aGRQDate1", "aGRQAlph1", "aGRQText1", "aGRQLong1"}},
      {1, 4, {"aGRQDate1", "aGRQAlph1", "aGRQText1", "aGRQLong1"}},   // past the end: nothing
  };
  for (const Case& c : cases) {
    WithArea([&] { gridmere::MoveFieldEntry(c.from, c.to); });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ArrayName(i), c.names[size_t(i)]) << c.from << ">" << c.to;
  }
  // A column moved as a drag moves it: the records loaded again land in the right columns.
  Run("Gridmere.RemoveFields(area; 1; 4)");
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 4; fName; fNote; fBorn; fAge)"), 0);
  Update();
  WithArea([] {
    LockBlock(gridmere::gArea->columns);
    gridmere::MoveColumn(3, 1);   // Age, now last, becomes the second column
    UnlockBlock(gridmere::gArea->columns);
  });
  EXPECT_EQ(ArrayName(1), "aGRQLong1");
  EXPECT_EQ(Record().arrayInfo[1].type, 16);
  Run("Gridmere.RefreshFields(area; 1)");
  EXPECT_EQ(LongintShown(1, 2), 30);
  EXPECT_EQ(StringShown(0, 2), "P3");
  EXPECT_EQ(TextShown(2, 2), "note 3");
}

TEST_F(GridFields, ACellTypedInIsSavedToItsRecord) {
  MakePeople(40);
  Run("method NoteTableChange(x)\n  print(\"saved \" & x)\nend\nvar log: text\n"
      "method Entering(which; reason; editable)\n  log := log & reason & \"/\" & editable & \" \"\nend");
  ShowAgeNameNote();
  Run("Gridmere.SetEntryMethods(area; \"Entering\"; \"\")\nlist := area");
  Update();
  Run("Gridmere.SetScroll(area; 11; 1)");
  auto serve = [this] {
    for (int i = 0; i < 400 && MouseScriptTicksLeft() > 0; ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  };
  struct Case {
    int column, row;     // 1-based, as host code names cells
    const char* typed;
    const char* field;
    const char* stored;
  } cases[] = {
      {1, 12, "4321", "fAge", "4321"},
      {2, 14, "Zed", "fName", "Zed"},
      {3, 13, "a new note", "fNote", "a new note"},
  };
  for (const Case& c : cases) {
    Run("Gridmere.GoToCell(area; " + std::to_string(c.column) + "; " + std::to_string(c.row) + ")");
    form().Idle();
    ASSERT_EQ(Record().editing, 1) << c.field;
    Run(std::string("typetext(\"") + c.typed + "\")");
    serve();
    Run("presskey(\"tab\")");
    serve();
    Run("Gridmere.StopEntry(area)");
    EXPECT_EQ(FieldOfRecord(c.row, c.field), c.stored) << c.field;
  }
  // Entered on request (6), then by the Tab that left it (2), the record editable (1) each time.
  EXPECT_EQ(host().Eval("log"), "6/1 2/1 6/1 2/1 6/1 2/1 ");
  EXPECT_NE(host().Output().find("saved People"), std::string::npos);
  // The list shows what was typed, and so does a fresh load of the records.
  EXPECT_EQ(LongintShown(0, 11), 4321);
  Run("Gridmere.RefreshFields(area; 1)");
  EXPECT_EQ(LongintShown(0, 11), 4321);
  EXPECT_EQ(StringShown(1, 13), "Zed");
  EXPECT_EQ(TextShown(2, 12), "a new note");
  // A field of another table is never entered.
  Run("t2 := newtable(\"Other\")\ng := newfield(t2; \"Code\"; \"longint\")");
  ASSERT_EQ(Number("Gridmere.InsertFields(area; t2; 4; 1; g)"), 0);
  Update();
  Run("Gridmere.GoToCell(area; 4; 12)");
  form().Idle();
  EXPECT_EQ(Record().editing, 0);
}

TEST_F(GridFields, ADestroyedAreaFreesItsRecords) {
  MakePeople(40);
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 3; fNote; fAge; fNote)"), 0);
  Update();
  Run("Gridmere.SetScroll(area; 5; 1)");
  // The leak check of the sanitizer build finds any Text block left behind.
  form_.reset();
}

}  // namespace

namespace {

TEST(GridFieldsExample, ShowsScrollsAndSortsATable) {
  UseVirtualClock(true);
  ResetInputScript();
  {
    testkit::TestHost host{"Gridmere"};
    ASSERT_EQ(host.Problems(), "");
    ASSERT_EQ(host.RunFile(testkit::SourcePath("examples/grid_fields.ost")), "");
    std::string out = host.Output();
    for (const char* part : {
             "Selected: 40\nThe list area is about to show fields\nFields set: 0\n",
             "Scrolled by two (from row 3):\n  Earth 1, 1 moons, record 3\n",
             "Scrolled far down (from row 30):\n  Saturn 4, 146 moons, record 30\n",
             "Sorted by moons, then name (from row 1):\n  Saturn 1, 146 moons, record 6\n"
             "  Saturn 2, 146 moons, record 14\n",
             "The selection now starts with Saturn 1\nSaved a record of Planets\n",
             "Saturn 2 now notes: the second of the sorted\n",
             "Records 9 to 12 (from row 1):\n  Jupiter 4, 95 moons, record 29\n"
             "  Jupiter 5, 95 moons, record 37\n  Uranus 1, 28 moons, record 7\n"
             "  Uranus 2, 28 moons, record 15\n"})
      EXPECT_NE(out.find(part), std::string::npos) << part << "\nin:\n" << out;
    // The bootstrap method ran once only.
    EXPECT_EQ(out.find("about to show"), out.rfind("about to show"));
  }
  ResetInputScript();
  UseVirtualClock(false);
}

}  // namespace
