// Resource files made by the resource compiler, read and changed through Forkwell; the files
// Forkwell writes read back whole with the compiler's dump; the plug-in's own file as the base.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/mantlet/resources.h"
#include "plugins/forkwell/tests/forkwell_fixture.h"

namespace {

std::string Rescomp() { return testkit::PluginDir() + "/../bin/rescomp"; }

// Runs a command and answers its standard output; the exit status in *status.
std::string Capture(const std::string& command, int* status) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  *status = pclose(f);
  return out;
}

class CompiledFilesTest : public ForkwellTest {
 protected:
  void SetUp() override {
    if (access(Rescomp().c_str(), X_OK) != 0) GTEST_SKIP() << "no resource compiler at " << Rescomp();
    ForkwellTest::SetUp();
  }
  bool Compile(const std::string& source, const std::string& output) {
    std::string src = drive_.dir() + "/source.r";
    std::ofstream(src) << source;
    int status = 0;
    Capture(Rescomp() + " -o " + drive_.dir() + "/" + output + " " + src + " 2>&1", &status);
    return status == 0;
  }
  std::string Dump(const std::string& file) {
    int status = 0;
    std::string out = Capture(Rescomp() + " --dump " + drive_.dir() + "/" + file + " 2>&1", &status);
    return status == 0 ? out : "failed: " + out;
  }
};

TEST_F(CompiledFilesTest, ReadsWhatTheCompilerWrote) {
  ASSERT_TRUE(Compile(
      "resource 'STR#' 128 \"Colours\" purgeable protected\n"
      "  strings \"red\" \"green\" \"blue\"\n"
      "end\n"
      "resource 'STR ' 129 pstring \"single\" end\n"
      "resource 'TEXT' 130 \"Note\" text \"a note\" end\n"
      "resource 'vers' 1 hex 01 23 80 04 00 00  pstring \"1.2.3\" pstring \"1.2.3 here\" end\n"
      "resource 'OSOS' 5 le32 0x01020304 end\n",
      "Made.osr"));
  int f = OpenCompanion("Made.osd");
  ASSERT_GT(f, 0);
  EXPECT_EQ(Number("Forkwell.CountListItems(0; \"Colours\")"), 3);
  EXPECT_EQ(Eval("Forkwell.GetListItem(128; \"\"; 3)"), "blue");
  EXPECT_EQ(Eval("Forkwell.GetString(129; \"\")"), "single");
  EXPECT_EQ(Eval("Forkwell.GetText(0; \"Note\")"), "a note");
  EXPECT_EQ(Number("Forkwell.GetLong(5)"), 0x01020304);
  Run("var p, l, r, pre: boolean");
  EXPECT_EQ(Number("Forkwell.GetAttributes(\"STR#\"; 128; p; l; r; pre)"), 0);
  EXPECT_EQ(Eval("p & l & r & pre"), "TrueFalseTrueFalse");
  Run("var major, low, high, stage, release, region: integer");
  Run("var short, long: string");
  EXPECT_EQ(Number("Forkwell.GetVersion(1; major; low; high; stage; release; region; short; long; 0)"), 0);
  EXPECT_EQ(Eval("major & \" \" & low & \" \" & high & \" \" & stage & \" \" & release & \" \" & long"),
            "1 3 2 128 4 1.2.3 here");

  // Changed and closed, the file is still whole for the compiler's reader.
  EXPECT_EQ(Number("Forkwell.SetListItem(128; \"\"; 5; \"violet\")"), 0);
  EXPECT_EQ(Number("Forkwell.Delete(\"TEXT\"; 130)"), 0);
  EXPECT_EQ(Number("Forkwell.Renumber(\"STR \"; 129; 140)"), 0);
  EXPECT_EQ(Number("Forkwell.CloseFile(" + std::to_string(f) + ")"), 0);
  std::string dump = Dump("Made.osr");
  EXPECT_EQ(dump.find("failed"), std::string::npos) << dump;
  EXPECT_NE(dump.find("STR#"), std::string::npos) << dump;
  EXPECT_NE(dump.find("140"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("TEXT"), std::string::npos) << dump;
}

TEST_F(CompiledFilesTest, DamagedListsAreNotReadPastTheirEnd) {
  // A list that counts five items but holds two, and a string whose length runs past its data.
  ASSERT_TRUE(Compile(
      "resource 'STR#' 128 le16 5 pstring \"one\" \"two\" end\n"
      "resource 'STR ' 129 byte 200 text \"abc\" end\n"
      "resource 'OSOS' 6 byte 7 end\n"
      "resource 'OSOS' 7 end\n"
      "resource 'TEXT' 8 end\n"
      "resource 'PICT' 9 end\n",
      "Bad.osr"));
  int f = OpenCompanion("Bad.osd");
  ASSERT_GT(f, 0);
  EXPECT_EQ(Eval("Forkwell.GetListItem(128; \"\"; 2)"), "two");
  EXPECT_EQ(Eval("Forkwell.GetListItem(128; \"\"; 4)"), "");
  EXPECT_EQ(Eval("Forkwell.GetString(129; \"\")"), "abc");
  EXPECT_EQ(Number("Forkwell.GetLong(6)"), 7);
  // Empty resources read as empty values and copy as empty resources.
  EXPECT_EQ(Number("Forkwell.GetLong(7)"), 0);
  EXPECT_EQ(Eval("Forkwell.GetText(8; \"\")"), "");
  Run("p := Forkwell.GetPicture(9; \"\")");
  EXPECT_EQ(host().GetPicture("p"), std::string("\0\0\0\0\1\0", 6));
  std::string ref = std::to_string(f);
  EXPECT_EQ(Number("Forkwell.Copy(\"TEXT\"; " + ref + "; 8; " + ref + "; 10; \"\")"), 0);
  EXPECT_EQ(Eval("Forkwell.GetText(10; \"\")"), "");
  // Setting an item of the damaged list changes nothing.
  EXPECT_EQ(Number("Forkwell.SetListItem(128; \"\"; 1; \"uno\")"), -192);
  EXPECT_EQ(Eval("Forkwell.GetListItem(128; \"\"; 1)"), "one");
}

TEST(BaseFileTest, ThePluginsOwnFileIsTheBase) {
  std::string path = testkit::PluginDir() + "/Forkwell.rsrc";
  ResourceFileRef own = OpenResourceFileAtPath(path.c_str(), kResPermRead);
  if (own == -1) GTEST_SKIP() << "no resource file at " << path;
  {
    testkit::TestHost host({"Forkwell"});
    ASSERT_EQ(host.Problems(), "");
    EXPECT_EQ(host.Eval("Forkwell.BaseFile"), std::to_string(own));
    EXPECT_EQ(host.Eval("Forkwell.CloseFile(Forkwell.BaseFile)"), "-50");
    // No structure file is open here: the search answers an error, which is kept.
    EXPECT_LT(std::stoi(host.Eval("Forkwell.StructureFile")), 0);
    // New resources never go into the read-only base.
    EXPECT_EQ(host.Eval("Forkwell.SelectFile(" + std::to_string(own) + ")"), "0");
    EXPECT_NE(host.Eval("Forkwell.SetString(300; \"\"; \"x\")"), "0");
  }
  CloseResourceFile(own);
}

}  // namespace
