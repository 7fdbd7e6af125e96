// Drives for tests and file dialogs answered on the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/mantlet/files.h"
#include "runtime/ostra/terminal_dialogs.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Drives, TemporaryDriveLastsAsLongAsTheHost) {
  std::string dir;
  {
    TestHost host({"TestProbe"});
    dir = host.MapTempDrive('T');
    ASSERT_NE(dir, "");
    EXPECT_TRUE(isDirectory(dir));
    EXPECT_EQ(DriveTypeOfLetter('T'), kDriveFixed);
    std::ofstream(dir + "/Report.TXT") << "x";
    // Host code names the file by its Windows path, in any case.
    EXPECT_EQ(host.Eval("TestProbe.LinuxPath(\"t:\\\\report.txt\")"), dir + "/Report.TXT");
  }
  EXPECT_FALSE(isDirectory(dir));
  EXPECT_EQ(DriveTypeOfLetter('T'), 0);
}

// The answers are checked against the files of a drive: what names nothing the dialog can take
// is asked again (a few times, then the dialog is cancelled); a folder comes back with its
// closing backslash.
TEST(Drives, TerminalAnswersToFileDialogs) {
  TestHost host({"TestProbe"});
  std::string dir = host.MapTempDrive('T');
  ASSERT_NE(dir, "");
  for (const char* f : {"a.txt", "x", "y", "z", "Gr\xC3\xBC\xC3\x9F" "e"}) std::ofstream(dir + "/" + f) << "x";
  mkdir((dir + "/sub").c_str(), 0755);
  static const std::string kLong = std::string(300, 'x') + "\n";
  struct Case {
    int16_t kind;
    const char* input;
    int32_t count;
    std::vector<std::string> paths;  // Windows-1252
    const char* asked;               // a part of what the prompt says
  } cases[] = {
      {kDialogOpenFile, "T:\\a.txt\n", 1, {"T:\\a.txt"}, "Open a file: Pick"},
      {kDialogSaveFile, "T:\\b.txt\r\nT:\\ignored\n", 1, {"T:\\b.txt"}, "Save a file"},
      {kDialogFolder, "\n", 0, {}, "Choose a folder"},  // an empty line cancels
      {kDialogOpenFile, "", 0, {}, "Path"},              // so does the end of the input
      {kDialogOpenFile,
       "T:\\Gr\xC3\xBC\xC3\x9F"
       "e\n",
       1,
       {"T:\\Gr\xFC\xDF"
        "e"},
       "Path"},  // UTF-8 in
      {kDialogOpenFiles, "T:\\x\nT:\\y\n\nT:\\z\n", 2, {"T:\\x", "T:\\y"}, "one a line"},
      {kDialogOpenFiles, "T:\\x", 1, {"T:\\x"}, "Open files"},  // the last line without its end
      {kDialogOpenFiles, "T:\\x\nT:\\none\nT:\\z\n\n", 2, {"T:\\x", "T:\\z"}, "no such file"},
      {kDialogOpenFile, kLong.c_str(), 0, {}, "too long"},
      // Nothing of that name: asked again, and the next answer is taken.
      {kDialogOpenFile, "T:\\missing.txt\nT:\\A.TXT\n", 1, {"T:\\A.TXT"}, "no such file"},
      {kDialogOpenFile, "T:\\sub\n\n", 0, {}, "no such file"},  // a folder is not a file
      {kDialogOpenFile, "T:\\1\nT:\\2\nT:\\3\nT:\\4\nT:\\a.txt\n", 0, {}, "Cancelled"},
      {kDialogSaveFile, "T:\\nowhere\\b.txt\n\n", 0, {}, "no such folder to save in"},
      {kDialogSaveFile, "T:\\sub\n\n", 0, {}, "no such folder to save in"},
      // A folder is that folder, with or without its closing backslash.
      {kDialogFolder, "T:\\sub\n", 1, {"T:\\sub\\"}, "Folder path"},
      {kDialogFolder, "T:\\sub\\\n", 1, {"T:\\sub\\"}, "Choose a folder"},
      {kDialogFolder, "T:\\a.txt\nT:\\sub\n", 1, {"T:\\sub\\"}, "no such folder"},
      {kDialogVolume, "T\n", 1, {"T:\\"}, "Choose a volume"},
      {kDialogVolume, "T:\n", 1, {"T:\\"}, "Volume, as C:"},
      {kDialogVolume, "T:\\sub\nQ:\n\n", 0, {}, "not a volume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    FileDialogRequest q{};
    q.kind = c.kind;
    snprintf(q.prompt, sizeof q.prompt, "Pick \xE9t\xE9");  // Windows-1252: "Pick été"
    snprintf(q.defaultName, sizeof q.defaultName, "new.txt");
    std::string input = c.input;
    FILE* in = input.empty() ? fopen("/dev/null", "r") : fmemopen(input.data(), input.size(), "r");
    char* shown = nullptr;
    size_t shownSize = 0;
    FILE* prompt = open_memstream(&shown, &shownSize);
    char out[512];
    memset(out, 'Z', sizeof out);
    int32_t n = ostra::AnswerFileDialogFrom(in, prompt, &q, out, sizeof out);
    fclose(in);
    fclose(prompt);
    EXPECT_EQ(n, c.count);
    size_t at = 0;
    for (const std::string& p : c.paths) {
      EXPECT_EQ(std::string(out + at), p);
      at += p.size() + 1;
    }
    EXPECT_EQ(out[at], '\0');  // the list ends with an empty path
    EXPECT_NE(std::string(shown).find("Pick \xC3\xA9t\xC3\xA9 [new.txt]"), std::string::npos)
        << shown;
    EXPECT_NE(std::string(shown).find(c.asked), std::string::npos) << shown;
    free(shown);
  }
}

// Alerts show their texts, a line each, and take an item number; what is not one is asked
// again, a few times, and an empty line or the end of the input answers item 1.
TEST(Drives, TerminalAnswersToAlerts) {
  struct Case {
    const char* input;
    int16_t item;
  } cases[] = {
      {"2\n", 2},       {"\n", 1},          {"", 1},
      {"x\n3\n", 3},    {"0\n-1\n999\n4\n", 4}, {"a\nb\nc\nd\n5\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string input = c.input;
    FILE* in = input.empty() ? fopen("/dev/null", "r") : fmemopen(input.data(), input.size(), "r");
    char* shown = nullptr;
    size_t shownSize = 0;
    FILE* prompt = open_memstream(&shown, &shownSize);
    EXPECT_EQ(ostra::AnswerAlertFrom(in, prompt, 130, "Disk full\rTry again?"), c.item);
    fclose(in);
    fclose(prompt);
    EXPECT_NE(std::string(shown).find("Alert 130: Disk full\nTry again?\n"), std::string::npos)
        << shown;
    free(shown);
  }
}

}  // namespace
