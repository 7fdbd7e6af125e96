// The resource-file stack: opening, creating, closing and selecting companion resource files,
// and the caller's current resource file kept across every call.
#include <gtest/gtest.h>

#include "plugins/forkwell/tests/forkwell_fixture.h"

namespace {

TEST_F(ForkwellTest, VersionAndDebugText) {
  EXPECT_EQ(Eval("Forkwell.Version"), "Forkwell v2.6");
  EXPECT_EQ(Eval("Forkwell.DebugText"), "Debug logging disabled!");
}

TEST_F(ForkwellTest, CreateOpensAndStacksTheCompanion) {
  EXPECT_EQ(Number("Forkwell.OpenCompanion(\"T:\\\\Orders.osd\")"), -43);
  int f = CreateCompanion("Orders.osd");
  ASSERT_GT(f, 0);
  EXPECT_TRUE(drive_.Exists("Orders.osr"));
  EXPECT_EQ(Number("Forkwell.CurrentFile"), f);
  // A second create finds it there.
  EXPECT_EQ(Number("Forkwell.CreateCompanion(\"T:\\\\Orders.osd\")"), -48);
  // Closing answers 0 and the file below it becomes current.
  int below = 0;
  {
    int g = CreateCompanion("Second.osd");
    ASSERT_GT(g, 0);
    EXPECT_EQ(Number("Forkwell.CurrentFile"), g);
    EXPECT_EQ(Number("Forkwell.CloseFile(" + std::to_string(g) + ")"), 0);
    below = Number("Forkwell.CurrentFile");
  }
  EXPECT_EQ(below, f);
  EXPECT_EQ(Number("Forkwell.CloseFile(" + std::to_string(f) + ")"), 0);
  // Opened again it comes back from disk.
  int again = OpenCompanion("Orders.osd");
  EXPECT_GT(again, 0);
  // Opened twice it is stacked twice; closing it takes both entries away.
  EXPECT_EQ(OpenCompanion("Orders.osd"), again);
  EXPECT_EQ(Number("Forkwell.CloseFile(" + std::to_string(again) + ")"), 0);
  EXPECT_NE(Number("Forkwell.CurrentFile"), again);
  EXPECT_EQ(Number("Forkwell.SelectFile(" + std::to_string(again) + ")"), -50);
}

TEST_F(ForkwellTest, OpeningACompanionWithoutAMapGivesItOne) {
  drive_.Write("Empty.osr", "");
  int f = OpenCompanion("Empty.osd");
  ASSERT_GT(f, 0);
  EXPECT_EQ(Number("Forkwell.CurrentFile"), f);
}

TEST_F(ForkwellTest, BadReferencesAreRefused) {
  EXPECT_EQ(Number("Forkwell.CloseFile(0)"), -50);
  EXPECT_EQ(Number("Forkwell.CloseFile(Forkwell.BaseFile)"), -50);
  EXPECT_EQ(Number("Forkwell.SelectFile(77)"), -50);
  // A resource file's own companion is no file at all.
  EXPECT_EQ(Number("Forkwell.OpenCompanion(\"T:\\\\Orders.rsr\")"), -43);
  // An empty path names nothing; a path that does not fit is refused, not cut.
  EXPECT_EQ(Number("Forkwell.OpenCompanion(\"\")"), -43);
  std::string longPath = "T:\\\\" + std::string(300, 'a') + ".osd";
  EXPECT_EQ(Number("Forkwell.OpenCompanion(\"" + longPath + "\")"), -37);
}

TEST_F(ForkwellTest, SelectingAStackedFileAndKeepingTheCallersFile) {
  int a = CreateCompanion("A.osd");
  int b = CreateCompanion("B.osd");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ResourceFileRef callers = CurrentResourceFile();
  EXPECT_EQ(Number("Forkwell.SelectFile(" + std::to_string(a) + ")"), 0);
  EXPECT_EQ(Number("Forkwell.CurrentFile"), a);
  // New resources go into the plug-in's current file, whatever the caller's is.
  Run("$s := Forkwell.SetString(300; \"\"; \"in A\")");
  EXPECT_EQ(CurrentResourceFile(), callers);
  EXPECT_EQ(Number("Forkwell.FileOfResource(\"STR \"; 300)"), a);
  EXPECT_EQ(Number("Forkwell.FileOfResource(\"STR \"; 301)"), -192);
}

TEST_F(ForkwellTest, AFullStackTakesNoMoreFiles) {
  // Entries 1 and 2 are the base and structure files; 47 more fill the stack.
  int last = 0;
  for (int i = 0; i < 47; ++i) {
    last = CreateCompanion("F" + std::to_string(i) + ".osd");
    ASSERT_GT(last, 0) << i;
  }
  EXPECT_EQ(Number("Forkwell.CreateCompanion(\"T:\\\\Extra.osd\")"), -42);
  // Nothing is made or opened for it.
  EXPECT_FALSE(drive_.Exists("Extra.osr"));
  EXPECT_EQ(Number("Forkwell.CurrentFile"), last);
  EXPECT_EQ(Number("Forkwell.OpenCompanion(\"T:\\\\F0.osd\")"), -42);
  // Closing one makes room again.
  EXPECT_EQ(Number("Forkwell.CloseFile(" + std::to_string(last) + ")"), 0);
  EXPECT_GT(CreateCompanion("Extra.osd"), 0);
}

}  // namespace
