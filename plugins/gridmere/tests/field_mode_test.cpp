// Field mode through host code: a list area showing fields of a host table's selection, the
// field list and its array names, the record window loaded in full and in part as the list
// scrolls (each row's record in its ring slot), the record range, the host's sort, a field
// written back, and the failures the commands report.
#include <cstring>
#include <string>
#include <vector>

#include "area/field_mode.h"
#include "host/mantlet/text.h"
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

}  // namespace
