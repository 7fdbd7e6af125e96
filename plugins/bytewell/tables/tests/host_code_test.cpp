// The table commands as host code calls them: through the Bytewell plug-in and the platform
// layer's files on a scratch drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plugins/bytewell/tests/host_code_fixture.h"

namespace {

// Runs table, column, text and packing commands from script text and compares both the printed
// output and the bytes left on disk. The HostCode tests send one script to Printed, then read the
// resulting files straight from the scratch drive, so an error made alike in writing and reading
// still shows. The Example tests build their own host, run a script from the examples folder and
// compare its whole output. Those scripts work on fixed names under /tmp, so the files are removed
// before and after.
class HostCode : public BytewellHostCode {};

// Writes two records, marks the second deleted and reads both back. The mark hides nothing: record
// 2 still gives -18, and RecordDeleted answers 1 for it but -9999 for record 3, which does not
// exist. Field names come back in capitals, and asking with 9 as the upper limit fills only the
// two elements there are.
TEST_F(HostCode, TableWithMemosWrittenAndReadBack) {
  // The raw string passes both backslashes on, and the host language reads them as one, giving
  // T:\shop.dbf. The memo field's width is never set in the script; the 10 printed after the
  // create was put into the array by the command.
  EXPECT_EQ(Printed(R"(
var path: text
path := "T:\\shop.dbf"
array names: text[3]
array types: text[3]
array widths: integer[3]
array decimals: integer[3]
names[1] := "item"
types[1] := "C"
widths[1] := 10
names[2] := "price"
types[2] := "N"
widths[2] := 8
decimals[2] := 2
names[3] := "note"
types[3] := "M"
print(Bytewell.CreateTable(names; types; widths; decimals; path; "DBF "; "OSTR"; "DBT "; ""))
print(widths[3])
array items: text[2]
array prices: real[2]
array notes: text[2]
items[1] := "Kettle"
prices[1] := 24.5
notes[1] := "Boils water."
items[2] := "Teapot"
prices[2] := -18
notes[2] := ""
array fields: integer[3]
array arrays: text[3]
fields[1] := 1
fields[2] := 2
fields[3] := 3
arrays[1] := "items"
arrays[2] := "prices"
arrays[3] := "notes"
var ref: integer
ref := Bytewell.Open(path; "")
print(Bytewell.ArraysToRecords(ref; 1; fields; arrays))
print(Bytewell.SetRecordDeleted(ref; 2; 1))
var updated: date
var records: longint
var count: integer
array fn: text[0]
array ft: text[0]
array fw: integer[0]
array fd: integer[0]
print(Bytewell.ReadTableHeader(ref; updated; records; count; fn; ft; fw; fd))
print(records & " " & count & " " & fn[1] & " " & ft[3] & " " & fw[2] & " " & fd[2])
array i2: text[0]
array p2: real[0]
array n2: text[0]
arrays[1] := "i2"
arrays[2] := "p2"
arrays[3] := "n2"
print(Bytewell.RecordsToArrays(ref; 1; 9; fields; arrays))
print(size(i2) & " [" & i2[1] & "] " & p2[1] & " " & p2[2] & " [" & n2[1] & "] [" & n2[2] & "]")
print(Bytewell.RecordDeleted(ref; 1) & " " & Bytewell.RecordDeleted(ref; 2) & " " & Bytewell.RecordDeleted(ref; 3))
Bytewell.Close(ref)
)"),
            "0\n10\n0\n0\n0\n2 3 ITEM M 8 2\n0\n2 [Kettle    ] 24.5 -18 [Boils water.] []\n0 1 -9999\n");
  std::string memo = drive.Read("shop.dbt");
  // Two blocks of 512 bytes: the header and one for the only memo, as the empty note takes none.
  // Stopping here on a wrong size keeps the index and substr below within the string.
  ASSERT_EQ(memo.size(), 1024u);
  EXPECT_EQ(memo[0], 2);  // the next free block
  // Block 1 starts at byte 512. The 14 bytes are the 12 of the memo and the two 0x1A that end it.
  EXPECT_EQ(memo.substr(512, 14), "Boils water.\x1A\x1A");
}

TEST_F(HostCode, ColumnsTextPictureAndPackedFiles) {
  // Open does not create a file, so an empty one has to be there first.
  drive.Write("data.txt", "");
  EXPECT_EQ(Printed(R"(
var path: text
path := "T:\\data.txt"
array widths: integer[2]
widths[1] := 4
widths[2] := 3
array columns: integer[2]
columns[1] := 1
columns[2] := 2
array names: text[2]
names[1] := "words"
names[2] := "numbers"
array words: text[2]
words[1] := "ab"
words[2] := "cdefg"
array numbers: integer[2]
numbers[1] := 5
numbers[2] := -7
var ref: integer
ref := Bytewell.Open(path; "")
print(Bytewell.ArraysToColumns(ref; widths; 1; columns; names))
array back: integer[0]
names[2] := "back"
print(Bytewell.ColumnsToArrays(ref; widths; 1; 99; columns; names))
print(size(back) & " " & back[1] & " " & back[2])
Bytewell.Close(ref)
var contents: text
var textPath: text
textPath := "T:\\note.txt"
print(Bytewell.WriteTextFile("one" & "two"; textPath; ""; "ttxt"))
print(Bytewell.ReadTextFile(textPath; ""; contents))
print(contents)
var status: integer
var packed: picture
packed := Bytewell.PackDocument(textPath; status)
print(status)
print(Bytewell.UnpackDocument(packed; "T:\\copy.txt"))
)"),
            "0\n0\n2 5 -7\n0\n0\nonetwo\n0\n0\n");
  // Rows are 4 + 3 = 7 bytes with nothing between them. "ab" is filled with blanks and 5 with
  // zeros, "cdefg" is cut to four letters, and -7 keeps its sign in front of the zero. The 14
  // bytes therefore read back as two rows, although 99 was given as the upper limit.
  EXPECT_EQ(drive.Read("data.txt"), "ab  005cdef-07");
  EXPECT_EQ(drive.Read("copy.txt"), "onetwo");
}

}  // namespace

namespace {

TEST(Example, DbaseScriptRuns) {
  testkit::TestHost host{"Bytewell"};
  ASSERT_EQ(host.Problems(), "");
  std::remove("/tmp/bytewell-example.dbf");
  std::remove("/tmp/bytewell-example.dbt");
  EXPECT_EQ(host.RunFile(testkit::SourcePath("examples/dbase.ost")), "");
  EXPECT_EQ(host.Output(),
            "create: 0\n"
            "write: 0\n"
            "mark record 3 deleted: 0\n"
            "header: 0\n"
            "3 records of 4 fields\n"
            "read: 0\n"
            "Kettle               24.5 Boils water. deleted: 0\n"
            "Teapot               18 Holds what the kettle boiled. deleted: 0\n"
            "Cups                 7.25  deleted: 1\n");
  // The comparisons above are EXPECTs, so this is reached even when the output differs.
  std::remove("/tmp/bytewell-example.dbf");
  std::remove("/tmp/bytewell-example.dbt");
}

}  // namespace

namespace {

// A host table goes out through the selection export and comes back as new host records.
TEST(Example, HostTableRoundTripScriptRuns) {
  testkit::TestHost host{"Bytewell"};
  ASSERT_EQ(host.Problems(), "");
  std::remove("/tmp/bytewell-products.dbf");
  std::remove("/tmp/bytewell-products.dbt");
  EXPECT_EQ(host.RunFile(testkit::SourcePath("examples/dbase_table.ost")), "");
  // The copies must match in text, number, date and memo. The item texts come back filled with
  // blanks to the field's width.
  EXPECT_EQ(host.Output(),
            "create: 0\n"
            "selected: 3\n"
            "export: 0\n"
            "import: 0\n"
            "copies: 3\n"
            "Kettle               | 24.5 | 02/03/2026 | Boils water.\n"
            "Teapot               | 18 | 02/14/2026 | Holds what the kettle boiled.\n"
            "Cups                 | 7.25 | 03/01/2026 | Six of them.\n");
  std::remove("/tmp/bytewell-products.dbf");
  std::remove("/tmp/bytewell-products.dbt");
}

}  // namespace
