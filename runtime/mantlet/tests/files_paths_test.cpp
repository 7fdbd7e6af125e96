// Drives, Windows paths and their Linux counterparts, names in two character sets.
#include <gtest/gtest.h>

#include <string>

#include "host/mantlet/files.h"
#include "runtime/mantlet/files/test_drive.h"

namespace {

// Checks the mapping between Windows paths and Linux ones over temporary drives, together with the
// conversion of names between Windows-1252 and UTF-8. Three small helpers turn each call's answer
// into a string, with a negative result as "error" and its code, so tables of cases can compare
// plain text. The drive table and the current folder belong to the process, and a relative path is
// resolved against that folder.
std::string Full(const std::string& in) {
  char out[400];
  int32_t n = FullWindowsPath(in.c_str(), out, sizeof out);
  return n < 0 ? "error " + std::to_string(n) : std::string(out);
}

std::string LinuxOf(const std::string& in) {
  char out[1024];
  int32_t n = LinuxPathOfWindowsPath(in.c_str(), out, sizeof out, nullptr);
  return n < 0 ? "error " + std::to_string(n) : std::string(out);
}

std::string WindowsOf(const std::string& in) {
  char out[400];
  int32_t n = WindowsPathOfLinuxPath(in.c_str(), out, sizeof out);
  return n < 0 ? "error " + std::to_string(n) : std::string(out);
}

TEST(FilePaths, FullPathsCollapseAsWindowsDoes) {
  TestDrive t;
  ASSERT_EQ(SetCurrentWindowsFolder("T:\\"), 0);
  t.MakeFolder("work");
  // The relative cases below resolve against this folder, so it has to exist and be current before
  // they run.
  ASSERT_EQ(SetCurrentWindowsFolder("T:\\work"), 0);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"T:\\a\\b.txt", "T:\\a\\b.txt"},
      {"t:/a/b.txt", "T:\\a\\b.txt"},
      {"T:\\a\\..\\b", "T:\\b"},
      {"T:\\..\\..\\x", "T:\\x"},            // never above the root
      {"T:\\a\\.\\.\\b\\", "T:\\a\\b"},
      {"T:\\a\\\\b", "T:\\a\\b"},
      {"T:", "T:\\work"},                    // the current folder of the current drive
      {"T:name", "T:\\work\\name"},
      {"name.txt", "T:\\work\\name.txt"},
      {"..\\up.txt", "T:\\up.txt"},
      {"\\top.txt", "T:\\top.txt"},
      {"T:\\dots...", "T:\\dots"},           // trailing dots and blanks go, as on Windows
      {"C:\\", "C:\\"},
      {"Q:\\x", "error -35"},                // no such drive
      {"\\\\server\\share\\x", "error -35"},
      {"T:\\a?b", "error -37"},
      {"T:\\a*", "error -37"},
      {"T:\\a:b", "error -37"},
      {"", "error -37"},
  };
  for (const Case& c : cases) EXPECT_EQ(Full(c.in), c.out) << c.in;
  // Leaves the test's drive, so the current folder does not stay on T:.
  SetCurrentWindowsFolder("C:\\");
}

TEST(FilePaths, PathsLongerThanTheLimitAreRefusedNotCut) {
  TestDrive t;
  std::string p = "T:\\";
  while (p.size() < 259) p += "a";
  // With its closing zero this fills 260 bytes.
  EXPECT_EQ(Full(p), p);  // exactly 259
  // The helper's buffer holds 400 bytes, so it is the path limit that refuses 260 characters, not
  // a lack of room.
  EXPECT_EQ(Full(p + "b"), "error -37");
  EXPECT_EQ(LinuxOf(p + "b"), "error -37");
  // A long input that collapses below the limit is fine.
  std::string q = "T:\\" + std::string(250, 'x') + "\\..\\y";
  EXPECT_EQ(Full(q), "T:\\y");
}

TEST(FilePaths, DriveRootsAndLinuxPaths) {
  TestDrive t;
  TestDrive u('U', kDriveCdRom);
  t.Write("Mail\\inbox.txt", "x");
  struct Case {
    std::string windows;
    std::string linuxPath;
  } cases[] = {
      {"T:\\", t.dir()},
      {"T:\\Mail", t.dir() + "/Mail"},
      {"T:\\mail\\INBOX.TXT", t.dir() + "/Mail/inbox.txt"},   // found ignoring case
      {"T:\\mail\\new.txt", t.dir() + "/Mail/new.txt"},       // the folder found, the new name kept
      {"T:\\nothere\\x", t.dir() + "/nothere/x"},
      {"U:\\", u.dir()},
      {"C:\\etc", "/etc"},
  };
  // Parts that exist take their stored spelling; from the first missing one on, the text stays as
  // given.
  for (const Case& c : cases) EXPECT_EQ(LinuxOf(c.windows), c.linuxPath) << c.windows;
  EXPECT_EQ(WindowsOf(t.dir() + "/Mail/inbox.txt"), "T:\\Mail\\inbox.txt");
  // C: stands for the Linux root, so this folder could also be named through C:, but the drive
  // mapped to it wins.
  EXPECT_EQ(WindowsOf(t.dir()), "T:\\");
  EXPECT_EQ(WindowsOf("/usr/bin"), "C:\\usr\\bin");
  EXPECT_EQ(DriveTypeOfLetter('u'), kDriveCdRom);
  EXPECT_TRUE(DriveIsReadOnly('U'));  // a CD-ROM is read-only whatever it was asked
  EXPECT_FALSE(DriveIsReadOnly('T'));
  // Bits count letters from A at 0, so C is 2, T is 19 and U is 20. The mask leaves out other
  // drives that may be mapped.
  EXPECT_EQ(MappedDriveBits() & ((1u << 2) | (1u << 19) | (1u << 20)), (1u << 2) | (1u << 19) | (1u << 20));
  EXPECT_EQ(VolumeFromDriveRoot("T:\\"), -20);
  EXPECT_EQ(VolumeFromDriveRoot("t:"), -20);
  EXPECT_EQ(VolumeFromDriveRoot("t"), -20);
  // Anything after the root makes it no drive root, and the answer is 0, as for a letter that is
  // not mapped.
  EXPECT_EQ(VolumeFromDriveRoot("T:\\x"), 0);
  EXPECT_EQ(VolumeFromDriveRoot("Q:\\"), 0);
}

TEST(FilePaths, MapDriveChecksWhatItIsGiven) {
  TestDrive t;
  EXPECT_EQ(MapDrive('1', t.dir().c_str(), kDriveFixed, false), -50);
  EXPECT_EQ(MapDrive('R', "relative/dir", kDriveFixed, false), -50);
  EXPECT_EQ(MapDrive('R', (t.dir() + "/missing").c_str(), kDriveFixed, false), -43);
  EXPECT_EQ(MapDrive('R', t.dir().c_str(), 9, false), -50);
  // R: is still unmapped, so none of the refused calls left half a mapping behind.
  EXPECT_EQ(UnmapDrive('R'), -35);
}

TEST(FilePaths, NamesCrossBetweenWindows1252AndUtf8) {
  TestDrive t;
  t.Write("caf\xc3\xa9.txt", "x");           // café.txt on Linux
  EXPECT_EQ(LinuxOf("T:\\caf\xe9.txt"), t.dir() + "/caf\xc3\xa9.txt");
  EXPECT_EQ(LinuxOf("T:\\CAF\xc9.TXT"), t.dir() + "/caf\xc3\xa9.txt");  // É finds é
  EXPECT_EQ(WindowsOf(t.dir() + "/caf\xc3\xa9.txt"), "T:\\caf\xe9.txt");
  char out[64];
  // The result is the length in bytes without the closing zero: one Windows-1252 byte becomes
  // three in UTF-8.
  EXPECT_EQ(Utf8NameFromWindows("\x80", out, sizeof out), 3);  // the euro sign
  EXPECT_STREQ(out, "\xe2\x82\xac");
  // Seven bytes go in and three come out: the euro sign, the blank and one question mark for the
  // whole three-byte character.
  EXPECT_EQ(WindowsNameFromUtf8("\xe2\x82\xac \xe4\xb8\xad", out, sizeof out), 3);
  EXPECT_STREQ(out, "\x80 ?");  // a character 1252 lacks
}

TEST(FilePaths, AnExactNameWinsOverOneFoundIgnoringCase) {
  TestDrive t;
  // Linux tells the two names apart, so both files can stand in one folder.
  t.Write("Notes.txt", "upper");
  t.Write("notes.txt", "lower");
  EXPECT_EQ(LinuxOf("T:\\notes.txt"), t.dir() + "/notes.txt");
  EXPECT_EQ(LinuxOf("T:\\Notes.txt"), t.dir() + "/Notes.txt");
  // Neither exactly: the first in byte order, the same every time.
  EXPECT_EQ(LinuxOf("T:\\NOTES.TXT"), t.dir() + "/Notes.txt");
}

}  // namespace
