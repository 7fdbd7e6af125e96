// The platform layer's file dialogs, answered from the reply queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/files.h"
#include "runtime/mantlet/files/test_drive.h"

namespace {

struct P {
  uint8_t b[256];
  // The length has one byte, so the text may have at most 255 characters.
  P(const std::string& s) {  // NOLINT: a Pascal string from text
    b[0] = uint8_t(s.size());
    std::memcpy(b + 1, s.data(), s.size());
  }
  // Points into the object itself. A P made in an argument list lasts until that call is done, so
  // the pointer must not be kept longer.
  operator const uint8_t*() const { return b; }
};

// A reply's folder reference and name as a spec, the way callers turn a reply into one.
LayerError SpecOfReply(const FileDialogReply& reply, FileSpec* spec) {
  // The reply's volume may stand for a folder, not a drive. The lookup replaces it with the real
  // volume and the folder id, and both are needed for the spec.
  WorkingFolderBlock b{};
  b.volume = reply.volume;
  LayerError e = GetWorkingFolderInfoByBlock(&b);
  if (e) return e;
  return MakeFileSpec(b.volume, b.folderId, reply.name, spec);
}

TEST(FileDialogs, ASaveThenAnOpenEndToEnd) {
  TestDrive t;
  t.MakeFolder("Out");
  // The folder was made as "Out" and is asked for as "out", so the reply also goes through the
  // lookup that ignores case.
  PushFileDialogReplyPath("T:\\out\\report.txt");
  FileDialogReply reply;
  ChooseFileToSaveAtPoint(ShortPoint{64, 64}, P("Save the report as:"), P("untitled"), nullptr, &reply);
  ASSERT_TRUE(reply.chosen);
  FileSpec spec;
  // -43 says that no such file exists, but the spec is filled in all the same and is used to
  // create the file next.
  ASSERT_EQ(SpecOfReply(reply, &spec), -43);  // a new name
  DeleteFileAt(spec.volume, spec.folderId, spec.name);
  ASSERT_EQ(CreateFileFromSpec(&spec, FourCC("ZVH "), FourCC("TEXT"), 0), 0);
  FileRef ref;
  ASSERT_EQ(OpenDataForkFromSpec(&spec, kPermCurrent, &ref), 0);
  // The count goes in by pointer: in the wanted bytes, here the 7 of "content".
  int32_t n = 7;
  ASSERT_EQ(WriteFileBytes(ref, &n, "content"), 0);
  ASSERT_EQ(CloseFileByRef(ref), 0);
  EXPECT_EQ(t.Read("Out/report.txt"), "content");

  PushFileDialogReplyPath("T:\\OUT\\REPORT.TXT");
  FourCharCode types[1] = {FourCC("TEXT")};
  ChooseFileToOpenWithDialog(ShortPoint{64, 64}, P("Open which report?"), nullptr, 1, types,
                             nullptr, &reply, -4000);
  ASSERT_TRUE(reply.chosen);
  ASSERT_EQ(SpecOfReply(reply, &spec), 0);
  ASSERT_EQ(OpenFileAt(int32_t(spec.volume), int32_t(spec.folderId), spec.name, kPermRead, &ref), 0);
  char buf[16] = {0};
  // Asks for 15 where the file has 7. The read answers -39, end of file, yet delivers the bytes
  // there are; the buffer's last zero keeps the text ended.
  n = 15;
  EXPECT_EQ(ReadFileBytes(ref, &n, buf), -39);
  EXPECT_STREQ(buf, "content");
  CloseFileByRef(ref);

  ASSERT_EQ(FileDialogCallCount(), 2);
  FileDialogRequest r;
  ASSERT_TRUE(GetFileDialogCall(0, &r));
  EXPECT_EQ(r.kind, kDialogSaveFile);
  EXPECT_STREQ(r.prompt, "Save the report as:");
  EXPECT_STREQ(r.defaultName, "untitled");
  ASSERT_TRUE(GetFileDialogCall(1, &r));
  EXPECT_EQ(r.kind, kDialogOpenFile);
  EXPECT_STREQ(r.prompt, "Open which report?");
  EXPECT_EQ(r.typeCount, 1);
  EXPECT_EQ(r.types[0], FourCC("TEXT"));
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

TEST(FileDialogs, StandardRepliesTellWhetherTheFileIsThere) {
  TestDrive t;
  t.Write("here.txt", "x");
  StandardFileReply s;
  PushFileDialogReplyPath("T:\\here.txt");
  ChooseFileToSave(P(""), P("here.txt"), &s);
  EXPECT_TRUE(s.chosen);
  EXPECT_TRUE(s.replacing);
  // Volume -20 is the test drive and folder 2 its root.
  EXPECT_EQ(int32_t(s.spec.volume), -20);
  EXPECT_EQ(int32_t(s.spec.folderId), 2);
  PushFileDialogReplyPath("T:\\new.txt");
  ChooseFileToSave(P(""), P(""), &s);
  // For a save, a name that does not exist yet is a valid choice; only replacing tells the two
  // cases apart.
  EXPECT_TRUE(s.chosen);
  EXPECT_FALSE(s.replacing);
  PushFileDialogReplyPath("T:\\here.txt");
  ChooseFileToOpen(nullptr, -1, nullptr, &s);
  EXPECT_TRUE(s.chosen);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.spec.name + 1), s.spec.name[0]), "here.txt");
  // An open dialog cannot choose a file that is not there.
  PushFileDialogReplyPath("T:\\absent.txt");
  ChooseFileToOpen(nullptr, -1, nullptr, &s);
  EXPECT_FALSE(s.chosen);
}

TEST(FileDialogs, CancelEmptyQueueAndFallback) {
  TestDrive t;
  t.Write("f.txt", "x");
  FileDialogReply reply;
  PushFileDialogReplyCancel();
  ChooseFileToOpenAtPoint(ShortPoint{-1, -1}, P(""), nullptr, -1, nullptr, &reply);
  EXPECT_FALSE(reply.chosen);
  EXPECT_EQ(FileDialogFailureCount(), 0);  // an intended cancel

  // The queue is empty now. The caller sees the same as after a cancel, and only the failure count
  // shows the difference.
  ChooseFileToOpenAtPoint(ShortPoint{-1, -1}, P(""), nullptr, -1, nullptr, &reply);
  EXPECT_FALSE(reply.chosen);
  EXPECT_EQ(FileDialogFailureCount(), 1);  // nobody answered

  // Answers with the number of paths, or 0 to decline. The path takes 8 characters and strcpy ends
  // it at index 8; the zero at index 9 ends the list of paths.
  SetFileDialogFallback([](const FileDialogRequest* r, char* out, int32_t capacity) -> int32_t {
    if (r->kind != kDialogOpenFile || capacity < 16) return 0;
    std::strcpy(out, "T:\\f.txt");
    out[9] = '\0';
    return 1;
  });
  ChooseFileToOpenAtPoint(ShortPoint{-1, -1}, P(""), nullptr, -1, nullptr, &reply);
  // Taken out before the checks, so that it cannot answer for a later test.
  SetFileDialogFallback(nullptr);
  EXPECT_TRUE(reply.chosen);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.name + 1), reply.name[0]), "f.txt");
  EXPECT_EQ(FileDialogCallCount(), 3);

  // The paths stand one after the other, each with its own zero, and an empty one ends the list;
  // the literal's own closing zero supplies that. Each path takes 4 characters and a zero, so the
  // second starts at 5.
  PushFileDialogReplyPaths("T:\\a\0T:\\b\0");
  char out[64];
  FileDialogRequest r{};
  r.kind = kDialogOpenFiles;
  EXPECT_EQ(AnswerFileDialog(&r, out, sizeof out), 2);
  EXPECT_STREQ(out, "T:\\a");
  EXPECT_STREQ(out + 5, "T:\\b");
  EXPECT_EQ(LastFileDialogPaths(out, sizeof out), 2);
}

}  // namespace
