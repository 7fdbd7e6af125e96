// Copy, move, rename, delete with the companion resource file, and folder listings, through host
// code on a temporary drive T:.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/dirwell/tests/host_code.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

// Runs Dirwell's file commands as host code on a temporary drive and checks both the status they
// return and what is then on the drive. Two and One turn a command name and drive-relative paths
// into a host expression; the tests afterwards look at the drive directly, not through Dirwell.
// Statuses are compared as text because Eval returns a string. Calls within a test share one
// drive, so later ones depend on the files that earlier ones left.
class FileOps : public ::testing::Test {
 protected:
  TestDrive drive;
  testkit::TestHost host{"Dirwell"};

  // Dirwell.command(T:\a; T:\b) or with a string second argument.
  std::string Two(const std::string& command, const std::string& a, const std::string& b) {
    // Only the first path is put on the drive. The second text goes through as given, so callers
    // wrap a destination in drive.Path themselves and pass a bare name to Rename.
    return host.Eval("Dirwell." + command + "(" + Q(drive.Path(a)) + "; " + Q(b) + ")");
  }
  std::string One(const std::string& command, const std::string& a) {
    return host.Eval("Dirwell." + command + "(" + Q(drive.Path(a)) + ")");
  }
};

TEST_F(FileOps, CopyFiles) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("doc.osd", "data");
  // The companion of an .osd document has the extension .osr; the other documents in these tests
  // pair with .rsr.
  drive.Write("doc.osr", "res");
  drive.Write("plain.txt", "plain");
  drive.Write("taken.osd", "old");
  struct Case {
    const char* command;
    const char* from;
    const char* to;
    const char* status;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } cases[] = {
      {"CopyFile", "doc.osd", "copy.osd", "0", {"copy.osd", "copy.osr"}, {}},
      {"CopyFileOnly", "doc.osd", "alone.osd", "0", {"alone.osd"}, {"alone.osr"}},
      {"CopyFile", "plain.txt", "p2.txt", "0", {"p2.txt"}, {"p2.rsr"}},  // no companion to copy
      {"CopyFile", "doc.osd", "taken.osd", "80", {}, {"taken.osr"}},      // never replaces
      {"CopyFile", "missing.osd", "m2.osd", "2", {}, {"m2.osd"}},
  };
  // The rows run in order and nothing is cleared between them, so a row needs target names that no
  // earlier row created.
  for (const Case& c : cases) {
    EXPECT_EQ(Two(c.command, c.from, drive.Path(c.to)), c.status) << c.command << " " << c.from;
    for (const char* p : c.present) EXPECT_TRUE(drive.Exists(p)) << p;
    for (const char* p : c.absent) EXPECT_FALSE(drive.Exists(p)) << p;
  }
  EXPECT_EQ(drive.Read("copy.osr"), "res");
  EXPECT_EQ(drive.Read("taken.osd"), "old");
}

// When the companion cannot follow, the document's copy is taken back: nothing half copied.
TEST_F(FileOps, ACopyWhoseCompanionFailsLeavesNothing) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("doc.osd", "data");
  drive.Write("doc.osr", "res");
  // Blocks the companion's target name while the document's own target, new.osd, is free.
  drive.Write("new.osr", "someone else's");
  EXPECT_EQ(Two("CopyFile", "doc.osd", drive.Path("new.osd")), "80");
  EXPECT_FALSE(drive.Exists("new.osd"));
  // Taking the copy back must remove what this call made and not the file that stood in its way.
  EXPECT_EQ(drive.Read("new.osr"), "someone else's");
}

TEST_F(FileOps, CopyIntoAFolder) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("doc.osd", "data");
  drive.Write("doc.osr", "res");
  drive.Write("Tree\\a.txt", "a");
  drive.Write("Tree\\Sub\\b.txt", "b");
  drive.Write("Tree\\.hidden", "h");
  drive.Write("Tree\\.config\\settings", "s");
  drive.Write("Tree\\Sub\\.gitignore", "g");
  drive.MakeFolder("Dest");
  drive.MakeFolder("Full\\Tree");
  EXPECT_EQ(Two("CopyIntoFolder", "doc.osd", drive.Path("Dest")), "0");
  EXPECT_TRUE(drive.Exists("Dest\\doc.osd"));
  EXPECT_TRUE(drive.Exists("Dest\\doc.osr"));
  // The destination folder has to exist: Dest\Only is not created on the way, and the answer is 3.
  EXPECT_EQ(Two("CopyIntoFolderOnly", "doc.osd", drive.Path("Dest\\Only\\")), "3");
  // A trailing backslash on the destination makes no difference. The source's own name is added
  // below it, so Tree\Sub\b.txt arrives as Dest\Tree\Sub\b.txt.
  EXPECT_EQ(Two("CopyIntoFolder", "Tree", drive.Path("Dest\\")), "0");
  EXPECT_EQ(drive.Read("Dest\\Tree\\Sub\\b.txt"), "b");
  EXPECT_EQ(drive.Read("Dest\\Tree\\a.txt"), "a");
  // A copy holds everything its source holds, names beginning with a point too.
  EXPECT_EQ(drive.Read("Dest\\Tree\\.hidden"), "h");
  EXPECT_EQ(drive.Read("Dest\\Tree\\.config\\settings"), "s");
  EXPECT_EQ(drive.Read("Dest\\Tree\\Sub\\.gitignore"), "g");
  // A folder of that name already there: 183, and nothing is copied into it.
  EXPECT_EQ(Two("CopyIntoFolder", "Tree", drive.Path("Full")), "183");
  EXPECT_FALSE(drive.Exists("Full\\Tree\\a.txt"));
  // A folder into itself would never end.
  EXPECT_EQ(Two("CopyIntoFolder", "Tree", drive.Path("Tree\\Sub")), "87");
  EXPECT_FALSE(drive.Exists("Tree\\Sub\\Tree"));
}

TEST_F(FileOps, MoveIntoAFolder) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("doc.osd", "data");
  drive.Write("doc.osr", "res");
  drive.Write("two.osd", "2");
  drive.Write("two.osr", "r2");
  drive.Write("Dest\\exists.txt", "old");
  drive.Write("exists.txt", "new");
  EXPECT_EQ(Two("MoveIntoFolder", "doc.osd", drive.Path("Dest")), "0");
  EXPECT_EQ(drive.Read("Dest\\doc.osd"), "data");
  EXPECT_EQ(drive.Read("Dest\\doc.osr"), "res");
  EXPECT_FALSE(drive.Exists("doc.osd"));
  EXPECT_FALSE(drive.Exists("doc.osr"));
  // The Only form parts the pair: two.osd arrives in Dest and two.osr stays where it was.
  EXPECT_EQ(Two("MoveIntoFolderOnly", "two.osd", drive.Path("Dest\\")), "0");
  EXPECT_TRUE(drive.Exists("Dest\\two.osd"));
  EXPECT_TRUE(drive.Exists("two.osr"));
  // A move never replaces.
  EXPECT_EQ(Two("MoveIntoFolder", "exists.txt", drive.Path("Dest")), "183");
  EXPECT_EQ(drive.Read("Dest\\exists.txt"), "old");
  EXPECT_EQ(drive.Read("exists.txt"), "new");
}

// A companion that cannot follow takes its document back, so the two are never parted.
TEST_F(FileOps, AMoveWhoseCompanionFailsIsUndone) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("doc.osd", "data");
  drive.Write("doc.osr", "res");
  // Dest has no doc.osd, so the document itself can move and the clash comes with its companion.
  drive.Write("Dest\\doc.osr", "other");
  EXPECT_EQ(Two("MoveIntoFolder", "doc.osd", drive.Path("Dest")), "183");
  EXPECT_EQ(drive.Read("doc.osd"), "data");
  EXPECT_FALSE(drive.Exists("Dest\\doc.osd"));
  EXPECT_EQ(drive.Read("Dest\\doc.osr"), "other");
}

TEST_F(FileOps, RenameAndDelete) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("doc.osd", "data");
  drive.Write("doc.osr", "res");
  drive.Write("a.txt", "a");
  drive.Write("a.rsr", "ar");
  drive.Write("b.txt", "b");
  drive.Write("Sub\\in.txt", "i");
  drive.MakeFolder("Empty");
  // The companion's new name is made from the document's new name, so doc.osr becomes new.osr
  // without being named in the call.
  EXPECT_EQ(Two("Rename", "doc.osd", "new.osd"), "0");
  EXPECT_EQ(drive.Read("new.osd"), "data");
  EXPECT_EQ(drive.Read("new.osr"), "res");
  EXPECT_EQ(Two("RenameOnly", "a.txt", "c.txt"), "0");
  EXPECT_TRUE(drive.Exists("c.txt"));
  EXPECT_TRUE(drive.Exists("a.rsr"));
  EXPECT_EQ(Two("Rename", "c.txt", "b.txt"), "183");  // never replaces
  EXPECT_EQ(drive.Read("b.txt"), "b");
  // A new name is a name: it cannot send the file to another folder.
  for (const char* name : {"Sub\\x.txt", "..\\x.txt", "T:x.txt", "", ".."})
    EXPECT_EQ(Two("Rename", "b.txt", name), "123") << name;
  EXPECT_TRUE(drive.Exists("b.txt"));
  // The same command renames a folder, and having no companion is no failure.
  EXPECT_EQ(Two("Rename", "Empty", "Void"), "0");
  EXPECT_TRUE(drive.Exists("Void"));

  EXPECT_EQ(One("Delete", "new.osd"), "0");
  EXPECT_FALSE(drive.Exists("new.osd"));
  EXPECT_FALSE(drive.Exists("new.osr"));
  EXPECT_EQ(One("DeleteOnly", "c.txt"), "0");
  EXPECT_FALSE(drive.Exists("c.txt"));
  EXPECT_EQ(One("Delete", "Sub"), "145");  // not empty
  EXPECT_TRUE(drive.Exists("Sub\\in.txt"));
  // An empty folder can be deleted like a file; one that holds something, such as Sub above, is
  // refused with 145.
  EXPECT_EQ(One("Delete", "Void"), "0");
  EXPECT_EQ(One("Delete", "gone.txt"), "2");
}

// A document without an extension in a folder with a dot in its name: its companion is beside
// it, never the parent folder's file that the folder's dot would name (another document's).
TEST_F(FileOps, CompanionsInDottedFolders) {
  ASSERT_EQ(host.Problems(), "");
  // Each row works on what the rows before it left: b is copied to c, b is renamed d, d moves to
  // out, and c is deleted. Changing their order breaks the chain.
  struct Case {
    const char* command;
    const char* path;
    const char* second;  // a path on the drive, or a name for Rename; "" for none
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } cases[] = {
      {"CopyFile", "v1.0\\b", "v1.0\\c", {"v1.0\\c", "v1.0\\c.rsr"}, {}},
      {"Rename", "v1.0\\b", "d", {"v1.0\\d", "v1.0\\d.rsr"}, {"v1.0\\b.rsr"}},
      {"MoveIntoFolder", "v1.0\\d", "out", {"out\\d", "out\\d.rsr"}, {"v1.0\\d.rsr"}},
      {"Delete", "v1.0\\c", "", {}, {"v1.0\\c", "v1.0\\c.rsr"}},
  };
  drive.Write("v1.0\\b", "doc");
  drive.Write("v1.0\\b.rsr", "its resources");
  // The trap: looking for the last dot in the whole path v1.0\b finds the folder's dot, cuts there
  // and gives v1.rsr.
  drive.Write("v1.rsr", "another document's resources");
  drive.MakeFolder("out");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    // Rename takes a bare name and the other commands a full path. Delete has no second argument;
    // the path built from its empty text is dropped by the next line, which calls One.
    std::string second = std::string(c.command) == "Rename" ? c.second : drive.Path(c.second);
    std::string status = c.second[0] ? Two(c.command, c.path, second) : One(c.command, c.path);
    EXPECT_EQ(status, "0");
    for (const char* p : c.present) EXPECT_TRUE(drive.Exists(p)) << p;
    for (const char* p : c.absent) EXPECT_FALSE(drive.Exists(p)) << p;
    EXPECT_EQ(drive.Read("v1.rsr"), "another document's resources");
  }
  EXPECT_EQ(drive.Read("out\\d.rsr"), "its resources");
}

TEST_F(FileOps, CreateFolder) {
  ASSERT_EQ(host.Problems(), "");
  EXPECT_EQ(One("CreateFolder", "New"), "0");
  EXPECT_EQ(One("CreateFolder", "New\\"), "183");
  // One level is made per call: with No missing, Such cannot be created.
  EXPECT_EQ(One("CreateFolder", "No\\Such"), "3");
}

TEST_F(FileOps, Listings) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("F\\a.txt", "a");
  drive.Write("F\\.profile", "p");
  drive.MakeFolder("F\\sub");
  drive.Write("plain.txt", "x");
  drive.MakeFolder("Empty");
  // F holds three entries and two are counted: names beginning with a point, like .profile, are
  // left out of listings, although CopyIntoFolder copies them.
  EXPECT_EQ(One("CountEntries", "F"), "2");
  EXPECT_EQ(One("CountEntries", "Empty"), "0");
  // A file and a missing path give the same negative status, so a count of 0 means an empty
  // folder.
  EXPECT_EQ(One("CountEntries", "plain.txt"), "-51");
  EXPECT_EQ(One("CountEntries", "none"), "-51");
  std::string f = Q(drive.Path("F"));
  // Entries are numbered from 1 in the order ListFolder gives them, and a folder's path ends in a
  // backslash.
  EXPECT_EQ(host.Eval("Dirwell.EntryPath(" + f + "; 1)"), drive.Path("F\\a.txt"));
  EXPECT_EQ(host.Eval("Dirwell.EntryPath(" + f + "; 2)"), drive.Path("F\\sub\\"));
  // No such entry is the empty text, never the folder itself or another entry.
  std::string longFolder = drive.Path(std::string(300, 'f'));
  struct NoEntry {
    std::string folder;
    const char* n;
  } noEntries[] = {{f, "0"}, {f, "-1"}, {f, "-32768"}, {f, "3"}, {f, "32767"},
                   {Q(drive.Path("none")), "1"}, {Q(drive.Path("plain.txt")), "1"},
                   {Q(longFolder), "1"}};
  // The numbers lie just outside the two entries, such as 0 and 3, and at the ends of a 16-bit
  // integer; the last three rows ask for entry 1 where there is no folder to list.
  for (const NoEntry& c : noEntries)
    EXPECT_EQ(host.Eval("Dirwell.EntryPath(" + c.folder + "; " + c.n + ")"), "") << c.folder << " " << c.n;
  EXPECT_EQ(host.Eval("Dirwell.CountEntries(" + Q(longFolder) + ")"), "-51");

  // The array starts with five elements and must come back with two, so the listing sets its size
  // and leaves no old ones at the end.
  ASSERT_EQ(host.Run("array names: text[5]\nr := Dirwell.ListFolder(" + f + "; names)"), "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(host.GetTextArray("names"), (std::vector<std::string>{"a.txt", "sub\\"}));
  ASSERT_EQ(host.Run("array n2: integer[5]\nr := Dirwell.ListFolder(" + f + "; n2)"), "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(host.Eval("size(n2)"), "2");  // only resized
  ASSERT_EQ(host.Run("r := Dirwell.ListFolder(" + Q(drive.Path("none")) + "; names)"), "");
  EXPECT_EQ(host.GetLongint("r"), -51);
  EXPECT_EQ(host.Eval("size(names)"), "0");

  // Names cross between the host's character set and the file system's whole.
  drive.Write("Accents\\café.txt", "c");
  ASSERT_EQ(host.Run("array accents: text[1]\nr := Dirwell.ListFolder(" + Q(drive.Path("Accents")) +
                     "; accents)"),
            "");
  EXPECT_EQ(host.GetTextArray("accents"), (std::vector<std::string>{"café.txt"}));
  EXPECT_EQ(Two("Rename", "Accents\\café.txt", "naïve.txt"), "0");
  EXPECT_EQ(drive.Read("Accents\\naïve.txt"), "c");

  ASSERT_EQ(host.Run("array byName: text[1]\nr := Dirwell.ListFolderByName(" + f + "; \"byName\")"), "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(host.GetTextArray("byName"), (std::vector<std::string>{"a.txt", "sub\\"}));
  ASSERT_EQ(host.Run("array ints: integer[1]\nr := Dirwell.ListFolderByName(" + f + "; \"ints\")"), "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(host.Eval("size(ints)"), "1");  // not a text array: nothing changes
  ASSERT_EQ(host.Run("r := Dirwell.ListFolderByName(" + Q(drive.Path("none")) + "; \"byName\")"), "");
  EXPECT_EQ(host.GetLongint("r"), -51);
  // On failure the array keeps its two names, unlike ListFolder, which empties the array it was
  // given.
  EXPECT_EQ(host.Eval("size(byName)"), "2");
}

}  // namespace
