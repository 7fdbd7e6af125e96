// The common file dialogs, answered from the reply queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/filedialogs.h"
#include "host/win32/dialogs.h"
#include "host/win32/files.h"
#include "runtime/mantlet/files/test_drive.h"

namespace {

// Zeroes the structure first, so fields a test leaves alone reach the dialog as null or 0. The
// result keeps the file and title pointers it was given, so the caller's buffer must outlive it
// and receives the answer.
OPENFILENAMEA Ofn(char* file, DWORD size, const char* title, DWORD flags) {
  OPENFILENAMEA o;
  std::memset(&o, 0, sizeof o);
  o.lStructSize = sizeof o;
  // The filter is a list of strings, each ended by a NUL, and the literal's own terminator closes
  // the list. The request log shows the same list with bars in place of the NULs.
  o.lpstrFilter = "Any files\0*.*\0";
  o.nFilterIndex = 1;
  o.lpstrFile = file;
  o.nMaxFile = size;
  o.lpstrTitle = title;
  o.Flags = flags;
  return o;
}

TEST(Win32Dialogs, SaveThenOpenDriveTheFileCalls) {
  TestDrive t;
  char file[260] = "letter.txt";
  // The reply has to be queued before the dialog call that will take it.
  PushFileDialogReplyPath("T:\\letter.txt");
  OPENFILENAMEA save = Ofn(file, sizeof file, "Save as", 0x215824 | OFN_NOCHANGEDIR);
  ASSERT_TRUE(GetSaveFileNameA(&save));
  EXPECT_STREQ(file, "T:\\letter.txt");
  // Offsets count from 0 in T:\letter.txt: the name starts at 3, after the root, and the extension
  // at 10, just after the dot.
  EXPECT_EQ(save.nFileOffset, 3);
  EXPECT_EQ(save.nFileExtension, 10);
  HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  WriteFile(h, "Dear", 4, &n, nullptr);
  CloseHandle(h);

  char chosen[260] = "";
  char title[64];
  PushFileDialogReplyPath("t:\\LETTER.TXT");
  // OFN_NOCHANGEDIR is left out here, unlike in the save above, so the folder check further down
  // has a change to see.
  OPENFILENAMEA open = Ofn(chosen, sizeof chosen, "Open", 0x215824);
  open.lpstrFileTitle = title;
  open.nMaxFileTitle = sizeof title;
  ASSERT_TRUE(GetOpenFileNameA(&open));
  // The answer keeps the reply's spelling and just raises the drive letter. The open below still
  // finds letter.txt, because names match without case.
  EXPECT_STREQ(chosen, "T:\\LETTER.TXT");
  EXPECT_STREQ(title, "LETTER.TXT");
  h = CreateFileA(chosen, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[8] = {0};
  ReadFile(h, buf, 7, &n, nullptr);
  EXPECT_STREQ(buf, "Dear");
  CloseHandle(h);
  char cur[260];
  GetCurrentDirectoryA(sizeof cur, cur);
  EXPECT_STREQ(cur, "T:\\");  // the open dialog moved the current folder
  SetCurrentDirectoryA("C:\\");

  // Both dialogs were logged in call order, so index 0 is the save and index 1 the open.
  ASSERT_EQ(FileDialogCallCount(), 2);
  FileDialogRequest r;
  GetFileDialogCall(0, &r);
  EXPECT_EQ(r.kind, kDialogSaveFile);
  EXPECT_STREQ(r.prompt, "Save as");
  EXPECT_STREQ(r.defaultName, "letter.txt");
  GetFileDialogCall(1, &r);
  EXPECT_EQ(r.kind, kDialogOpenFile);
  EXPECT_STREQ(r.filter, "Any files|*.*|");
  EXPECT_EQ(r.flags, 0x215824u);
}

TEST(Win32Dialogs, CancelMissingFilesSmallBuffersAndSeveralFiles) {
  TestDrive t;
  t.Write("a.txt", "a");
  t.Write("b.txt", "b");
  char file[260] = "";
  OPENFILENAMEA o = Ofn(file, sizeof file, "Open", OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
  PushFileDialogReplyCancel();
  EXPECT_FALSE(GetOpenFileNameA(&o));
  // An extended error of 0 is what tells a cancel from a real failure such as the small buffer
  // below.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  PushFileDialogReplyPath("T:\\missing.txt");
  EXPECT_FALSE(GetOpenFileNameA(&o));

  char small[6];
  OPENFILENAMEA s = Ofn(small, sizeof small, "Open", OFN_NOCHANGEDIR);
  PushFileDialogReplyPath("T:\\a.txt");
  EXPECT_FALSE(GetOpenFileNameA(&s));
  // T:\a.txt needs 9 bytes with its terminator, and the buffer has 6.
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);

  OPENFILENAMEA m = Ofn(file, sizeof file, "Pick", OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR);
  PushFileDialogReplyPaths("T:\\a.txt\0T:\\b.txt\0");
  ASSERT_TRUE(GetOpenFileNameA(&m));
  EXPECT_STREQ(file, "T:\\");
  EXPECT_STREQ(file + 4, "a.txt");
  EXPECT_STREQ(file + 10, "b.txt");
  EXPECT_EQ(file[16], '\0');
  EXPECT_EQ(m.nFileOffset, 4);

  // A folder picker with its own template: the chosen folder keeps its backslash.
  char folder[260] = "";
  OPENFILENAMEA f = Ofn(folder, sizeof folder, "Select a Folder", 0x214064 | OFN_NOCHANGEDIR);
  // The template is given as a number carried in the pointer field, not as text; it comes back as
  // templateId in the log.
  f.lpTemplateName = reinterpret_cast<const char*>(uintptr_t(1536));
  t.MakeFolder("Data");
  PushFileDialogReplyPath("T:\\Data\\");
  ASSERT_TRUE(GetSaveFileNameA(&f));
  EXPECT_STREQ(folder, "T:\\Data\\");
  EXPECT_EQ(f.nFileOffset, 8);
  FileDialogRequest r;
  GetFileDialogCall(FileDialogCallCount() - 1, &r);
  EXPECT_EQ(r.templateId, 1536);
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

}  // namespace
