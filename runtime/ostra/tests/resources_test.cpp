// Plug-ins' own resource files: open while the plug-in is loaded, current while it runs (and
// again after host code it ran has called another plug-in), the source of its declarations and
// of the map number service 23 answers.
#include "host/mantlet/resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/mantlet/memory.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

int openResourceFiles() {
  int n = 0;
  ResourceFileRef ref;
  char path[512];
  while (GetOpenResourceFileInfo(int16_t(n + 1), &ref, path, sizeof path) == kNoErr) n++;
  return n;
}

TEST(PluginResources, EachFindsItsOwnFirst) {
  // Whichever was opened last (and so lies on top of the chain), each plug-in finds its own.
  for (bool twinFirst : {false, true}) {
    TestHost host(twinFirst ? std::vector<std::string>{"TestProbeTwin", "TestProbe"}
                            : std::vector<std::string>{"TestProbe", "TestProbeTwin"});
    ASSERT_EQ(host.Problems(), "");
    EXPECT_EQ(host.Eval("TestProbe.ResourceString(200)"), "the probe's own") << twinFirst;
    EXPECT_EQ(host.Eval("TestProbeTwin.ResourceString(200)"), "the twin's own") << twinFirst;
    EXPECT_EQ(host.Eval("TestProbe.ResourceString(201)"), "only the probe has this");
  }
}

TEST(PluginResources, CurrentFileComesBackAfterNestedCalls) {
  TestHost host({"TestProbe", "TestProbeTwin"});
  ResourceFileRef before = CurrentResourceFile();
  ASSERT_GT(before, 0);
  // The probe runs host code that calls the twin; back in the probe, its own file is current.
  EXPECT_EQ(host.Eval("TestProbe.StringAround(\"x := TestProbeTwin.ResourceString(200)\"; 200)"),
            "the probe's own");
  EXPECT_EQ(host.GetText("x"), "the twin's own");
  EXPECT_EQ(host.Eval("TestProbeTwin.StringAround(\"y := TestProbe.StringAround(\\\"z := "
                      "TestProbeTwin.ResourceString(200)\\\"; 200)\"; 200)"),
            "the twin's own");
  EXPECT_EQ(host.GetText("y"), "the probe's own");
  EXPECT_EQ(host.GetText("z"), "the twin's own");
  EXPECT_EQ(CurrentResourceFile(), before);
}

TEST(PluginResources, MapNumberOfTheCallingPlugin) {
  TestHost host({"TestProbe", "TestProbeTwin", "Linkwell"});
  EXPECT_EQ(host.Eval("TestProbe.MapNumber()"), "15100");
  EXPECT_EQ(host.Eval("TestProbeTwin.MapNumber()"), "15200");
  EXPECT_EQ(host.Plugin("Linkwell")->mapNumber, 15000);
  // Asked from outside any plug-in there is no map to answer.
  ServiceBlock b{};
  host.Service(kServiceGetResourceMapId, &b);
  EXPECT_EQ(b.value1, 0);
}

TEST(PluginResources, DeclarationsComeFromTheResourceFile) {
  TestHost host({"TestProbeTwin", "Linkwell"});
  ASSERT_EQ(host.Problems(), "");
  // TwinOnly is declared in the twin's 'CMDS' resource alone, not in its .cmds file.
  EXPECT_EQ(host.Eval("TestProbeTwin.TwinOnly()"), "2626");
  EXPECT_EQ(host.Eval("Linkwell.Version()"), "Linkwell v2.6");
}

TEST(PluginResources, WithoutAResourceFileTheCommandsFileServes) {
  // The probe alone in a folder of its own, beside its .cmds but with no .rsrc.
  std::string dir = testing::TempDir() + "/resources_test_plugins";
  mkdir(dir.c_str(), 0755);
  for (const char* ext : {".so", ".cmds"}) {
    std::ifstream in(testkit::PluginDir() + "/TestProbe" + ext, std::ios::binary);
    std::ofstream out(dir + "/TestProbe" + ext, std::ios::binary);
    out << in.rdbuf();
  }
  {
    int filesBefore = openResourceFiles();
    ostra::Host host;
    std::vector<std::string> problems;
    host.LoadPlugins(dir, {"TestProbe"}, true, problems);
    EXPECT_TRUE(problems.empty());
    ostra::Plugin* p = host.FindPlugin("TestProbe");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->resourceFile, 0);
    EXPECT_EQ(p->mapNumber, 0);
    EXPECT_NE(p->FindCommand("Echo"), nullptr);
    EXPECT_EQ(p->FindCommand("TwinOnly"), nullptr);
    EXPECT_EQ(openResourceFiles(), filesBefore);
  }
  std::remove((dir + "/TestProbe.so").c_str());
  std::remove((dir + "/TestProbe.cmds").c_str());
  rmdir(dir.c_str());
}

TEST(PluginResources, FilesCloseWithTheHost) {
  int before = openResourceFiles();
  {
    TestHost host({"TestProbe", "TestProbeTwin"});
    // The two plug-ins' files and the host's own.
    EXPECT_EQ(openResourceFiles(), before + 3);
    // Read-only: nothing can be added to a plug-in's file.
    ResourceFileRef current = CurrentResourceFile();
    SelectResourceFile(host.Plugin("TestProbe")->resourceFile);
    BlockHandle h = AllocRelocatableBlock(4);
    AddResourceToCurrentFile(h, FourCC("TEST"), 1, nullptr);
    EXPECT_EQ(LastResourceError(), kErrWritePermission);
    FreeRelocatableBlock(h);
    SelectResourceFile(current);
  }
  EXPECT_EQ(openResourceFiles(), before);
}

}  // namespace

TEST(HostResources, BelowThePluginsAndFoundFromThem) {
  TestHost host({"TestProbe", "TestProbeTwin"});
  ASSERT_EQ(host.Problems(), "");
  // The host's file is opened first, so it is the bottom of the chain.
  int n = openResourceFiles();
  ResourceFileRef bottom;
  char path[512];
  ASSERT_EQ(GetOpenResourceFileInfo(int16_t(n), &bottom, path, sizeof path), kNoErr);
  EXPECT_NE(std::string(path).find("Ostra.rsrc"), std::string::npos) << path;
  // From a plug-in's own file, the host's texts are found below it.
  ResourceFileRef saved = CurrentResourceFile();
  SelectResourceFile(host.Plugin("TestProbeTwin")->resourceFile);
  uint8_t text[256];
  GetStringFromList(text, 8, 212);
  SelectResourceFile(saved);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "NoteTableChange");
}
