// The Windows file calls over a scratch drive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/mantlet/files.h"
#include "host/win32/files.h"
#include "runtime/mantlet/files/test_drive.h"

namespace {

// Holds a length byte followed by the text, without a terminator. The text may have at most 255
// bytes, since the length is one byte and the array has room for no more.
struct P {
  uint8_t b[256];
  P(const std::string& s) {  // NOLINT: a Pascal string from text
    b[0] = uint8_t(s.size());
    std::memcpy(b + 1, s.data(), s.size());
  }
  // Lets P("doc") be written straight into a call. Such a temporary lives until the end of that
  // statement, so a pointer kept longer needs a named P.
  operator const uint8_t*() const { return b; }
};

// Passes share on unchanged; 0 there refuses any other open of the file while the handle lives.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, 0);
}

// Walks the Linux folder behind the drive rather than a Windows listing, so a leftover shows up
// whatever the listing would hide. The test matches names that begin with the prefix, at any
// depth.
bool NoCopyLeftovers(const TestDrive& t) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(t.dir()))
    if (e.path().filename().string().rfind(".ostra-copy-", 0) == 0) return false;
  return true;
}

// The rows run in order on one drive and share its files. none.txt stays absent throughout because
// neither disposition that names it may create a file.
TEST(Win32Files, CreateDispositions) {
  TestDrive t;
  t.Write("old.txt", "old");
  struct Case {
    const char* name;
    DWORD disposition;
    bool ok;
    DWORD error;      // after the call
    const char* left; // the file's bytes after (null: no file)
  } cases[] = {
      {"old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"new1.txt", CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"old.txt", OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {"none.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"nofolder\\x.txt", OPEN_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
      {"old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"new2.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"none.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    // A value no call would set shows that success also writes the error: ERROR_SUCCESS for a
    // plain open or create, ERROR_ALREADY_EXISTS when OPEN_ALWAYS finds the file.
    SetLastError(12345);
    HANDLE h = Open(t.Path(c.name), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    std::string below = c.name;
    if (c.left)
      EXPECT_EQ(t.Read(below), c.left) << c.name;
    else
      EXPECT_FALSE(t.Exists(below)) << c.name;
  }
  HANDLE h = Open(t.Path("OLD.TXT"), GENERIC_WRITE, 0, CREATE_ALWAYS);  // found ignoring case
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The call succeeded; the error here is information, saying that an existing file was emptied
  // instead of a new one made.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  CloseHandle(h);
  EXPECT_EQ(t.Read("old.txt"), "");
  EXPECT_EQ(Open(t.Path(""), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);  // a folder
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // A name of 300 characters is refused for its length, not reported as a missing file.
  EXPECT_EQ(Open(t.Path(std::string(300, 'x')), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

TEST(Win32Files, ReadWriteSizeAndPointer) {
  TestDrive t;
  HANDLE h = Open(t.Path("f.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
  // Starts at 99 so the check below proves that the high half was written.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(h, &high), 6u);
  EXPECT_EQ(high, 0u);
  // Moving to offset 2 of the 6 bytes leaves 4 to read, so asking for 10 gives cdef.
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  char buf[16] = {0};
  ASSERT_TRUE(ReadFile(h, buf, 10, &n, nullptr));  // the end: success, fewer bytes
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buf, "cdef");
  // At the end of the file a read still succeeds; a count of 0 is the sign that nothing is left.
  ASSERT_TRUE(ReadFile(h, buf, 10, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // The pointer stands at 6, so going back 10 would land at -4, which is refused.
  EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_CURRENT), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
  // Three back from the end of 6 bytes is offset 3, and SetEndOfFile cuts the file at the pointer.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 3u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  ASSERT_TRUE(CloseHandle(h));
  // A closed handle is refused everywhere.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_FALSE(CloseHandle(0));

  h = Open(t.Path("f.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // The refusal comes from the handle's own access: the file is writable, but this handle was
  // opened for reading.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(h);
}

TEST(Win32Files, SharingAcrossBothLayers) {
  TestDrive t;
  t.Write("doc", "data");
  HANDLE excl = Open(t.Path("doc"), GENERIC_READ, 0, OPEN_EXISTING);  // without sharing
  ASSERT_NE(excl, INVALID_HANDLE_VALUE);
  // The newcomer shares everything, yet the first handle's share of 0 decides. Both sides' modes
  // have to agree.
  EXPECT_EQ(Open(t.Path("doc"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileA(t.Path("doc").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileA(t.Path("doc").c_str(), t.Path("doc2").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(CopyFileA(t.Path("doc").c_str(), t.Path("copy").c_str(), 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  FileRef ref;
  // The platform layer sees the same lock and reports it with its own code, -54. Volume -20 with
  // folder 2 is the root of T:, where doc lies.
  EXPECT_EQ(OpenFileAt(-20, 2, P("doc"), kPermRead, &ref), -54);
  // Must come before the next opens, which would otherwise meet this exclusive handle.
  ASSERT_TRUE(CloseHandle(excl));
  EXPECT_TRUE(t.Exists("doc"));

  // Readers that share reading sit side by side; a writer that refuses readers does not fit.
  HANDLE r1 = Open(t.Path("doc"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  HANDLE r2 = Open(t.Path("doc"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(r1, INVALID_HANDLE_VALUE);
  EXPECT_NE(r2, INVALID_HANDLE_VALUE);
  // The request itself shares reading; it is r1 and r2 that keep it out, as neither of them passed
  // FILE_SHARE_WRITE.
  EXPECT_EQ(Open(t.Path("doc"), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  CloseHandle(r1);
  CloseHandle(r2);

  // The platform layer's open for writing keeps Windows writers out.
  ASSERT_EQ(OpenFileAt(-20, 2, P("doc"), kPermReadWrite, &ref), 0);
  // Sharing both ways does not help the newcomer while the other layer holds the file for writing.
  EXPECT_EQ(Open(t.Path("doc"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  CloseFileByRef(ref);

  // Delete on close, as the write-protection probe uses it.
  HANDLE probe = Open(t.Path("ppx.tst"), GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(t.Exists("ppx.tst"));
  // Closing the handle is what removes the file; until then it exists under its name, as the check
  // above shows.
  CloseHandle(probe);
  EXPECT_FALSE(t.Exists("ppx.tst"));
}

TEST(Win32Files, MoveNeverReplaces) {
  TestDrive t;
  t.Write("a.txt", "a");
  t.Write("b.txt", "b");
  t.MakeFolder("sub");
  EXPECT_FALSE(MoveFileA(t.Path("a.txt").c_str(), t.Path("b.txt").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // B.TXT names the existing b.txt, since names are compared without case, so this is a
  // replacement and is refused as well.
  EXPECT_FALSE(MoveFileA(t.Path("a.txt").c_str(), t.Path("B.TXT").c_str()));
  EXPECT_EQ(t.Read("a.txt"), "a");
  EXPECT_EQ(t.Read("b.txt"), "b");
  EXPECT_TRUE(MoveFileA(t.Path("a.txt").c_str(), t.Path("a.txt").c_str()));   // onto itself
  // The target exists when case is ignored, but it is the source itself, so the move goes through
  // as a change of spelling.
  EXPECT_TRUE(MoveFileA(t.Path("a.txt").c_str(), t.Path("A.txt").c_str()));   // the case changes
  EXPECT_TRUE(t.Exists("A.txt"));
  EXPECT_TRUE(MoveFileA(t.Path("A.txt").c_str(), t.Path("sub\\a.txt").c_str()));
  EXPECT_EQ(t.Read("sub/a.txt"), "a");
  EXPECT_FALSE(MoveFileA(t.Path("gone").c_str(), t.Path("x").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileA(t.Path("b.txt").c_str(), t.Path("nofolder\\b.txt").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // A folder cannot move into itself. The refusal has to leave sub intact, because the steps below
  // still use it.
  EXPECT_FALSE(MoveFileA(t.Path("sub").c_str(), t.Path("sub\\inner").c_str()));
  // A folder's id follows it when the move is ours.
  FileSpec s;
  ASSERT_EQ(MakeFileSpec(-20, 2, P("sub\\a.txt"), &s), 0);
  // The spec of sub\a.txt carries the id of its parent, so this is the id of sub, taken before the
  // folder moves.
  int32_t id = s.folderId;
  EXPECT_TRUE(MoveFileA(t.Path("sub").c_str(), t.Path("moved").c_str()));
  char path[260];
  // With a null name the path is that of the folder itself, and it ends in a backslash.
  ASSERT_EQ(NativePathOfFolderItem(id, -20, nullptr, path), 0);
  EXPECT_STREQ(path, "T:\\moved\\");
}

TEST(Win32Files, MoveAcrossDevicesCopiesThenDeletes) {
  TestDrive t;
  struct stat a, b;
  // A Linux rename works within one file system, so the copying route is taken just when the two
  // folders have different device numbers. Without a second device the test is skipped.
  if (stat("/dev/shm", &b) != 0 || stat(t.dir().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second device to move to";
  // The process id in the name keeps test runs that overlap apart.
  std::string other = "/dev/shm/ostra-move-" + std::to_string(getpid());
  std::filesystem::create_directory(other);
  ASSERT_EQ(MapDrive('S', other.c_str(), kDriveFixed, false), 0);
  t.Write("far.txt", "across");
  EXPECT_TRUE(MoveFileA(t.Path("far.txt").c_str(), "S:\\far.txt"));
  EXPECT_FALSE(t.Exists("far.txt"));
  EXPECT_TRUE(std::filesystem::exists(other + "/far.txt"));
  t.MakeFolder("dir");
  // Files are carried across by copying, folders are not: the move of a folder fails instead.
  EXPECT_FALSE(MoveFileA(t.Path("dir").c_str(), "S:\\dir"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SAME_DEVICE));
  // The drive letter goes first, then the folder behind it, so S: never points at a folder that is
  // gone.
  UnmapDrive('S');
  std::filesystem::remove_all(other);
}

TEST(Win32Files, CopyKeepsTheDestinationWholeOrAbsent) {
  TestDrive t;
  t.Write("src.txt", std::string(100000, 'q'));
  t.Write("dst.txt", "keep");
  // The last argument of 1 means fail if the destination exists; the 0 further down allows it to
  // be replaced.
  EXPECT_FALSE(CopyFileA(t.Path("src.txt").c_str(), t.Path("dst.txt").c_str(), 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  EXPECT_EQ(t.Read("dst.txt"), "keep");
  EXPECT_TRUE(CopyFileA(t.Path("src.txt").c_str(), t.Path("dst.txt").c_str(), 0));
  EXPECT_EQ(t.Read("dst.txt"), std::string(100000, 'q'));
  EXPECT_TRUE(CopyFileA(t.Path("SRC.TXT").c_str(), t.Path("new.txt").c_str(), 1));
  struct stat a, b;
  stat(t.Linux("src.txt").c_str(), &a);
  stat(t.Linux("new.txt").c_str(), &b);
  // Compares whole seconds, so a finer part lost in the copy would not matter.
  EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);  // the last write time goes with the copy
  EXPECT_FALSE(CopyFileA(t.Path("nothere").c_str(), t.Path("x").c_str(), 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CopyFileA(t.Path("src.txt").c_str(), t.Path("nofolder\\x").c_str(), 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // Root passes over permission bits, so the refusals below could not happen for it.
  if (geteuid() != 0) {
    // A source that cannot be read, and a folder that cannot be written: no partial copy.
    chmod(t.Linux("src.txt").c_str(), 0);
    EXPECT_FALSE(CopyFileA(t.Path("src.txt").c_str(), t.Path("x1").c_str(), 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Readable again before the next copy, so that the locked folder alone can be the cause of
    // that failure.
    chmod(t.Linux("src.txt").c_str(), 0644);
    t.MakeFolder("locked");
    chmod(t.Linux("locked").c_str(), 0555);
    EXPECT_FALSE(CopyFileA(t.Path("src.txt").c_str(), t.Path("locked\\x2").c_str(), 1));
    // Write permission returns so that the folder can be emptied and removed afterwards.
    chmod(t.Linux("locked").c_str(), 0755);
    EXPECT_FALSE(t.Exists("x1"));
    EXPECT_FALSE(t.Exists("locked/x2"));
  }
  // Looks over the whole drive after the successes and the failures alike, so a temporary file
  // from any of the copies would be found.
  EXPECT_TRUE(NoCopyLeftovers(t));
}

TEST(Win32Files, DeleteFoldersAndAttributes) {
  TestDrive t;
  t.Write("f.txt", "x");
  // Creates the folder full along with the file in it, which the folder checks below rely on.
  t.Write("full\\inner.txt", "x");
  EXPECT_FALSE(DeleteFileA(t.Path("missing").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteFileA(t.Path("full").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(CreateDirectoryA(t.Path("full").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // One level is made per call: with a missing, a\b has no parent to go into.
  EXPECT_FALSE(CreateDirectoryA(t.Path("a\\b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(CreateDirectoryA(t.Path("empty").c_str(), nullptr));
  EXPECT_FALSE(RemoveDirectoryA(t.Path("full").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryA(t.Path("f.txt").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  EXPECT_TRUE(RemoveDirectoryA(t.Path("EMPTY").c_str()));

  EXPECT_EQ(GetFileAttributesA(t.Path("full").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(t.Root().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // NORMAL stands for no other attribute, so it is never combined with another bit.
  EXPECT_EQ(GetFileAttributesA(t.Path("f.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(t.Path("nothere\\x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(SetFileAttributesA(t.Path("f.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(t.Path("f.txt").c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFileA(t.Path("f.txt").c_str()));  // Windows keeps read-only files
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Open(t.Path("f.txt"), GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // The read-only attribute stops writing and deleting; opening for reading still works.
  HANDLE reader = Open(t.Path("f.txt"), GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  // Takes the read-only attribute off again; with it, the delete at the end of the test would be
  // refused.
  ASSERT_TRUE(SetFileAttributesA(t.Path("f.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  t.Write(".profile", "x");
  // A leading dot makes a file hidden although no attribute was ever set on it.
  EXPECT_EQ(GetFileAttributesA(t.Path(".profile").c_str()), FILE_ATTRIBUTE_HIDDEN);
  // This call may fail, and then the checks inside are passed over. Where it works, an attribute
  // set explicitly wins over the leading dot.
  if (SetFileAttributesA(t.Path(".profile").c_str(), FILE_ATTRIBUTE_NORMAL)) {
    EXPECT_EQ(GetFileAttributesA(t.Path(".profile").c_str()), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(SetFileAttributesA(t.Path("f.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA(t.Path("f.txt").c_str()), FILE_ATTRIBUTE_HIDDEN);
  }
  // Succeeds even if f.txt was made hidden above: unlike read-only, hidden does not protect a
  // file.
  EXPECT_TRUE(DeleteFileA(t.Path("F.TXT").c_str()));
  EXPECT_FALSE(t.Exists("f.txt"));
}

// Returns the matches in the order the search gives them, folders marked by a trailing backslash.
// The error is that of FindFirstFileA when nothing was found, otherwise the one that ended the
// loop, read before the closing calls can change it.
std::vector<std::string> List(const std::string& pattern, DWORD* error) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return names;
  }
  do {
    names.push_back(std::string(d.cFileName) + (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "\\" : ""));
  } while (FindNextFileA(h, &d));
  *error = GetLastError();
  // The refused CloseHandle must leave the search alive, as the FindClose after it still has to
  // succeed once, and just once.
  EXPECT_FALSE(CloseHandle(h));  // a search ends with FindClose
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  return names;
}

TEST(Win32Files, FolderSearches) {
  TestDrive t;
  t.Write("F\\b.txt", "12");
  t.Write("F\\A.TXT", "1");
  t.Write("F\\.profile", "1");
  t.Write("F\\readme", "1");
  t.MakeFolder("F\\sub");
  DWORD e;
  // The pattern *.* matches every name, including readme, which has no dot. The results come
  // sorted, although the files were written in another order.
  EXPECT_EQ(List(t.Path("F\\*.*"), &e),
            (std::vector<std::string>{".\\", "..\\", ".profile", "A.TXT", "b.txt", "readme", "sub\\"}));
  EXPECT_EQ(e, DWORD(ERROR_NO_MORE_FILES));
  EXPECT_EQ(List(t.Path("f\\*.txt"), &e), (std::vector<std::string>{"A.TXT", "b.txt"}));
  // A question mark stands for one character, so both A.TXT and b.txt fit.
  EXPECT_EQ(List(t.Path("F\\?.TXT"), &e), (std::vector<std::string>{"A.TXT", "b.txt"}));
  EXPECT_EQ(List(t.Path("F\\README"), &e), (std::vector<std::string>{"readme"}));
  EXPECT_EQ(List(t.Path("*"), &e), (std::vector<std::string>{"F\\"}));  // no . and .. at a root
  EXPECT_TRUE(List(t.Path("F\\*.doc"), &e).empty());
  // A folder without a match gives FILE_NOT_FOUND; a folder that does not exist, as with G below,
  // gives PATH_NOT_FOUND.
  EXPECT_EQ(e, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(List(t.Path("G\\*.*"), &e).empty());
  EXPECT_EQ(e, DWORD(ERROR_PATH_NOT_FOUND));
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(t.Path("F\\b.txt").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.nFileSizeLow, 2u);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  FindClose(h);
}

TEST(Win32Files, FullPathNames) {
  TestDrive t;
  t.MakeFolder("w");
  // Relative names are resolved against this folder, which is why rel.txt below becomes
  // T:\w\rel.txt.
  ASSERT_TRUE(SetCurrentDirectoryA(t.Path("w").c_str()));
  char buf[260];
  char* name = nullptr;
  // On success the result is the length without the terminator, here 10.
  EXPECT_EQ(GetFullPathNameA("C:\\a\\b.txt", sizeof buf, buf, &name), 10u);
  EXPECT_STREQ(buf, "C:\\a\\b.txt");
  EXPECT_STREQ(name, "b.txt");
  EXPECT_EQ(GetFullPathNameA("C:\\a\\..\\x\\", sizeof buf, buf, &name), 5u);
  EXPECT_STREQ(buf, "C:\\x\\");  // a trailing backslash stays, and there is no name part
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(GetFullPathNameA("rel.txt", sizeof buf, buf, &name), 12u);
  EXPECT_STREQ(buf, "T:\\w\\rel.txt");
  // When the buffer is too small the result counts the terminator too: 10 characters and a NUL
  // make 11. A result of at least the buffer size thus means it did not fit.
  EXPECT_EQ(GetFullPathNameA("C:\\a\\b.txt", 5, buf, &name), 11u);  // the size it needs
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 4u);
  EXPECT_STREQ(buf, "T:\\w");
  EXPECT_FALSE(SetCurrentDirectoryA(t.Path("nothere").c_str()));
  // Leaves the scratch drive again, as the current folder is not part of the drive and would stay
  // set after the test.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(GetShortPathNameA(t.Path("w").c_str(), buf, sizeof buf), 4u);
}

TEST(Win32Files, TimeConversions) {
  // The third field, the day of the week, is given as 0 although the date is a Monday: the
  // conversion ignores it, and the way back works it out.
  SYSTEMTIME st{2026, 12, 0, 21, 12, 34, 56, 789};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  int64_t v = int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // Seconds since 1970 become units of 100 ns, 789 ms add 7,890,000 of them, and the last number
  // is the distance from 1601, where FILETIME starts, to 1970.
  EXPECT_EQ(v, (int64_t(1797856496) * 10000000 + 7890000) + 116444736000000000LL);
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wMonth, 12);
  EXPECT_EQ(back.wDay, 21);
  EXPECT_EQ(back.wDayOfWeek, 1);  // a Monday
  EXPECT_EQ(back.wHour, 12);
  EXPECT_EQ(back.wMilliseconds, 789);
  FILETIME epoch{0, 0};
  ASSERT_TRUE(FileTimeToSystemTime(&epoch, &back));
  EXPECT_EQ(back.wYear, 1601);
  EXPECT_EQ(back.wDayOfWeek, 1);
  // The 30th of February must be refused, not carried over into March.
  SYSTEMTIME bad{2026, 2, 0, 30, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  // Local time and back, in summer and in winter.
  for (WORD month : {1, 7}) {
    // Both dates lie in the middle of a month at 10:00, far from a clock change, where a local
    // time can be missing or occur twice.
    SYSTEMTIME s{2026, month, 0, 15, 10, 0, 0, 0};
    FILETIME utc, local, again;
    ASSERT_TRUE(SystemTimeToFileTime(&s, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
    EXPECT_EQ(again.dwLowDateTime, utc.dwLowDateTime);
    EXPECT_EQ(again.dwHighDateTime, utc.dwHighDateTime);
  }
}

TEST(Win32Files, FileTimesOfOpenFiles) {
  TestDrive t;
  HANDLE h = Open(t.Path("t.txt"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SYSTEMTIME st{2001, 2, 0, 3, 4, 5, 6, 0};
  FILETIME ft, c, a, w;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // A null pointer leaves that time alone; here it is the last access.
  ASSERT_TRUE(SetFileTime(h, &ft, nullptr, &ft));
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(w.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, ft.dwHighDateTime);
  // With a size of 0, getxattr returns just the length of the value. A result of 8 means the
  // creation date was stored; a file system without such attributes skips these checks.
  if (getxattr(t.Linux("t.txt").c_str(), "user.ostra.created", nullptr, 0) == 8) {
    EXPECT_EQ(c.dwLowDateTime, ft.dwLowDateTime);
    // The platform layer reads the same creation date.
    P name("t.txt");
    CatalogInfoBlock b{};
    // The block keeps a pointer to the name, so the name is a local that lives through the call.
    b.name = name.b;
    b.volume = -20;
    b.folderId = 2;
    ASSERT_EQ(GetCatalogInfoByBlock(&b), 0);
    // Creation and last write were both set to the same moment above, so the two dates agree in
    // this layer's form as well.
    EXPECT_EQ(b.creationDate, b.modificationDate);
  }
  CloseHandle(h);
  EXPECT_FALSE(GetFileTime(h, &c, &a, &w));
}

TEST(Win32Files, DrivesAndTheProgram) {
  TestDrive t;
  TestDrive cd('R', kDriveCdRom);
  DWORD bits = GetLogicalDrives();
  // Bit 0 is drive A, so C is bit 2 and T is bit 19.
  EXPECT_TRUE(bits & (1u << 2));
  EXPECT_TRUE(bits & (1u << 19));
  EXPECT_EQ(GetDriveTypeA("T:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("r:"), DRIVE_CDROM);
  EXPECT_EQ(GetDriveTypeA("Q:\\"), DRIVE_NO_ROOT_DIR);
  // A folder on a drive is not a root, so it gets the same answer as a missing drive.
  EXPECT_EQ(GetDriveTypeA("T:\\sub"), DRIVE_NO_ROOT_DIR);
  DWORD spc, bps, freeC, total;
  ASSERT_TRUE(GetDiskFreeSpaceA("T:\\", &spc, &bps, &freeC, &total));
  EXPECT_EQ(bps, 512u);
  // The free space stays below 2 GB, so a caller that multiplies the three numbers in signed 32
  // bits does not overflow. The cast makes the product here 64 bits wide.
  EXPECT_LE(uint64_t(spc) * bps * freeC, 0x7FFFFFFFull);
  EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &spc, &bps, &freeC, &total));
  // Nothing is written on a CD-ROM.
  EXPECT_EQ(Open("R:\\ppx.tst", GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_PROTECT));

  char buf[260];
  DWORD n = GetModuleFileNameA(0, buf, sizeof buf);
  ASSERT_GT(n, 3u);
  // The program lies on the Linux side, but its path is given as a Windows one on C:.
  EXPECT_EQ(std::string(buf, 3), "C:\\");
  EXPECT_NE(std::string(buf).find("files_test"), std::string::npos);
  // A buffer that is too small gives back its own size, so the error code is needed to tell a cut
  // path from one that fits.
  EXPECT_EQ(GetModuleFileNameA(0, buf, 4), 4u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetModuleFileNameA(1234, buf, sizeof buf), 0u);
}

}  // namespace

namespace {

TEST(Win32Files, NamesWindowsCannotSayStayOutOfListings) {
  TestDrive t;
  t.Write("ok.txt", "1");
  // Written straight to the Linux folder, because t.Write takes a backslash as a separator. Each
  // temporary stream closes at the end of its statement, so the files are complete before the
  // search begins.
  std::ofstream(t.dir() + "/back\\slash") << "1";  // a Linux name holding a backslash
  std::ofstream(t.dir() + "/star*") << "1";
  std::ofstream(t.dir() + "/\xe4\xb8\xad.txt") << "1";  // a character Windows-1252 lacks
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(t.Path("*.*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<std::string> names{d.cFileName};
  while (FindNextFileA(h, &d)) names.push_back(d.cFileName);
  FindClose(h);
  EXPECT_EQ(names, (std::vector<std::string>{"ok.txt"}));
  // The platform layer's catalog leaves them out too.
  uint8_t name[64];
  CatalogInfoBlock c{};
  c.name = name;
  c.volume = -20;
  c.folderId = 2;
  // Asks for the second item of the root folder. ok.txt is the first, and with the other three
  // left out there is no second, hence -43.
  c.index = 2;
  EXPECT_EQ(GetCatalogInfoByBlock(&c), -43);
}

}  // namespace
