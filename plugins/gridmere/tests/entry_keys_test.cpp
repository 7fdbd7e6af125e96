// Keys while a cell is edited: the column filter set through host code and its text forms, which
// cells can be entered and how the next one is found, the moves that keys ask for, the filter
// and length limit on typed characters, the upper-case setting and the keys of Boolean cells.
#include <algorithm>
#include <string>
#include <vector>

#include "area/entry_keys.h"
#include "host/mantlet/input.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

using gridmere::ColumnRecord;

std::string Chars(int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s += char(c);
  return s;
}

// Backspace and the four arrows: what every filter allows.
const std::string kBase = "\b" + Chars(28, 31);

std::string Sorted(std::string s) {
  std::sort(s.begin(), s.end(), [](char a, char b) { return uint8_t(a) < uint8_t(b); });
  s.erase(std::unique(s.begin(), s.end()), s.end());
  return s;
}

class GridKeys : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    Run("array none: integer[0]");
  }
  // Three columns of three rows: Text, String of element size 6, Boolean.
  void BindThree() {
    host().SetTextArray("names", {"a", "b", "c"});
    host().SetStringArray("codes", {"ab", "cd", "ef"}, 6);
    host().SetBooleanArray("flags", {false, true, false});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; names; codes; flags)"), 0);
    Update();
  }
  ColumnRecord& MutableColumn(int i) {
    return static_cast<ColumnRecord*>(BlockData(Record().columns))[i];
  }
  gridmere::ListAreaRecord& MutableRecord() {
    return *static_cast<gridmere::ListAreaRecord*>(BlockData(Handle()));
  }
  // The characters a column's filter allows, in code order.
  std::string Allowed(int column) {
    std::string s;
    for (int ch = 0; ch < 256; ++ch)
      if (TestBit(Column(column).entryCharacters, ch)) s += char(ch);
    return s;
  }
  void Filter(int column, const std::string& hostBytes) {
    host().SetTextRaw("f", hostBytes);
    Run("Gridmere.SetColumnFilter(area; " + std::to_string(column) + "; f)");
  }

  // The area made current for direct calls, as the plug-in's dispatcher does for a call.
  struct Current {
    explicit Current(BlockHandle h) : h_(h) {
      gridmere::AddLiveArea(h);
      LockBlock(h);
      gridmere::SetCurrentArea(h);
      LockBlock(gridmere::gArea->columns);
    }
    ~Current() {
      UnlockBlock(gridmere::gArea->columns);
      UnlockBlock(h_);
      gridmere::SetCurrentArea(0);
      gridmere::RemoveLiveArea(h_);
    }
    BlockHandle h_;
  };
};

TEST_F(GridKeys, NewColumnsAllowEveryCharacter) {
  BindThree();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Allowed(i), Chars(0, 255)) << i;
    EXPECT_EQ(Column(i).upperCaseEntry, 0) << i;
  }
}

// Each text form of the filter, from a column whose upper-case setting was on or off before.
TEST_F(GridKeys, FilterTextForms) {
  BindThree();
  const std::string letters = Chars('a', 'z') + Chars('A', 'Z');
  struct Case {
    std::string filter;   // host bytes
    int upperBefore;
    std::string extra;    // allowed besides Backspace and the arrows
    int upperAfter;
  } cases[] = {
      {"9", 0, Chars('0', '9'), 0},
      {"9", 1, Chars('0', '9'), 1},
      {"@", 0, letters + Chars('0', '9'), 0},
      {"A", 0, Chars('A', 'Z'), 0},
      {"a", 0, letters, 0},
      {"~@", 0, letters + Chars('0', '9'), 1},
      {"~", 0, "", 1},
      {"&", 1, "", 0},
      {"&9", 1, Chars('0', '9'), 0},
      {"x", 0, "", 0},
      {"\"0-9;.;,\"", 0, Chars('0', '9') + ".,", 0},
      // One character adds itself, a longer item its last, x- nothing, a reversed range nothing.
      {"\"ab;c-;x-z;-;9-0;\"", 0, "b" + Chars('x', 'z') + "-", 0},
      // An item with nothing after it does not count.
      {"\"5;6", 0, "5", 0},
      {"\"5;;\"", 0, "5", 0},
      // A range up to the last code ends.
      {"\"\xFA-\xFF\"", 0, Chars(0xFA, 0xFF), 0},
      {"\"\x01-\xFF\"", 0, Chars(1, 255), 0},
  };
  for (const Case& c : cases) {
    MutableColumn(0).upperCaseEntry = int16_t(c.upperBefore);
    Filter(1, c.filter);
    EXPECT_EQ(Allowed(0), Sorted(kBase + c.extra)) << c.filter;
    EXPECT_EQ(Column(0).upperCaseEntry, c.upperAfter) << c.filter;
  }
}

TEST_F(GridKeys, FilterColumnsAndEmptyText) {
  BindThree();
  Filter(2, "9");
  EXPECT_EQ(Allowed(0), Chars(0, 255));
  EXPECT_EQ(Allowed(1), Sorted(kBase + Chars('0', '9')));
  EXPECT_EQ(Allowed(2), Chars(0, 255));
  // Past the last column: the last one.
  Filter(7, "~A");
  EXPECT_EQ(Allowed(2), Sorted(kBase + Chars('A', 'Z')));
  EXPECT_EQ(Column(2).upperCaseEntry, 1);
  EXPECT_EQ(Allowed(1), Sorted(kBase + Chars('0', '9')));
  // An empty text changes nothing.
  Filter(0, "");
  EXPECT_EQ(Allowed(1), Sorted(kBase + Chars('0', '9')));
  EXPECT_EQ(Column(2).upperCaseEntry, 1);
  // 0 or less: every column.
  Filter(0, "&a");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Allowed(i), Sorted(kBase + Chars('a', 'z') + Chars('A', 'Z'))) << i;
    EXPECT_EQ(Column(i).upperCaseEntry, 0) << i;
  }
  Filter(-3, "9");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Allowed(i), Sorted(kBase + Chars('0', '9'))) << i;
}

// An area without columns takes the command and stays as it was.
TEST_F(GridKeys, FilterWithoutColumns) {
  Filter(0, "9");
  Filter(1, "9");
  EXPECT_EQ(Record().columnCount, 0);
}

// The cell's own enterable attribute first, then the column's entry mode.
TEST_F(GridKeys, EnterableCells) {
  BindThree();
  for (int i = 0; i < 3; ++i) MutableColumn(i).entryMode = int16_t(i == 2 ? 3 : i);   // 0, 1, 3
  Run("Gridmere.SetCellEnterable(area; 1; 2; 0; 0; none; 1)");   // column 0 row 1 on
  Run("Gridmere.SetCellEnterable(area; 2; 3; 0; 0; none; 0)");   // column 1 row 2 off
  struct Case {
    int column, row;
    bool enterable;
  } cases[] = {
      {0, 0, false}, {0, 1, true}, {1, 0, true}, {1, 2, false}, {2, 1, true},
      {-1, 0, false}, {3, 0, false}, {0, -1, false}, {1, 3, false},
  };
  Current current(Handle());
  for (const Case& c : cases)
    EXPECT_EQ(gridmere::CellIsEnterable(c.column, c.row), c.enterable) << c.column << "," << c.row;
  gridmere::Columns()[1].entryMode = 2;
  EXPECT_FALSE(gridmere::CellIsEnterable(1, 0));
}

// Field mode: a field of another table than the main one is never entered, whatever its cell
// says, and a String field takes as many characters as its alpha length.
TEST_F(GridKeys, FieldColumns) {
  Run("t := newtable(\"People\")\n"
      "fName := newfield(t; \"Name\"; \"alpha\"; 4)\n"
      "fAge := newfield(t; \"Age\"; \"longint\")\n"
      "newrecord(t)\nsetfield(t; fName; \"Ann\")\nsetfield(t; fAge; 30)\nsaverecord(t)\n"
      "n := selectall(t)\n"
      "t2 := newtable(\"Other\")\ng := newfield(t2; \"Code\"; \"longint\")");
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 2; fName; fAge)"), 0);
  ASSERT_EQ(Number("Gridmere.InsertFields(area; t2; 3; 1; g)"), 0);
  Run("Gridmere.SetCellEnterable(area; 3; 1; 0; 0; none; 1)");
  Run("Gridmere.SetCellEnterable(area; 2; 1; 0; 0; none; 0)");
  Update();
  Current current(Handle());
  ASSERT_EQ(gridmere::gArea->arrayInfo[0].type, kListString);
  EXPECT_TRUE(gridmere::CellIsEnterable(0, 0));
  EXPECT_FALSE(gridmere::CellIsEnterable(1, 0));
  EXPECT_FALSE(gridmere::CellIsEnterable(2, 0));
  int32_t column = 0, row = 0;
  gridmere::MoveToNextEnterableCell(&column, &row, 2);
  EXPECT_EQ(column * 10 + row, 0);
  struct Case {
    int length;
    bool allowed, beeps;
  } cases[] = {{0, true, false}, {3, true, false}, {4, false, true}, {6, false, true}};
  for (const Case& c : cases) {
    ClearAlertBeeps();
    EXPECT_EQ(gridmere::CharacterAllowed('x', 0, c.length, false), c.allowed) << c.length;
    EXPECT_EQ(AlertBeepCount(), c.beeps ? 1 : 0) << c.length;
  }
}

// Moves over a 3 x 3 grid where only the cells marked 'x' can be entered:
//   row 0:  x . x
//   row 1:  . . .
//   row 2:  . x .
TEST_F(GridKeys, NextEnterableCell) {
  BindThree();
  for (int i = 0; i < 3; ++i) MutableColumn(i).entryMode = 0;
  Run("Gridmere.SetCellEnterable(area; 1; 1; 0; 0; none; 1)");
  Run("Gridmere.SetCellEnterable(area; 3; 1; 0; 0; none; 1)");
  Run("Gridmere.SetCellEnterable(area; 2; 3; 0; 0; none; 1)");
  struct Case {
    int column, row, direction, toColumn, toRow;
  } cases[] = {
      {0, 0, 2, 2, 0},
      {2, 0, 2, 1, 2},
      {1, 2, 2, 0, 0},   // from the last enterable cell of the last row back to row 0
      {0, 0, 1, 1, 2},   // previous from the first cell wraps to the last row
      {1, 2, 1, 2, 0},
      {2, 0, 1, 0, 0},
      {0, 0, 3, 0, 0},   // the only enterable cell of its column: back where it started
      {1, 0, 4, 1, 2},
      {1, 2, 4, 1, 2},
      {1, 2, 3, 1, 2},
      {1, 1, 3, 1, 2},   // from a cell that is not enterable itself
      {2, 2, 4, 2, 0},
      {0, 0, 5, 0, 0},   // no such direction
  };
  Current current(Handle());
  for (const Case& c : cases) {
    int32_t column = c.column, row = c.row;
    gridmere::MoveToNextEnterableCell(&column, &row, c.direction);
    EXPECT_EQ(column, c.toColumn) << c.column << "," << c.row << " dir " << c.direction;
    EXPECT_EQ(row, c.toRow) << c.column << "," << c.row << " dir " << c.direction;
  }
}

TEST_F(GridKeys, NoEnterableCellLeavesTheMoveWhereItStarted) {
  BindThree();
  for (int i = 0; i < 3; ++i) MutableColumn(i).entryMode = 2;
  Current current(Handle());
  for (int direction = 1; direction <= 4; ++direction) {
    int32_t column = 2, row = 1;
    gridmere::MoveToNextEnterableCell(&column, &row, direction);
    EXPECT_EQ(column, 2) << direction;
    EXPECT_EQ(row, 1) << direction;
  }
}

// The move each key asks for under the area's key settings.
TEST_F(GridKeys, KeyMoves) {
  BindThree();
  constexpr uint16_t S = kModShift;
  struct Case {
    uint8_t ch;
    uint16_t modifiers;
    int enterAction, arrows, returnInText, column, rows;
    int kind;
  } cases[] = {
      {9, 0, 0, 0, 0, 1, 3, 2},
      {9, S, 0, 0, 0, 1, 3, 1},
      {13, 0, 0, 0, 0, 1, 3, 4},
      {13, S, 0, 0, 0, 1, 3, 3},
      // Return types a line break into a Text column that takes them, in any area.
      {13, 0, 0, 0, 1, 0, 3, 0},
      {13, 0, 0, 0, 1, 0, 1, 0},
      {13, 0, 0, 0, 1, 1, 3, 4},   // a String column still moves
      {13, 0, 0, 0, 0, 0, 3, 4},
      // One row: Return and up and down do nothing; Tab still moves.
      {13, 0, 0, 0, 0, 1, 1, -1},
      {13, S, 0, 0, 0, 1, 1, -1},
      {9, 0, 0, 0, 0, 1, 1, 2},
      {31, 0, 0, 1, 0, 1, 1, -1},
      {29, 0, 0, 1, 0, 1, 1, 2},
      // Enter by its setting.
      {3, 0, 0, 0, 0, 1, 3, -1},
      {3, S, 0, 0, 0, 1, 3, -1},
      {3, 0, 1, 0, 0, 1, 3, 2},
      {3, S, 1, 0, 0, 1, 3, 1},
      {3, 0, 2, 0, 0, 1, 3, 4},
      {3, S, 2, 0, 0, 1, 3, 3},
      {3, 0, 2, 0, 1, 0, 3, 4},   // Enter is no Return: it moves out of a Text cell
      {3, 0, 2, 0, 0, 1, 1, -1},
      // Arrows move only when the setting is on.
      {28, 0, 0, 1, 0, 1, 3, 1},
      {29, 0, 0, 1, 0, 1, 3, 2},
      {30, 0, 0, 1, 0, 1, 3, 3},
      {31, 0, 0, 1, 0, 1, 3, 4},
      {28, 0, 0, 0, 0, 1, 3, 0},
      {31, 0, 0, 0, 0, 1, 3, 0},
      {'a', 0, 1, 1, 1, 1, 3, 0},
      {8, 0, 1, 1, 1, 1, 3, 0},
  };
  Current current(Handle());
  gridmere::ListAreaRecord& a = *gridmere::gArea;
  for (const Case& c : cases) {
    a.enterKeyAction = int16_t(c.enterAction);
    a.arrowKeysMove = int16_t(c.arrows);
    a.returnInText = int16_t(c.returnInText);
    a.rowCount = int16_t(c.rows);
    EXPECT_EQ(gridmere::KeyMoveKind(c.ch, c.modifiers, c.column), c.kind)
        << int(c.ch) << " mods " << c.modifiers << " enter " << c.enterAction << " rows " << c.rows;
  }
  a.rowCount = 3;
}

// The filter, Return in Text columns, and the length limit of String cells with its beep.
TEST_F(GridKeys, CharactersAllowed) {
  BindThree();
  Filter(1, "~@");
  Filter(2, "9");
  Filter(3, "\"0-9;.;,\"");
  MutableRecord().returnInText = 1;
  struct Case {
    uint8_t ch;
    int column, length;
    bool selection;
    bool allowed, beeps;
  } cases[] = {
      {'a', 0, 0, false, true, false},
      {'-', 0, 0, false, false, false},   // filtered out without a beep
      {13, 0, 0, false, true, false},     // Return in a Text column that takes it
      {'7', 1, 0, false, true, false},
      {'x', 1, 0, false, false, false},
      {13, 1, 0, false, false, false},    // not in a String column
      // Element size 6: five characters fit, the sixth beeps.
      {'7', 1, 4, false, true, false},
      {'7', 1, 5, false, false, true},
      {'7', 1, 9, false, false, true},
      {'7', 1, 5, true, true, false},     // typed over a selection
      {8, 1, 5, false, true, false},      // Backspace and the arrows at the limit
      {28, 1, 5, false, true, false},
      {31, 1, 5, false, true, false},
      {'x', 1, 5, false, false, false},   // refused by the filter first
      {'.', 2, 0, false, true, false},
      {',', 2, 0, false, true, false},
      {'5', 2, 0, false, true, false},
      {';', 2, 0, false, false, false},
      {'7', 5, 0, false, false, false},   // no such column
  };
  Current current(Handle());
  for (const Case& c : cases) {
    ClearAlertBeeps();
    EXPECT_EQ(gridmere::CharacterAllowed(c.ch, c.column, c.length, c.selection), c.allowed)
        << int(c.ch) << " column " << c.column << " length " << c.length;
    EXPECT_EQ(AlertBeepCount(), c.beeps ? 1 : 0) << int(c.ch) << " column " << c.column;
    if (c.beeps && AlertBeepCount() == 1) {
      EXPECT_EQ(AlertBeepDuration(0), 2);
    }
  }
  gridmere::gArea->returnInText = 0;
  EXPECT_FALSE(gridmere::CharacterAllowed(13, 0, 0, false));
}

TEST_F(GridKeys, UpperCaseEntry) {
  BindThree();
  Filter(1, "~@");
  Filter(2, "&@");
  struct Case {
    uint8_t ch;
    int column;
    uint8_t out;
  } cases[] = {
      {'a', 0, 'A'}, {'z', 0, 'Z'}, {'Q', 0, 'Q'}, {'5', 0, '5'}, {'-', 0, '-'},
      {0x8A, 0, 0x80},   // a with diaeresis
      {'a', 1, 'a'}, {'a', 2, 'a'}, {'a', 7, 'a'},
  };
  Current current(Handle());
  for (const Case& c : cases) EXPECT_EQ(gridmere::EntryCase(c.ch, c.column), c.out) << int(c.ch);
}

// Letters typed into Boolean cells, by the column's true and false texts.
TEST_F(GridKeys, BooleanKeys) {
  BindThree();
  struct Case {
    const char* format;
    uint8_t ch;
    int value, after;
  } cases[] = {
      {"Yes;No", 'y', 0, 1},
      {"Yes;No", 'Y', 0, 1},
      {"Yes;No", 't', 0, 1},
      {"Yes;No", 'n', 1, 0},
      {"Yes;No", 'f', 1, 0},
      {"Yes;No", 'y', 1, 1},
      {"Yes;No", 'n', 0, 0},
      {"Yes;No", ' ', 0, 1},
      {"Yes;No", ' ', 1, 0},
      {"Yes;No", 'q', 1, 1},
      // The true text's initial wins over the false text's.
      {"On;Off", 'o', 0, 1},
      {"On;Off", 'o', 1, 1},
      // Initials that are no Y, T, N or F.
      {"Ja;Nein", 'j', 0, 1},
      {"Vrai;Faux", 'v', 0, 1},
      {"Vrai;Faux", 'f', 1, 0},
      {"Vrai;Faux", 'y', 0, 1},
      {"Male;Female", 'm', 0, 1},
      {"Male;Female", 'f', 1, 0},
      {"Male;Female", 'n', 1, 0},
      // Without a format: True and False.
      {"", 't', 0, 1},
      {"", 'f', 1, 0},
  };
  for (const Case& c : cases) {
    Run(std::string("Gridmere.SetColumnFormat(area; 3; \"") + c.format + "\"; 0; 0; 0; 0)");
    Update();   // drawing completes the format
    Current current(Handle());
    EXPECT_EQ(gridmere::BooleanKeyValue(2, c.ch, c.value), c.after) << c.format << " " << c.ch << " " << c.value;
  }
}

// A format set and not drawn yet reads as drawing will complete it.
TEST_F(GridKeys, BooleanKeysBeforeTheFormatIsDrawn) {
  BindThree();
  Run("Gridmere.SetColumnFormat(area; 3; \"Ja;Nein\"; 0; 0; 0; 0)");
  ASSERT_EQ(Column(2).formatPending, 1);
  Current current(Handle());
  EXPECT_EQ(gridmere::BooleanKeyValue(2, 'j', 0), 1);
  EXPECT_EQ(gridmere::BooleanKeyValue(2, 'n', 1), 0);
  EXPECT_EQ(gridmere::Columns()[2].formatPending, 1);
}

}  // namespace

namespace {

// The keys typed into edited cells through host code: the length limit of String cells and
// the filter that sees a character before the column's case, and the cells that the arrows and
// Enter move to.
class GridKeysTyped : public GridKeys {
 protected:
  void SetUp() override {
    GridKeys::SetUp();
    BindThree();
    Run("var ec, er: integer");
  }
  void Serve() {
    for (int i = 0; i < 400 && MouseScriptTicksLeft() > 0; ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
  }
  void Enter(int column, int row) {
    Run("Gridmere.GoToCell(area; " + std::to_string(column) + "; " + std::to_string(row) + ")");
    form().Idle();
  }
  void Key(const std::string& key, const std::string& modifiers) {
    Run("presskey(\"" + key + "\"" + (modifiers.empty() ? "" : "; \"" + modifiers + "\"") + ")");
    Serve();
  }
  std::string EditCell() {
    Run("Gridmere.GetEditCell(area; ec; er)");
    return host().Eval("ec") + "," + host().Eval("er");
  }
};

TEST_F(GridKeysTyped, StringLimitAndCaseWhenTyping) {
  // Column 2: String of element size 6.
  struct Case {
    const char* filter;
    const char* typed;
    const char* stored;
    int beeps;
  } cases[] = {
      // Five characters fit an element of 6; each one more beeps, a filtered one does not.
      {"&\"\x01-\xFF\"", "abcdefg", "abcde", 2},
      {"9", "12a345678", "12345", 3},
      // The filter sees the character as typed, before the column's case.
      {"~A", "xYz", "Y", 0},
      {"~@", "xYz", "XYZ", 0},
  };
  for (const Case& c : cases) {
    Filter(2, c.filter);
    Enter(2, 1);
    ASSERT_EQ(EditCell(), "2,1") << c.typed;
    ClearAlertBeeps();
    Run(std::string("typetext(\"") + c.typed + "\")");
    Serve();
    EXPECT_EQ(AlertBeepCount(), c.beeps) << c.typed;
    Run("Gridmere.StopEntry(area)");
    EXPECT_EQ(host().GetTextArray("codes")[0], c.stored) << c.typed;
  }
}

// Over a 3 x 3 grid where only the cells marked 'x' can be entered (1-based column, row):
//   row 1:  x . x
//   row 2:  x . .
//   row 3:  . x .
TEST_F(GridKeysTyped, ArrowsAndEnterMoveBetweenEnterableCells) {
  for (int i = 0; i < 3; ++i) MutableColumn(i).entryMode = 0;
  for (const char* cell : {"1; 1", "3; 1", "1; 2", "2; 3"})
    Run(std::string("Gridmere.SetCellEnterable(area; ") + cell + "; 0; 0; none; 1)");
  struct Step {
    int arrows, enter;   // the entry options arrowKeysMove and enterKeyAction
    const char* key;
    const char* modifiers;
    const char* cell;
  } steps[] = {
      {0, 0, "tab", "shift", "2,3"},
      {0, 0, "return", "", "2,3"},       // the only enterable cell of its column
      {0, 0, "tab", "", "1,1"},
      {0, 1, "enter", "", "3,1"},        // Enter as Tab
      {0, 1, "enter", "shift", "1,1"},
      {0, 0, "right", "", "1,1"},        // the arrows move the caret
      {1, 0, "right", "", "3,1"},
      {1, 0, "left", "", "1,1"},
      {1, 0, "down", "", "1,2"},
      {1, 0, "up", "", "1,1"},
      {0, 2, "enter", "", "1,2"},        // Enter as Return
      {0, 2, "enter", "shift", "1,1"},
  };
  Enter(1, 1);
  ASSERT_EQ(EditCell(), "1,1");
  for (const Step& s : steps) {
    Run("Gridmere.SetEntryOptions(area; 1; 0; 0; " + std::to_string(s.arrows) + "; " +
        std::to_string(s.enter) + "; \"\")");
    Key(s.key, s.modifiers);
    EXPECT_EQ(EditCell(), s.cell) << s.key << " " << s.modifiers << " arrows " << s.arrows << " enter " << s.enter;
  }
}

}  // namespace
