// The platform layer's file calls: specs, folder ids, catalog information, open files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/mantlet/files.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "runtime/mantlet/files/test_drive.h"

namespace {

// Drives the file calls against T:, a temporary folder that TestDrive maps as a drive, and checks
// both what the calls return and what is on disk. A Windows path goes through SpecOf into a file
// spec of volume, parent folder id and name, and PathOf turns the spec back into a path. Volume
// numbers count drive letters down from A: at -1, so C: is -3 and T: is -20. The default folder,
// the mapped drives and the open files belong to the whole process, so the tests close what they
// open and move the default folder back to C:.
struct P {
  uint8_t b[256];
  // The text can be at most 255 bytes, since the length has to fit in one byte and the text in the
  // other 255.
  P(const std::string& s) {  // NOLINT: a Pascal string from text
    b[0] = uint8_t(s.size());
    std::memcpy(b + 1, s.data(), s.size());
  }
  // The pointer leads into this object, so a temporary P is good only until the end of the call it
  // is passed to.
  operator const uint8_t*() const { return b; }
};

// The length comes from the first byte, not from a closing zero, so bytes left in the buffer by a
// longer name do not show.
std::string S(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// An error becomes text such as "error -120", so a failed comparison prints the code instead of a
// stale buffer.
std::string PathOf(const FileSpec& s) {
  char out[260];
  LayerError e = NativePathOfFolderItem(s.folderId, s.volume, s.name, out);
  return e ? "error " + std::to_string(e) : std::string(out);
}

// The file spec of a Windows path, the way the Well library builds it.
LayerError SpecOf(const std::string& path, FileSpec* spec) {
  VolumeRef wd;
  uint8_t name[64];
  LayerError e = FileReplyFromNativePath(path.c_str(), &wd, name);
  if (e) return e;
  // The reference goes in through the volume field, and the same field comes back holding the real
  // volume, with the folder id beside it.
  WorkingFolderBlock b{};
  b.volume = wd;
  e = GetWorkingFolderInfoByBlock(&b);
  if (e) return e;
  // The result is passed on as it is: for a missing file that is -43 with the spec filled in,
  // which the tests below use to get a spec for a file they are about to create.
  return MakeFileSpec(b.volume, b.folderId, name, spec);
}

TEST(FileSpecs, RootsParentsAndFolderIds) {
  TestDrive t;
  t.MakeFolder("a\\b");
  FileSpec s;
  // A drive root is {volume, 1, "T:\"}.
  ASSERT_EQ(SpecOf("T:\\", &s), 0);
  // T is the 20th letter, hence -20.
  EXPECT_EQ(int32_t(s.volume), -20);
  EXPECT_EQ(int32_t(s.folderId), 1);
  EXPECT_EQ(S(s.name), "T:\\");
  EXPECT_EQ(PathOf(s), "T:\\");
  // A folder in the root has the root (2) for parent.
  ASSERT_EQ(SpecOf("T:\\a", &s), 0);
  EXPECT_EQ(int32_t(s.folderId), 2);
  EXPECT_EQ(S(s.name), "a");
  CatalogInfoBlock c{};
  c.name = s.name;
  c.volume = s.volume;
  c.folderId = s.folderId;
  ASSERT_EQ(GetCatalogInfoByBlock(&c), 0);
  EXPECT_TRUE(c.attributes & kAttrFolder);
  EXPECT_EQ(c.parentId, 2);
  // The call overwrites folderId: the parent's id, 2, went in and the folder's own id came out.
  int32_t idA = c.folderId;
  // 1 and 2 are taken by the root's parent and the root itself.
  EXPECT_GT(idA, 2);
  EXPECT_EQ(c.entryCount, 1);
  // The same folder keeps its id across calls and renames.
  ASSERT_EQ(SpecOf("T:\\a\\b", &s), 0);
  EXPECT_EQ(int32_t(s.folderId), idA);
  ASSERT_EQ(RenameFileAt(-20, 2, P("a"), P("renamed")), 0);
  ASSERT_EQ(SpecOf("T:\\renamed\\b", &s), 0);
  EXPECT_EQ(int32_t(s.folderId), idA);
  // An empty name asks for the folder itself, and its path then ends in a backslash.
  EXPECT_EQ(PathOf(FileSpec{-20, idA, {0}}), "T:\\renamed\\");
  // Renamed behind the layer's back: found again by its inode.
  ASSERT_EQ(rename(t.Linux("renamed").c_str(), t.Linux("moved").c_str()), 0);
  EXPECT_EQ(PathOf(FileSpec{-20, idA, {0}}), "T:\\moved\\");
  // The root itself, asked by index -1.
  uint8_t name[64];
  CatalogInfoBlock r{};
  // With index -1 the name is only an answer: the folder is chosen by its id, and the buffer
  // receives its name.
  r.name = name;
  r.volume = -20;
  r.folderId = 2;
  r.index = -1;
  ASSERT_EQ(GetCatalogInfoByBlock(&r), 0);
  EXPECT_EQ(r.folderId, 2);
  EXPECT_EQ(r.parentId, 1);
  EXPECT_EQ(S(name), "T:\\");
}

TEST(FileSpecs, MakeFileSpecAnswers) {
  TestDrive t;
  t.Write("Docs\\Report.txt", "12345");
  FileSpec s;
  EXPECT_EQ(SpecOf("T:\\docs\\report.TXT", &s), 0);
  EXPECT_EQ(S(s.name), "Report.txt");  // the name as stored
  EXPECT_EQ(PathOf(s), "T:\\Docs\\Report.txt");
  EXPECT_EQ(SpecOf("T:\\Docs\\new.txt", &s), -43);  // missing: the file spec is still built
  EXPECT_EQ(S(s.name), "new.txt");
  EXPECT_EQ(PathOf(s), "T:\\Docs\\new.txt");
  // A missing folder on the way gives -120, whereas a missing last item gives -43.
  EXPECT_EQ(SpecOf("T:\\nofolder\\x.txt", &s), -120);
  // 64 characters and their length byte need 65 bytes, one more than the 64-byte name buffers used
  // here.
  EXPECT_EQ(MakeFileSpec(-20, 2, P(std::string(64, 'n')), &s), -37);
  EXPECT_EQ(MakeFileSpec(-25, 2, P("x"), &s), -35);  // Y: is not mapped
  EXPECT_EQ(MakeFileSpec(-20, 9999, P("x"), &s), -120);
  // A partial path walks down from the folder.
  EXPECT_EQ(MakeFileSpec(-20, 2, P("docs\\report.txt"), &s), 0);
  EXPECT_EQ(PathOf(s), "T:\\Docs\\Report.txt");
}

TEST(FileSpecs, WorkingFoldersAndTheDefaultFolder) {
  TestDrive t;
  t.MakeFolder("w");
  FileSpec s;
  // The file f is never made; the spec is wanted only for its folder id, which is that of w.
  ASSERT_EQ(SpecOf("T:\\w\\f", &s), -43);
  VolumeRef wd1, wd2;
  ASSERT_EQ(OpenWorkingFolder(-20, int32_t(s.folderId), &wd1), 0);
  ASSERT_EQ(OpenWorkingFolder(int32_t(s.volume), int32_t(s.folderId), &wd2), 0);
  // Opening the same folder twice gives the same reference, not a second one.
  EXPECT_EQ(wd1, wd2);
  // Staying at -100 or below keeps these references clear of the volume numbers, which end at -26
  // for Z:.
  EXPECT_LE(wd1, -100);
  WorkingFolderBlock b{};
  b.volume = wd1;
  ASSERT_EQ(GetWorkingFolderInfoByBlockSync(&b), 0);
  EXPECT_EQ(b.volume, -20);
  EXPECT_EQ(b.folderId, int32_t(s.folderId));

  ASSERT_EQ(SetDefaultVolumeAndFolder(-20, int32_t(s.folderId)), 0);
  VolumeRef v;
  int32_t id;
  ASSERT_EQ(GetDefaultVolumeAndFolder(&v, &id), 0);
  EXPECT_EQ(v, -20);
  EXPECT_EQ(id, int32_t(s.folderId));
  char cur[260];
  // The default folder and the Windows current folder are one setting: changing the first through
  // a folder id shows up in the second as a path.
  ASSERT_GT(CurrentWindowsFolder(cur, sizeof cur), 0);
  EXPECT_STREQ(cur, "T:\\w");
  // Volume 0 means the default folder.
  ASSERT_EQ(CreateFileByName(P("made.txt"), 0, FourCC("ZVH "), FourCC("TEXT")), 0);
  EXPECT_TRUE(t.Exists("w/made.txt"));
  EXPECT_EQ(SetDefaultVolumeAndFolder(-20, 9999), -120);
  // Goes back to the root of C:, so the default does not stay inside this test's drive.
  ASSERT_EQ(SetDefaultVolumeAndFolder(-3, 2), 0);
}

TEST(FileSpecs, VolumeInformation) {
  TestDrive t('T', kDriveRemovable, true);
  uint8_t name[64];
  VolumeInfoBlock v{};
  v.name = name;
  // Index -1 looks the volume up by this name; a small letter and a missing backslash are
  // accepted.
  std::memcpy(name, "\x02t:", 3);
  v.index = -1;
  ASSERT_EQ(GetVolumeInfoByBlock(&v), 0);
  EXPECT_EQ(v.volume, -20);
  EXPECT_EQ(v.driveType, kDriveRemovable);
  EXPECT_TRUE(v.readOnly);
  EXPECT_GT(v.blockSize, 0u);
  // Index 0 goes by the volume number instead, and the old name in the buffer is replaced by the
  // answer.
  v.index = 0;
  v.volume = -3;
  ASSERT_EQ(GetVolumeInfoByBlock(&v), 0);
  EXPECT_EQ(S(name), "C:\\");
  std::memcpy(name, "\x03Q:\\", 4);
  v.index = -1;
  EXPECT_EQ(GetVolumeInfoByBlock(&v), -35);
}

TEST(Files, CreateWriteReadAndTheMark) {
  TestDrive t;
  FileSpec s;
  ASSERT_EQ(SpecOf("T:\\data.bin", &s), -43);
  ASSERT_EQ(CreateFileFromSpec(&s, FourCC("ZVH "), FourCC("BINA"), 0), 0);
  // Creating never empties or replaces a file that is there: the second call gets -48.
  EXPECT_EQ(CreateFileFromSpec(&s, FourCC("ZVH "), FourCC("BINA"), 0), -48);
  FileRef ref;
  ASSERT_EQ(OpenDataForkFromSpec(&s, kPermCurrent, &ref), 0);
  // The count works both ways: the bytes wanted go in, the bytes moved come out.
  int32_t n = 5;
  ASSERT_EQ(WriteFileBytes(ref, &n, "hello"), 0);
  EXPECT_EQ(n, 5);
  int32_t mark, length;
  ASSERT_EQ(GetFileMark(ref, &mark), 0);
  EXPECT_EQ(mark, 5);
  ASSERT_EQ(GetFileLength(ref, &length), 0);
  EXPECT_EQ(length, 5);

  // Zeroed, so that the four bytes read below end as a C string.
  char buf[16] = {0};
  // From 1 in a file of 5 bytes, 4 are left, so asking for 10 gives 4.
  ASSERT_EQ(SetFileMark(ref, kMarkFromStart, 1), 0);
  n = 10;
  EXPECT_EQ(ReadFileBytes(ref, &n, buf), -39);  // past the end: what there was, and -39
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(buf, "ello");
  n = 1;
  EXPECT_EQ(ReadFileBytes(ref, &n, buf), -39);
  EXPECT_EQ(n, 0);

  // The reads left the mark at 5, and 5 - 9 is -4. The mark does move despite the error, but stops
  // at 0.
  EXPECT_EQ(SetFileMark(ref, kMarkFromMark, -9), -40);  // before the start: -40, at the start
  GetFileMark(ref, &mark);
  EXPECT_EQ(mark, 0);
  EXPECT_EQ(SetFileMark(ref, kMarkFromEnd, 3), -39);    // past the end: -39, at the end
  GetFileMark(ref, &mark);
  EXPECT_EQ(mark, 5);
  // Counted from the end: 5 - 2 is 3.
  EXPECT_EQ(SetFileMark(ref, kMarkFromEnd, -2), 0);
  GetFileMark(ref, &mark);
  EXPECT_EQ(mark, 3);
  EXPECT_EQ(SetFileMark(ref, 7, 0), -50);

  // The mark stood at 3, beyond the new end, so the cut pulls it back to 2.
  ASSERT_EQ(SetFileLength(ref, 2), 0);
  GetFileMark(ref, &mark);
  EXPECT_EQ(mark, 2);
  ASSERT_EQ(CloseFileByRef(ref), 0);
  EXPECT_EQ(t.Read("data.bin"), "he");
  // A closed reference is refused everywhere.
  EXPECT_EQ(CloseFileByRef(ref), -51);
  EXPECT_EQ(GetFileMark(ref, &mark), -51);
  n = 1;
  EXPECT_EQ(ReadFileBytes(ref, &n, buf), -51);
  EXPECT_EQ(SetFileMark(ref, 1, 0), -51);
  EXPECT_EQ(ReadFileBytes(0, &n, buf), -51);
}

TEST(Files, OpenForWritingConflictsAsThePlatformGivesThem) {
  TestDrive t;
  t.Write("doc", "x");
  FileRef w, r, other;
  ASSERT_EQ(OpenFileAt(-20, 2, P("doc"), kPermReadWrite, &w), 0);
  EXPECT_EQ(OpenFileAt(-20, 2, P("doc"), kPermReadWrite, &other), -49);
  EXPECT_EQ(other, w);  // the path that writes
  // Opening by name takes no permission and asks for writing, so it meets the same conflict.
  EXPECT_EQ(OpenFileByName(P("T:\\doc"), 0, &other), -49);
  ASSERT_EQ(OpenFileAt(-20, 2, P("doc"), kPermRead, &r), 0);  // reading beside a writer is fine
  FileRef cur;
  ASSERT_EQ(OpenFileAt(-20, 2, P("doc"), kPermCurrent, &cur), 0);  // settles for reading
  int32_t n = 1;
  // The lack of write access shows only here, at the write, because the open itself succeeded.
  EXPECT_EQ(WriteFileBytes(cur, &n, "y"), -61);
  EXPECT_EQ(SetFileLength(r, 0), -61);
  // An open file cannot be deleted.
  EXPECT_EQ(DeleteFileAt(-20, 2, P("doc")), -47);

  // The open files, walked by index.
  uint8_t name[64];
  OpenFileInfoBlock b{};
  b.name = name;
  int found = 0;
  // Indexes start at 1 and the walk ends at the first error. The refNum field tells which open
  // file an answer is about.
  for (b.index = 1; GetOpenFileInfoByBlockSync(&b) == 0; ++b.index) {
    if (b.refNum == w) {
      EXPECT_EQ(S(name), "doc");
      EXPECT_EQ(b.volume, -20);
      EXPECT_EQ(b.parentId, 2);
      EXPECT_EQ(b.flags[0] & 1, 1);
      EXPECT_FALSE(TestBit(b.flags, 6));  // not a resource fork
    }
    ++found;
  }
  // At least three, for w, r and cur; the list is the whole process's, so other open files may add
  // to it.
  EXPECT_GE(found, 3);
  // All three have to be closed first, or the delete below would get -47 again.
  CloseFileByRef(cur);
  CloseFileByRef(r);
  CloseFileByRef(w);
  EXPECT_EQ(DeleteFileAt(-20, 2, P("doc")), 0);
  EXPECT_FALSE(t.Exists("doc"));
  EXPECT_EQ(DeleteFileAt(-20, 2, P("doc")), -43);
}

TEST(Files, ReadOnlyDrivesAndLockedFiles) {
  TestDrive t('T', kDriveCdRom);
  // The file is written on the Linux side, so the drive being read-only does not stop it.
  t.Write("cd.txt", "x");
  FileRef ref;
  EXPECT_EQ(OpenFileAt(-20, 2, P("cd.txt"), kPermReadWrite, &ref), -44);
  // Asking for whatever access is possible succeeds with reading, where asking for writing
  // outright gets -44.
  ASSERT_EQ(OpenFileAt(-20, 2, P("cd.txt"), kPermCurrent, &ref), 0);
  int32_t n = 1;
  EXPECT_EQ(WriteFileBytes(ref, &n, "y"), -61);
  CloseFileByRef(ref);
  EXPECT_EQ(CreateFileAt(-20, 2, P("new"), 0, 0), -44);
  EXPECT_EQ(DeleteFileAt(-20, 2, P("cd.txt")), -44);
  EXPECT_EQ(RenameFileAt(-20, 2, P("cd.txt"), P("x")), -44);
}

TEST(Files, RenameNeverReplacesAndChecksNames) {
  TestDrive t;
  t.Write("a.txt", "a");
  t.Write("b.txt", "b");
  EXPECT_EQ(RenameFileAt(-20, 2, P("a.txt"), P("b.txt")), -48);
  // Names are compared ignoring case, so B.TXT is already taken by b.txt.
  EXPECT_EQ(RenameFileAt(-20, 2, P("a.txt"), P("B.TXT")), -48);
  EXPECT_EQ(t.Read("b.txt"), "b");
  // A backslash would make the new name a path, and a rename takes a plain name only.
  EXPECT_EQ(RenameFileAt(-20, 2, P("a.txt"), P("x\\y")), -37);
  EXPECT_EQ(RenameFileAt(-20, 2, P("a.txt"), P("")), -37);
  EXPECT_EQ(RenameFileAt(-20, 2, P("a.txt"), P(std::string(64, 'z'))), -37);
  EXPECT_EQ(RenameFileAt(-20, 2, P("a.txt"), P("A.TXT")), 0);  // only the case changes
  EXPECT_TRUE(t.Exists("A.TXT"));
  EXPECT_EQ(RenameFileAt(-20, 2, P("missing"), P("q")), -43);
}

TEST(Files, TypeAndCreatorFromExtensionsAndAttributes) {
  TestDrive t;
  // An 'ExtW' table in an open resource file: .txt is 'TEXT', .pic is 'PICT'.
  std::string rsrc = t.Linux("ext.rsrc");
  ASSERT_EQ(CreateResourceFileAtPath(rsrc.c_str()), 0);
  ResourceFileRef rf = OpenResourceFileAtPath(rsrc.c_str(), kResPermReadWrite);
  ASSERT_GT(rf, 0);
  // Two entries of 40 bytes: four for the type, three for the extension, then the description from
  // byte 7.
  uint8_t table[80] = {0};
  auto put = [&](int i, const char* type, const char* ext) {
    uint8_t* e = table + 40 * i;
    e[0] = uint8_t(type[3]);  // the four-char value, little-endian
    e[1] = uint8_t(type[2]);
    e[2] = uint8_t(type[1]);
    e[3] = uint8_t(type[0]);
    // The three letters carry no closing zero; the description starts right after them.
    std::memcpy(e + 4, ext, std::strlen(ext));
    std::strcpy(reinterpret_cast<char*>(e + 7), "description");
  };
  put(0, "TEXT", "txt");
  put(1, "PICT", "pic");
  BlockHandle h = AllocRelocatableBlock(80);
  std::memcpy(BlockData(h), table, 80);
  AddResourceToCurrentFile(h, FourCC("ExtW"), 128, P(""));
  EXPECT_EQ(FileTypeOfName("NOTES.TXT"), FourCC("TEXT"));
  EXPECT_EQ(FileTypeOfName("x.pic"), FourCC("PICT"));
  // The extension has to match whole: "text" is not "txt", and no match gives 0.
  EXPECT_EQ(FileTypeOfName("x.text"), 0u);

  ASSERT_EQ(CreateFileAt(-20, 2, P("a.txt"), FourCC("ZVH "), FourCC("TEXT")), 0);
  ASSERT_EQ(CreateFileAt(-20, 2, P("b.dat"), FourCC("ZVH "), FourCC("ZDAT")), 0);
  CatalogInfoBlock c{};
  c.name = const_cast<uint8_t*>(static_cast<const uint8_t*>(P("a.txt")));
  // The block holds a pointer to the name, so the names live in variables that last through the
  // calls.
  P an("a.txt"), bn("b.dat");
  c.name = an.b;
  c.volume = -20;
  c.folderId = 2;
  ASSERT_EQ(GetCatalogInfoByBlock(&c), 0);
  EXPECT_EQ(c.fileType, FourCC("TEXT"));
  bool haveAttributes = c.creator == FourCC("ZVH ");  // the file system may lack user attributes
  if (!haveAttributes) std::printf("note: no user attributes on %s\n", t.dir().c_str());
  CatalogInfoBlock d{};
  d.name = bn.b;
  d.volume = -20;
  d.folderId = 2;
  ASSERT_EQ(GetCatalogInfoByBlock(&d), 0);
  if (haveAttributes) {
    // The table has no entry for .dat, so this type can only come from what was stored with the
    // file.
    EXPECT_EQ(d.fileType, FourCC("ZDAT"));
    // A type set under one extension gives way to the extension's when the name changes.
    ASSERT_EQ(RenameFileAt(-20, 2, bn, P("b.txt")), 0);
    P b2("b.txt");
    d.name = b2.b;
    ASSERT_EQ(GetCatalogInfoByBlock(&d), 0);
    EXPECT_EQ(d.fileType, FourCC("TEXT"));
    // Creator, flags and dates set by a command are kept.
    d.creator = FourCC("ABCD");
    d.fileType = FourCC("WXYZ");
    d.finderFlags = 0x0100;
    // Both dates are above 2147483647, so they survive only if they are kept unsigned all the way.
    d.creationDate = 3000000000u;
    d.modificationDate = 3100000000u;
    ASSERT_EQ(SetCatalogInfoByBlock(&d), 0);
    // A fresh block, so the values checked come from the file and not from what d already held.
    CatalogInfoBlock e{};
    e.name = b2.b;
    e.volume = -20;
    e.folderId = 2;
    ASSERT_EQ(GetCatalogInfoByBlock(&e), 0);
    EXPECT_EQ(e.creator, FourCC("ABCD"));
    EXPECT_EQ(e.fileType, FourCC("WXYZ"));
    EXPECT_EQ(e.finderFlags, 0x0100);
    EXPECT_EQ(e.creationDate, 3000000000u);
    EXPECT_EQ(e.modificationDate, 3100000000u);
  }
  // Closed last, since the lookups by extension read the table from this open file.
  CloseResourceFile(rf);
}

TEST(Files, FolderEntriesByIndexAndLocking) {
  TestDrive t;
  t.Write("b", "bb");
  t.Write("a", "a");
  t.MakeFolder("c");
  uint8_t name[64];
  CatalogInfoBlock c{};
  c.name = name;
  c.volume = -20;
  c.folderId = 2;
  std::string seen;
  // The entries come sorted by name, not in the order they were made. The folder has to sort last:
  // its answer puts its own id in folderId, so index 4 is asked of the empty c, and that ends the
  // loop.
  for (c.index = 1; GetCatalogInfoByBlock(&c) == 0; ++c.index) seen += S(name);
  EXPECT_EQ(seen, "abc");
  c.folderId = 2;  // the last answer (a folder) left its own id here
  c.index = 2;
  ASSERT_EQ(GetCatalogInfoByBlock(&c), 0);
  EXPECT_EQ(c.dataLogicalLength, 2);
  EXPECT_EQ(c.parentId, 2);
  c.attributes |= kAttrLocked;
  // The name buffer now holds "b", and index 0 makes the call go by that name.
  c.index = 0;
  ASSERT_EQ(SetCatalogInfoByBlock(&c), 0);
  FileRef ref;
  EXPECT_EQ(OpenFileAt(-20, 2, P("b"), kPermReadWrite, &ref), -45);
  EXPECT_EQ(DeleteFileAt(-20, 2, P("b")), -45);
  ASSERT_EQ(OpenFileAt(-20, 2, P("b"), kPermCurrent, &ref), 0);  // settles for reading
  int32_t n = 1;
  EXPECT_EQ(WriteFileBytes(ref, &n, "x"), -61);
  CloseFileByRef(ref);
  ASSERT_EQ(GetCatalogInfoByBlock(&c), 0);
  EXPECT_TRUE(c.attributes & kAttrLocked);
}

TEST(Files, SpecialFolders) {
  VolumeRef v;
  int32_t id;
  ASSERT_EQ(FindSpecialFolder(kSystemVolume, FourCC("temp"), false, &v, &id), 0);
  char path[260];
  // No name at all gives the path of the folder itself.
  ASSERT_EQ(NativePathOfFolderItem(id, v, nullptr, path), 0);
  char linuxPath[1024];
  ASSERT_GT(LinuxPathOfWindowsPath(path, linuxPath, sizeof linuxPath, nullptr), 0);
  struct stat st;
  ASSERT_EQ(stat(linuxPath, &st), 0);
  // The temporary folder is open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  // A folder code the layer does not know gives -43.
  EXPECT_EQ(FindSpecialFolder(kSystemVolume, FourCC("zzzz"), true, &v, &id), -43);
  int32_t answer;
  EXPECT_TRUE(FileSystemAttribute(FourCC("fs  "), &answer));
  EXPECT_EQ(answer & 2, 2);
}

}  // namespace

namespace {

TEST(FileSpecs, NamesAreInTheHostCharacterSet) {
  TestDrive t;
  t.Write("caf\xc3\xa9.txt", "x");  // café.txt on Linux
  FileSpec s;
  ASSERT_EQ(MakeFileSpec(-20, 2, P("CAF\x83.TXT"), &s), 0);  // Mac Roman: É is 0x83, é 0x8E
  // The name comes back as stored on disk, in small letters, though the capital É was asked for.
  EXPECT_EQ(S(s.name), "caf\x8e.txt");
  char path[260];
  ASSERT_EQ(NativePathOfFolderItem(int32_t(s.folderId), int16_t(s.volume), s.name, path), 0);
  // One letter, three forms: C3 A9 on disk, 8E in a file spec, E9 in a Windows path.
  EXPECT_STREQ(path, "T:\\caf\xe9.txt");  // Windows-1252
  uint8_t name[64];
  CatalogInfoBlock c{};
  c.name = name;
  c.volume = -20;
  c.folderId = 2;
  c.index = 1;
  ASSERT_EQ(GetCatalogInfoByBlock(&c), 0);
  EXPECT_EQ(S(name), "caf\x8e.txt");
  char linuxPath[1024];
  ASSERT_EQ(LinuxPathOfFileItem(-20, 2, P("CAF\x83.TXT"), linuxPath, sizeof linuxPath), 0);
  EXPECT_EQ(std::string(linuxPath), t.dir() + "/caf\xc3\xa9.txt");
  // A missing file gives -43, yet the path is filled in, so a caller can go on to create it.
  EXPECT_EQ(LinuxPathOfFileItem(-20, 2, P("new"), linuxPath, sizeof linuxPath), -43);
  EXPECT_EQ(std::string(linuxPath), t.dir() + "/new");
  VolumeRef wd;
  ASSERT_EQ(FileReplyFromNativePath("T:\\CAF\xc9.TXT", &wd, name), 0);
  EXPECT_EQ(S(name), "caf\x8e.txt");
}

}  // namespace
