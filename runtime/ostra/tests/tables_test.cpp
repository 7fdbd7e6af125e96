// The host's tables: set up by host code as a user would, read and written through the record
// services as the Well library's wrappers call them, and kept in a database file with --db.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/mantlet/memory.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"
#include "well/host_entry.h"
#include "well/host_records.h"
#include "well/value_text.h"

namespace {

using testkit::TestHost;

// Table 1 has a field of every type; table 2 is empty.
const char kSchema[] =
    "people := newtable(\"People\")\n"
    "newfield(people; \"Name\"; \"alpha\"; 10)\n"  // 1
    "newfield(people; \"Score\"; \"real\")\n"      // 2
    "newfield(people; \"Notes\"; \"text\")\n"      // 3
    "newfield(people; \"Born\"; \"date\")\n"       // 4
    "newfield(people; \"Member\"; \"boolean\")\n"  // 5
    "newfield(people; \"Age\"; \"integer\")\n"     // 6
    "newfield(people; \"Id\"; \"longint\")\n"      // 7
    "newfield(people; \"At\"; \"time\")\n"         // 8
    "newfield(people; \"Photo\"; \"picture\")\n"   // 9
    "newtable(\"Empty\")\n";

// SetUp builds the schema through host code and then hands the host's service entry to the Well
// wrappers, so a test can mix host code, wrappers and direct service calls on the same tables.
// gtest makes a new fixture for each test, so each starts with the schema and no records.
class Tables : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.Run(kSchema), "");
    well::WellStart(&ostra::OstraHostService);
  }
  // Adds records with Name and Age through host code.
  void addPeople(std::initializer_list<std::pair<const char*, int>> people) {
    // Name and age are pasted into host code, so a name must not contain a double quote. A record
    // is made, filled and saved in that order, and saving is what adds it to the selection.
    for (auto& p : people)
      ASSERT_EQ(
          host.Run(std::string("newrecord(1)\nsetfield(1; \"Name\"; \"") + p.first +
                   "\")\nsetfield(1; \"Age\"; " + std::to_string(p.second) + ")\nsaverecord(1)"),
          "");
  }
  // Returns the error for use inside an expectation, while the service's answers stay in the
  // caller's block.
  int16_t service(int16_t number, ServiceBlock& b) {
    host.Service(number, &b);
    return b.error;
  }
  TestHost host{};
};

TEST_F(Tables, StructureThroughTheWrappers) {
  EXPECT_EQ(well::CountHostTables(), 2);
  EXPECT_EQ(well::CountHostFields(1), 9);
  EXPECT_EQ(well::CountHostFields(2), 0);
  // Type codes in field order, not in numeric order: field 5, the boolean, has code 6, and field
  // 9, the picture, has code 3.
  const int16_t types[] = {0, 1, 2, 4, 6, 8, 9, 11, 3};
  for (int16_t f = 1; f <= 9; f++) EXPECT_EQ(well::GetHostFieldType(1, f), types[f - 1]) << f;

  struct Case {
    // An unknown table gives 4001 and an unknown field of a known table gives 4003. Table 2 exists
    // but has no fields, so its field 1 is a 4003, while field 1 of table 3 is a 4001.
    int16_t table, field, error;
  } cases[] = {{1, 1, 0},    {1, 9, 0},    {1, 10, 4003}, {1, 0, 4003},
               {2, 1, 4003}, {3, 1, 4001}, {0, 1, 4001},  {-1, 1, 4001}};
  for (const Case& c : cases) {
    ServiceBlock b{};
    b.table = c.table;
    b.field = c.field;
    EXPECT_EQ(service(kServiceGetFieldProperties, b), c.error) << c.table << "/" << c.field;
  }
  ServiceBlock b{};
  b.table = 1;
  b.field = 1;
  service(kServiceGetFieldProperties, b);
  EXPECT_EQ(testkit::PascalBytes(b.name), "Name");
  EXPECT_EQ(b.value2, 10);  // the alpha length
  ServiceBlock c{};
  c.table = 9;
  EXPECT_EQ(service(kServiceCountFields, c), 4001);
}

TEST_F(Tables, FieldsFromTextAsBytewellStoresThem) {
  // The text goes in through the wrapper and is compared as host code reads it back, so both the
  // conversion and the stored value are tested. In "1,234.5 kg" the separator and the unit fall
  // away and 1234.5 remains.
  struct Case {
    int16_t field;
    const char* text;
    const char* stored;  // as host code prints the field
  } cases[] = {
      {1, "Smithsonian Institute", "Smithsonia"},  // cut at the field's 10 characters
      {2, "1,234.5 kg", "1234.5"},
      {3, "a long note", "a long note"},
      {4, "12/21/2026", "12/21/2026"},
      {5, "Yes", "True"},
      {6, "-12", "-12"},
      {7, "123456", "123456"},
      {8, "13:05:09", "13:05:09"},
  };
  // Fields are set on the current record, so one has to be made before the loop.
  ASSERT_EQ(well::CreateHostRecord(1), 0);
  for (const Case& c : cases) {
    TextValue t = testkit::MakeText(c.text);
    EXPECT_EQ(well::SetHostFieldFromText(1, c.field, &t), 0) << c.text;
    // The wrapper does not take over the text block; the caller still owns it and frees it.
    FreeRelocatableBlock(t.handle);
  }
  ASSERT_EQ(well::SaveHostRecord(1), 0);
  for (const Case& c : cases)
    EXPECT_EQ(host.Eval("getfield(1; " + std::to_string(c.field) + ")"), c.stored) << c.field;

  // "$NULL" stores each field's empty value into a new record.
  ASSERT_EQ(well::CreateHostRecord(1), 0);
  // The same list is reused for its field numbers only; the texts and expected values play no part
  // here.
  for (const Case& c : cases) {
    TextValue t = testkit::MakeText("$NULL");
    EXPECT_EQ(well::SetHostFieldFromText(1, c.field, &t), 0);
    FreeRelocatableBlock(t.handle);
  }
  // Joining three fields checks them in one go: an empty text, a zero number and the zero date.
  // The record is not saved yet, so this reads the values pending in it.
  EXPECT_EQ(
      host.Eval(
          "getfield(1; \"Notes\") & \"|\" & getfield(1; \"Age\") & \"|\" & getfield(1; \"Born\")"),
      "|0|00/00/0000");

  TextValue t = testkit::MakeText("x");
  // A new record is still current in table 1, so the field number is the only thing wrong here.
  EXPECT_EQ(well::SetHostFieldFromText(1, 10, &t), 4003);
  EXPECT_EQ(well::SetHostFieldFromText(5, 1, &t), 4001);
  FreeRelocatableBlock(t.handle);
  EXPECT_EQ(well::CreateHostRecord(5), 4001);
  EXPECT_EQ(well::SaveHostRecord(5), 4001);
}

TEST_F(Tables, NavigationThroughTheSelection) {
  addPeople({{"Ann", 31}, {"Bob", 17}, {"Cyd", 45}, {"Dee", 28}});
  // Starts at -1 so that a count the wrapper failed to write could not pass for a real one.
  int32_t n = -1;
  EXPECT_EQ(well::CountHostSelection(1, &n), 0);
  EXPECT_EQ(n, 4);  // saved records join the selection
  // Age over 20 drops Bob, 17, and leaves Ann, Cyd and Dee in the order they were added.
  ASSERT_EQ(host.Eval("selectwhere(1; \"Age\"; \">\"; 20)"), "3");
  EXPECT_EQ(well::CountHostSelection(1, &n), 0);
  EXPECT_EQ(n, 3);

  // As the export commands walk it: first, then next after each record, one past the end.
  EXPECT_EQ(well::GoToFirstHostRecord(1, 0), 0);
  std::string names;
  // The loop moves on after each of the three records, so the last move, from Dee, goes past the
  // end and must still answer 0.
  for (int32_t k = 1; k <= n; k++) {
    ServiceBlock b{};
    b.table = 1;
    b.field = 1;
    EXPECT_EQ(service(kServiceGetFieldValue, b), 0);
    names += testkit::PascalBytes(b.text81) + " ";
    EXPECT_EQ(well::GoToNextHostRecord(1, 0), 0);
  }
  EXPECT_EQ(names, "Ann Cyd Dee ");
  EXPECT_EQ(host.Eval("endofselection(1)"), "True");
  ServiceBlock b{};
  b.table = 1;
  b.field = 1;
  EXPECT_EQ(service(kServiceGetFieldValue, b), -50);  // no current record past the end
  EXPECT_EQ(well::GoToNextHostRecord(1, 0), 0);       // and moving on stays there
  EXPECT_EQ(service(kServiceSetFieldValue, b), -50);
  EXPECT_EQ(well::SaveHostRecord(1), -50);

  // Position by number, 1-based; outside the selection is refused and nothing moves.
  ServiceBlock g{};
  g.table = 1;
  g.record = 2;
  // Going to a number also works from past the end: record 2 of Ann, Cyd and Dee is Cyd.
  EXPECT_EQ(service(5, g), 0);
  EXPECT_EQ(host.Eval("getfield(1; \"Name\")"), "Cyd");
  // One more than the selection holds; Cyd must stay current after the refusal.
  g.record = 4;
  EXPECT_EQ(service(5, g), -50);
  EXPECT_EQ(host.Eval("getfield(1; \"Name\")"), "Cyd");

  // An empty selection has no first record.
  ASSERT_EQ(host.Eval("selectwhere(1; \"Age\"; \">\"; 99)"), "0");
  // Going to the first record of an empty selection is no error, so a caller learns that nothing
  // is there from endofselection and not from the result.
  EXPECT_EQ(well::GoToFirstHostRecord(1, 0), 0);
  EXPECT_EQ(host.Eval("endofselection(1)"), "True");
  EXPECT_EQ(well::GoToFirstHostRecord(7, 0), 4001);
  EXPECT_EQ(well::GoToNextHostRecord(7, 0), 4001);
  EXPECT_EQ(well::CountHostSelection(7, &n), 4001);

  // No record is ever locked; the table must exist.
  for (int16_t table : {1, 2, 7}) {
    ServiceBlock l{};
    l.table = table;
    // Set to 9 beforehand, so the 0 checked below must have been written by the service.
    l.value1 = 9;
    EXPECT_EQ(service(40, l), table == 7 ? 4001 : 0) << table;
    if (table != 7) EXPECT_EQ(l.value1, 0) << table;
  }
}

TEST_F(Tables, ValuesBySlotRoundTrip) {
  ASSERT_EQ(well::CreateHostRecord(1), 0);
  TextValue note = testkit::MakeText(
      "Gr\x9f\xa7"
      "e");  // host bytes: Grüße
  BlockHandle photo = AllocRelocatableBlock(10);
  // The length is given outright because the bytes contain nulls; a copy that stopped at the first
  // null would lose the final 1, which the read below would notice.
  memcpy(BlockData(photo), "PICT\0\0\0\0\0\1", 10);
  for (int16_t f = 1; f <= 9; f++) {
    ServiceBlock b{};
    b.table = 1;
    b.field = f;
    // A field's type decides which slot of the block carries its value: text81 for alpha, integer
    // for both boolean and integer, longint for both longint and time, and textHandle for text and
    // picture. The values sit at edges, such as a leap day, the smallest 16-bit integer and 86399,
    // the last second of a day.
    switch (f) {
      // Sixteen letters for a field of ten, so the read below must give "abcdefghij".
      case 1: testkit::SetPascal(b.text81, "abcdefghijklmnop"); break;
      case 2: b.real = -2.75; break;
      case 3:
        b.textLength = note.length;
        b.textHandle = note.handle;
        break;
      case 4: b.date = DateValue{29, 2, 2024}; break;
      case 5: b.integer = 1; break;
      case 6: b.integer = -32768; break;
      case 7: b.longint = -2000000000; break;
      case 8: b.longint = 86399; break;
      case 9: b.textHandle = photo; break;
    }
    EXPECT_EQ(service(kServiceSetFieldValue, b), 0) << f;
  }
  // The host copied the caller's blocks.
  FreeRelocatableBlock(note.handle);
  FreeRelocatableBlock(photo);
  ASSERT_EQ(well::SaveHostRecord(1), 0);
  // Selecting afresh leaves the one saved record current for the reads below.
  ASSERT_EQ(host.Eval("selectall(1)"), "1");

  for (int16_t f = 1; f <= 9; f++) {
    ServiceBlock b{};
    b.table = 1;
    b.field = f;
    ASSERT_EQ(service(kServiceGetFieldValue, b), 0) << f;
    switch (f) {
      case 1: EXPECT_EQ(testkit::PascalBytes(b.text81), "abcdefghij"); break;
      case 2: EXPECT_EQ(b.real, -2.75); break;
      case 3:
        EXPECT_EQ(testkit::TextBytes(TextValue{b.textLength, b.textHandle}),
                  "Gr\x9f\xa7"
                  "e");
        FreeRelocatableBlock(b.textHandle);  // the caller's block
        break;
      // Packs the date into one number: 29 * 10000 + 2 * 100 + 24 = 290224.
      case 4: EXPECT_EQ(b.date.day * 10000 + b.date.month * 100 + b.date.year % 100, 290224); break;
      case 5: EXPECT_EQ(b.integer, 1); break;
      case 6: EXPECT_EQ(b.integer, -32768); break;
      case 7: EXPECT_EQ(b.longint, -2000000000); break;
      case 8: EXPECT_EQ(b.longint, 86399); break;
      case 9:
        // Checked with ASSERT because the lines below use the handle. The block belongs to the
        // caller, as with the text, and is freed here.
        ASSERT_NE(b.textHandle, 0u);
        // The size must match exactly: a picture stored through the service gains no bytes.
        EXPECT_EQ(GetRelocatableBlockSize(b.textHandle), 10);
        EXPECT_EQ(memcmp(BlockData(b.textHandle), "PICT\0\0\0\0\0\1", 10), 0);
        FreeRelocatableBlock(b.textHandle);
        break;
    }
  }

  // What a field cannot take is refused and leaves it as it was.
  struct Bad {
    int16_t field;
    // More than a label: the word "length" in it makes the loop below use a real block with too
    // great a length instead of a handle that names no block.
    const char* what;
  } bad[] = {{3, "a text handle that is no block"},
             {3, "a length beyond the block"},
             {4, "no such date"},
             {9, "a picture handle that is no block"}};
  for (const Bad& c : bad) {
    ServiceBlock b{};
    b.table = 1;
    b.field = c.field;
    // Two bytes long, while the text length below claims five. It is made in each pass, so it can
    // be freed in each pass, whichever case ran.
    BlockHandle small = AllocRelocatableBlock(2);
    if (c.field == 3) {
      b.textHandle = std::string(c.what).find("length") != std::string::npos ? small : 0x7FFFFFF0u;
      b.textLength = 5;
    }
    // 30 February is refused, and the 29 February stored earlier must still be there at the end.
    if (c.field == 4) b.date = DateValue{30, 2, 2024};
    if (c.field == 9) b.textHandle = 0x7FFFFFF0u;
    EXPECT_EQ(service(kServiceSetFieldValue, b), -50) << c.what;
    FreeRelocatableBlock(small);
  }
  EXPECT_EQ(host.Eval("getfield(1; \"Born\")"), "02/29/2024");
}

TEST_F(Tables, SelectionsFromHostCode) {
  addPeople({{"Ann", 31}, {"Bob", 17}, {"Cyd", 45}, {"Dee", 28}, {"Bob", 60}});
  struct Case {
    const char* call;
    // What Eval gives as text; a failure comes back as "error: " followed by the message and its
    // place in the code.
    const char* answer;
  } cases[] = {
      {"selectall(\"people\")", "5"},
      {"selectwhere(1; \"Name\"; \"=\"; \"Bob\")", "2"},
      {"selectwhere(1; \"Name\"; \"<>\"; \"Bob\")", "3"},
      {"selectwhere(1; \"Name\"; \"<\"; \"C\")", "3"},
      {"selectwhere(1; \"Age\"; \"<=\"; 28)", "2"},
      {"selectwhere(1; 6; \">=\"; 45.4)", "2"},  // the value in the field's kind: 45
      {"selectwhere(1; \"Born\"; \"=\"; date(0; 0; 0))", "5"},
      {"selectall(2)", "0"},
      {"selectwhere(1; \"Age\"; \"like\"; 3)",
       "error: test:1: expected one of = <> < <= > >= to compare with, not 'like'"},
      {"selectwhere(1; \"Age\"; \"=\"; \"x\")",
       "error: test:1: cannot use a text as a integer (comparing with field Age)"},
      {"selectwhere(1; \"Photo\"; \"=\"; 1)", "error: test:1: pictures cannot be compared"},
      {"selectwhere(1; \"Shoe\"; \"=\"; 1)", "error: test:1: table People has no field Shoe"},
      {"selectall(\"Nobody\")", "error: test:1: there is no table Nobody"},
      {"selectall(3)", "error: test:1: there is no table 3"},
      {"getfield(1; 12)", "error: test:1: table People has no field 12"},
      {"newfield(1; \"Code\"; \"alpha\"; 81)",
       "error: test:1: an alpha field holds 1 to 80 characters"},
      {"newfield(1; \"Code\"; \"colour\")",
       "error: test:1: there is no field type colour (alpha, text, real, integer, longint, date, "
       "time, boolean, picture)"},
      {"newfield(1; \"Age\"; \"longint\")",
       "error: test:1: table People already has a field Age of type integer"},
      {"newfield(1; \"age\"; \"integer\")", "6"},
      {"newtable(\"PEOPLE\")", "1"},
      // [Name] is the table of that name.
      {"countselection([People])", "5"},
      {"selectwhere([people]; \"Name\"; \"=\"; \"Ann\")", "1"},
      {"countselection([Nobody])", "error: test:1: there is no table Nobody"},
      {"countselection([])", "error: test:1: expected a table name after '['"},
  };
  // The cases run in order on one host and can rest on earlier ones. countselection([People])
  // gives 5 because the comparison on Born last selected all five records and the failing calls
  // after it left that selection alone. Likewise, 45.4 becomes 45 for the integer field, so both
  // Cyd at 45 and Bob at 60 match; unconverted, only Bob would.
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.call), c.answer) << c.call;

  // A walk through a selection in host code.
  ASSERT_EQ(host.Run("n := selectwhere(1; \"Name\"; \"=\"; \"Bob\")\n"
                     "while not endofselection(1)\n"
                     "  print(getfield(1; \"Name\"); \" \"; getfield(1; \"Age\"))\n"
                     "  nextrecord(1)\n"
                     "end\n"),
            "");
  EXPECT_EQ(host.Output(), "Bob 17\nBob 60\n");
  // The walk ended past the last record, so there is nothing to read until the code moves again.
  EXPECT_EQ(host.Run("x := getfield(1; 1)"), "test:1: table People has no current record");

  // Changes reach the file only with saverecord; moving on drops them.
  ASSERT_EQ(host.Run("firstrecord(1)\nsetfield(1; \"Age\"; 18)\nsaverecord(1)\n"
                     "nextrecord(1)\nsetfield(1; \"Age\"; 61)\nfirstrecord(1)\nnextrecord(1)"),
            "");
  // The selection holds the two Bobs. The first was saved with 18; the second was set to 61 but
  // left unsaved, so coming back to it shows 60.
  EXPECT_EQ(host.Eval("getfield(1; \"Age\")"), "60");
  EXPECT_EQ(host.Eval("selectwhere(1; \"Age\"; \"=\"; 18)"), "1");
}

TEST_F(Tables, EachProcessHasItsOwnSelectionAndRecord) {
  addPeople({{"Ann", 31}, {"Bob", 17}, {"Cyd", 45}});
  // Process 1 selects Ann and Cyd and steps on to Cyd. Process 2 then selects Bob and starts a new
  // record, and neither may disturb the other.
  ASSERT_EQ(host.Run("selectwhere(1; \"Age\"; \">\"; 20)\nnextrecord(1)\n"
                     "setprocess(2)\nselectwhere(1; \"Name\"; \"=\"; \"Bob\")\n"
                     "newrecord(1)\nsetfield(1; \"Name\"; \"Eve\")\nsetprocess(1)"),
            "");
  int32_t n = 0;
  EXPECT_EQ(well::CountHostSelection(1, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(host.Eval("getfield(1; \"Name\")"), "Cyd");
  // The wrappers take no process argument; they answer for the one that is current, so switching
  // here changes what the next calls see.
  host.SetProcess(2);
  EXPECT_EQ(well::CountHostSelection(1, &n), 0);
  // Still only Bob, because the new record joins the selection only when it is saved.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(host.Eval("getfield(1; \"Name\")"), "Eve");  // its new record, not saved yet
}

TEST_F(Tables, SelectionRangeIntoInterprocessArrays) {
  addPeople({{"Ann", 31}, {"Bob", 17}, {"Cyd", 45}, {"Dee", 28}});
  // Table 2 gets a field so that the request can name a column outside the selected table. The
  // selection is Ann, Bob and Dee, with Ann current.
  ASSERT_EQ(host.Run("newfield(2; \"Label\"; \"text\")\nselectwhere(1; \"Age\"; \"<>\"; 45)\n"
                     "firstrecord(1)"),
            "");
  // As the list area asks for its field columns: names, a kind byte, table and field.
  struct Entry {
    const char* name;
    int16_t table, field;
  } entries[] = {
      {"aGRQAlph1", 1, 1}, {"aGRQIntg1", 1, 6}, {"aGRQText1", 2, 1}, {"aGRQTime1", 1, 8}};
  const int32_t n = 4;
  // One 38-byte entry per column: the Pascal name at 0, the kind byte at 31, the table at 34 and
  // the field at 36.
  BlockHandle request = AllocZeroedRelocatableBlock(38 * n);
  uint8_t* d = static_cast<uint8_t*>(BlockData(request));
  for (int32_t i = 0; i < n; i++) {
    testkit::SetPascal(d + 38 * i, entries[i].name);
    d[38 * i + 31] = 2;
    memcpy(d + 38 * i + 34, &entries[i].table, 2);
    memcpy(d + 38 * i + 36, &entries[i].field, 2);
  }
  ServiceBlock b{};
  b.pointer = reinterpret_cast<void*>(uintptr_t(request));
  // First row, last row and number of entries. With the last row lowered to 3, rows 2 to 3 are Bob
  // and Dee.
  b.value1 = 2;
  b.value2 = 40;  // past the end of the three selected: lowered
  b.value3 = n;
  EXPECT_EQ(service(166, b), 0);
  // The request names the arrays without the mark, and the service makes them as interprocess
  // arrays.
  EXPECT_EQ(host.GetTextArray("◊aGRQAlph1"), (std::vector<std::string>{"Bob", "Dee"}));
  EXPECT_EQ(host.GetIntegerArray("◊aGRQIntg1"), (std::vector<int16_t>{17, 28}));
  // A column of another table still gets one element per row, so the arrays stay equally long.
  EXPECT_EQ(host.GetTextArray("◊aGRQText1"), (std::vector<std::string>{"", ""}));  // no relations
  EXPECT_EQ(host.GetLongintArray("◊aGRQTime1"), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(host.Eval("getfield(1; \"Name\")"), "Ann");  // the current record stays
  // Read back as the list area reads them.
  VariableRecord r{};
  ServiceBlock g{};
  testkit::SetPascal(g.name, "aGRQAlph1");
  g.pointer = &r;
  EXPECT_EQ(service(125, g), 0);
  EXPECT_EQ(r.type, kTypeStringArray);
  EXPECT_EQ(int32_t(r.value.array.count), 2);  // a copy: the record is packed
  // A range that holds no record (rows past the end of the selection) makes empty arrays.
  ServiceBlock none{};
  none.pointer = reinterpret_cast<void*>(uintptr_t(request));
  // Rows 4 to 9 lie beyond the three selected. The service answers 0 and empties the arrays filled
  // before, so no old rows are left to be taken for new ones.
  none.value1 = 4;
  none.value2 = 9;
  none.value3 = n;
  EXPECT_EQ(service(166, none), 0);
  EXPECT_EQ(host.GetTextArray("◊aGRQAlph1"), std::vector<std::string>{});
  EXPECT_EQ(host.GetIntegerArray("◊aGRQIntg1"), std::vector<int16_t>{});

  struct Bad {
    // First row and number of entries; rows count from 1 and there must be at least one entry, so
    // a 0 in either place gives -50.
    int32_t first, count;
    int16_t table, field, error;
  } bad[] = {{0, 4, 1, 1, -50}, {1, 0, 1, 1, -50}, {1, 4, 9, 1, 4001}, {1, 4, 1, 99, 4003}};
  for (const Bad& c : bad) {
    // Only the first entry is changed; the other three stay valid, so the error comes from the
    // value under test.
    memcpy(d + 34, &c.table, 2);
    memcpy(d + 36, &c.field, 2);
    ServiceBlock x{};
    x.pointer = reinterpret_cast<void*>(uintptr_t(request));
    x.value1 = c.first;
    x.value2 = 3;
    x.value3 = c.count;
    EXPECT_EQ(service(166, x), c.error) << c.first << " " << c.table << "/" << c.field;
  }
  FreeRelocatableBlock(request);
}

TEST(TablesFile, KeptInTheDatabaseFile) {
  std::string path = testing::TempDir() + "/tables_test.db";
  // A file left by an interrupted run would already hold the table and its record, and the counts
  // below would be wrong.
  std::remove(path.c_str());
  {
    // The inner scope ends this host before the next one opens the same path, so what the second
    // finds must have come from the file.
    TestHost host;
    // The path is set before any host code runs, so the first newtable already works on the file.
    host.host().databasePath = path;
    ASSERT_EQ(
        host.Run(
            "t := newtable(\"Notes\")\nnewfield(t; \"Title\"; \"alpha\"; 20)\n"
            "newfield(t; \"Body\"; \"text\")\nnewrecord(t)\n"
            "setfield(t; \"Title\"; \"Grüße\")\nsetfield(t; \"Body\"; \"one\")\nsaverecord(t)\n"
            "newrecord(t)\nsetfield(t; 1; \"unsaved\")"),
        "");
  }
  {
    TestHost host;
    host.host().databasePath = path;
    // newtable and newfield answer the numbers of what already exists, so they serve here as
    // lookups: table 1 and field 2. selectall finds one record, because the second was never
    // saved.
    ASSERT_EQ(host.Run("t := newtable(\"Notes\")\nb := newfield(t; \"Body\"; \"text\")\n"
                       "print(t; \" \"; b; \" \"; selectall(t))\nprint(getfield(t; 1))"),
              "");
    EXPECT_EQ(host.Output(), "1 2 1\nGrüße\n");
  }
  {
    // A file that is not a database: clear errors, no tables.
    std::string junk = testing::TempDir() + "/tables_test_junk.db";
    FILE* f = fopen(junk.c_str(), "w");
    fputs("this is not a database, it only has a name like one", f);
    fclose(f);
    TestHost host;
    host.host().databasePath = junk;
    // Host code gets a message and the service below gets -50, so both ways in report the unusable
    // file.
    EXPECT_NE(host.Run("newtable(\"X\")").find("cannot use the database"), std::string::npos);
    well::WellStart(&ostra::OstraHostService);
    ServiceBlock b{};
    host.Service(kServiceCountTables, &b);
    EXPECT_EQ(b.error, -50);
    std::remove(junk.c_str());
  }
  std::remove(path.c_str());
}

}  // namespace

namespace {

// The variable p is given another picture between setfield and saverecord, so a field that merely
// shared p's block would show up in the size. q is read before newrecord, which makes a record
// without a photo current, so it must keep the saved picture by itself.
TEST(TablesPictures, KeptAsCopiesOfTheirOwn) {
  testkit::TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run(std::string(kSchema) +
                     "newrecord(1)\np := TestProbe.NewPicture(10)\nsetfield(1; \"Photo\"; p)\n"
                     "p := TestProbe.NewPicture(1)\nsaverecord(1)\nselectall(1)\n"
                     "q := getfield(1; \"Photo\")\nnewrecord(1)\n"),
            "");
  // 10 bytes and the 6-byte trailer, whatever became of the variable it came from.
  EXPECT_EQ(host.Eval("TestProbe.PictureSize(q)"), "16");
  EXPECT_EQ(host.Eval("TestProbe.PictureSize(getfield(1; \"Photo\"))"), "0");  // the new record's
}

}  // namespace
