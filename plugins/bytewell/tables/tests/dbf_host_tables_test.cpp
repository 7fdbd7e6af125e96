// dBASE records to and from host tables (selectors 29 and 30).
#include "plugins/bytewell/tables/tests/table_fixture.h"

namespace {

using tabletest::FakeTable;
using tabletest::FakeValue;
using tabletest::TableTest;
using tabletest::Tables;

// Sends host table records into a dBASE file with selector 30 and brings them back with 29,
// comparing values at the end. The fixture gives host table 1 two records with one field of each
// tested type; the first test adds an empty table of the same types as the target. The second test
// covers the refusals and checks that the file is left untouched.
struct HostTables : TableTest {
  void SetUp() override {
    TableTest::SetUp();
    FakeTable people;
    people.types = {0, well::kFieldAlpha, well::kFieldReal, well::kFieldDate, well::kFieldBoolean,
                    well::kFieldText, well::kFieldLongint};
    auto row = [](std::string name, double v, DateValue d, int ok, std::string note, int n) {
      std::vector<FakeValue> r(7);
      r[1].text = name;
      r[2].real = v;
      r[3].date = d;
      r[4].number = ok;
      r[5].text = note;
      r[6].number = n;
      return r;
    };
    // The second record holds the edge cases: a negative fraction, an empty date, false, and a
    // note of 800 characters, which is more than one 512-byte memo block.
    people.records = {row("Ann", 12.5, {2, 1, 1961}, 1, "first note", 42),
                      row("Bob", -0.25, {0, 0, 0}, 0, std::string(800, 'n'), -7)};
    Tables().push_back(people);
  }
};

TEST_F(HostTables, SelectionToRecordsAndBack) {
  std::string file = Path("p.dbf");
  ASSERT_EQ(CreateTable(file, {"NAME C 10 0", "VALUE N 8 2", "BORN D 8 0", "OK L 1 0",
                               "NOTE M 10 0", "COUNT N 5 0"}), 0);
  int16_t ref = Open(file);
  int32_t first = 9;  // beyond the end of an empty table: appended from record 1
  int16_t table = 1;
  // Both lists count from 1 and are paired by position: host field hf[i] goes with file field
  // ff[i].
  host.SetIntegerArray("hf", {1, 2, 3, 4, 5, 6});
  host.SetIntegerArray("ff", {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(Call(30, {&ref, &first, &table, host.Array("hf"), host.Array("ff")}), 0);
  Close(ref);
  std::string s = Read(file);
  // Byte 4 is the low byte of the header's record count.
  EXPECT_EQ(uint32_t(uint8_t(s[4])), 2u);

  FakeTable copy;
  copy.types = Tables()[0].types;
  Tables().push_back(copy);
  ref = Open(file);
  // Far beyond the two records present; the range stops at the last one.
  int32_t one = 1, last = 50;
  table = 2;
  ASSERT_EQ(Call(29, {&ref, &one, &last, host.Array("ff"), &table, host.Array("hf")}), 0);
  Close(ref);
  const auto& rows = Tables()[1].records;
  ASSERT_EQ(rows.size(), 2u);
  // A character field returns its full width of 10, blanks included, while the memo below returns
  // its exact text.
  EXPECT_EQ(rows[0][1].text, "Ann       ");
  EXPECT_DOUBLE_EQ(rows[0][2].real, 12.5);
  EXPECT_EQ(rows[0][3].date.year, 1961);
  EXPECT_EQ(rows[0][3].date.day, 2);
  EXPECT_EQ(rows[0][4].number, 1);
  EXPECT_EQ(rows[0][5].text, "first note");
  EXPECT_EQ(rows[0][6].number, 42);
  EXPECT_DOUBLE_EQ(rows[1][2].real, -0.25);
  // The empty date survives the trip as zeros.
  EXPECT_EQ(rows[1][3].date.year, 0);
  EXPECT_EQ(rows[1][4].number, 0);
  EXPECT_EQ(rows[1][5].text, std::string(800, 'n'));
  EXPECT_EQ(rows[1][6].number, -7);
}

TEST_F(HostTables, ChecksOfTablesFieldsAndTypes) {
  std::string file = Path("c.dbf");
  ASSERT_EQ(CreateTable(file, {"NAME C 10 0", "VALUE N 8 2"}), 0);
  int16_t ref = Open(file);
  int32_t first = 1, last = 5;
  int16_t table = 1, noTable = 2;
  host.SetIntegerArray("hf", {1, 2});
  host.SetIntegerArray("ff", {1, 2});
  // Pairs the alpha field with the numeric column and the real field with the character column, a
  // mismatch of types.
  host.SetIntegerArray("crossed", {2, 1});
  host.SetIntegerArray("short", {1});
  host.SetIntegerArray("far", {1, 9});
  EXPECT_EQ(Call(30, {&ref, &first, &noTable, host.Array("hf"), host.Array("ff")}), -50);
  // Lists of different lengths answer -9998, like wrong types and unknown fields; a missing host
  // table answers -50 and record 0 answers -9999.
  EXPECT_EQ(Call(30, {&ref, &first, &table, host.Array("hf"), host.Array("short")}), -9998);
  EXPECT_EQ(Call(30, {&ref, &first, &table, host.Array("hf"), host.Array("crossed")}), -9998);
  EXPECT_EQ(Call(30, {&ref, &first, &table, host.Array("far"), host.Array("ff")}), -9998);
  int32_t zero = 0;
  EXPECT_EQ(Call(30, {&ref, &zero, &table, host.Array("hf"), host.Array("ff")}), -9999);
  EXPECT_EQ(Call(29, {&ref, &zero, &last, host.Array("ff"), &table, host.Array("hf")}), -9999);
  EXPECT_EQ(Call(29, {&ref, &first, &last, host.Array("ff"), &table, host.Array("far")}), -9998);
  EXPECT_EQ(Call(29, {&ref, &first, &last, host.Array("ff"), &noTable, host.Array("hf")}), -50);
  Close(ref);
  // 32 bytes of header, two descriptors of 32, and the two closing bytes make 98: still an empty
  // table.
  EXPECT_EQ(Read(file).size(), 32u * 3 + 2);  // nothing written
}

}  // namespace
