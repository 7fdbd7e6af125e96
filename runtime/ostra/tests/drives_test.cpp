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

TEST(Drives, TerminalAnswersToFileDialogs) {
  static const std::string kLong = std::string(300, 'x') + "\n";
  struct Case {
    int16_t kind;
    const char* input;
    int32_t count;
    std::vector<std::string> paths;  // Windows-1252
  } cases[] = {
      {kDialogOpenFile, "T:\\a.txt\n", 1, {"T:\\a.txt"}},
      {kDialogSaveFile, "T:\\b.txt\r\nT:\\ignored\n", 1, {"T:\\b.txt"}},
      {kDialogFolder, "\n", 0, {}},  // an empty line cancels
      {kDialogOpenFile, "", 0, {}},  // so does the end of the input
      {kDialogOpenFile,
       "T:\\Gr\xC3\xBC\xC3\x9F"
       "e\n",
       1,
       {"T:\\Gr\xFC\xDF"
        "e"}},  // UTF-8 in
      {kDialogOpenFiles, "C:\\x\nC:\\y\n\nC:\\z\n", 2, {"C:\\x", "C:\\y"}},
      {kDialogOpenFiles, "C:\\x", 1, {"C:\\x"}},  // the last line without its end
      {kDialogOpenFile, kLong.c_str(), 0, {}},    // too long for a path
  };
  for (const Case& c : cases) {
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
    EXPECT_EQ(n, c.count) << c.input;
    size_t at = 0;
    for (const std::string& p : c.paths) {
      EXPECT_EQ(std::string(out + at), p) << c.input;
      at += p.size() + 1;
    }
    EXPECT_EQ(out[at], '\0') << c.input;  // the list ends with an empty path
    EXPECT_NE(std::string(shown).find("Pick \xC3\xA9t\xC3\xA9 [new.txt]"), std::string::npos)
        << shown;
    free(shown);
  }
}

}  // namespace
