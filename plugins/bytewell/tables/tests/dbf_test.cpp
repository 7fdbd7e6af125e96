// dBASE III tables: creation, structure, deletion flags, columns to and from host arrays, and
// the memo file's layout.
#include <cstring>
#include <filesystem>

#include "plugins/bytewell/tables/dbf_engine.h"
#include "plugins/bytewell/tables/tests/table_fixture.h"

namespace {

using tabletest::TableTest;
using bytewell::DbfField;

// Tests the table commands from both sides: the bytes in the .dbf and .dbt files, and the values
// that return to the host. The fixture's helpers store field numbers and array names in the host
// and call selectors 28 and 27, while Record cuts one stored record out of the file by the lengths
// in its header. Most tests create a table, open it, run commands on the reference, and then
// compare file or arrays. Refused calls are checked for their status, and in several tests for
// leaving the data as it was.
uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}
// The bytes go through uint8_t because char may be signed; 0xFF would otherwise widen to -1 and
// fill the upper bits.
uint16_t Le16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

struct Dbf : TableTest {
  // Writes host arrays named by the pairs to the table from record `first`.
  int16_t ToRecords(int16_t ref, int32_t first, const std::vector<int16_t>& fields,
                    const std::vector<std::string>& arrays) {
    // Paired by position: fields[i] is filled from the array named arrays[i]. The host names
    // pFields and pArrays are taken by these lists.
    host.SetIntegerArray("pFields", fields);
    host.SetTextArray("pArrays", arrays);
    return int16_t(Call(28, {&ref, &first, host.Array("pFields"), host.Array("pArrays")}));
  }
  int16_t ToArrays(int16_t ref, int32_t first, int32_t last, const std::vector<int16_t>& fields,
                   const std::vector<std::string>& arrays) {
    host.SetIntegerArray("pFields", fields);
    host.SetTextArray("pArrays", arrays);
    return int16_t(Call(27, {&ref, &first, &last, host.Array("pFields"), host.Array("pArrays")}));
  }
  // The record's bytes as stored.
  std::string Record(const std::string& file, int32_t r) {
    std::string s = Read(file);
    // Bytes 8-9 hold the header's length and 10-11 the record's. With 97 and 12, record 2 starts
    // at 109. The first byte of a record is its deletion flag, so fields begin at index 1.
    size_t header = Le16(s, 8), length = Le16(s, 10);
    return s.substr(header + size_t(r - 1) * length, length);
  }
};

TEST_F(Dbf, CreateWritesAnEmptyTable) {
  std::string file = Path("t.dbf");
  ASSERT_EQ(CreateTable(file, {"name C 5 0", "price n 6 2"}), 0);
  std::string s = Read(file);
  // 32 bytes of header, two descriptors of 32, the 0x0D that ends them and the 0x1A that ends the
  // file.
  ASSERT_EQ(s.size(), 98u);
  EXPECT_EQ(uint8_t(s[0]), 3);
  EXPECT_EQ(Le32(s, 4), 0u);
  // The header's length includes the 0x0D but not the end mark, so record 1 will start where the
  // 0x1A is now.
  EXPECT_EQ(Le16(s, 8), 97);
  // One byte for the deletion flag, then 5 and 6 for the fields.
  EXPECT_EQ(Le16(s, 10), 12);
  // Names and types given in lower case are stored in upper case.
  EXPECT_EQ(s.substr(32, 5), std::string("NAME\0", 5));
  EXPECT_EQ(s[32 + 11], 'C');
  EXPECT_EQ(s.substr(64, 6), std::string("PRICE\0", 6));
  EXPECT_EQ(s[64 + 11], 'N');
  // Field i, from 1, has its descriptor at 32 * i, with the type at 11, the width at 16 and the
  // decimals at 17.
  EXPECT_EQ(uint8_t(s[64 + 16]), 6);
  EXPECT_EQ(uint8_t(s[64 + 17]), 2);
  EXPECT_EQ(uint8_t(s[96]), 0x0D);
  EXPECT_EQ(uint8_t(s[97]), 0x1A);
  // Without an M field no memo file is made.
  EXPECT_FALSE(posixfiles::Exists(Path("t.dbt").c_str()));
}

TEST_F(Dbf, CreateCorrectsWidthsAndRefusesBadFields) {
  std::string file = Path("w.dbf");
  // Too large a width is cut to 254 for C and 19 for N, and the decimals of N are limited as well.
  // D, L and M get their fixed widths of 8, 1 and 10 whatever was asked.
  ASSERT_EQ(CreateTable(file, {"A C 300 4", "B N 30 40", "C D 3 1", "E L 9 9", "F M 1 0"}), 0);
  // The corrected values are put back into the host arrays, so the caller can see what the table
  // really uses.
  EXPECT_EQ(host.GetIntegerArray("cWidths"), (std::vector<int16_t>{254, 19, 8, 1, 10}));
  EXPECT_EQ(host.GetIntegerArray("cDecimals"), (std::vector<int16_t>{0, 19, 0, 0, 0}));
  // The high bit in the version byte marks a table with a memo file.
  EXPECT_EQ(uint8_t(Read(file)[0]), 0x83);
  std::string memo = Read(Path("w.dbt"));
  ASSERT_EQ(memo.size(), 512u);
  // A new memo file is one block of 512 bytes whose first number names the next free block, here
  // 1.
  EXPECT_EQ(Le32(memo, 0), 1u);

  std::vector<std::string> many(128, "X C 1 0");
  // Too many fields, an unknown type and a character field of width 0 are refused before a file is
  // made.
  EXPECT_EQ(CreateTable(Path("x.dbf"), many), -50);
  EXPECT_EQ(CreateTable(Path("x.dbf"), {"A P 4 0"}), -50);
  EXPECT_EQ(CreateTable(Path("x.dbf"), {"A C 0 0"}), -50);
  EXPECT_FALSE(posixfiles::Exists(Path("x.dbf").c_str()));
}

TEST_F(Dbf, CreateKeepsTheOldTableUntilTheNewOneIsWritten) {
  std::string file = Path("keep.dbf");
  Write(file, "old contents");
  // Makes one file creation fail, so the call ends with -34 while the old contents are still in
  // place.
  posixfiles::state().createFailures = 1;
  EXPECT_EQ(CreateTable(file, {"A C 4 0"}), -34);
  EXPECT_EQ(Read(file), "old contents");
  for (const auto& entry : std::filesystem::directory_iterator(Path("")))
    EXPECT_FALSE(posixfiles::IsScratchName(entry.path().string())) << entry.path();
  // A memo file already there is refused before anything is touched.
  Write(Path("keep.dbt"), "someone's memos");
  EXPECT_EQ(CreateTable(file, {"A M 10 0"}), -48);
  EXPECT_EQ(Read(file), "old contents");
  EXPECT_EQ(Read(Path("keep.dbt")), "someone's memos");
  // Without obstacles the old table is replaced.
  EXPECT_EQ(CreateTable(file, {"A C 4 0"}), 0);
  // 32 bytes of header, one descriptor of 32 and the two closing bytes: the old contents are gone.
  EXPECT_EQ(Read(file).size(), 66u);
}

TEST_F(Dbf, ColumnsRoundTripThroughHostArrays) {
  std::string file = Path("r.dbf");
  ASSERT_EQ(CreateTable(file, {"NAME C 5 0", "PRICE N 8 2", "WHEN D 8 0", "OK L 1 0",
                               "COUNT N 6 0"}), 0);
  // The texts cover padding, cutting and an empty value; the date array adds a year before 1900
  // and an empty date.
  host.SetTextArray("names", {"abc", "toolongname", ""});
  host.SetRealArray("prices", {3.14159, -2.5, 1234.0});
  host.SetDateArray("dates", {DateValue{31, 12, 1999}, DateValue{1, 3, 1850}, DateValue{0, 0, 0}});
  host.SetBooleanArray("oks", {true, false, true});
  host.SetLongintArray("counts", {7, -12, 123456});
  int16_t ref = Open(file);
  ASSERT_EQ(ToRecords(ref, 1, {1, 2, 3, 4, 5}, {"names", "prices", "dates", "oks", "counts"}), 0);
  Close(ref);
  EXPECT_EQ(Le32(Read(file), 4), 3u);
  // Reals go through the host's format of width '0's with the point one place early, and the
  // digits beyond the decimals are cut.
  EXPECT_EQ(Record(file, 1), " abc   0003.1419991231T     7");
  // The name is cut to 5 characters, and the sign and zeros make the price fill its 8 exactly.
  EXPECT_EQ(Record(file, 2), " toolo-0002.5018500301F   -12");
  // An empty text and an empty date are stored as blanks; 123456 just fits its 6 places.
  EXPECT_EQ(Record(file, 3), "       1234.00        T123456");
  // The end mark follows the last record after the table has grown.
  EXPECT_EQ(uint8_t(Read(file).back()), 0x1A);

  host.SetTextArray("names2", {});
  host.SetRealArray("prices2", {});
  host.SetDateArray("dates2", {});
  host.SetBooleanArray("oks2", {});
  host.SetLongintArray("counts2", {});
  host.SetTextArray("priceTexts", {});
  host.SetIntegerArray("wrongKind", {});
  ref = Open(file);
  // An integer array cannot receive dates, and an array that does not exist gives the same status.
  EXPECT_EQ(ToArrays(ref, 1, 99, {3}, {"wrongKind"}), -50);
  EXPECT_EQ(ToArrays(ref, 1, 99, {1}, {"missing"}), -50);
  // Field 2 is read twice, into a real and a text array, to show both the number and its stored
  // digits.
  ASSERT_EQ(ToArrays(ref, 1, 99, {1, 2, 3, 4, 5, 2},
                     {"names2", "prices2", "dates2", "oks2", "counts2", "priceTexts"}), 0);
  Close(ref);
  EXPECT_EQ(host.GetTextArray("names2"), (std::vector<std::string>{"abc  ", "toolo", "     "}));
  // 3.14159 returns as 3.14, since the digits beyond the two decimals were never stored.
  EXPECT_EQ(host.GetRealArray("prices2"), (std::vector<double>{3.14, -2.5, 1234}));
  std::vector<DateValue> dates = host.GetDateArray("dates2");
  ASSERT_EQ(dates.size(), 3u);
  EXPECT_EQ(dates[0].year, 1999);
  EXPECT_EQ(dates[1].year, 1850);  // four-digit years all the way
  EXPECT_EQ(dates[2].year, 0);
  EXPECT_EQ(host.GetBooleanArray("oks2"), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(host.GetLongintArray("counts2"), (std::vector<int32_t>{7, -12, 123456}));
  // The blank in front of a number is dropped in the text, but its leading zeros stay.
  EXPECT_EQ(host.GetTextArray("priceTexts"), (std::vector<std::string>{"0003.14", "-0002.50", "1234.00"}));
}

TEST_F(Dbf, FieldEncodings) {
  // The fields differ in type and width: n has 6 places with 2 decimals, whole has 4 with none.
  // Numbers are set to the right, so 3.14159 becomes two blanks and 3.14 in n.
  DbfField c{{1, 'C'}, 'C', 5, 0, 1}, n{{1, 'N'}, 'N', 6, 2, 1}, d{{1, 'D'}, 'D', 8, 0, 1},
      l{{1, 'L'}, 'L', 1, 0, 1}, flag{{1, '*'}, '*', 1, 0, 0}, whole{{1, 'N'}, 'N', 4, 0, 1};
  struct Case {
    const DbfField* field;
    std::string value;
    int16_t status;
    std::string stored;
  } cases[] = {
      {&c, "abc", 0, "abc  "},
      {&c, "abcdefg", 0, "abcde"},
      {&n, "3.14159", 0, "  3.14"},
      {&n, " 12 ", 0, "    12"},
      {&n, "1234.5", 0, "1234.5"},
      {&n, "12345.6", -50, ""},       // too wide: refused, not cut to 12345.
      {&whole, "3.7", 0, "   3"},     // no dangling point
      {&whole, "123456", -50, ""},
      {&d, "12/31/1999", 0, "19991231"},
      {&d, "", 0, "        "},
      {&d, "not a date at all", 0, "not a da"},  // cut to the field
      {&l, "yes", 0, "y"},
      {&l, "maybe", 0, "?"},
      {&l, "", 0, "?"},
      {&flag, "*", 0, "*"},
      {&flag, " ", 0, " "},           // a blank flag stays a blank
  };
  for (const Case& k : cases) {
    // The encoder takes its value as a Pascal string, with the length in front.
    std::vector<uint8_t> value = Pascal(k.value);
    uint8_t out[256] = {0};
    EXPECT_EQ(bytewell::EncodeDbfValue(*k.field, value.data(), out), k.status) << k.value;
    if (k.status == 0) {
      // The output has no terminating zero, so the field's width sets the length to compare. A
      // refused value leaves nothing to compare, hence the check of the status.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), k.field->width), k.stored) << k.value;
    }
  }
}

TEST_F(Dbf, RecordRangesAndFieldNumbers) {
  std::string file = Path("g.dbf");
  ASSERT_EQ(CreateTable(file, {"A C 3 0", "N N 3 0"}), 0);
  host.SetTextArray("seven", {"1", "2", "3", "4", "5", "6", "7"});
  host.SetTextArray("one", {"x"});
  host.SetTextArray("wide", {"12345"});
  int16_t ref = Open(file);
  // Seven texts make seven records of 7 bytes: the flag and two fields of 3.
  ASSERT_EQ(ToRecords(ref, 1, {1}, {"seven"}), 0);
  // Record 10 of 7: records 8 and 9 come first, blank.
  ASSERT_EQ(ToRecords(ref, 10, {1}, {"one"}), 0);
  Close(ref);
  EXPECT_EQ(Le32(Read(file), 4), 10u);
  // The flag of a filler record is a blank too, so it counts as not deleted.
  EXPECT_EQ(Record(file, 8), "       ");
  EXPECT_EQ(Record(file, 10), " x     ");
  ref = Open(file);
  EXPECT_EQ(ToRecords(ref, 0, {1}, {"one"}), -9999);
  EXPECT_EQ(ToRecords(ref, -3, {1}, {"one"}), -9999);
  // A small gap is filled with blank records, as above, but a start at 50010 in a table of 10 is
  // refused.
  EXPECT_EQ(ToRecords(ref, 10 + 40000, {1}, {"one"}), -9999);  // far past the end
  EXPECT_EQ(ToRecords(ref, 1, {-1}, {"one"}), -9998);
  EXPECT_EQ(ToRecords(ref, 1, {3}, {"one"}), -9998);
  // Five digits do not fit the numeric field of width 3, and numbers are not cut.
  EXPECT_EQ(ToRecords(ref, 1, {2}, {"wide"}), -50);
  host.SetTextArray("back", {});
  EXPECT_EQ(ToArrays(ref, 1, 5, {-1}, {"back"}), -9998);
  // Reading from record 0 answers -50, where writing from it answers -9999.
  EXPECT_EQ(ToArrays(ref, 0, 5, {1}, {"back"}), -50);
  EXPECT_EQ(ToArrays(ref, 9, 100, {1}, {"back"}), 0);  // the last record is as far as it goes
  EXPECT_EQ(host.GetTextArray("back"), (std::vector<std::string>{"   ", "x  "}));
  Close(ref);
  EXPECT_EQ(Le32(Read(file), 4), 10u);
  // The refused calls added nothing: 97 bytes of header, ten records of 7 and the end mark.
  EXPECT_EQ(Read(file).size(), 97u + 10 * 7 + 1);
}

TEST_F(Dbf, StructureAndDeletionFlags) {
  std::string file = Path("s.dbf");
  ASSERT_EQ(CreateTable(file, {"CODE C 4 0", "AMOUNT N 10 3"}), 0);
  host.SetTextArray("codes", {"a", "b", "c"});
  int16_t ref = Open(file);
  ASSERT_EQ(ToRecords(ref, 1, {1}, {"codes"}), 0);
  DateValue date{};
  int32_t count = 0;
  int16_t fields = 0;
  // The old entry must be gone afterwards, which shows that the arrays are replaced and not
  // extended.
  host.SetTextArray("sn", {"old"});
  host.SetTextArray("st", {});
  host.SetIntegerArray("sw", {});
  host.SetIntegerArray("sd", {});
  ASSERT_EQ(Call(24, {&ref, &date, &count, &fields, host.Array("sn"), host.Array("st"),
                      host.Array("sw"), host.Array("sd")}), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(fields, 2);
  // The date depends on the day of the run, so only a lower bound can be checked.
  EXPECT_GE(date.year, 2024);
  EXPECT_EQ(host.GetTextArray("sn"), (std::vector<std::string>{"CODE", "AMOUNT"}));
  EXPECT_EQ(host.GetTextArray("st"), (std::vector<std::string>{"C", "N"}));
  EXPECT_EQ(host.GetIntegerArray("sw"), (std::vector<int16_t>{4, 10}));
  EXPECT_EQ(host.GetIntegerArray("sd"), (std::vector<int16_t>{0, 3}));
  // An integer array is given for the field names, which are text.
  ASSERT_EQ(Call(24, {&ref, &date, &count, &fields, host.Array("sw"), host.Array("st"),
                      host.Array("sw"), host.Array("sd")}), -50);

  int32_t two = 2, four = 4, zero = 0;
  int16_t on = 1, off = 0;
  // Selector 25 answers 0 or 1 for the flag itself, so errors are the negative values.
  EXPECT_EQ(Call(25, {&ref, &two}), 0);
  EXPECT_EQ(Call(26, {&ref, &two, &on}), 0);
  EXPECT_EQ(Call(25, {&ref, &two}), 1);
  // Read from the file while the table is still open: the flag is on disk as soon as the call
  // returns.
  EXPECT_EQ(Record(file, 2)[0], '*');
  EXPECT_EQ(Call(26, {&ref, &two, &off}), 0);
  EXPECT_EQ(Record(file, 2)[0], ' ');
  // Record 4 of 3 is refused, as is record 0 when setting the flag.
  EXPECT_EQ(Call(25, {&ref, &four}), -9999);
  EXPECT_EQ(Call(26, {&ref, &zero, &on}), -9999);
  Close(ref);
}

TEST_F(Dbf, BadHeadersAreRefused) {
  std::string file = Path("bad.dbf");
  ASSERT_EQ(CreateTable(file, {"A C 3 0"}), 0);
  // Each case starts from these valid bytes and spoils one place, so a refusal can be put down to
  // that change alone.
  std::string good = Read(file);
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"dBASE II", 0, "\x02"},
      {"another version", 0, "\x30"},
      {"header shorter than its fields", 8, std::string("\x21\x00", 2)},
      {"widths that do not make the record", 10, std::string("\x09\x00", 2)},
  };
  for (const Case& k : cases) {
    std::string s = good;
    s.replace(k.at, k.bytes.size(), k.bytes);
    Write(file, s);
    int16_t ref = Open(file);
    int32_t one = 1;
    // Asking for a deletion flag is enough to have the header read and checked.
    EXPECT_EQ(Call(25, {&ref, &one}), -50) << k.what;
    Close(ref);
  }
  // More descriptors than there are slots.
  std::string s(32, '\0');
  s[0] = 3;
  uint16_t header = 32 * 130 + 1, length = 1 + 130;
  s[8] = char(header & 0xFF), s[9] = char(header >> 8);
  s[10] = char(length & 0xFF), s[11] = char(length >> 8);
  for (int i = 0; i < 130; ++i) {
    std::string d(32, '\0');
    d[0] = 'F', d[11] = 'C', d[16] = 1;
    s += d;
  }
  s += "\x0D\x1A";
  Write(file, s);
  int16_t ref = Open(file);
  int32_t one = 1;
  EXPECT_EQ(Call(25, {&ref, &one}), -50);
  Close(ref);
  // A header cut short.
  Write(file, good.substr(0, 20));
  ref = Open(file);
  // Only 20 of the first 32 bytes exist. This is reported as an end of file, not as a bad layout.
  EXPECT_EQ(Call(25, {&ref, &one}), -39);
  Close(ref);
}

TEST_F(Dbf, MemoFileLayout) {
  std::string file = Path("m.dbf");
  ASSERT_EQ(CreateTable(file, {"ID C 2 0", "NOTE M 10 0"}), 0);
  // Lengths chosen around the 512-byte block: 512 fills one exactly, so its end marks need
  // another.
  std::string m700(700, 'a'), m512(512, 'b');
  host.SetTextArray("notes", {m700, "x", m512, "", "last"});
  int16_t ref = Open(file);
  ASSERT_EQ(ToRecords(ref, 1, {2}, {"notes"}), 0);
  Close(ref);
  std::string memo = Read(Path("m.dbt"));
  // 700 bytes and two marks take blocks 1-2; "x" block 3; 512 bytes and the marks 4-5; the
  // empty memo none; "last" block 6; the next free block is 7.
  EXPECT_EQ(Le32(memo, 0), 7u);
  // The last block is filled up to its full 512 bytes, so the size is a multiple of the block.
  EXPECT_EQ(memo.size(), 7u * 512);
  EXPECT_EQ(memo.substr(512, 700), m700);
  EXPECT_EQ(memo.substr(512 + 700, 2), "\x1A\x1A");
  EXPECT_EQ(memo.substr(3 * 512, 3), "x\x1A\x1A");
  EXPECT_EQ(memo.substr(4 * 512, 512), m512);
  // Block 4 is full of text, so both marks stand at the start of block 5.
  EXPECT_EQ(memo.substr(5 * 512, 2), "\x1A\x1A");
  EXPECT_EQ(memo.substr(6 * 512, 6), "last\x1A\x1A");
  // The flag and the 2 bytes of ID come first; the memo field then holds the number of the first
  // block, set to the right in 10 places.
  EXPECT_EQ(Record(file, 1).substr(3), "         1");
  EXPECT_EQ(Record(file, 2).substr(3), "         3");
  EXPECT_EQ(Record(file, 3).substr(3), "         4");
  EXPECT_EQ(Record(file, 4).substr(3), "          ");  // no memo
  EXPECT_EQ(Record(file, 5).substr(3), "         6");

  // A shorter memo stays in its blocks; a longer one moves to the end.
  host.SetTextArray("again", {"short", std::string(600, 'c')});
  host.SetTextArray("back", {});
  ref = Open(file);
  ASSERT_EQ(ToRecords(ref, 1, {2}, {"again"}), 0);
  ASSERT_EQ(ToArrays(ref, 1, 5, {2}, {"back"}), 0);
  Close(ref);
  EXPECT_EQ(Record(file, 1).substr(3), "         1");
  // 600 bytes and two marks need two blocks, but "x" had only block 3. The text goes to blocks 7
  // and 8, and the next free block becomes 9.
  EXPECT_EQ(Record(file, 2).substr(3), "         7");
  EXPECT_EQ(Le32(Read(Path("m.dbt")), 0), 9u);
  EXPECT_EQ(host.GetTextArray("back"),
            (std::vector<std::string>{"short", std::string(600, 'c'), m512, "", "last"}));

  // One end mark is enough for the reader, and a block beyond the file is an error.
  std::string edited = Read(Path("m.dbt"));
  // Block 3 is no longer used by record 2 but still holds the old "x". One mark followed by a z
  // replaces the pair, so reading on past the first mark would show.
  edited[3 * 512 + 1] = 0x1A;
  edited[3 * 512 + 2] = 'z';
  Write(Path("m.dbt"), edited);
  std::string rec = Read(file);
  // 97 bytes of header, one record of 13, then the flag and ID of the second: offset 113.
  size_t at = 97 + 1 * 13 + 3;  // record 2's memo field
  rec.replace(at, 10, "         3");
  Write(file, rec);
  ref = Open(file);
  ASSERT_EQ(ToArrays(ref, 2, 2, {2}, {"back"}), 0);
  EXPECT_EQ(host.GetTextArray("back"), (std::vector<std::string>{"x"}));
  // The memo file has 9 blocks, so block 99 lies beyond it. The table is changed while open, and
  // the next call must see the new number.
  rec.replace(at, 10, "        99");
  Write(file, rec);
  EXPECT_EQ(ToArrays(ref, 2, 2, {2}, {"back"}), -9993);
  Close(ref);
}

}  // namespace
