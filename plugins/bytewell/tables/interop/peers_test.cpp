// Tables, column files and picture files exchanged with independent programs: python3-dbfread,
// python3-dbf and shapelib's tools for dBASE III tables and memos, gawk for fixed-width
// columns, netpbm for picture files.
#include <cstdio>

#include "plugins/bytewell/tables/tests/table_fixture.h"

namespace {

using tabletest::TableTest;

// Debian's own python, which has Debian's modules.
constexpr const char* kPython = "/usr/bin/python3";

// Runs a command through the shell and returns what it printed. Error output is included if the
// command redirects it with 2>&1. *status receives the raw value of pclose, 0 when the shell exits
// with 0; for a pipeline that is the last program's result. If popen fails, *status is not set.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the child, so the output is drained first; a child blocked on a full pipe
  // would never end.
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// The word "yes" is printed if the shell finds the program, so a missing one gives an empty string
// and the test is skipped, not failed.
bool Have(const std::string& program) {
  return Shell("command -v " + program + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

// Tries the import in the same interpreter that later runs the scripts; a module installed for
// another python would not count.
bool HavePython(const std::string& module) {
  return Shell(std::string(kPython) + " -c 'import " + module + "' 2>/dev/null && echo yes") == "yes\n";
}

// Adds a sample table to the common fixture, for the tests in which another program reads what our
// commands wrote. Its three records cover a negative number, an empty date, a deleted record, and
// memos that are long, short and empty.
struct Peers : TableTest {
  // A table with every field type, a deleted record and memos, written by our commands.
  std::string WriteSample(bool memos) {
    // Two file names, so the table with memos and the plain one do not collide.
    std::string file = Path(memos ? "ours.dbf" : "plain.dbf");
    // Each text gives a field's name, type, width and decimals; PRICE is 9 characters wide with 2
    // of them after the point.
    std::vector<std::string> fields = {"NAME C 12 0", "PRICE N 9 2", "BORN D 8 0", "OK L 1 0"};
    if (memos) fields.push_back("NOTE M 10 0");
    EXPECT_EQ(CreateTable(file, fields), 0);
    host.SetTextArray("names", {"Ann", "Bob", "Cy"});
    host.SetRealArray("prices", {12.5, -3.25, 1000});
    // DateValue is day, month, year: the first is 2 January 1961, which the readers print as
    // 1961-01-02. All zeros is the empty date, which the Python readers show as None.
    host.SetDateArray("born", {DateValue{2, 1, 1961}, DateValue{31, 12, 1999}, DateValue{0, 0, 0}});
    host.SetBooleanArray("oks", {true, false, true});
    // 700 characters and the two end bytes make 702, more than one 512-byte block, so the first
    // memo checks that a reader goes on into a second block.
    host.SetTextArray("notes", {std::string(700, 'a'), "b", ""});
    // pf lists field numbers and pa the host arrays that supply them, matched by position. Both
    // must have the same length, hence the two forms.
    host.SetIntegerArray("pf", memos ? std::vector<int16_t>{1, 2, 3, 4, 5}
                                     : std::vector<int16_t>{1, 2, 3, 4});
    host.SetTextArray("pa", memos ? std::vector<std::string>{"names", "prices", "born", "oks", "notes"}
                                  : std::vector<std::string>{"names", "prices", "born", "oks"});
    int16_t ref = Open(file);
    int32_t first = 1, two = 2;
    int16_t on = 1;
    // Writes the arrays as records starting at 1; the table is still empty, so all three are
    // appended.
    EXPECT_EQ(Call(28, {&ref, &first, host.Array("pf"), host.Array("pa")}), 0);
    // Sets the deletion flag of record 2, Bob. The record stays in the file, and the tests rely on
    // readers still finding it.
    EXPECT_EQ(Call(26, {&ref, &two, &on}), 0);
    // Closed before its path is handed to another program.
    Close(ref);
    return file;
  }
};

TEST_F(Peers, DbfreadReadsOurTables) {
  if (!HavePython("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  std::string file = WriteSample(true);
  std::string script =
      "from dbfread import DBF\n"
      "import datetime, sys\n"
      "t = DBF(sys.argv[1], load=True)\n"
      "print(len(t.records), len(t.deleted), t.date == datetime.date.today())\n"
      "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
      "for r in list(t.records) + list(t.deleted):\n"
      "  print(r['NAME'], r['PRICE'], r['BORN'], r['OK'], len(r['NOTE'] or ''), (r['NOTE'] or '')[:1])\n";
  Write(Path("read.py"), script);
  int rc = 0;
  std::string out = Shell(std::string(kPython) + " " + Path("read.py") + " " + file + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  // dbfread keeps deleted records in a list of their own, hence the counts "2 1" and Bob printed
  // last. The date comparison checks the date our commands put in the header.
  EXPECT_EQ(out,
            "2 1 True\n"
            "[('NAME', 'C', 12, 0), ('PRICE', 'N', 9, 2), ('BORN', 'D', 8, 0), ('OK', 'L', 1, 0), "
            "('NOTE', 'M', 10, 0)]\n"
            "Ann 12.5 1961-01-02 True 700 a\n"
            "Cy 1000.0 None True 0 \n"
            "Bob -3.25 1999-12-31 False 1 b\n");
}

TEST_F(Peers, PythonDbfReadsOurTables) {
  if (!HavePython("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  std::string file = WriteSample(true);
  std::string script =
      "import dbf, sys, datetime\n"
      "t = dbf.Table(sys.argv[1])\n"
      "t.open()\n"
      "print(len(t), t.last_update == datetime.date.today())\n"
      "for r in t:\n"
      "  print(dbf.is_deleted(r), r.name.strip(), r.price, r.born, r.ok, len(r.note), r.note[:1])\n"
      "t.close()\n";
  Write(Path("read.py"), script);
  int rc = 0;
  std::string out = Shell(std::string(kPython) + " " + Path("read.py") + " " + file + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  // This module leaves deleted records in their place and flags them, so all three appear in file
  // order with Bob marked True.
  EXPECT_EQ(out,
            "3 True\n"
            "False Ann 12.5 1961-01-02 True 700 a\n"
            "True Bob -3.25 1999-12-31 False 1 b\n"
            "False Cy 1000.0 None True 0 \n");
}

// Uses the table without memos and looks at the stored characters, which the Python readers
// convert before showing them.
TEST_F(Peers, ShapelibReadsOurTables) {
  if (!Have("dbfdump")) GTEST_SKIP() << "shapelib is not installed";
  std::string file = WriteSample(false);
  int rc = 0;
  std::string out = Shell("dbfdump -r -m " + file + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  // The raw values show the exact field contents. PRICE fills 9 characters with leading zeros:
  // 12.5 is "00012.50" plus a blank, and -3.25 is "-00003.25". The empty date is 8 blanks after
  // the separating one.
  for (const char* line : {"NAME: Ann         \n", "PRICE: 00012.50 \n", "BORN: 19610102\n",
                           "OK: T\n", "NAME: Bob         \n", "PRICE: -00003.25\n",
                           "BORN: 19991231\n", "OK: F\n", "BORN:         \n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
  // Without -r the values are formatted, and the deleted record carries a visible mark that can be
  // searched for.
  out = Shell("dbfdump " + file + " 2>&1");
  EXPECT_NE(out.find("Bob              -3.25    (DELETED)"), std::string::npos) << out;
  out = Shell("dbfdump -h " + file + " 2>&1");
  EXPECT_NE(out.find("Field 1: Type=N/Double, Title=`PRICE', Width=9, Decimals=2"),
            std::string::npos) << out;
  EXPECT_NE(out.find("Type=D/"), std::string::npos) << out;
}

// The opposite direction: a table and memo file made by python3-dbf are read with our commands,
// then extended by us and checked by python3-dbf again.
TEST_F(Peers, WeReadPythonDbfTables) {
  if (!HavePython("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  std::string file = Path("theirs.dbf");
  std::string script =
      "import dbf, sys, datetime\n"
      "t = dbf.Table(sys.argv[1], 'NAME C(10); QTY N(6,1); DAY D; FLAG L; REMARK M', "
      "dbf_type='db3')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('first', 1.5, datetime.date(1950, 6, 30), True, 'x' * 1200))\n"
      "t.append(('second', -20, None, False, 'z'))\n"
      "t.append(('third', 0, datetime.date(2031, 1, 1), None, ''))\n"
      "dbf.delete(t[1])\n"
      "t.close()\n";
  Write(Path("write.py"), script);
  int rc = 0;
  std::string out = Shell(std::string(kPython) + " " + Path("write.py") + " " + file + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  int16_t ref = Open(file);
  DateValue date{};
  int32_t count = 0;
  int16_t fields = 0;
  // The arrays must exist before the call, which fills them with the field names, types, widths
  // and decimals.
  host.SetTextArray("sn", {});
  host.SetTextArray("st", {});
  host.SetIntegerArray("sw", {});
  host.SetIntegerArray("sd", {});
  ASSERT_EQ(Call(24, {&ref, &date, &count, &fields, host.Array("sn"), host.Array("st"),
                      host.Array("sw"), host.Array("sd")}), 0);
  // The deleted record counts too: the header's number covers records, not the undeleted ones.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(fields, 5);
  EXPECT_EQ(host.GetTextArray("st"), (std::vector<std::string>{"C", "N", "D", "L", "M"}));
  // The script gives no widths for DAY, FLAG and REMARK; 8, 1 and 10 are those of the dBASE III
  // format.
  EXPECT_EQ(host.GetIntegerArray("sw"), (std::vector<int16_t>{10, 6, 8, 1, 10}));
  int32_t one = 1, two = 2, three = 3;
  EXPECT_EQ(Call(25, {&ref, &one}), 0);
  // Selector 25 answers 1 for a deleted record and 0 for the others.
  EXPECT_EQ(Call(25, {&ref, &two}), 1);
  EXPECT_EQ(Call(25, {&ref, &three}), 0);
  host.SetTextArray("n", {});
  host.SetRealArray("q", {});
  host.SetDateArray("d", {});
  host.SetBooleanArray("f", {});
  host.SetTextArray("m", {});
  host.SetIntegerArray("pf", {1, 2, 3, 4, 5});
  host.SetTextArray("pa", {"n", "q", "d", "f", "m"});
  int32_t last = 3;
  // Reads records 1 to 3, with the deleted second one included, as the expected arrays show.
  ASSERT_EQ(Call(27, {&ref, &one, &last, host.Array("pf"), host.Array("pa")}), 0);
  Close(ref);
  // Text comes back as stored, padded with blanks to the field's 10 characters.
  EXPECT_EQ(host.GetTextArray("n"), (std::vector<std::string>{"first     ", "second    ", "third     "}));
  EXPECT_EQ(host.GetRealArray("q"), (std::vector<double>{1.5, -20, 0}));
  std::vector<DateValue> d = host.GetDateArray("d");
  EXPECT_EQ(d[0].year, 1950);
  EXPECT_EQ(d[0].day, 30);
  // The date given as None is blank in the file and arrives as a zero date.
  EXPECT_EQ(d[1].year, 0);
  EXPECT_EQ(d[2].year, 2031);
  // The third FLAG was None, neither true nor false; in a boolean array it becomes false.
  EXPECT_EQ(host.GetBooleanArray("f"), (std::vector<bool>{true, false, false}));
  // 1200 characters run through three 512-byte blocks, so the memo has to be followed past its
  // first two.
  EXPECT_EQ(host.GetTextArray("m"), (std::vector<std::string>{std::string(1200, 'x'), "z", ""}));

  // Our memo appended to their memo file lands after theirs, where they find it.
  host.SetTextArray("more", {"appended by us"});
  host.SetIntegerArray("pf", {5});
  host.SetTextArray("pa", {"more"});
  ref = Open(file);
  int32_t four = 4;
  // Record 4 is one past the end, so it is appended blank and then gets its fifth field alone.
  ASSERT_EQ(Call(28, {&ref, &four, host.Array("pf"), host.Array("pa")}), 0);
  Close(ref);
  std::string check =
      "import dbf, sys\n"
      "t = dbf.Table(sys.argv[1])\n"
      "t.open()\n"
      "print(len(t), [len(r.remark) for r in t], t[3].remark)\n"
      "t.close()\n";
  Write(Path("check.py"), check);
  out = Shell(std::string(kPython) + " " + Path("check.py") + " " + file + " 2>&1", &rc);
  // 14 is the length of "appended by us"; the lengths before it show that the existing memos, the
  // empty one included, are unchanged.
  EXPECT_EQ(out, "4 [1200, 1, 0, 14] appended by us\n");
}

// Tables that declare their code page: python3-dbf writes accented names and memos in it, we
// read them as the host's characters, write ours back in it, and python3-dbfread, which honours
// the declaration, reads both.
TEST_F(Peers, CodePagesDeclaredByOtherPrograms) {
  if (!HavePython("dbf") || !HavePython("dbfread"))
    GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed";
  // The same text has different bytes in these code pages: É is C9 in cp1252 but 90 in cp437 and
  // cp850. Passing bytes through unconverted could not satisfy all three rounds.
  for (const char* codePage : {"cp1252", "cp437", "cp850"}) {
    std::string file = Path(std::string("cp_") + codePage + ".dbf");
    std::string write =
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1], 'NAME C(12); NOTE M', dbf_type='db3', codepage=sys.argv[2])\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('\u00c9mile No\u00ebl', '\u00e7a va'))\n"
        "t.close()\n";
    Write(Path("write.py"), write);
    int rc = 0;
    std::string out = Shell(std::string(kPython) + " " + Path("write.py") + " " + file + " " +
                                codePage + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    int16_t ref = Open(file);
    host.SetTextArray("n", {});
    host.SetTextArray("m", {});
    host.SetIntegerArray("pf", {1, 2});
    host.SetTextArray("pa", {"n", "m"});
    int32_t one = 1;
    ASSERT_EQ(Call(27, {&ref, &one, &one, host.Array("pf"), host.Array("pa")}), 0) << codePage;
    // "Émile Noël" is 10 characters and the field 12, which leaves two blanks. The padding is
    // counted in stored bytes, one per letter here, not in the host's UTF-8 bytes.
    EXPECT_EQ(host.GetTextArray("n"), std::vector<std::string>{"Émile Noël  "}) << codePage;
    EXPECT_EQ(host.GetTextArray("m"), std::vector<std::string>{"ça va"}) << codePage;
    host.SetTextArray("n", {"Zoë"});
    host.SetTextArray("m", {"déjà vu"});
    int32_t two = 2;
    ASSERT_EQ(Call(28, {&ref, &two, host.Array("pf"), host.Array("pa")}), 0) << codePage;
    Close(ref);
    // ascii() prints accented letters as escapes, so the comparison does not depend on the
    // locale's output encoding.
    std::string read =
        "from dbfread import DBF\n"
        "import sys\n"
        "for r in DBF(sys.argv[1]):\n"
        "  print(ascii(r['NAME'].strip()), ascii(r['NOTE']))\n";
    Write(Path("read.py"), read);
    out = Shell(std::string(kPython) + " " + Path("read.py") + " " + file + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << out;
    // The escapes are Unicode code points, not file bytes, so one expected text serves all three
    // code pages.
    EXPECT_EQ(out, "'\\xc9mile No\\xebl' '\\xe7a va'\n'Zo\\xeb' 'd\\xe9j\\xe0 vu'\n") << codePage;
  }
}

TEST_F(Peers, WeReadShapelibTables) {
  if (!Have("dbfcreate") || !Have("dbfadd")) GTEST_SKIP() << "shapelib is not installed";
  std::string base = Path("shp");
  int rc = 0;
  // dbfcreate is given the name without its extension; the file it makes is shp.dbf, as the next
  // command shows.
  Shell("dbfcreate " + base + " -s NAME 8 -n VALUE 7 2 2>&1", &rc);
  ASSERT_EQ(rc, 0);
  Shell("dbfadd " + base + ".dbf alpha 3.25 && dbfadd " + base + ".dbf beta -12", &rc);
  ASSERT_EQ(rc, 0);
  int16_t ref = Open(base + ".dbf");
  host.SetTextArray("n", {});
  host.SetRealArray("v", {});
  host.SetIntegerArray("pf", {1, 2});
  host.SetTextArray("pa", {"n", "v"});
  // Asks for records 1 to 10 of a table that has two. The call must succeed and return just those
  // two.
  int32_t one = 1, last = 10;
  ASSERT_EQ(Call(27, {&ref, &one, &last, host.Array("pf"), host.Array("pa")}), 0);
  Close(ref);
  EXPECT_EQ(host.GetTextArray("n"), (std::vector<std::string>{"alpha   ", "beta    "}));
  EXPECT_EQ(host.GetRealArray("v"), (std::vector<double>{3.25, -12}));
}

// Checks fixed-width columns both ways: gawk splits a file written by selector 31, then selector
// 32 reads a file made by the shell's printf.
TEST_F(Peers, GawkReadsAndWritesColumns) {
  if (!Have("gawk")) GTEST_SKIP() << "gawk is not installed";
  std::string file = Path("cols.txt");
  // Creates the file empty, so that there is something to open and nothing in it before the
  // columns.
  Write(file, "");
  host.SetTextArray("a", {"one", "two", "three"});
  host.SetLongintArray("b", {1, -22, 333});
  host.SetIntegerArray("w", {6, 5});
  host.SetIntegerArray("c", {1, 2});
  host.SetTextArray("names", {"a", "b"});
  int16_t ref = Open(file);
  int32_t first = 1;
  ASSERT_EQ(Call(31, {&ref, host.Array("w"), &first, host.Array("c"), host.Array("names")}), 0);
  Close(ref);
  // Records of 11 bytes without separators: gawk splits them by width.
  std::string out = Shell("gawk 'BEGIN { RS = \".{11}\"; FIELDWIDTHS = \"6 5\" } "
                          "{ $0 = RT; printf \"[%s][%s]\\n\", $1, $2 }' " + file);
  // Text is padded on the right to 6, numbers with zeros on the left to 5. The sign comes first
  // and takes one of the places: -22 is "-0022".
  EXPECT_EQ(out, "[one   ][00001]\n[two   ][-0022]\n[three ][00333]\n");

  // 12 bytes without a line break, two records of 3 + 3: "x  " with " 42", and "yy " with " -7".
  Shell("printf 'x   42yy  -7' > " + Path("g.txt"));
  out = Shell("gawk 'BEGIN { RS = \".{6}\"; FIELDWIDTHS = \"3 3\" } { $0 = RT; print $1 \"|\" $2 }' " +
              Path("g.txt"));
  // Makes sure gawk sees the intended columns before our reader is judged by them.
  ASSERT_EQ(out, "x  | 42\nyy | -7\n");
  ref = Open(Path("g.txt"));
  host.SetTextArray("t", {});
  host.SetLongintArray("n", {});
  host.SetIntegerArray("w", {3, 3});
  host.SetTextArray("names", {"t", "n"});
  // Goes past the two records on purpose; the arrays below must still end after the second.
  int32_t last = 9;
  ASSERT_EQ(Call(32, {&ref, host.Array("w"), &first, &last, host.Array("c"), host.Array("names")}), 0);
  Close(ref);
  EXPECT_EQ(host.GetTextArray("t"), (std::vector<std::string>{"x  ", "yy "}));
  EXPECT_EQ(host.GetLongintArray("n"), (std::vector<int32_t>{42, -7}));
}

// Reads a picture file made by netpbm, checks the block in memory, writes it back and compares the
// picture's bytes with the original.
TEST_F(Peers, NetpbmPictures) {
  if (!Have("ppmtopict")) GTEST_SKIP() << "netpbm is not installed";
  std::string pict = Path("p.pict");
  int rc = 0;
  // An image 8 pixels wide and 2 high, the numbers the frame is checked against below.
  Shell("ppmmake rgb:10/80/f0 8 2 | ppmtopict > " + pict + " 2>/dev/null", &rc);
  ASSERT_EQ(rc, 0);
  std::string theirs = Read(pict);
  // 522 is the 512-byte file header plus the 10 bytes of size and frame; a shorter file would be
  // refused by selector 17.
  ASSERT_GT(theirs.size(), 522u);
  TextValue path = Text(pict);
  // The prompt is empty because no dialog comes up: both paths are given.
  auto prompt = Pascal(""), creator = Pascal("ttxt");
  BlockHandle picture = 0;
  ASSERT_EQ(Call(17, {&path, prompt.data(), &picture}), 0);
  ASSERT_NE(picture, 0u);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(picture));
  int32_t size = GetRelocatableBlockSize(picture);
  // The file's 512-byte header is gone and the 6-byte trailer has been added.
  ASSERT_EQ(size_t(size), theirs.size() - 512 + 6);
  // The frame in native order: top 0, left 0, bottom 2, right 8.
  int16_t frame[4];
  // Starts at 2 to skip the size word. Without the byte swap on reading, a bottom of 2 would show
  // up as 512.
  std::memcpy(frame, p + 2, 8);
  EXPECT_EQ(frame[0], 0);
  EXPECT_EQ(frame[1], 0);
  EXPECT_EQ(frame[2], 2);
  EXPECT_EQ(frame[3], 8);
  // The length is given explicitly because the text begins with zero bytes and would otherwise end
  // up empty.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + size - 6, 6),
            std::string("\0\0\0\0\x01\0", 6));
  // Written back, the picture's bytes are theirs again after our header.
  TextValue out = Text(Path("back.pict"));
  ASSERT_EQ(Call(18, {&picture, &out, prompt.data(), creator.data()}), 0);
  std::string ours = Read(Path("back.pict"));
  // Compared from 512 on because the headers may differ: ours is filled with '0' characters.
  // Equality also proves that the trailer was taken off and the swapped words turned back.
  EXPECT_EQ(ours.substr(512), theirs.substr(512));
  if (Have("picttoppm")) {
    std::string ppm = Shell("picttoppm " + Path("back.pict") + " | pnmtoplainpnm 2>/dev/null");
    // "8 2" is the width and height line of the plain image, a sign that picttoppm could decode
    // our file.
    EXPECT_NE(ppm.find("8 2"), std::string::npos) << ppm;
  }
  // The command handed the block over to its caller, so the test frees it.
  FreeRelocatableBlock(picture);
}

}  // namespace
