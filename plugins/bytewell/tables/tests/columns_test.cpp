// Fixed-width column files to and from host arrays and host tables.
#include "plugins/bytewell/tables/tests/table_fixture.h"

namespace {

using tabletest::TableTest;

// Checks column files by comparing the exact bytes written and the host values read back. Each
// test starts with an empty, open file; the two helpers store widths, column numbers and array
// names in the host and call selectors 31 and 32 with them. The last test passes the same kind of
// layout to selectors 33 and 34, which exchange records with host tables instead of arrays.
struct Columns : TableTest {
  std::string file;
  int16_t ref = 0;
  void SetUp() override {
    TableTest::SetUp();
    file = Path("cols.txt");
    Write(file, "");
    ref = Open(file);
  }
  // Column columns[i] is filled from the host array named arrays[i]. The lists take the host names
  // w, c and a, so a test's data arrays need other names.
  int16_t ToColumns(const std::vector<int16_t>& widths, int32_t first,
                    const std::vector<int16_t>& columns, const std::vector<std::string>& arrays) {
    host.SetIntegerArray("w", widths);
    host.SetIntegerArray("c", columns);
    host.SetTextArray("a", arrays);
    return int16_t(Call(31, {&ref, host.Array("w"), &first, host.Array("c"), host.Array("a")}));
  }
  // The array contents are replaced by records first to last.
  int16_t FromColumns(const std::vector<int16_t>& widths, int32_t first, int32_t last,
                      const std::vector<int16_t>& columns, const std::vector<std::string>& arrays) {
    host.SetIntegerArray("w", widths);
    host.SetIntegerArray("c", columns);
    host.SetTextArray("a", arrays);
    return int16_t(
        Call(32, {&ref, host.Array("w"), &first, &last, host.Array("c"), host.Array("a")}));
  }
};

TEST_F(Columns, ArraysToRecordsAndBack) {
  host.SetIntegerArray("ints", {7, -3, 12});
  host.SetTextArray("texts", {"ab", "toolong", ""});
  host.SetBooleanArray("flags", {true, false, true});
  // Widths 3, 5 and 2 make records of 10 bytes with columns at 0, 3 and 8. The order 2, 1, 3 sends
  // the integers to the middle column and the texts to the front, where "toolong" is cut to "too".
  ASSERT_EQ(ToColumns({3, 5, 2}, 1, {2, 1, 3}, {"ints", "texts", "flags"}), 0);
  // Integers are zero-padded to their column's width by the host's format.
  EXPECT_EQ(Read(file), "ab 00007T too-0003F    00012T ");
  // Record 7 of a 3-record file: 4, 5 and 6 come first as blanks.
  host.SetLongintArray("wide", {123456});
  EXPECT_EQ(ToColumns({3, 5, 2}, 1, {2}, {"wide"}), -50);  // not cut to 12345
  host.SetTextArray("one", {"z"});
  ASSERT_EQ(ToColumns({3, 5, 2}, 7, {1}, {"one"}), 0);
  // Seven records of 10 bytes.
  EXPECT_EQ(Read(file).size(), 70u);
  EXPECT_EQ(Read(file).substr(30, 30), std::string(30, ' '));
  // Columns not named in the call stay blank in an appended record.
  EXPECT_EQ(Read(file).substr(60), "z         ");

  host.SetTextArray("t", {});
  host.SetLongintArray("n", {});
  host.SetBooleanArray("b", {});
  host.SetRealArray("r", {});
  // The last record, 99, is brought down to 7. Column 2 is read twice, into a longint and a real
  // array, to check both conversions of the same bytes.
  ASSERT_EQ(FromColumns({3, 5, 2}, 1, 99, {1, 2, 3, 2}, {"t", "n", "b", "r"}), 0);
  EXPECT_EQ(host.GetTextArray("t"), (std::vector<std::string>{"ab ", "too", "   ", "   ", "   ", "   ", "z  "}));
  // The blank records 4 to 7 read as 0 here and as false in the boolean array.
  EXPECT_EQ(host.GetLongintArray("n"), (std::vector<int32_t>{7, -3, 12, 0, 0, 0, 0}));
  EXPECT_EQ(host.GetBooleanArray("b"), (std::vector<bool>{true, false, true, false, false, false, false}));
  EXPECT_EQ(host.GetRealArray("r")[1], -3);
}

TEST_F(Columns, BooleansReadFromYesAndNo) {
  // Five records of 2 bytes: Y, 1 and t read as true, N and the unknown x as false.
  Write(file, "Y N 1 t x ");
  host.SetBooleanArray("b", {});
  ASSERT_EQ(FromColumns({2}, 1, 5, {1}, {"b"}), 0);
  EXPECT_EQ(host.GetBooleanArray("b"), (std::vector<bool>{true, false, true, true, false}));
}

TEST_F(Columns, RecordCountAndBadLayouts) {
  Write(file, std::string(25, 'q'));  // 2 whole records of 10
  host.SetTextArray("t", {});
  ASSERT_EQ(FromColumns({3, 5, 2}, 1, 99, {3}, {"t"}), 0);
  // The 5 bytes after the second whole record are ignored; column 3 is 2 bytes wide.
  EXPECT_EQ(host.GetTextArray("t"), (std::vector<std::string>{"qq", "qq"}));
  EXPECT_EQ(FromColumns({0, 0}, 1, 9, {1}, {"t"}), -50);  // no bytes at all
  EXPECT_EQ(FromColumns({-1, 4}, 1, 9, {1}, {"t"}), -50);
  EXPECT_EQ(FromColumns({256}, 1, 9, {1}, {"t"}), -50);
  EXPECT_EQ(FromColumns({3, 5, 2}, 1, 9, {4}, {"t"}), -50);
  EXPECT_EQ(FromColumns({3, 5, 2}, 3, 9, {1}, {"t"}), -50);  // first beyond the records
  host.SetPictureArray("p", {"x"});
  EXPECT_EQ(ToColumns({3}, 1, {1}, {"p"}), -50);
  EXPECT_EQ(ToColumns({3}, 0, {1}, {"t"}), -50);
  EXPECT_EQ(ToColumns({3}, 1, {1}, {"nothing"}), -50);
  // None of the refused calls changed a byte.
  EXPECT_EQ(Read(file), std::string(25, 'q'));
}

TEST_F(Columns, HostTables) {
  using tabletest::Tables;
  tabletest::FakeTable t;
  // Entry 0 is a filler, so that field numbers starting at 1 index the list directly; the rows are
  // built the same way.
  t.types = {0, well::kFieldAlpha, well::kFieldInteger, well::kFieldBoolean, well::kFieldDate};
  auto row = [](std::string a, int n, int b, DateValue d) {
    std::vector<tabletest::FakeValue> r(5);
    r[1].text = a;
    r[2].number = n;
    r[3].number = b;
    r[4].date = d;
    return r;
  };
  t.records = {row("alpha", 12, 1, {5, 3, 2024}), row("be", -4, 0, {0, 0, 0})};
  Tables().push_back(t);
  host.SetIntegerArray("w", {6, 4, 5, 10});
  host.SetIntegerArray("hf", {1, 2, 3, 4});
  host.SetIntegerArray("cols", {1, 2, 3, 4});
  int32_t first = 1, last = 99;
  int16_t table = 1;
  ASSERT_EQ(Call(33, {&ref, host.Array("w"), &first, &table, host.Array("hf"), host.Array("cols")}), 0);
  // Records of 25 bytes. Unlike selector 31, numbers are left-aligned without zeros and booleans
  // are spelled out. The date {5, 3, 2024} is day, month, year but is written month first, and an
  // empty date gives 10 blanks.
  EXPECT_EQ(Read(file), "alpha 12  True 3/5/2024  be    -4  False          ");

  // Back into a second table of the same fields.
  tabletest::FakeTable copy;
  // The copy has fields but no records, so the two found later were added by selector 34.
  copy.types = t.types;
  Tables().push_back(copy);
  table = 2;
  ASSERT_EQ(Call(34, {&ref, host.Array("w"), &first, &last, host.Array("cols"), &table, host.Array("hf")}), 0);
  ASSERT_EQ(Tables()[1].records.size(), 2u);
  // The column's padding comes back as part of the text.
  EXPECT_EQ(Tables()[1].records[0][1].text, "alpha ");
  EXPECT_EQ(Tables()[1].records[0][2].number, 12);
  EXPECT_EQ(Tables()[1].records[0][3].number, 1);
  EXPECT_EQ(Tables()[1].records[0][4].date.year, 2024);
  EXPECT_EQ(Tables()[1].records[1][2].number, -4);
  EXPECT_EQ(Tables()[1].records[1][3].number, 0);

  table = 3;
  EXPECT_EQ(Call(33, {&ref, host.Array("w"), &first, &table, host.Array("hf"), host.Array("cols")}), -50);
  table = 1;
  // The table has four fields, so field 9 is refused.
  host.SetIntegerArray("hf", {1, 2, 3, 9});
  EXPECT_EQ(Call(33, {&ref, host.Array("w"), &first, &table, host.Array("hf"), host.Array("cols")}), -50);
}

}  // namespace
