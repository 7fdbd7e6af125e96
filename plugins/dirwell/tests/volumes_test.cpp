// Volumes, free space, write protection, special folders, the default folder and network shares,
// through host code with temporary drives.
#include <gtest/gtest.h>

#include <string>

#include "plugins/dirwell/tests/host_code.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

class Volumes : public ::testing::Test {
 protected:
  TestDrive drive;                            // T:, fixed and writable
  TestDrive cd{'R', kDriveCdRom, true};       // R:, a CD-ROM
  TestDrive locked{'P', kDriveFixed, true};   // P:, read-only
  testkit::TestHost host{"Dirwell"};

  std::string Eval(const std::string& e) { return host.Eval(e); }
};

TEST_F(Volumes, VolumesByIndex) {
  ASSERT_EQ(host.Problems(), "");
  EXPECT_EQ(Eval("Dirwell.VolumeByIndex(20)"), "T:\\");
  EXPECT_EQ(Eval("Dirwell.VolumeByIndex(18)"), "R:\\");
  EXPECT_EQ(Eval("Dirwell.VolumeByIndex(0)"), "");
  for (const char* n : {"27", "32767", "-32768"})
    EXPECT_EQ(Eval(std::string("Dirwell.VolumeByIndex(") + n + ")"), "") << n;
  // -1 is the system drive, then the others in alphabetical order, each once.
  std::string first = Eval("Dirwell.VolumeByIndex(-1)");
  ASSERT_EQ(first.size(), 3u);
  std::string seen = first.substr(0, 1);
  int n = 2;
  for (;; ++n) {
    std::string v = Eval("Dirwell.VolumeByIndex(-" + std::to_string(n) + ")");
    if (v.empty()) break;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(seen.find(v[0]), std::string::npos) << v;
    if (n > 2) {
      EXPECT_GT(v[0], seen.back()) << "alphabetical after the system drive";
    }
    seen += v[0];
    ASSERT_LT(n, 28);
  }
  EXPECT_NE(seen.find('T'), std::string::npos);
  EXPECT_NE(seen.find('P'), std::string::npos);
  EXPECT_EQ(Eval("Dirwell.VolumeByIndex(-" + std::to_string(n + 1) + ")"), "");
}

TEST_F(Volumes, FreeSpaceAndWriteProtection) {
  ASSERT_EQ(host.Problems(), "");
  for (const char* name : {"t", "T:", "t:\\temp"}) {
    int64_t free = std::stoll(Eval("Dirwell.FreeBytes(" + Q(name) + ")"));
    EXPECT_GT(free, 0) << name;
  }
  EXPECT_EQ(Eval("Dirwell.FreeBytes(\"Q\")"), "-1");
  EXPECT_EQ(Eval("Dirwell.FreeBytes(\"\")"), "-1");
  struct Case {
    const char* name;
    const char* answer;
  } cases[] = {{"t", "0"}, {"T:\\x", "0"}, {"r", "1"}, {"P:", "1"}, {"Q", "255"}, {"", "255"}};
  for (const Case& c : cases) EXPECT_EQ(Eval("Dirwell.VolumeLocked(" + Q(c.name) + ")"), c.answer) << c.name;
  EXPECT_FALSE(drive.Exists("ppx.tst"));  // the probe is gone
}

// A file of the probe's name already in the root is left as it is.
TEST_F(Volumes, TheProbeNeverTouchesAFileOfItsName) {
  ASSERT_EQ(host.Problems(), "");
  drive.Write("ppx.tst", "keep me");
  EXPECT_EQ(Eval("Dirwell.VolumeLocked(\"T\")"), "0");
  EXPECT_EQ(drive.Read("ppx.tst"), "keep me");
  EXPECT_FALSE(drive.Exists("ppx1.tst"));
}

// There is no network here: the answer of a machine without one, and the password kept nowhere.
TEST_F(Volumes, NetworkSharesAnswerNoNetwork) {
  ASSERT_EQ(host.Problems(), "");
  EXPECT_EQ(Eval("Dirwell.ConnectShare(0; \"server\"; \"share\"; \"N:\"; \"secret\")"), "1222");
  EXPECT_EQ(Eval("Dirwell.ConnectShare(0; \"" + std::string(200, 's') + "\"; \"" +
                 std::string(100, 'h') + "\"; \"N:\"; \"\")"),
            "67");
}

TEST_F(Volumes, TheDefaultFolder) {
  ASSERT_EQ(host.Problems(), "");
  drive.MakeFolder("Data");
  drive.Write("Data\\a.txt", "x");
  EXPECT_EQ(Eval("Dirwell.SetDefaultFolder(" + Q(drive.Path("Data")) + ")"), "0");
  EXPECT_EQ(Eval("Dirwell.DefaultFolder()"), drive.Path("Data\\"));
  EXPECT_EQ(Eval("Dirwell.SetDefaultFolder(" + Q(drive.Path("none.txt")) + ")"), "-43");
  EXPECT_EQ(Eval("Dirwell.SetDefaultFolder(" + Q(drive.Path("none\\x")) + ")"), "-120");
  EXPECT_EQ(Eval("Dirwell.DefaultFolder()"), drive.Path("Data\\"));
  // A file names the folder that holds it.
  EXPECT_EQ(Eval("Dirwell.SetDefaultFolder(" + Q(drive.Path("Data\\a.txt")) + ")"), "0");
  EXPECT_EQ(Eval("Dirwell.DefaultFolder()"), drive.Path("Data\\"));
  EXPECT_EQ(Eval("Dirwell.SetDefaultFolder(" + Q(drive.Root()) + ")"), "0");
  EXPECT_EQ(Eval("Dirwell.DefaultFolder()"), drive.Root());
}

TEST_F(Volumes, SpecialFoldersAndHostPaths) {
  ASSERT_EQ(host.Problems(), "");
  std::string temp = Eval("Dirwell.SpecialFolder(\"\"; \"temp\"; false)");
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_EQ(Eval("Dirwell.PathExists(" + Q(temp) + ")"), "True");
  EXPECT_EQ(Eval("Dirwell.SpecialFolder(\"T:\"; \"temp\"; false)"), temp);  // every volume's is the same
  EXPECT_EQ(Eval("Dirwell.SpecialFolder(\"Q\"; \"temp\"; false)"), "");    // no such volume
  EXPECT_EQ(Eval("Dirwell.SpecialFolder(\"\"; \"zzzz\"; true)"), "");
  EXPECT_EQ(Eval("Dirwell.SpecialFolder(\"\"; \"te\"; false)"), "");
  // The host's folder: the folder of the program that runs the host.
  std::string hostFolder = Eval("Dirwell.SpecialFolder(\"x\"; \"zqv \"; true)");
  ASSERT_FALSE(hostFolder.empty());
  EXPECT_EQ(hostFolder.back(), '\\');
  EXPECT_EQ(Eval("Dirwell.PathExists(" + Q(hostFolder) + ")"), "True");

  std::string windows = Eval("Dirwell.WindowsFolder()");
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ(windows[1], ':');
  EXPECT_EQ(Eval("Dirwell.PathExists(" + Q(windows) + ")"), "True");
  EXPECT_EQ(Eval("Dirwell.VolumeByIndex(-1)")[0], windows[0]);

  std::string program = Eval("Dirwell.HostProgramPath()");
  EXPECT_NE(program.find("dirwell_volumes_test"), std::string::npos) << program;
  EXPECT_EQ(hostFolder + "dirwell_volumes_test", program);
  // The tables are in memory: there is neither a structure nor a data file to name.
  EXPECT_EQ(Eval("Dirwell.StructureFilePath()"), "");
  EXPECT_EQ(Eval("Dirwell.DataFilePath()"), "");
}

}  // namespace
