// The open, save, folder, volume and multiple-file dialogs: answers from the reply queue (a path,
// several paths, cancel), what each dialog asked, and what its hook set up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/memory.h"
#include "host/win32/dialogs.h"
#include "plugins/dirwell/dialogs.h"
#include "plugins/dirwell/tests/host_code.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

// Queues a dialog reply, runs a command that asks for a file, folder or volume, and checks both
// the answer and the request the dialog was given. The reply has to be queued before the call that
// uses it; LastRequest then reads the newest recorded call, or gives a zeroed request when there
// is none. One fixture goes through host code, the other calls the command library itself to read
// the view set up by a hook. The last two tests check the filter builder and the selection list
// without opening a dialog.
FileDialogRequest LastRequest() {
  FileDialogRequest r{};
  int32_t n = FileDialogCallCount();
  if (n > 0) GetFileDialogCall(n - 1, &r);
  return r;
}

class DialogCommands : public ::testing::Test {
 protected:
  TestDrive drive;
  testkit::TestHost host{"Dirwell"};

  void SetUp() override {
    drive.Write("Data\\a.txt", "a");
    drive.Write("Data\\b.txt", "b");
  }
};

TEST_F(DialogCommands, OpenTakesAPathAndMakesItsFolderTheDefault) {
  ASSERT_EQ(host.Problems(), "");
  PushFileDialogReplyPath(drive.Path("Data\\a.txt").c_str());
  EXPECT_EQ(host.Eval("Dirwell.OpenDialog(\"Pick one\"; \"\")"), drive.Path("Data\\a.txt"));
  FileDialogRequest r = LastRequest();
  EXPECT_EQ(r.kind, kDialogOpenFile);
  EXPECT_STREQ(r.prompt, "Pick one");
  // An empty type list gives the any-files filter. The record shows a bar for the zero byte that
  // BuildOpenFilter puts after the name and after the pattern.
  EXPECT_STREQ(r.filter, "Any files|*.*|");
  EXPECT_EQ(r.flags, 0x215824u | OFN_EXPLORER);
  EXPECT_EQ(r.templateId, 0);
  EXPECT_EQ(host.Eval("Dirwell.DefaultFolder()"), drive.Path("Data\\"));

  // Cancel: the empty text, and the default folder stays.
  PushFileDialogReplyCancel();
  EXPECT_EQ(host.Eval("Dirwell.OpenDialogAt(\"Again\"; \"TEXT\"; 10; 20; \"Take\")"), "");
  EXPECT_EQ(host.Eval("Dirwell.DefaultFolder()"), drive.Path("Data\\"));
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

TEST_F(DialogCommands, FiltersFromTypes) {
  ASSERT_EQ(host.Problems(), "");
  struct Case {
    const char* types;
    const char* filter;
  } cases[] = {
      {"TEXTPICT", "Text document|*.txt|Picture|*.pct|"},
      {"PICTZZZZTEXT", "Picture|*.pct|Text document|*.txt|"},  // an unknown type adds nothing
      {"ZZZZ", ""},
      {"TEXTPICTBINAHTMLCSV ", "Text document|*.txt|Picture|*.pct|Binary file|*.bin|Web page|*.htm|"},
  };
  // Types are read as four-character codes, and a known one adds a name and a pattern in the order
  // given: PICTZZZZTEXT is PICT, ZZZZ, TEXT and yields two pairs. An unknown code alone leaves the
  // filter empty, unlike an empty list, which gives the any-files filter. Cancelling is enough
  // here, since the request is recorded either way.
  for (const Case& c : cases) {
    PushFileDialogReplyCancel();
    ASSERT_EQ(host.Run(std::string("t := Dirwell.OpenDialog(\"x\"; \"") + c.types + "\")"), "");
    EXPECT_STREQ(LastRequest().filter, c.filter) << c.types;
  }
}

TEST_F(DialogCommands, SaveFolderAndVolume) {
  ASSERT_EQ(host.Problems(), "");
  PushFileDialogReplyPath(drive.Path("Data\\report.txt").c_str());
  EXPECT_EQ(host.Eval("Dirwell.SaveDialogAt(\"Save as\"; \"report.txt\"; 5; 5)"),
            drive.Path("Data\\report.txt"));
  FileDialogRequest r = LastRequest();
  EXPECT_EQ(r.kind, kDialogSaveFile);
  EXPECT_STREQ(r.defaultName, "report.txt");
  EXPECT_STREQ(r.filter, " |*.*|");

  for (const char* reply : {"Data\\", "Data\\folder"}) {
    PushFileDialogReplyPath(drive.Path(reply).c_str());
    EXPECT_EQ(host.Eval("Dirwell.FolderDialog(\"Where\")"), drive.Path("Data\\")) << reply;
    r = LastRequest();
    EXPECT_EQ(r.templateId, 1536);
    EXPECT_EQ(r.flags, 0x214064u);
    EXPECT_EQ(host.Eval("Dirwell.DefaultFolder()"), drive.Path("Data\\"));
  }
  PushFileDialogReplyCancel();
  EXPECT_EQ(host.Eval("Dirwell.FolderDialogAt(\"Where\"; 1; 1)"), "");

  for (const char* command : {"VolumeDialog(\"Disk\")", "ChooseVolume(\"Disk\")",
                              "VolumeDialogAt(\"Disk\"; 3; 4)", "ChooseVolumeAt(\"Disk\"; 3; 4)"}) {
    PushFileDialogReplyPath(drive.Path("Data\\volume").c_str());
    EXPECT_EQ(host.Eval(std::string("Dirwell.") + command), "T:") << command;
    r = LastRequest();
    EXPECT_EQ(r.templateId, 1537);
    EXPECT_EQ(r.flags, 0x21406Cu);
  }
  PushFileDialogReplyCancel();
  EXPECT_EQ(host.Eval("Dirwell.VolumeDialog(\"Disk\")"), "");
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

TEST_F(DialogCommands, SeveralFiles) {
  ASSERT_EQ(host.Problems(), "");
  std::string a = drive.Path("Data\\a.txt"), b = drive.Path("Data\\b.txt");
  // Several paths travel as one run, each ended by a zero byte and the run by one more. Only a
  // pointer is passed on, so that last zero marks the end.
  std::string paths = a + '\0' + b + '\0' + a + '\0' + '\0';
  PushFileDialogReplyPaths(paths.c_str());
  ASSERT_EQ(host.Run("array names: text[3]\nDirwell.OpenFilesDialog(\"Files\"; \"TEXT\"; 0; 0; names)"), "");
  // The array had three elements and comes back with two: it is resized to the files chosen, in
  // the order of the reply.
  EXPECT_EQ(host.GetTextArray("names"), (std::vector<std::string>{a, b}));  // the second a is a repeat
  FileDialogRequest r = LastRequest();
  EXPECT_EQ(r.templateId, 1999);
  EXPECT_EQ(r.flags, 0x214064u);
  EXPECT_STREQ(r.filter, "Text document|*.txt|");

  PushFileDialogReplyCancel();
  ASSERT_EQ(host.Run("Dirwell.OpenFilesDialog(\"Files\"; \"\"; 0; 0; names)"), "");
  EXPECT_EQ(host.GetTextArray("names"), (std::vector<std::string>{a, b}));

  // Not a text array: no dialog at all.
  int32_t calls = FileDialogCallCount();
  // No reply is queued here, because an array of the wrong type is turned away before a dialog
  // would open.
  ASSERT_EQ(host.Run("array ints: integer[2]\nDirwell.OpenFilesDialog(\"Files\"; \"\"; 0; 0; ints)"), "");
  EXPECT_EQ(FileDialogCallCount(), calls);
  EXPECT_EQ(host.Eval("size(ints)"), "2");
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

// What the hooks set up: where the dialog opens, its button and hidden name field. These run the
// dialogs of the command library directly, where the view is kept.
class DialogViews : public ::testing::Test {
 protected:
  TestDrive drive;
  char path[260] = {0};
  void SetUp() override {
    drive.Write("Data\\a.txt", "a");
    // The remembered position lives in the library, not in the fixture, so without this a test
    // could start from the position an earlier one left.
    dirwell::ResetDialogPosition();
  }
};

TEST_F(DialogViews, ThePositionIsRememberedOnlyWhenBothAreGiven) {
  PushFileDialogReplyPath(drive.Path("Data\\").c_str());
  // A horizontal position without a vertical one counts as none given, so the dialog opens at the
  // default 60, 60 and 200 is not used.
  EXPECT_GT(dirwell::FolderDialog("Where", "Select", 200, 0, path), 0);
  EXPECT_EQ(dirwell::LastDialogView().where.h, 60);
  EXPECT_EQ(dirwell::LastDialogView().where.v, 60);
  EXPECT_STREQ(dirwell::LastDialogView().button, "Select");
  EXPECT_STREQ(dirwell::LastDialogView().nameField, "folder");

  PushFileDialogReplyCancel();
  char filter[256];
  dirwell::BuildOpenFilter(reinterpret_cast<const uint8_t*>("\0"), filter);
  // A cancelled dialog returns 0 but still stores its position, 200, 150, which the next dialog
  // picks up.
  EXPECT_EQ(dirwell::OpenFileDialog("Open", "Take", filter, 200, 150, path), 0);
  EXPECT_EQ(dirwell::LastDialogView().where.h, 200);
  EXPECT_EQ(dirwell::LastDialogView().where.v, 150);
  EXPECT_STREQ(dirwell::LastDialogView().button, "Take");

  PushFileDialogReplyPath(drive.Path("Data\\a.txt").c_str());
  // Both positions are 0, so the remembered 200, 150 is used. The result 2 matches the length of
  // T:, where cancelling gives 0.
  EXPECT_EQ(dirwell::VolumeDialog("Disk", 0, 0, path), 2);
  EXPECT_STREQ(path, "T:");
  EXPECT_EQ(dirwell::LastDialogView().where.h, 200);
  EXPECT_EQ(dirwell::LastDialogView().where.v, 150);
  EXPECT_STREQ(dirwell::LastDialogView().button, "");
  EXPECT_STREQ(dirwell::LastDialogView().nameField, "volume");
}

TEST_F(DialogViews, ALongButtonTitleKeepsTheDialogsOwn) {
  char filter[256];
  dirwell::BuildOpenFilter(reinterpret_cast<const uint8_t*>("\0"), filter);
  PushFileDialogReplyCancel();
  // Fourteen characters is the longest title taken over; with fifteen the view's button text stays
  // empty.
  dirwell::OpenFileDialog("Open", "Fourteen chars", filter, 0, 0, path);
  EXPECT_STREQ(dirwell::LastDialogView().button, "Fourteen chars");
  PushFileDialogReplyCancel();
  dirwell::OpenFileDialog("Open", "Fifteen chars!!", filter, 0, 0, path);
  EXPECT_STREQ(dirwell::LastDialogView().button, "");
}

TEST(DialogFilter, AReadyMadeFilterIsTakenAsItStands) {
  uint8_t types[256] = {0};
  const char ready[] = "Docs\0*.doc\0\0";
  types[0] = sizeof ready - 1;
  // Twelve bytes go in after the length byte. The literal's own final zero is not copied, yet the
  // comparison below covers all 13 bytes, so the builder must supply it.
  std::memcpy(types + 1, ready, sizeof ready - 1);
  char filter[256];
  dirwell::BuildOpenFilter(types, filter);
  EXPECT_EQ(std::memcmp(filter, ready, sizeof ready), 0);
  types[0] = 0;
  dirwell::BuildOpenFilter(types, filter);
  EXPECT_EQ(std::memcmp(filter, "Any files\0*.*\0\0", 16), 0);
}

// The Selected Files list of the multiple-file dialog, as its hook keeps it.
TEST(MultiFileList, AddRemoveAndTheDefaultButton) {
  TestDrive drive;
  drive.Write("Data\\a.txt", "a");
  dirwell::MultiFileList list;
  list.currentFolder = drive.Path("Data\\");
  list.fileListHasCaret = true;
  list.fileListFocus = true;
  list.fileListSelection = "a.txt";
  dirwell::DialogView view{};
  dirwell::MultiFileUpdateButtons(list, &view);
  EXPECT_TRUE(view.addEnabled);
  EXPECT_EQ(view.defaultButton, 3);  // Enter adds the file
  EXPECT_FALSE(view.removeEnabled);

  // True means the double click was dealt with, not that a file was added: the repeats below
  // return it too.
  EXPECT_TRUE(dirwell::MultiFileDoubleClick(&list));
  EXPECT_EQ(list.selected, (std::vector<std::string>{drive.Path("Data\\a.txt")}));
  EXPECT_TRUE(dirwell::MultiFileDoubleClick(&list));  // already listed: nothing added
  list.fileListSelection = "A.TXT";                   // nor in another case
  EXPECT_TRUE(dirwell::MultiFileDoubleClick(&list));
  EXPECT_EQ(list.selected.size(), 1u);
  dirwell::MultiFileUpdateButtons(list, &view);
  EXPECT_FALSE(view.addEnabled);
  EXPECT_EQ(view.defaultButton, 1);

  list.fileListSelection = "b.txt";
  dirwell::MultiFileAdd(&list);
  int32_t count = 0;
  // The list is handed over in the format of a several-path reply, a zero after each path and one
  // more at the end, in a block the caller must free.
  BlockHandle block = dirwell::MultiFileDone(list, &count);
  ASSERT_EQ(count, 2);
  std::string a = drive.Path("Data\\a.txt"), b = drive.Path("Data\\b.txt");
  std::string expected = a + '\0' + b + '\0' + '\0';
  ASSERT_EQ(GetRelocatableBlockSize(block), int32_t(expected.size()));
  EXPECT_EQ(std::memcmp(BlockData(block), expected.data(), expected.size()), 0);
  FreeRelocatableBlock(block);

  EXPECT_FALSE(dirwell::MultiFileRemove(&list));  // nothing chosen in the list
  list.selectedIndex = 0;
  dirwell::MultiFileUpdateButtons(list, &view);
  EXPECT_TRUE(view.removeEnabled);
  EXPECT_TRUE(dirwell::MultiFileRemove(&list));
  EXPECT_EQ(list.selected, (std::vector<std::string>{b}));
}

}  // namespace
