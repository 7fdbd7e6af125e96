// The system-information commands through host code, against what the Windows calls answer.
#include <gtest/gtest.h>

#include <string>

#include "host/win32/system.h"
#include "plugins/system/probewell/commands.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

// Runs the system-information commands as host expressions and compares them with what the same
// Windows calls answer in the test itself, or with fixed texts. The profile and help tests work on
// state kept outside the TestHost, so the first resets the profile strings before and after, and
// the second compares a request count with its value beforehand. The last test calls the version
// formatter directly, without a host.
std::string VersionText() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) return "unknown";
  return std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
         std::to_string(v.dwBuildNumber & 0xFFFF) + " (Windows NT) " + v.szCSDVersion;
}

std::string ComputerName() {
  char name[256];
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name) : "n/a";
}

TEST(ProbewellSystem, MachineAnswers) {
  TestHost host({"Probewell"});
  ASSERT_EQ(host.Problems(), "");
  std::string processor = "Unknown";
#if defined(__x86_64__) || defined(__i386__)
  processor = "Intel Pentium";
#endif
  struct Case {
    std::string expression, expected;
  } cases[] = {
      {"Probewell.OsVersion()", VersionText()},
      {"Probewell.GraphicsVersion()", "1.0.0"},
      {"Probewell.ComputerName()", ComputerName()},
      {"Probewell.Country()", "USA"},
      {"Probewell.SystemCountry()", "USA"},
      {"Probewell.SystemPlatform()", "Intel/Windows NT"},
      {"Probewell.KeyboardName()", "IBM Enhanced Compatible (101/102-key)"},
      {"Probewell.ProcessorName()", processor},
      {"Probewell.ProcessorType()", processor},
      {"Probewell.FpuName()", "Built-in"},  // from the plug-in's own list, through its map
      {"Probewell.VirtualMemory()", "2147352576"},
      // Attributes: the code is the string's first four characters; a shorter one asks 0.
      {"Probewell.PlatformAttribute(\"qd  \")", "256"},
      {"Probewell.PlatformAttribute(\"fpu and more\")", "3"},
      {"Probewell.PlatformAttribute(\"qd\")", "-5551"},
      {"Probewell.PlatformAttribute(\"none\")", "-5551"},
  };
  // The attribute "qd  " needs its two spaces to make four characters. Its answer 256 is 0x0100,
  // the same number that reads as version 1.0.0.
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.expression), c.expected) << c.expression;

  MEMORYSTATUS m{};
  m.dwLength = 32;
  GlobalMemoryStatus(&m);
  // The total, unlike the free amount, doesn't change between the two calls, so they can be
  // compared exactly.
  EXPECT_EQ(host.Eval("Probewell.PhysicalMemory()"), std::to_string(m.dwTotalPhys));
}

TEST(ProbewellSystem, UserNameAndDefaultPrinterFromWinIni) {
  TestHost host({"Probewell"});
  ResetProfileStrings();
  char name[256];
  GetProfileStringA("MS User Info", "DefName", ",,,", name, sizeof name);
  EXPECT_EQ(host.Eval("Probewell.UserName()"), name);
  ASSERT_TRUE(WriteProfileStringA("MS User Info", "DefName", "Ada Byron"));
  EXPECT_EQ(host.Eval("Probewell.UserName()"), "Ada Byron");
  // WIN.INI holds Windows text; the host gets its own character set.
  ASSERT_TRUE(WriteProfileStringA("MS User Info", "DefName", "Jos\xE9 N\xFA\xF1" "ez"));
  // The Windows text above is split before ez because a hex escape would otherwise take the e as
  // one more digit.
  EXPECT_EQ(host.Eval("Probewell.UserName()"), "José Núñez");
  // A null value deletes the entry, so the command falls back to its default.
  ASSERT_TRUE(WriteProfileStringA("MS User Info", "DefName", nullptr));
  EXPECT_EQ(host.Eval("Probewell.UserName()"), ",,,");

  // No printer is installed: both names empty, and the status says so.
  struct Case {
    const char* device;  // null: no entry
    int status;
    const char* printer;
    const char* driver;
  } cases[] = {
      {nullptr, -43, "", ""},
      {"Ink Jet,inkdrv,LPT1:", 0, "Ink Jet", "inkdrv"},
      {"Lonely", 0, "Lonely", ""},  // no driver part: nothing read past the end
      {"Laser,", 0, "Laser", ""},
      {",drvonly", -43, "", "drvonly"},
      {"Caf\xE9 Laser,caf\xE9" "drv", 0, "Café Laser", "cafédrv"},
  };
  ASSERT_EQ(host.Run("var n: integer"), "");
  // The text is split at commas into printer and driver, and a third part is dropped. The status
  // depends on the printer alone: ",drvonly" gives -43 though a driver is read. Both variables
  // start with old text so that one left unwritten would show.
  for (const Case& c : cases) {
    WriteProfileStringA("windows", "device", c.device);
    host.SetString("d", "old driver");
    host.SetString("p", "old printer");
    ASSERT_EQ(host.Run("n := Probewell.DefaultPrinter(d; p)"), "");
    EXPECT_EQ(host.GetInteger("n"), c.status) << (c.device ? c.device : "-");
    EXPECT_EQ(host.GetText("p"), c.printer);
    EXPECT_EQ(host.GetText("d"), c.driver);
  }
  ResetProfileStrings();
}

TEST(ProbewellSystem, HelpFailsAndIsRecorded) {
  TestHost host({"Probewell"});
  int32_t before = LastWinHelpRequest(nullptr);
  // Four backslashes here are two in the host code and one in the path. 257 is HELP_KEY, so the
  // last argument is the key to look up.
  EXPECT_EQ(host.Eval("Probewell.OpenHelp(\"C:\\\\help\\\\app.hlp\"; 257; \"printing\")"), "-50");
  WinHelpRequest r;
  EXPECT_EQ(LastWinHelpRequest(&r), before + 1);
  EXPECT_STREQ(r.helpFile, "C:\\help\\app.hlp");
  EXPECT_EQ(r.command, UINT(HELP_KEY));
  EXPECT_STREQ(r.data, "printing");
  // Closing help, which never opened, succeeds.
  EXPECT_EQ(host.Eval("Probewell.OpenHelp(\"\"; 2; \"\")"), "0");
  EXPECT_EQ(LastWinHelpRequest(&r), before + 2);
  EXPECT_EQ(r.command, UINT(HELP_QUIT));
}

}  // namespace

namespace {

TEST(ProbewellSystem, GraphicsVersionFromTheResponse) {
  struct Case {
    int32_t response;
    const char* text;
  } cases[] = {
      {0x0100, "1.0.0"},
      {0x0921, "9.2.1"},
      {0x7FFF0130, "1.3.0"},  // only the low word counts
      {0x1245, "<.4.5"},      // the high byte read as BCD: 12 past '0'
  };
  for (const Case& c : cases) {
    // Room for the longest counted string, a length byte and 255 characters.
    uint8_t out[256];
    probewell::GraphicsVersionText(c.response, out);
    EXPECT_EQ(testkit::PascalBytes(out), c.text) << c.response;
  }
}

}  // namespace
