// Program start: the command line is split into arguments as Windows programs split theirs and
// never reaches a shell.
#include <sys/wait.h>

#include <fstream>

#include "plugins/relayon/relayon.h"
#include "plugins/relayon/tests/relayon_fixture.h"

namespace {

TEST(CommandLine, SplitsAsWindowsPrograms) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"prog a  b", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" \"one two\"", {"C:\\Program Files\\x.exe", "one two"}},
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},
      {"p \\\"q", {"p", "\"q"}},
      {"p a;rm -rf x", {"p", "a;rm", "-rf", "x"}},
      {"p \"\"", {"p", ""}},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args;
    relayon::SplitCommandLine(k.line, &args);
    EXPECT_EQ(args, k.args) << k.line;
  }
  std::vector<std::string> none;
  EXPECT_FALSE(relayon::SplitCommandLine("   ", &none));
}

using ProgramStart = RelayonHost;

// A host-code text literal: backslashes and quotes escaped.
std::string Q(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

TEST_F(ProgramStart, StartsWithAnArgumentVector) {
  std::string folder = host->MapTempDrive('T');
  ASSERT_FALSE(folder.empty());
  // touch gets "a;b c" as one file name: no shell reads the semicolon or splits at the blank.
  std::string line = "touch \"" + folder + "/a;b c\"";
  EXPECT_EQ(Out("print(Relayon.StartProgram(" + Q(line) + "; 1))"), "33\n");
  int status = -1;
  ASSERT_GT(waitpid(-1, &status, 0), 0);  // the plug-in's child is this process's only one
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::ifstream(folder + "/a;b c").good());
  EXPECT_FALSE(std::ifstream(folder + "/a").good());
}

TEST_F(ProgramStart, ProgramsThatAreNotThere) {
  ASSERT_FALSE(host->MapTempDrive('T').empty());
  EXPECT_EQ(Out("print(Relayon.StartProgram(" + Q("T:\\nothing.exe arg") + "; 0))"), "2\n");
  EXPECT_EQ(Out("print(Relayon.StartProgram(" + Q("Q:\\x.exe") + "; 0))"), "3\n");
  EXPECT_EQ(Out("print(Relayon.StartProgram(" + Q("no-such-program-here") + "; 0))"), "2\n");
  EXPECT_EQ(Out("print(Relayon.StartProgram(\"\"; 0))"), "2\n");
}

}  // namespace
