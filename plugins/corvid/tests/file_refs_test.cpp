// File and folder references over the file layer, on a scratch drive T:.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/mantlet/files.h"
#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/strings.h"
#include "plugins/corvid/tests/harness.h"
#include "runtime/mantlet/files/test_drive.h"

namespace {

using namespace corvid;
using corvid_test::NewText;
using corvid_test::TextOf;

// Checks how path text becomes a reference of volume, folder and name, and how files are then
// named, created, renamed, copied, streamed and released through it. RefFromText and
// FolderFromText build a text value for one call and free its block afterwards, while NameOf,
// PathOf and FolderPath turn references back into strings for comparing. A reference to a missing
// file answers kErrNotFound but is still filled in, which lets tests use it as the name of a file
// that is not there. Tests that create files first resolve "T:\" to a folder reference and pass it
// along.
std::string NameOf(const ToolkitFileRef& ref) {
  return std::string(reinterpret_cast<const char*>(ref.name + 1), ref.name[0]);
}

// FileRefPath allocates the path, so it is copied and then freed here. A failure gives an empty
// string, which matches none of the expected paths.
std::string PathOf(const ToolkitFileRef& ref) {
  char* path = nullptr;
  if (FileRefPath(ref, &path) != 0) return "";
  std::string p = path;
  FreeCString(&path);
  return p;
}

// The status is returned unchecked because some callers expect kErrNotFound and go on to use the
// reference. Without a folder the text has to be a full path.
Status RefFromText(const std::string& text, ToolkitFileRef* ref, const FolderRef* folder = nullptr) {
  TextValue t = NewText(text);
  Status s = FileRefFromText(folder, &t, ref);
  FreeRelocatableBlock(t.handle);
  return s;
}

Status FolderFromText(const std::string& text, FolderRef* folder) {
  TextValue t = NewText(text);
  Status s = FolderRefFromText(&t, folder);
  FreeRelocatableBlock(t.handle);
  return s;
}

// The path ends in a backslash, also when the folder was given without one.
std::string FolderPath(const FolderRef& folder) {
  char* path = nullptr;
  if (FolderRefPath(folder, &path) != 0) return "";
  std::string p = path;
  FreeCString(&path);
  return p;
}

TEST(FileRefs, PathsResolveToFolderAndName) {
  TestDrive t;
  t.Write("Mail\\inbox.txt", "hi");
  t.MakeFolder("Mail\\Old");
  // File names hold at most 31 characters; the last case has 38 and is refused as a bad name. In
  // the third case the path comes back with the spelling on the drive, not the one typed.
  struct Case {
    const char* text;
    Status status;
    const char* path;  // of the reference, when the status leaves one
  } cases[] = {
      {"T:\\Mail\\inbox.txt", 0, "T:\\Mail\\inbox.txt"},
      {"T:\\Mail\\new.txt", kErrNotFound, "T:\\Mail\\new.txt"},
      {"T:\\mail\\INBOX.TXT", 0, "T:\\Mail\\inbox.txt"},  // found ignoring case
      {"T:\\Mail\\Old\\..\\inbox.txt", 0, "T:\\Mail\\inbox.txt"},
      {"T:\\..\\..\\inbox.txt", kErrNotFound, "T:\\inbox.txt"},  // never above the drive's root
      {"T:\\Mail\\", kErrBadName, nullptr},
      {"T:\\Nowhere\\inbox.txt", kErrFolderNotFound, nullptr},
      {"T:\\Mail\\inbox.txt\\x.txt", kErrFolderNotFound, nullptr},  // a file is no folder
      {"Q:\\Mail\\inbox.txt", kErrNoSuchVolume, nullptr},
      {"", kErrBadName, nullptr},
      {"T:\\Mail\\a-name-that-is-much-longer-than-31.txt", kErrBadName, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ToolkitFileRef ref;
    EXPECT_EQ(RefFromText(c.text, &ref), c.status);
    // Only cases that leave a usable reference have a path, and kErrNotFound is among them.
    if (c.path) {
      EXPECT_EQ(PathOf(ref), c.path);
    }
  }
  FolderRef folder;
  ASSERT_EQ(FolderFromText("T:\\Mail\\Old\\", &folder), 0);
  EXPECT_EQ(FolderPath(folder), "T:\\Mail\\Old\\");
  ASSERT_EQ(FolderFromText("T:\\Mail\\Old", &folder), 0);  // a last name without "\" is walked too
  EXPECT_EQ(FolderPath(folder), "T:\\Mail\\Old\\");
  ASSERT_EQ(FolderFromText("T:\\", &folder), 0);
  EXPECT_EQ(folder.folderId, kRootFolderId);
  // A bare name is looked up in the folder given.
  ToolkitFileRef ref;
  ASSERT_EQ(FolderFromText("T:\\Mail\\", &folder), 0);
  EXPECT_EQ(RefFromText("inbox.txt", &ref, &folder), 0);
  EXPECT_EQ(PathOf(ref), "T:\\Mail\\inbox.txt");
}

TEST(FileRefs, UniqueAndNumberedNamesSkipTakenOnes) {
  TestDrive t;
  t.Write("report7.txt", "");
  t.Write("letter1.txt", "");
  t.Write("temp1.txt", "");
  t.Write("temp2.txt", "");
  FolderRef root;
  ASSERT_EQ(FolderFromText("T:\\", &root), 0);
  // A number at the end of the name is counted on: report7 gives report8 although report1 is free.
  // Without one, counting starts at 1, so letter goes past the taken letter1.txt to letter2.txt.
  // In v1.2.tar the extension is ".tar", and the 2 before it becomes 3.
  struct Case {
    const char* name;
    const char* unique;
  } cases[] = {
      {"report7.txt", "report8.txt"},
      {"letter", "letter2.txt"},  // no extension: ".txt"
      {"notes.md", "notes1.md"},
      {"v1.2.tar", "v1.3.tar"},   // split at the last full stop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolkitFileRef ref;
    EXPECT_EQ(MakeUniqueFileRef(&ref, &root, c.name), 0);
    EXPECT_EQ(NameOf(ref), c.unique);
  }
  ToolkitFileRef ref;
  ASSERT_EQ(CreateNumberedTextFile(&ref, &root, "temp", ::FourCC("ZVH "), ::FourCC("TEXT")), 0);
  EXPECT_EQ(NameOf(ref), "temp3.txt");
  EXPECT_TRUE(t.Exists("temp3.txt"));
  // The 6 is the length of "report". No extension is added, so report1 does not collide with
  // report7.txt.
  ASSERT_EQ(MakeNumberedFileRef(root.volume, root.folderId, "report", 6, &ref), 0);
  EXPECT_EQ(NameOf(ref), "report1");
  // The base already has 31 characters, so adding even one digit would exceed the limit.
  EXPECT_EQ(MakeNumberedFileRef(root.volume, root.folderId, "abcdefghijklmnopqrstuvwxyz12345",
                                31, &ref),
            kErrBadName);
}

TEST(FileRefs, CreatingNeverReplaces) {
  TestDrive t;
  t.Write("a.txt", "keep");
  FolderRef root;
  ASSERT_EQ(FolderFromText("T:\\", &root), 0);
  ToolkitFileRef ref;
  EXPECT_EQ(CreateNamedFile(&ref, &root, "a.txt", ::FourCC("ZVH "), ::FourCC("TEXT")), kErrExists);
  EXPECT_EQ(t.Read("a.txt"), "keep");
  ASSERT_EQ(CreateUniqueFile(&ref, &root, "a.txt", ::FourCC("ZVH "), ::FourCC("TEXT")), 0);
  EXPECT_EQ(NameOf(ref), "a1.txt");
  EXPECT_EQ(t.Read("a.txt"), "keep");

  // Renaming onto a taken name takes the next free one.
  ToolkitFileRef b;
  ASSERT_EQ(CreateNamedFile(&b, &root, "b.dat", ::FourCC("ZVH "), ::FourCC("TEXT")), 0);
  // Both a.txt and a1.txt are taken by now, so the file becomes a2.txt, and the reference is
  // updated to the new name.
  EXPECT_EQ(RenameFileRefUnique(&b, "a.txt"), 0);
  EXPECT_EQ(NameOf(b), "a2.txt");
  EXPECT_EQ(t.Read("a.txt"), "keep");
  EXPECT_FALSE(t.Exists("b.dat"));
}

TEST(FileRefs, TemporaryFilesArePrivateAndGoOnRelease) {
  VolumeRef volume;
  int32_t folderId;
  ASSERT_EQ(FindSpecialFolder(kSystemVolume, ::FourCC("temp"), true, &volume, &folderId), 0);
  char dir[4096];
  uint8_t empty[1] = {0};
  // An empty name gives the path of the folder itself.
  LinuxPathOfFileItem(volume, folderId, empty, dir, sizeof dir);

  // A link planted at the first free name is neither followed nor replaced.
  ToolkitFileRef next;
  // Finds the name that numbering would hand out next, so that the link lies exactly where the
  // temporary file might go.
  ASSERT_EQ(MakeNumberedFileRef(volume, folderId, "temp", 4, &next), 0);
  std::string planted = std::string(dir) + "/" + NameOf(next);
  std::string target = std::string(dir) + "/planted-target";
  // The target does not exist, so creating a file through the link would bring it into being; the
  // check on target below looks for that.
  ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
  // The folder is not on the scratch drive, so the link has to be removed even when an assertion
  // leaves the test early.
  struct Unplant {
    std::string path;
    ~Unplant() { unlink(path.c_str()); }
  } unplant{planted};

  ToolkitFileRef ref;
  ASSERT_EQ(CreateTempFile(&ref), 0);
  // This guard runs again after the explicit release below, so ReleaseFileRef has to accept a
  // reference that was already released.
  struct Release {
    ToolkitFileRef* ref;
    ~Release() { ReleaseFileRef(ref); }
  } release{&ref};
  EXPECT_TRUE(ref.temporary);
  EXPECT_EQ(ref.volume, volume);
  // EXPECT_EQ takes its arguments by reference, which cannot bind to a packed field.
  int32_t refFolder = ref.folderId;  // a packed field: read by value
  EXPECT_EQ(refFolder, folderId);
  EXPECT_NE(NameOf(ref), NameOf(next));
  EXPECT_FALSE(std::filesystem::exists(target));
  char linuxPath[4096];
  ASSERT_EQ(LinuxPathOfFileItem(ref.volume, ref.folderId, ref.name, linuxPath, sizeof linuxPath), 0);
  struct stat st;
  // With lstat a symbolic link would show up as a link, where stat would report on its target.
  ASSERT_EQ(lstat(linuxPath, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Readable and writable by the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CatalogInfoBlock record;
  ASSERT_EQ(GetCatalogRecord(ref.volume, ref.folderId, ref.name, &record), 0);
  EXPECT_EQ(record.fileType, ::FourCC("TEXT"));

  ReleaseFileRef(&ref);
  EXPECT_FALSE(std::filesystem::exists(linuxPath));

  // Releasing a plain reference leaves its file.
  TestDrive t;
  t.Write("plain.txt", "x");
  ToolkitFileRef plain;
  ASSERT_EQ(RefFromText("T:\\plain.txt", &plain), 0);
  ReleaseFileRef(&plain);
  EXPECT_TRUE(t.Exists("plain.txt"));
}

TEST(FileRefs, CopyReadsBeforeItTruncatesAndRefusesItself) {
  TestDrive t;
  std::string big(5000, 'q');
  // The different last byte shows up a copy that loses the end of the file.
  big[4999] = 'z';
  t.Write("src.bin", big);
  t.Write("dst.bin", "old contents");
  ToolkitFileRef src, dst, missing, same;
  ASSERT_EQ(RefFromText("T:\\src.bin", &src), 0);
  ASSERT_EQ(RefFromText("T:\\dst.bin", &dst), 0);
  ASSERT_EQ(RefFromText("T:\\gone.bin", &missing), kErrNotFound);
  // Names are matched ignoring case, so this refers to the same file as src although it was
  // spelled differently.
  ASSERT_EQ(RefFromText("T:\\SRC.BIN", &same), 0);

  // The source has to be opened before the target is truncated, or a missing source would cost the
  // target its contents.
  EXPECT_EQ(CopyFileRefContents(missing, dst), StatusOpenFailed);
  EXPECT_EQ(t.Read("dst.bin"), "old contents");
  // Truncating the target of such a copy would empty the source, so it is refused and the file
  // stays whole.
  EXPECT_EQ(CopyFileRefContents(src, same), kErrParam);
  EXPECT_EQ(t.Read("src.bin"), big);

  EXPECT_EQ(CopyFileRefContents(src, dst), 0);
  EXPECT_EQ(t.Read("dst.bin"), big);
  int32_t length = 0;
  EXPECT_EQ(FileRefLength(dst, &length), 0);
  EXPECT_EQ(length, 5000);
}

TEST(FileRefs, StreamsReadWriteAndSeekThroughTheLayer) {
  TestDrive t;
  t.Write("s.txt", "abcdef");
  ToolkitFileRef ref;
  ASSERT_EQ(RefFromText("T:\\s.txt", &ref), 0);
  std::unique_ptr<FileRefStream> stream;
  // Append mode keeps the six bytes there, so adding two gives the length of 8 checked below.
  ASSERT_EQ(OpenFileRefStream(ref, "ab", &stream), 0);
  EXPECT_EQ(stream->Write(reinterpret_cast<const uint8_t*>("gh"), 2), 0);
  EXPECT_EQ(stream->Close(), 0);
  ASSERT_EQ(OpenFileRefStream(ref, "rb", &stream), 0);
  int32_t length = 0;
  EXPECT_EQ(StreamLength(*stream, &length), 0);
  EXPECT_EQ(length, 8);
  uint8_t buffer[16];
  EXPECT_EQ(stream->Seek(5), 0);
  // Sixteen bytes are asked for, but from offset 5 of 8 only three remain; a short count is no
  // error.
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "fgh");
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0);  // the end
  // A stream opened for reading cannot write; the failure sticks.
  EXPECT_EQ(stream->Write(buffer, 1), StatusStreamError);
  // Reading would be allowed in this mode, but after the failed write it answers -1 as well.
  EXPECT_EQ(stream->Read(buffer, 1), -1);
  stream.reset();
  ASSERT_EQ(OpenFileRefStream(ref, "wb", &stream), 0);
  // Opening for writing has already emptied the file, and resetting the pointer closes it with
  // nothing written.
  stream.reset();
  EXPECT_EQ(t.Read("s.txt"), "");

  ToolkitFileRef gone;
  ASSERT_EQ(RefFromText("T:\\gone.txt", &gone), kErrNotFound);
  EXPECT_EQ(OpenFileRefStream(gone, "rb", &stream), StatusOpenFailed);
  EXPECT_FALSE(stream);
}

TEST(FileRefs, DialogsFillTheReferenceOrCancel) {
  TestDrive t;
  t.Write("pick.txt", "x");
  PushFileDialogReplyPath("T:\\pick.txt");
  ToolkitFileRef ref;
  ASSERT_EQ(AskFileToOpen(&ref), 0);
  EXPECT_EQ(PathOf(ref), "T:\\pick.txt");
  PushFileDialogReplyCancel();
  EXPECT_EQ(AskFileToOpen(&ref), StatusCancelled);

  PushFileDialogReplyPath("T:\\new.txt");
  // Starts as true so that the false expected below must have been written by the call.
  bool exists = true;
  ASSERT_EQ(AskFileToSave("new.txt", &ref, &exists), 0);
  EXPECT_EQ(PathOf(ref), "T:\\new.txt");
  EXPECT_FALSE(exists);
  // Picking an existing file to save to still succeeds; exists tells the caller that the name is
  // taken.
  PushFileDialogReplyPath("T:\\pick.txt");
  ASSERT_EQ(AskFileToSave("pick.txt", &ref, &exists), 0);
  EXPECT_TRUE(exists);
  PushFileDialogReplyCancel();
  EXPECT_EQ(AskFileToSave("x.txt", &ref, &exists), StatusCancelled);
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

}  // namespace
