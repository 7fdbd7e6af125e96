// File information and attributes through host code, on a temporary drive T:.
#include <gtest/gtest.h>

#include <string>

#include "plugins/dirwell/tests/host_code.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

// Runs the file information commands through host code on files made for each test, and checks the
// answers as well as what is left on the drive. Commands that set something return a status: 0, a
// negative code such as -43 for a missing file, or a positive Windows error. Reading commands such
// as FileSize have no status and give a zero, empty or null value instead, while IsReadOnly and
// IsVisible return a negative code. Commands that rename take the path in a host variable and
// write the new path back into it.
class FileInfo : public ::testing::Test {
 protected:
  TestDrive drive;
  testkit::TestHost host{"Dirwell"};

  std::string Eval(const std::string& e) { return host.Eval(e); }
  std::string Call(const std::string& command, const std::string& path) {
    return Eval("Dirwell." + command + "(" + Q(drive.Path(path)) + ")");
  }
};

TEST_F(FileInfo, TypeComesFromTheExtension) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("a.txt", "hello");
  drive.Write("b.pct", "x");
  drive.Write("c.zzz", "x");
  drive.MakeFolder("Sub");
  struct Case {
    const char* path;
    std::string type;
  } cases[] = {
      {"a.txt", "TEXT"}, {"b.pct", "PICT"}, {"c.zzz", std::string(4, '\0')},
      {"Sub", std::string(4, '\0')},  // a folder: four zero bytes
      {"missing.txt", ""},
      {"", std::string(4, '\0')},  // the drive's root
  };
  for (const Case& c : cases) {
    ASSERT_EQ(host.Run("t := Dirwell.FileType(" + Q(drive.Path(c.path)) + ")"), "");
    // The raw text keeps two answers apart: four zero bytes for something that exists but has no
    // known type, and the empty text for a missing file.
    EXPECT_EQ(host.GetTextRaw("t"), c.type) << c.path;
  }
  EXPECT_EQ(Call("FileCreator", "a.txt"), "");
  ASSERT_EQ(host.Run("var cr, ty: string\ncr := \"xx\"\nr := Dirwell.CreatorAndType(" +
                     Q(drive.Path("a.txt")) + "; cr; ty)"),
            "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(host.GetText("cr"), "");
  EXPECT_EQ(host.GetText("ty"), "TEXT");
  // ty still holds TEXT from the call before, so the empty text afterwards shows that a failure
  // clears it.
  ASSERT_EQ(host.Run("r := Dirwell.CreatorAndType(" + Q(drive.Path("none")) + "; cr; ty)"), "");
  EXPECT_EQ(host.GetLongint("r"), -43);
  EXPECT_EQ(host.GetText("ty"), "");
}

// Setting a type renames the file to the type's extension and gives the new path back.
TEST_F(FileInfo, SettingTheTypeRenames) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("a.dat", "1");
  drive.Write("notes", "2");
  drive.Write("taken.dat", "3");
  drive.Write("taken.txt", "4");
  drive.Write("v1.0\\b", "5");
  drive.Write("old.d\\c.txt", "6");
  // The cases share one drive and run in order: a.dat becomes a.txt in the first, is left alone by
  // the refusals, and becomes a.pct later. Moving a case changes what the ones after it find.
  struct Case {
    std::string code;       // host code run with p set to the path
    std::string path;
    int status;
    std::string after;      // p afterwards
  } cases[] = {
      {"Dirwell.SetFileType(p; \"TEXT\")", "a.dat", 0, "a.txt"},
      {"Dirwell.SetFileType(p; \"TEXT\")", "notes", 0, "notes.txt"},
      {"Dirwell.SetFileType(p; \"ZZZZ\")", "a.txt", -50, "a.txt"},        // no such type
      {"Dirwell.SetFileType(p; \"TE\")", "a.txt", -50, "a.txt"},          // too short a code
      {"Dirwell.SetFileCreator(p; \"ABCD\")", "a.txt", -50, "a.txt"},
      {"Dirwell.SetCreatorAndType(p; \"ABCD\"; \"PICT\")", "a.txt", 0, "a.pct"},
      {"Dirwell.SetFileType(p; \"TEXT\")", "taken.dat", 183, "taken.dat"},  // never replaces
      {"Dirwell.SetFileType(p; \"TEXT\")", "gone.dat", 2, "gone.dat"},
      // A dot in a folder's name is not the file's extension: the file stays in its folder.
      {"Dirwell.SetFileType(p; \"TEXT\")", "v1.0\\b", 0, "v1.0\\b.txt"},
      {"Dirwell.SetFileType(p; \"PICT\")", "old.d\\c.txt", 0, "old.d\\c.pct"},
  };
  for (const Case& c : cases) {
    host.SetText("p", drive.Path(c.path));
    ASSERT_EQ(host.Run("r := " + c.code), "") << c.code;
    EXPECT_EQ(host.GetLongint("r"), c.status) << c.code << " on " << c.path;
    EXPECT_EQ(host.GetText("p"), drive.Path(c.after)) << c.code << " on " << c.path;
  }
  // The digits written at the start identify the files, so these lines show that the content moved
  // with the name and that neither taken file was touched.
  EXPECT_EQ(drive.Read("a.pct"), "1");
  EXPECT_EQ(drive.Read("notes.txt"), "2");
  EXPECT_EQ(drive.Read("taken.dat"), "3");
  EXPECT_EQ(drive.Read("taken.txt"), "4");
  EXPECT_EQ(drive.Read("v1.0\\b.txt"), "5");
  EXPECT_EQ(drive.Read("old.d\\c.pct"), "6");
  // v1.txt would be the result if the dot in v1.0 were taken as the start of the extension and the
  // rest of the path cut off.
  EXPECT_FALSE(drive.Exists("v1.txt"));
}

TEST_F(FileInfo, DatesRoundTrip) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("a.txt", "x");
  std::string p = Q(drive.Path("a.txt"));
  // date takes day, month, year, so this is 2 March 2020; the time is in seconds since midnight,
  // 3661 being 01:01:01. Setting the creation date afterwards must leave the modification date
  // alone.
  EXPECT_EQ(Eval("Dirwell.SetModification(" + p + "; date(2; 3; 2020); 3661)"), "0");
  EXPECT_EQ(Eval("Dirwell.SetCreation(" + p + "; date(1; 1; 2019); 43200)"), "0");
  EXPECT_EQ(Eval("format(Dirwell.ModificationDate(" + p + "); 6)"), "2020-03-02");
  EXPECT_EQ(Eval("Dirwell.ModificationTime(" + p + ")"), "3661");
  EXPECT_EQ(Eval("format(Dirwell.CreationDate(" + p + "); 6)"), "2019-01-01");
  EXPECT_EQ(Eval("Dirwell.CreationTime(" + p + ")"), "43200");
  // Platform seconds since 1904 pass 2^31: the longint holds their 32 bits.
  uint32_t created = uint32_t(std::stoll(Eval("Dirwell.CreationSeconds(" + p + ")")));
  uint32_t modified = uint32_t(std::stoll(Eval("Dirwell.ModificationSeconds(" + p + ")")));
  // From noon on 1 January 2019 to 01:01:01 on 2 March 2020: 365 + 31 + 29 + 1 = 426 days, less
  // the 43200 seconds before noon, plus 3661, which is 36766861. Working in uint32_t keeps the
  // difference right even when the longints show as negative.
  EXPECT_EQ(modified - created, 426u * 86400 - 43200 + 3661);
}

// Dates the platform's seconds cannot hold are refused, and the file keeps the date it had.
TEST_F(FileInfo, DatesOutsideThePlatformsRangeAreRefused) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("a.txt", "x");
  std::string p = Q(drive.Path("a.txt"));
  ASSERT_EQ(Eval("Dirwell.SetModification(" + p + "; date(2; 3; 2020); 3661)"), "0");
  ASSERT_EQ(Eval("Dirwell.SetCreation(" + p + "; date(1; 1; 2019); 43200)"), "0");
  const std::string modified = Eval("Dirwell.ModificationSeconds(" + p + ")");
  const std::string created = Eval("Dirwell.CreationSeconds(" + p + ")");
  // The range is 32 bits of seconds from the start of 1 January 1904. It ends 49710 days and 23296
  // seconds later, since 49710 * 86400 + 23296 = 2^32, so on 6 February 2040 second 23295 is the
  // last that fits and 23296 is refused. At the other end, second -1 of the first day lies before
  // the start.
  struct Case {
    const char* date;
    const char* time;
  } cases[] = {{"date(31; 12; 1903)", "0"},  {"date(1; 1; 1904)", "-1"},
               {"date(6; 2; 2040)", "23296"}, {"date(1; 1; 2100)", "0"},
               {"date(0; 0; 0)", "0"}};
  for (const Case& c : cases) {
    for (const char* command : {"SetModification", "SetCreation"}) {
      EXPECT_EQ(Eval(std::string("Dirwell.") + command + "(" + p + "; " + c.date + "; " + c.time + ")"),
                "-50")
          << command << " " << c.date << " " << c.time;
    }
  }
  EXPECT_EQ(Eval("Dirwell.ModificationSeconds(" + p + ")"), modified);
  EXPECT_EQ(Eval("Dirwell.CreationSeconds(" + p + ")"), created);
  // The last second the platform holds is still a date.
  EXPECT_EQ(Eval("Dirwell.SetModification(" + p + "; date(6; 2; 2040); 23295)"), "0");
  EXPECT_EQ(Eval("format(Dirwell.ModificationDate(" + p + "); 6)"), "2040-02-06");
}

TEST_F(FileInfo, MissingFilesGiveNullDatesAndZeroSizes) {
  ASSERT_EQ(host.Problems(), "");
  for (const char* command : {"CreationTime", "CreationSeconds", "ModificationTime",
                              "ModificationSeconds", "FileSize", "SizeOnDisk", "DataSize"})
    EXPECT_EQ(Call(command, "none.txt"), "0") << command;
  ASSERT_EQ(host.Run("d := Dirwell.ModificationDate(" + Q(drive.Path("none.txt")) + ")"), "");
  DateValue d = host.GetDate("d");
  EXPECT_EQ(d.day + d.month + d.year, 0);
  // Setting has a status, so here the missing file shows as -43 instead of a zero.
  EXPECT_EQ(Eval("Dirwell.SetModification(" + Q(drive.Path("none.txt")) +
                 "; date(2; 3; 2020); 0)"),
            "-43");
}

TEST_F(FileInfo, Sizes) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("fifty.txt", std::string(50, 'x'));
  drive.MakeFolder("Sub");
  EXPECT_EQ(Call("FileSize", "fifty.txt"), "50");
  EXPECT_EQ(Call("DataSize", "fifty.txt"), "50");
  // The 50 bytes take up one whole unit of 512.
  EXPECT_EQ(Call("SizeOnDisk", "fifty.txt"), "512");
  EXPECT_EQ(Call("FileSize", "Sub"), "0");
}

TEST_F(FileInfo, ReadOnlyAndVisible) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("a.txt", "x");
  drive.Write(".profile", "x");
  std::string p = Q(drive.Path("a.txt"));
  EXPECT_EQ(Eval("Dirwell.IsReadOnly(" + p + ")"), "0");
  EXPECT_EQ(Eval("Dirwell.SetReadOnly(" + p + "; true)"), "0");
  EXPECT_EQ(Eval("Dirwell.IsReadOnly(" + p + ")"), "1");
  EXPECT_EQ(Eval("Dirwell.SetReadOnly(" + p + "; false)"), "0");
  EXPECT_EQ(Eval("Dirwell.IsReadOnly(" + p + ")"), "0");

  EXPECT_EQ(Eval("Dirwell.IsVisible(" + p + ")"), "1");
  EXPECT_EQ(Eval("Dirwell.SetVisible(" + p + "; false)"), "0");
  EXPECT_EQ(Eval("Dirwell.IsVisible(" + p + ")"), "0");
  EXPECT_EQ(Eval("Dirwell.SetVisible(" + p + "; true)"), "0");
  EXPECT_EQ(Eval("Dirwell.IsVisible(" + p + ")"), "1");
  // A leading point hides the file though SetVisible was not called on it, in line with the shown
  // listings, which leave such names out.
  EXPECT_EQ(Call("IsVisible", ".profile"), "0");

  for (const char* command : {"IsReadOnly", "IsVisible"})
    EXPECT_EQ(Call(command, "none.txt"), "-43") << command;
  EXPECT_EQ(Eval("Dirwell.SetReadOnly(" + Q(drive.Path("none.txt")) + "; true)"), "-43");
  EXPECT_EQ(Eval("Dirwell.SetVisible(" + Q(drive.Path("none.txt")) + "; true)"), "-43");
}

TEST_F(FileInfo, ExistenceAndTheSplitOfAPath) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("a\\b.txt", "x");
  EXPECT_EQ(Call("PathExists", "a\\b.txt"), "True");
  EXPECT_EQ(Call("PathExists", "a"), "True");
  EXPECT_EQ(Call("PathExists", "a\\c.txt"), "False");
  EXPECT_EQ(Eval("Dirwell.PathExists(\"Q:\\\\x\")"), "False");
  EXPECT_EQ(Call("FolderOfPath", "a\\b.txt"), drive.Path("a\\"));
  EXPECT_EQ(Call("NameOfPath", "a\\b.txt"), "b.txt");
  EXPECT_EQ(Call("FolderOfPath", "a\\"), drive.Root());
  EXPECT_EQ(Call("NameOfPath", "a\\"), "a");
  // The path is resolved before it is split: a\..\x.txt is x.txt in the root.
  EXPECT_EQ(Call("FolderOfPath", "a\\..\\x.txt"), drive.Root());
}

// A path that does not fit a Windows path buffer is refused whole: nothing is cut to name
// another file.
TEST_F(FileInfo, OverlongPathsAreRefusedNotCut) {
  ASSERT_EQ(host.Problems(), "");
  std::string shortName(200, 'n');
  drive.Write(shortName, "x");
  std::string longPath = drive.Path(shortName + std::string(100, 'n'));
  ASSERT_GT(longPath.size(), 259u);
  EXPECT_EQ(Eval("Dirwell.PathExists(" + Q(longPath) + ")"), "False");
  EXPECT_EQ(Eval("Dirwell.FileSize(" + Q(longPath) + ")"), "0");
  // The refusal shows in each command's own terms: -37 here, unlike the -43 of a missing file, and
  // for the setters below 161, the ERROR_BAD_PATHNAME of PathParam.
  EXPECT_EQ(Eval("Dirwell.IsReadOnly(" + Q(longPath) + ")"), "-37");
  EXPECT_EQ(Eval("Dirwell.SetReadOnly(" + Q(longPath) + "; true)"), "161");
  EXPECT_EQ(Eval("Dirwell.NameOfPath(" + Q(longPath) + ")"), longPath);
  host.SetText("p", longPath);
  EXPECT_EQ(Eval("Dirwell.SetFileType(p; \"TEXT\")"), "161");
  EXPECT_EQ(host.GetText("p"), longPath);
}

}  // namespace
