// The host and print-settings commands over host services that the test host does not offer:
// the plug-in is restarted with a service entry of the test's own, which answers the print,
// structure and name-list services and passes every other service to the test host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

// Each test loads gFake with tables, names, error codes or a print record, runs Probewell commands
// as host code through TestHost, and then checks the results together with what FakeEntry noted
// about the calls it got. The plug-in reaches FakeEntry through a plain function pointer with no
// context argument, so what it answers from has to be global. The fixture ProbewellHost therefore
// resets gFake, builds a fresh print record and hands FakeEntry to the plug-in before a test body
// runs. One test leaves the fixture out and asks the test host's own services.
struct Field {
  std::string name;
  int16_t type;
  int32_t attributes;  // 0x100: flagged
};

// A table's number is its position in the vector plus one, and a field's number likewise. The flag
// goes out as service 11's value1.
struct Table {
  std::string name;
  int16_t flag;
  std::vector<Field> fields;
};

// What the fake host holds, and what it was asked.
struct FakeHost {
  TestHost* host = nullptr;
  std::vector<Table> tables;
  uint32_t environmentFlags = 0;
  int32_t version = 0x0712;
  int16_t interfaceCode = 1;
  BlockHandle printRecord = 0;
  int16_t openError = 0, openStatus = 0, getError = 0, closeError = 0;
  int opens = 0, closes = 0;
  std::vector<std::string> names;  // first group, then the second
  int32_t firstCount = 0, secondCount = 0;
  BlockHandle lastNameList = 0;
  int16_t lastH = 0, lastV = 0;
};

FakeHost gFake;

// Writes a counted string: the length byte first, then the characters, with no terminator. The
// length is one byte, so a name must not pass 255 characters.
void SetName(ServiceBlock* b, const std::string& name) {
  b->name[0] = uint8_t(name.size());
  std::memcpy(b->name + 1, name.data(), name.size());
}

// Numbers start at 1, so one that passes can be used as index t - 1. With four tables, 0, -1 and 9
// fail.
bool KnownTable(int16_t t) { return t >= 1 && t <= int16_t(gFake.tables.size()); }

void FakeEntry(int32_t service, ServiceBlock* b) {
  b->error = 0;
  switch (int16_t(service)) {
    case 9: b->value1 = int32_t(gFake.tables.size()); return;
    case 10: b->value1 = KnownTable(b->table) ? int32_t(gFake.tables[b->table - 1].fields.size()) : 0; return;
    case 11:
      if (!KnownTable(b->table)) { b->error = 4001; return; }
      SetName(b, gFake.tables[b->table - 1].name);
      b->value1 = gFake.tables[b->table - 1].flag;
      return;
    case 12:
    case 131: {
      // The table check comes first because the field's range depends on that table's list: error
      // 4001 is for the table, 4003 for the field.
      if (!KnownTable(b->table)) { b->error = 4001; return; }
      const Table& t = gFake.tables[b->table - 1];
      if (b->field < 1 || b->field > int16_t(t.fields.size())) { b->error = 4003; return; }
      const Field& f = t.fields[b->field - 1];
      SetName(b, f.name);
      b->value1 = f.type;
      b->value2 = 80 + b->field;
      b->value4 = f.attributes;
      return;
    }
    case 48:
    case 49:
      // Tables are rows 100 points high, fields columns 100 points wide.
      gFake.lastH = int16_t(b->value1);
      gFake.lastV = int16_t(b->value2);
      // Service 49 finds the table as well; 48 leaves the one the caller put in. For the point
      // 250, 120 the table is 1 + 120 / 100 = 2 and the field 1 + 250 / 100 = 3.
      if (service == 49) b->table = int16_t(1 + b->value2 / 100);
      b->field = int16_t(1 + b->value1 / 100);
      return;
    case 56:
      b->value1 = int32_t(gFake.environmentFlags);
      b->value2 = gFake.version;
      return;
    case 164: b->value1 = gFake.interfaceCode; return;
    case 120:
      ++gFake.opens;
      b->error = gFake.openError;
      b->value1 = gFake.openStatus;
      return;
    case 104: return;
    case 130:
      b->error = gFake.getError;
      b->pointer = reinterpret_cast<void*>(uintptr_t(gFake.printRecord));
      return;
    case 105:
      ++gFake.closes;
      b->error = gFake.closeError;
      return;
    case 112:
    case 145: {
      // A new block per call, which the caller must free. Each name takes 32 bytes, a length byte
      // and up to 31 characters, so a longer name would run into the next entry; the third name
      // starts at byte 64.
      BlockHandle h = AllocZeroedRelocatableBlock(int32_t(gFake.names.size()) * 32);
      uint8_t* p = static_cast<uint8_t*>(BlockData(h));
      for (size_t i = 0; i < gFake.names.size(); ++i) {
        p[i * 32] = uint8_t(gFake.names[i].size());
        std::memcpy(p + i * 32 + 1, gFake.names[i].data(), gFake.names[i].size());
      }
      gFake.lastNameList = h;
      b->pointer = reinterpret_cast<void*>(uintptr_t(h));
      b->value1 = gFake.firstCount;
      b->value2 = gFake.secondCount;
      return;
    }
    default: gFake.host->Service(int16_t(service), b); return;
  }
}

// A print record of 120 bytes with its fields set.
BlockHandle PrintRecord() {
  BlockHandle h = AllocZeroedRelocatableBlock(120);
  uint8_t* r = static_cast<uint8_t*>(BlockData(h));
  auto word = [&](int offset, int16_t v) { std::memcpy(r + offset, &v, 2); };
  word(0, 7);
  word(8, 10);    // page: top 10, left 20, bottom 700, right 520
  word(10, 20);
  word(12, 700);
  word(14, 520);
  word(16, -30);  // paper: top -30, left -18, bottom 762, right 594
  word(18, -18);
  word(20, 762);
  word(22, 594);
  word(46, 300);
  word(62, 1);
  word(64, 2);
  r[68] = 0xFE;   // -2 as a signed byte
  return h;
}

int16_t RecordWord(int offset) {
  int16_t v;
  std::memcpy(&v, static_cast<uint8_t*>(BlockData(gFake.printRecord)) + offset, 2);
  return v;
}

class ProbewellHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first: done later, it would wipe the host pointer and lose the handle of the
    // record.
    gFake = FakeHost();
    gFake.host = &host_;
    gFake.printRecord = PrintRecord();
    ASSERT_EQ(host_.Problems(), "");
    void* params[4] = {nullptr, nullptr, nullptr, reinterpret_cast<void*>(&FakeEntry)};
    ResultCell cell{};
    ASSERT_TRUE(host_.Call("Probewell", -1, {params[0], params[1], params[2], params[3]}, &cell));
  }
  // GoogleTest also calls this when an assertion stopped SetUp, and by then the record has been
  // allocated.
  void TearDown() override { FreeRelocatableBlock(gFake.printRecord); }

  TestHost host_{"Probewell"};
};

// Flag n is bit 31 - n in the cases here, so with bits 30 and 26 set flags 1 and 5 are true. The
// version 0x0712 reads as its high byte, then one digit for each half of the low byte: 7.1.2.
TEST_F(ProbewellHost, VersionFlagsAndInterface) {
  gFake.environmentFlags = (1u << 30) | (1u << 26);  // bits 30 and 26 from the least significant
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Probewell.HostVersion()", "7.1.2"},
      {"Probewell.HostFlag1()", "True"},   // bit 30
      {"Probewell.HostFlag4()", "False"},  // bit 27
      {"Probewell.HostFlag5()", "True"},   // bit 26
      {"Probewell.HostFlag3()", "False"},  // bit 28
      {"Probewell.InterfaceCode()", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_.Eval(c.expression), c.expected) << c.expression;
  // The command doesn't pass the service's value through: 1 stays 1, but -1 is reported as 2.
  gFake.interfaceCode = -1;
  EXPECT_EQ(host_.Eval("Probewell.InterfaceCode()"), "2");
}

TEST_F(ProbewellHost, PrintSettingsReadAndWritten) {
  ASSERT_EQ(host_.Run("var a, b, c, l, t, r, bt, s: integer\n"
                      "s := Probewell.GetPrintOptions(a; b; c)"), "");
  EXPECT_EQ(host_.GetInteger("s"), 0);
  // The first option is the word at offset 0. The second is the byte at 68, read with its sign:
  // 0xFE must give -2, not 254.
  EXPECT_EQ(host_.GetInteger("a"), 7);
  EXPECT_EQ(host_.GetInteger("b"), -2);
  EXPECT_EQ(host_.GetInteger("c"), 0);

  ASSERT_EQ(host_.Run("s := Probewell.GetPrintLayout(a; b; c; l; t; r; bt)"), "");
  EXPECT_EQ(host_.GetInteger("s"), 0);
  // The record stores top before left, the command returns left before top. Left is 20 + 18 = 38,
  // top 10 + 30 = 40, right 520 + 18 = 538, bottom 700 + 30 = 730.
  std::vector<int16_t> got = {host_.GetInteger("a"), host_.GetInteger("b"), host_.GetInteger("c"),
                              host_.GetInteger("l"), host_.GetInteger("t"), host_.GetInteger("r"),
                              host_.GetInteger("bt")};
  // The page in paper coordinates: moved by 18 across and 30 down.
  EXPECT_EQ(got, (std::vector<int16_t>{300, 1, 2, 38, 40, 538, 730}));

  // The paper keeps its size, 762 + 30 = 792 high and 594 + 18 = 612 wide. Margins of 36 put its
  // corner at -36, -36 and its far edges at 756 and 576; the page becomes 576 - 36 = 540 wide and
  // 756 - 36 = 720 high.
  ASSERT_EQ(host_.Run("s := Probewell.SetPrintLayout(600; 3; 4; 36; 36; 576; 756)"), "");
  EXPECT_EQ(host_.GetInteger("s"), 0);
  struct Word {
    int offset;
    int16_t value;
  } words[] = {
      {46, 600}, {62, 3}, {64, 4},
      {8, 0}, {10, 0}, {12, 720}, {14, 540},           // the page at the origin
      {16, -36}, {18, -36}, {20, 756}, {22, 576},      // the paper, 792 x 612, behind the margins
  };
  for (const Word& w : words) EXPECT_EQ(RecordWord(w.offset), w.value) << w.offset;
  EXPECT_EQ(gFake.opens, 3);
  EXPECT_EQ(gFake.closes, 3);
}

TEST_F(ProbewellHost, PrintSettingsSavedAndRestored) {
  ASSERT_EQ(host_.Run("var s: integer\nvar saved: text\ns := Probewell.SavePrintSettings(saved)"), "");
  EXPECT_EQ(host_.GetInteger("s"), 0);
  std::string saved = host_.GetTextRaw("saved");
  ASSERT_EQ(saved.size(), 120u);
  // A byte outside ASCII shows that the record is copied raw: a character-set conversion could
  // change it.
  EXPECT_EQ(saved[68], char(0xFE));
  // Saved again over itself: the variable's previous block is freed, the record stays the host's.
  BlockHandle previous = host_.Record("saved")->value.text.handle;
  ASSERT_EQ(host_.Run("s := Probewell.SavePrintSettings(saved)"), "");
  EXPECT_FALSE(IsValidBlock(previous));
  EXPECT_TRUE(IsValidBlock(gFake.printRecord));
  EXPECT_EQ(host_.GetTextRaw("saved"), saved);

  // A text of the record's size is copied back; any other size changes nothing.
  std::string changed = saved;
  changed[0] = 9;
  host_.SetTextRaw("other", changed);
  ASSERT_EQ(host_.Run("s := Probewell.RestorePrintSettings(other)"), "");
  EXPECT_EQ(host_.GetInteger("s"), 0);
  EXPECT_EQ(RecordWord(0), 9);
  // One byte short of the record. Had it been copied, the words at 0 and 8 would both read 0x0101
  // instead of 9 and 10.
  host_.SetTextRaw("short", std::string(119, '\x01'));
  gFake.closeError = 77;  // the close's error is the status
  ASSERT_EQ(host_.Run("s := Probewell.RestorePrintSettings(short)"), "");
  EXPECT_EQ(host_.GetInteger("s"), 77);
  EXPECT_EQ(RecordWord(0), 9);
  EXPECT_EQ(RecordWord(8), 10);
}

TEST_F(ProbewellHost, PrintSettingsFailures) {
  ASSERT_EQ(host_.Run("var a, b, c, s: integer\na := 5\nb := 5\nc := 5"), "");
  struct Case {
    int16_t openError, openStatus, getError;
    int16_t status;
    int closes;  // a failed open is not closed; a failed fetch is
  } cases[] = {
      {-1, -27, 0, -27, 0},
      {-1, 0, 0, -1, 0},  // an error without a status is still reported
      {0, 0, -108, -108, 1},
  };
  // Closes are counted anew for each case. Where the open gives both an error and a status, the
  // status is what the command returns: -27, not -1.
  for (const Case& c : cases) {
    gFake.openError = c.openError;
    gFake.openStatus = c.openStatus;
    gFake.getError = c.getError;
    gFake.closes = 0;
    ASSERT_EQ(host_.Run("s := Probewell.GetPrintOptions(a; b; c)"), "");
    EXPECT_EQ(host_.GetInteger("s"), c.status) << c.openStatus;
    EXPECT_EQ(gFake.closes, c.closes) << c.openStatus;
    EXPECT_EQ(host_.GetInteger("a"), 5);  // out parameters unchanged
  }
}

TEST_F(ProbewellHost, NoPrinterForPageSetupOrDefaults) {
  std::string before(static_cast<char*>(BlockData(gFake.printRecord)), 120);
  EXPECT_EQ(host_.Eval("Probewell.PageSetup()"), "0");
  EXPECT_EQ(host_.Eval("Probewell.DefaultPrintSettings()"), "-4101");
  EXPECT_EQ(std::string(static_cast<char*>(BlockData(gFake.printRecord)), 120), before);
  EXPECT_EQ(gFake.opens, gFake.closes);
}

// City carries attribute 0x1 and Secret 0x100, which shows that one bit decides and not whether
// the attributes are zero.
TEST_F(ProbewellHost, StructureFlagsListsAndDetails) {
  gFake.tables = {
      {"Clients", 0, {{"Name", 0, 0}, {"Secret", 0, 0x100}, {"City", 0, 0x1}}},
      {"Orders", 0, {}},
      {"Hidden", 1, {}},
      {"Invoices", 0, {}},
  };
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Probewell.TableFlagged(1)", "False"},
      {"Probewell.TableFlagged(3)", "True"},
      {"Probewell.TableFlagged(9)", "False"},  // no such table: the host's error
      {"Probewell.TableFlagged(0)", "False"},
      {"Probewell.TableFlagged(-1)", "False"},
      {"Probewell.FieldFlagged(1; 2)", "True"},
      {"Probewell.FieldFlagged(1; 3)", "False"},
      {"Probewell.FieldFlagged(1; 9)", "False"},  // no such field
      {"Probewell.FieldFlagged(9; 2)", "False"},  // no such table
  };
  for (const Case& c : cases) EXPECT_EQ(host_.Eval(c.expression), c.expected) << c.expression;

  host_.SetIntegerArray("nums", {9});
  host_.SetTextArray("names", {"old"});
  // A first argument of 0 lists the tables, a table number lists that table's fields. True leaves
  // out the flagged ones, and those left keep their own numbers: 1, 2, 4 with table 3 missing.
  ASSERT_EQ(host_.Run("Probewell.StructureList(0; True; nums; names)"), "");
  EXPECT_EQ(host_.GetIntegerArray("nums"), (std::vector<int16_t>{1, 2, 4}));
  EXPECT_EQ(host_.GetTextArray("names"), (std::vector<std::string>{"Clients", "Orders", "Invoices"}));
  ASSERT_EQ(host_.Run("Probewell.StructureList(0; False; nums; names)"), "");
  EXPECT_EQ(host_.GetIntegerArray("nums"), (std::vector<int16_t>{1, 2, 3, 4}));
  ASSERT_EQ(host_.Run("Probewell.StructureList(1; True; nums; names)"), "");
  EXPECT_EQ(host_.GetIntegerArray("nums"), (std::vector<int16_t>{1, 3}));
  EXPECT_EQ(host_.GetTextArray("names"), (std::vector<std::string>{"Name", "City"}));

  // A table beyond the last, or arrays of other types, change nothing.
  ASSERT_EQ(host_.Run("Probewell.StructureList(5; False; nums; names)"), "");
  EXPECT_EQ(host_.GetIntegerArray("nums"), (std::vector<int16_t>{1, 3}));
  host_.SetLongintArray("wide", {7});
  ASSERT_EQ(host_.Run("Probewell.StructureList(0; False; wide; names)"), "");
  EXPECT_EQ(host_.GetLongintArray("wide"), (std::vector<int32_t>{7}));
  EXPECT_EQ(host_.GetTextArray("names"), (std::vector<std::string>{"Name", "City"}));

  ASSERT_EQ(host_.Run("var a, b, c: integer\nvar n: string\n"
                      "Probewell.FieldDetails(1; 3; a; b; c; n)"), "");
  EXPECT_EQ(host_.GetInteger("a"), 0);
  EXPECT_EQ(host_.GetInteger("b"), 83);
  EXPECT_EQ(host_.GetInteger("c"), 1);
  EXPECT_EQ(host_.GetText("n"), "City");
  // An unknown field clears the results: 83 goes to 0 and City to an empty string, unlike
  // GetPrintOptions, which leaves its variables alone on failure.
  ASSERT_EQ(host_.Run("Probewell.FieldDetails(1; 7; a; b; c; n)"), "");
  EXPECT_EQ(host_.GetInteger("b"), 0);
  EXPECT_EQ(host_.GetText("n"), "");
}

// Through the host's own services: a table or field that does not exist is not flagged.
TEST(ProbewellRealHost, NoSuchTableOrFieldIsNotFlagged) {
  TestHost host{"Probewell"};
  ASSERT_EQ(host.Problems(), "");
  for (const char* expression : {"Probewell.TableFlagged(99)", "Probewell.TableFlagged(-5)",
                                 "Probewell.FieldFlagged(99; 1)", "Probewell.FieldFlagged(1; 99)"})
    EXPECT_EQ(host.Eval(expression), "False") << expression;
}

TEST_F(ProbewellHost, TableAndFieldAtPoint) {
  ASSERT_EQ(host_.Run("var t, f: integer\nt := 0\nProbewell.StructureAtPoint(250; 120; t; f)"), "");
  EXPECT_EQ(host_.GetInteger("t"), 2);
  EXPECT_EQ(host_.GetInteger("f"), 3);
  EXPECT_EQ(gFake.lastH, 250);
  EXPECT_EQ(gFake.lastV, 120);
  // With the table given only the field is asked for.
  ASSERT_EQ(host_.Run("t := 4\nProbewell.StructureAtPoint(50; 120; t; f)"), "");
  EXPECT_EQ(host_.GetInteger("t"), 4);
  EXPECT_EQ(host_.GetInteger("f"), 1);
  // No point: the mouse's, in global coordinates.
  SetMouseState(ShortPoint{330, 470}, false);
  // ShortPoint holds the vertical value first, so 330 is down and 470 across: table 1 + 3 = 4,
  // field 1 + 4 = 5.
  ASSERT_EQ(host_.Run("t := 0\nProbewell.StructureAtPoint(0; 0; t; f)"), "");
  EXPECT_EQ(gFake.lastH, 470);
  EXPECT_EQ(gFake.lastV, 330);
  EXPECT_EQ(host_.GetInteger("t"), 4);
  EXPECT_EQ(host_.GetInteger("f"), 5);
}

// The second group starts right after the first: with counts 2 and 3 it is names 3 to 5, also when
// the first group isn't wanted.
TEST_F(ProbewellHost, NameListsByGroup) {
  gFake.names = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
  gFake.firstCount = 2;
  gFake.secondCount = 3;
  struct Case {
    const char* code;
    std::vector<std::string> expected;
  } cases[] = {
      {"Probewell.NameList(names; True; True)", {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}},
      {"Probewell.NameList(names; True; False)", {"Alpha", "Beta"}},
      {"Probewell.OtherNameList(names; False; True)", {"Gamma", "Delta", "Epsilon"}},
  };
  for (const Case& c : cases) {
    host_.SetTextArray("names", {"old"});
    ASSERT_EQ(host_.Run(c.code), "");
    EXPECT_EQ(host_.GetTextArray("names"), c.expected) << c.code;
    EXPECT_FALSE(IsValidBlock(gFake.lastNameList)) << c.code;  // the list is freed
  }
  // Neither group: nothing is asked and the array stays.
  gFake.lastNameList = 0;
  host_.SetTextArray("names", {"old"});
  ASSERT_EQ(host_.Run("Probewell.NameList(names; False; False)"), "");
  EXPECT_EQ(host_.GetTextArray("names"), (std::vector<std::string>{"old"}));
  // Set to 0 above, so a handle here would mean that a list had been requested.
  EXPECT_EQ(gFake.lastNameList, BlockHandle(0));
  // Counts beyond the names the block holds are not believed.
  gFake.secondCount = 40;
  // The group starts after 2 of the 5 names in the block, so 3 remain however large the count.
  ASSERT_EQ(host_.Run("Probewell.NameList(names; False; True)"), "");
  EXPECT_EQ(host_.GetTextArray("names"), (std::vector<std::string>{"Gamma", "Delta", "Epsilon"}));
}

}  // namespace
