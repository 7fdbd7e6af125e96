// The table, column and packer commands on the inputs users meet outside the happy path: blank
// and stray numbers, tables cut short or from other programs, read-only tables, full memo files,
// files of the user's beside the ones written, numbers wider than their columns. All through
// host code and the Bytewell plug-in on a scratch drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/bytewell/tests/host_code_fixture.h"

namespace {

class TableEdges : public BytewellHostCode {
 protected:
  // The path variable that the scripts open tables and files with.
  void SetUp() override {
    BytewellHostCode::SetUp();
    host.SetText("op", "");
  }
  // Creates T:\name with fields given as "NAME TYPE WIDTH DECIMALS"; the status is checked.
  void CreateTable(const std::string& name, const std::vector<std::string>& fields) {
    std::vector<std::string> names, types;
    std::vector<int16_t> widths, decimals;
    for (const std::string& f : fields) {
      std::istringstream in(f);
      std::string n, t;
      int w = 0, d = 0;
      in >> n >> t >> w >> d;
      names.push_back(n);
      types.push_back(t);
      widths.push_back(int16_t(w));
      decimals.push_back(int16_t(d));
    }
    host.SetTextArray("cNames", names);
    host.SetTextArray("cTypes", types);
    host.SetIntegerArray("cWidths", widths);
    host.SetIntegerArray("cDecimals", decimals);
    EXPECT_EQ(Printed("print(Bytewell.CreateTable(cNames; cTypes; cWidths; cDecimals; \"T:\\\\" +
                      name + "\"; \"DBF \"; \"OSTR\"; \"DBT \"; \"\"))"),
              "0\n")
        << name;
  }
  // The names in the scratch folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(drive.dir()))
      names.insert(e.path().filename().string());
    return names;
  }
  void Patch(const std::string& name, size_t at, const std::string& bytes) {
    std::string s = drive.Read(name);
    ASSERT_LE(at + bytes.size(), s.size()) << name;
    s.replace(at, bytes.size(), bytes);
    drive.Write(name, s);
  }
};

// A number never set reads as 0; a text that holds no number fails the command, and the
// script goes on.
TEST_F(TableEdges, BlankNumbersReadAsZeroAndStrayTextsFailTheCommand) {
  CreateTable("nums.dbf", {"QTY N 8 2"});
  host.SetTextArray("qty", {"12.5", "", "abc"});
  host.SetIntegerArray("fields", {1});
  host.SetTextArray("arrays", {"qty"});
  drive.Write("cols.txt", "  1.5     ab-cd");
  EXPECT_EQ(Printed(R"(
var ref: integer
op := "T:\\nums.dbf"
ref := Bytewell.Open(op; "")
print(Bytewell.ArraysToRecords(ref; 1; fields; arrays))
array q: real[0]
arrays[1] := "q"
print(Bytewell.RecordsToArrays(ref; 1; 2; fields; arrays))
print(size(q) & " " & q[1] & " " & q[2])
print(Bytewell.RecordsToArrays(ref; 1; 3; fields; arrays))
print(size(q))
var counts: longint
counts := newtable("Counts")
newfield(counts; "Qty"; "real")
array hostFields: integer[1]
hostFields[1] := 1
print(Bytewell.RecordsToHostRecords(ref; 1; 2; fields; counts; hostFields))
print(Bytewell.RecordsToHostRecords(ref; 3; 3; fields; counts; hostFields))
Bytewell.Close(ref)
print(selectall(counts) & " " & getfield(counts; "Qty"))
nextrecord(counts)
print(getfield(counts; "Qty"))
op := "T:\\cols.txt"
ref := Bytewell.Open(op; "")
array widths: integer[1]
widths[1] := 5
array columns: integer[1]
columns[1] := 1
arrays[1] := "c"
array c: real[0]
print(Bytewell.ColumnsToArrays(ref; widths; 1; 2; columns; arrays))
print(size(c) & " " & c[1] & " " & c[2])
print(Bytewell.ColumnsToArrays(ref; widths; 1; 3; columns; arrays))
var more: longint
more := newtable("More")
newfield(more; "Qty"; "real")
print(Bytewell.ColumnsToHostRecords(ref; widths; 1; 2; columns; more; hostFields))
print(Bytewell.ColumnsToHostRecords(ref; widths; 3; 3; columns; more; hostFields))
Bytewell.Close(ref)
print("the script goes on")
)"),
            "0\n0\n2 12.5 0\n-50\n2\n0\n-50\n2 12.5\n0\n0\n2 1.5 0\n-50\n0\n-50\nthe script goes on\n");
}

// A true value marks the deletion flag and '*' fields with '*', a false one leaves a blank.
TEST_F(TableEdges, BooleansMarkDeletionFlagsAndStarFields) {
  CreateTable("flags.dbf", {"NAME C 3 0", "SEEN * 1 0"});
  host.SetTextArray("names", {"a", "b", "c"});
  host.SetBooleanArray("gone", {true, false, true});
  host.SetBooleanArray("seen", {false, true, true});
  host.SetIntegerArray("fields", {1, 0, 2});
  host.SetTextArray("arrays", {"names", "gone", "seen"});
  EXPECT_EQ(Printed(R"(
var ref: integer
op := "T:\\flags.dbf"
ref := Bytewell.Open(op; "")
print(Bytewell.ArraysToRecords(ref; 1; fields; arrays))
print(Bytewell.RecordDeleted(ref; 1) & Bytewell.RecordDeleted(ref; 2) & Bytewell.RecordDeleted(ref; 3))
array back: boolean[0]
array two: integer[1]
two[1] := 2
array backName: text[1]
backName[1] := "back"
print(Bytewell.RecordsToArrays(ref; 1; 3; two; backName))
print(back[1] & " " & back[2] & " " & back[3])
Bytewell.Close(ref)
)"),
            "0\n101\n0\nFalse True True\n");
  std::string table = drive.Read("flags.dbf");
  const size_t header = 32 * 3 + 1, length = 5;
  ASSERT_GE(table.size(), header + 3 * length);
  EXPECT_EQ(table.substr(header, 3 * length), "*a   " " b  *" "*c  *");
}

// A header that counts more records than the file holds: the missing records are an error,
// never blank ones, and no more work is done than the file's records call for.
TEST_F(TableEdges, TablesCutShortAnswerEndOfFile) {
  CreateTable("short.dbf", {"NAME C 4 0"});
  host.SetTextArray("names", {"one", "two", "six"});
  host.SetIntegerArray("fields", {1});
  host.SetTextArray("arrays", {"names"});
  EXPECT_EQ(Printed("var ref: integer\nop := \"T:\\\\short.dbf\"\nref := Bytewell.Open(op; \"\")\n"
                    "print(Bytewell.ArraysToRecords(ref; 1; fields; arrays))\nBytewell.Close(ref)"),
            "0\n");
  std::string table = drive.Read("short.dbf");
  const size_t header = 65, length = 5;
  ASSERT_EQ(table.size(), header + 3 * length + 1);
  drive.Write("short.dbf", table.substr(0, header + length + 2));  // one record and a bit
  // 34 bytes that claim 2,147,483,614 records of one byte.
  std::string huge(32, '\0');
  huge[0] = 3;
  huge[4] = '\xDE';
  huge[5] = '\xFF';
  huge[6] = '\xFF';
  huge[7] = '\x7F';
  huge[8] = 33;
  huge[10] = 1;
  drive.Write("huge.dbf", huge + "\r ");
  EXPECT_EQ(Printed(R"(
op := "T:\\short.dbf"
ref := Bytewell.Open(op; "")
array back: text[0]
arrays[1] := "back"
print(Bytewell.RecordsToArrays(ref; 1; 3; fields; arrays) & " " & size(back))
print(Bytewell.RecordsToArrays(ref; 1; 1; fields; arrays) & " " & size(back) & " " & back[1])
print(Bytewell.RecordDeleted(ref; 2) & " " & Bytewell.SetRecordDeleted(ref; 3; 1))
arrays[1] := "names"
print(Bytewell.ArraysToRecords(ref; 4; fields; arrays))
var copies: longint
copies := newtable("Copies")
newfield(copies; "Name"; "alpha"; 10)
array hostFields: integer[1]
hostFields[1] := 1
print(Bytewell.RecordsToHostRecords(ref; 1; 3; fields; copies; hostFields))
var updated: date
var records: longint
var count: integer
array fn: text[0]
array ft: text[0]
array fw: integer[0]
array fd: integer[0]
print(Bytewell.ReadTableHeader(ref; updated; records; count; fn; ft; fw; fd) & " " & records)
Bytewell.Close(ref)
print(selectall(copies))
op := "T:\\huge.dbf"
ref := Bytewell.Open(op; "")
fields[1] := 0
print(Bytewell.RecordsToHostRecords(ref; 1; 2147483647; fields; copies; hostFields))
Bytewell.Close(ref)
print(selectall(copies))
)"),
            "-39 0\n0 1 one \n-39 -39\n-39\n-39\n0 3\n1\n-39\n2\n");
  EXPECT_EQ(drive.Read("short.dbf"), table.substr(0, header + length + 2));  // not written
}

// Tables of other programs that declare their code page: their texts and memos are converted
// from and to the host's characters; byte 0 keeps the bytes as they are.
TEST_F(TableEdges, DeclaredCodePagesAreHonoured) {
  struct Case {
    const char* name;
    char driver;
    std::string stored;  // "Émile" and "ça va" as the table holds them
    std::string memo;
  } cases[] = {
      {"Windows-1252", '\x03', "\xC9mile", "\xE7" "a va"},
      {"Windows-1252 (ANSI)", '\x57', "\xC9mile", "\xE7" "a va"},
      {"DOS 437", '\x01', "\x90mile", "\x87" "a va"},
      {"DOS 850", '\x02', "\x90mile", "\x87" "a va"},
      {"none declared", '\x00', "\x83mile", "\x8D" "a va"},  // the host's own bytes
  };
  for (const Case& c : cases) {
    std::filesystem::remove(drive.dir() + "/cp.dbf");
    std::filesystem::remove(drive.dir() + "/cp.dbt");
    CreateTable("cp.dbf", {"NAME C 6 0", "NOTE M 10 0"});
    Patch("cp.dbf", 29, std::string(1, c.driver));
    host.SetIntegerArray("fields", {1, 2});
    EXPECT_EQ(Printed(R"(
array arrays: text[2]
arrays[1] := "names"
arrays[2] := "notes"
array names: text[1]
array notes: text[1]
names[1] := "Émile"
notes[1] := "ça va"
var ref: integer
op := "T:\\cp.dbf"
ref := Bytewell.Open(op; "")
print(Bytewell.ArraysToRecords(ref; 1; fields; arrays))
arrays[1] := "n2"
arrays[2] := "m2"
array n2: text[0]
array m2: text[0]
print(Bytewell.RecordsToArrays(ref; 1; 1; fields; arrays))
print(n2[1] & "|" & m2[1])
Bytewell.Close(ref)
)"),
              "0\n0\nÉmile |ça va\n")
        << c.name;
    std::string table = drive.Read("cp.dbf");
    ASSERT_GE(table.size(), 97u + 17) << c.name;
    EXPECT_EQ(table.substr(98, 5), c.stored) << c.name;
    EXPECT_EQ(table[29], c.driver) << c.name;  // the declaration stays
    EXPECT_EQ(drive.Read("cp.dbt").substr(512, 5), c.memo) << c.name;
  }
}

// A table open read-only is not written, and neither is its memo file.
TEST_F(TableEdges, ReadOnlyTablesAndTheirMemosStayAsTheyWere) {
  CreateTable("ro.dbf", {"NAME C 4 0", "NOTE M 10 0"});
  host.SetIntegerArray("fields", {1, 2});
  host.SetTextArray("arrays", {"names", "notes"});
  host.SetTextArray("names", {"one"});
  host.SetTextArray("notes", {"first memo"});
  EXPECT_EQ(Printed("var ref: integer\nop := \"T:\\\\ro.dbf\"\nref := Bytewell.Open(op; \"\")\n"
                    "print(Bytewell.ArraysToRecords(ref; 1; fields; arrays))\nBytewell.Close(ref)"),
            "0\n");
  std::string table = drive.Read("ro.dbf"), memo = drive.Read("ro.dbt");
  host.SetTextArray("notes", {"a longer memo than the first"});
  host.SetTextArray("names", {"two", "six"});
  EXPECT_EQ(Printed(R"(
op := "T:\\ro.dbf"
ref := Bytewell.OpenReadOnly(op; "")
print(Bytewell.ArraysToRecords(ref; 1; fields; arrays))
print(Bytewell.ArraysToRecords(ref; 2; fields; arrays))
print(Bytewell.SetRecordDeleted(ref; 1; 1))
Bytewell.Close(ref)
)"),
            "-61\n-61\n-61\n");
  EXPECT_EQ(drive.Read("ro.dbf"), table);
  EXPECT_EQ(drive.Read("ro.dbt"), memo);
}

// A memo file whose next free block lies where no file offset reaches is full: refused, and
// nothing is written.
TEST_F(TableEdges, MemoFilesNearTheirLimitAreFull) {
  for (const std::string& next : {std::string("\xFF\xFF\xFF\x7F", 4), std::string("\0\0\0\x80", 4),
                                  std::string("\xFF\xFF\xFF\xFF", 4)}) {
    std::filesystem::remove(drive.dir() + "/full.dbf");
    std::filesystem::remove(drive.dir() + "/full.dbt");
    CreateTable("full.dbf", {"NOTE M 10 0"});
    Patch("full.dbt", 0, next);
    std::string table = drive.Read("full.dbf"), memo = drive.Read("full.dbt");
    host.SetIntegerArray("fields", {1});
    host.SetTextArray("arrays", {"notes"});
    host.SetTextArray("notes", {"no room"});
    EXPECT_EQ(Printed("var ref: integer\nop := \"T:\\\\full.dbf\"\nref := Bytewell.Open(op; \"\")\n"
                      "print(Bytewell.ArraysToRecords(ref; 1; fields; arrays))\n"
                      "Bytewell.Close(ref)"),
              "-34\n");
    EXPECT_EQ(drive.Read("full.dbf"), table);
    EXPECT_EQ(drive.Read("full.dbt"), memo);
  }
}

// Files are replaced through a scratch file of their own: a user's file of any name beside the
// target is never touched, and no scratch file is left behind.
TEST_F(TableEdges, WritingAFileLeavesTheUsersOtherFilesAlone) {
  std::string picture = std::string(512, '0') + std::string("\0\x0E\0\0\0\0\0\x02\0\x02\0\xFF\0\0", 14);
  drive.Write("in.pct", picture);
  drive.Write("source.txt", "packed");
  ASSERT_EQ(Printed("var status: integer\nvar packed: picture\n"
                    "packed := Bytewell.PackDocument(\"T:\\\\source.txt\"; status)\nprint(status)\n"
                    "var pict: picture\nvar inPath: text\ninPath := \"T:\\\\in.pct\"\n"
                    "print(Bytewell.ReadPictureFile(inPath; \"\"; pict))"),
            "0\n0\n");
  struct Case {
    const char* target;
    const char* code;
  } cases[] = {
      {"report.txt", "print(Bytewell.WriteTextFile(\"new\"; path; \"\"; \"ttxt\"))"},
      {"table.dbf", "array n: text[1]\narray t: text[1]\narray w: integer[1]\narray d: integer[1]\n"
                    "n[1] := \"A\"\nt[1] := \"C\"\nw[1] := 4\n"
                    "print(Bytewell.CreateTable(n; t; w; d; path; \"DBF \"; \"OSTR\"; \"DBT \"; \"\"))"},
      {"copy.txt", "print(Bytewell.UnpackDocument(packed; path))"},
      {"out.pct", "print(Bytewell.WritePictureFile(pict; path; \"\"; \"ttxt\"))"},
  };
  for (const Case& c : cases) {
    std::string target = c.target;
    drive.Write(target, "old contents");
    drive.Write(target + ".new", "the user's own file");
    std::set<std::string> before = Names();
    host.SetText("path", "T:\\" + target);
    EXPECT_EQ(Printed(c.code), "0\n") << target;
    EXPECT_EQ(drive.Read(target + ".new"), "the user's own file") << target;
    EXPECT_NE(drive.Read(target), "old contents") << target;
    EXPECT_EQ(Names(), before) << target;  // nothing left behind
  }
}

// The packer finds a document's type by its extension, and unpacking gives the extension back.
TEST_F(TableEdges, PackedDocumentsKeepTheirType) {
  drive.Write("letter.txt", "Dear reader");
  EXPECT_EQ(Printed(R"(
var status: integer
var packed: picture
packed := Bytewell.PackDocument("T:\\letter.txt"; status)
print(status)
print(Bytewell.UnpackDocument(packed; "T:\\restored"))
print(Bytewell.UnpackDocument(packed; "T:\\other.bin"))
)"),
            "0\n0\n0\n");
  EXPECT_EQ(host.GetPicture("packed").substr(4, 4), "TEXT");
  EXPECT_EQ(drive.Read("restored.txt"), "Dear reader");
  EXPECT_EQ(drive.Read("other.txt"), "Dear reader");
  EXPECT_FALSE(drive.Exists("restored"));
  EXPECT_FALSE(drive.Exists("other.bin"));
}

// Both column exports refuse a number whose integer part does not fit its column and round
// away only fraction digits.
TEST_F(TableEdges, NumbersWiderThanTheirColumns) {
  struct Case {
    const char* name;
    int width;
    const char* value;  // host code
    const char* status;
    std::string column;  // what the file holds afterwards
  } cases[] = {
      {"a third", 8, "1/3", "0", "0.333333"},
      {"a third, narrow", 3, "1/3", "0", "0.3"},
      {"a half, rounded to whole", 1, "2.5", "0", "3"},
      {"negative", 5, "-2/3", "0", "-0.67"},
      {"too wide", 3, "123456", "-50", ""},
      {"rounded up past the width", 3, "999.9", "-50", ""},
      {"fits as it is", 6, "123456", "0", "123456"},
  };
  int tables = 0;
  for (const Case& c : cases) {
    for (const char* route : {"array", "selection"}) {
      drive.Write("n.txt", "");
      std::string w = std::to_string(c.width);
      std::string code = std::string(R"(
var ref: integer
op := "T:\\n.txt"
ref := Bytewell.Open(op; "")
array widths: integer[1]
widths[1] := )") + w + R"(
array columns: integer[1]
columns[1] := 1
)";
      if (std::string(route) == "array") {
        code += std::string("array values: real[1]\nvalues[1] := ") + c.value +
                "\narray names: text[1]\nnames[1] := \"values\"\n"
                "print(Bytewell.ArraysToColumns(ref; widths; 1; columns; names))\n";
      } else {
        // A table of its own for each case, holding the one value.
        code += "var t: longint\nt := newtable(\"Numbers" + std::to_string(++tables) + "\")\n"
                "newfield(t; \"Value\"; \"real\")\nnewrecord(t)\n"
                "setfield(t; \"Value\"; " + c.value + ")\nsaverecord(t)\n"
                "var n: longint\nn := selectall(t)\narray hostFields: integer[1]\nhostFields[1] := 1\n"
                "print(Bytewell.SelectionToColumns(ref; widths; 1; t; hostFields; columns))\n";
      }
      code += "Bytewell.Close(ref)\n";
      std::string column = c.column;
      if (!column.empty()) column.resize(size_t(c.width), ' ');
      EXPECT_EQ(Printed(code), std::string(c.status) + "\n") << c.name << " " << route;
      EXPECT_EQ(drive.Read("n.txt"), column) << c.name << " " << route;
    }
  }
}

}  // namespace
