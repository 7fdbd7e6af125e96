// The system-information calls answer from Linux in the layouts of the originals.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "host/win32/system.h"

namespace {

TEST(Win32System, MemoryStatusIsCappedAndConsistent) {
  MEMORYSTATUS m;
  std::memset(&m, 0xAB, sizeof m);
  m.dwLength = sizeof m;
  GlobalMemoryStatus(&m);
  EXPECT_EQ(m.dwLength, 32u);
  EXPECT_LE(m.dwMemoryLoad, 100u);
  EXPECT_GT(m.dwTotalPhys, 0u);
  for (DWORD v : {m.dwTotalPhys, m.dwAvailPhys, m.dwTotalPageFile, m.dwAvailPageFile,
                  m.dwTotalVirtual, m.dwAvailVirtual})
    EXPECT_LE(v, 0x7FFFFFFFu);
  EXPECT_LE(m.dwAvailPhys, m.dwTotalPhys);
  EXPECT_LE(m.dwAvailPageFile, m.dwTotalPageFile);
  EXPECT_GE(m.dwTotalPageFile, m.dwTotalPhys);
  EXPECT_EQ(m.dwTotalVirtual, 0x7FFE0000u);
  EXPECT_LT(m.dwAvailVirtual, m.dwTotalVirtual);  // this process uses some of it
}

TEST(Win32System, VersionComesFromTheKernelRelease) {
  OSVERSIONINFOA v;
  std::memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = 100;  // a wrong size is refused
  EXPECT_FALSE(GetVersionExA(&v));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  std::string release = u.release;
  std::string numbers = std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion);
  EXPECT_EQ(release.compare(0, numbers.size(), numbers), 0) << release;
  EXPECT_EQ(v.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(std::string(v.szCSDVersion), std::string(u.sysname) + " " + release);
}

TEST(Win32System, SystemInfoOfThisMachine) {
  SYSTEM_INFO s;
  GetSystemInfo(&s);
  EXPECT_GE(s.dwNumberOfProcessors, 1u);
  EXPECT_EQ(s.dwActiveProcessorMask & 1u, 1u);
  EXPECT_GE(s.dwPageSize, 4096u);
  EXPECT_EQ(s.dwAllocationGranularity, 65536u);
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_EQ(s.dwProcessorType, DWORD(PROCESSOR_INTEL_PENTIUM));
  EXPECT_EQ(s.wProcessorArchitecture, WORD(PROCESSOR_ARCHITECTURE_INTEL));
#endif
}

TEST(Win32System, ComputerAndUserNames) {
  char host[256] = {0};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string expected;
  for (char* p = host; *p && *p != '.' && expected.size() < 15; ++p)
    expected += char(std::toupper(static_cast<unsigned char>(*p)));

  char name[256];
  DWORD size = 8;  // shorter than the longest name: refused, whatever this one's length
  EXPECT_FALSE(GetComputerNameA(name, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 16u);
  size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(std::string(name), expected);
  EXPECT_EQ(size, DWORD(expected.size()));

  struct passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  std::string login = pw->pw_name;
  size = DWORD(login.size());  // no room for the NUL
  EXPECT_FALSE(GetUserNameA(name, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, DWORD(login.size() + 1));
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_EQ(std::string(name), login);
  EXPECT_EQ(size, DWORD(login.size() + 1));
}

TEST(Win32System, KeyboardAndLocale) {
  EXPECT_EQ(GetKeyboardType(0), 4);
  EXPECT_EQ(GetKeyboardType(2), 12);
  EXPECT_EQ(GetSystemDefaultLCID(), LOCALE_ENGLISH_US);

  struct Case {
    LCID locale;
    LCTYPE type;
    const char* value;  // null: refused as a bad parameter
  } cases[] = {
      {GetSystemDefaultLCID(), LOCALE_NOUSEROVERRIDE | LOCALE_SABBREVCTRYNAME, "USA"},
      {LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVCTRYNAME, "USA"},
      {LOCALE_USER_DEFAULT, LOCALE_SCOUNTRY, "United States"},
      {LOCALE_ENGLISH_US, LOCALE_SENGLANGUAGE, "English"},
      {0x0407, LOCALE_SABBREVCTRYNAME, nullptr},  // a locale other than the C locale's
      {LOCALE_ENGLISH_US, 0x7777, nullptr},
  };
  for (const Case& c : cases) {
    char buffer[256];
    int n = GetLocaleInfoA(c.locale, c.type, buffer, sizeof buffer);
    if (!c.value) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
      continue;
    }
    EXPECT_EQ(n, int(std::strlen(c.value)) + 1) << c.value;
    EXPECT_STREQ(buffer, c.value);
    EXPECT_EQ(GetLocaleInfoA(c.locale, c.type, nullptr, 0), n);  // the size asked for
    char small[2];
    EXPECT_EQ(GetLocaleInfoA(c.locale, c.type, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  }
}

TEST(Win32System, ProfileStringsHaveDefaultsAndChange) {
  ResetProfileStrings();
  char buffer[256];
  // No printer: the caller's default comes back.
  EXPECT_EQ(GetProfileStringA("windows", "device", ",,,", buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, ",,,");
  // The user's name is there from the password entry.
  EXPECT_GT(GetProfileStringA("MS User Info", "DefName", ",,,", buffer, sizeof buffer), 0u);
  EXPECT_STRNE(buffer, ",,,");

  ASSERT_TRUE(WriteProfileStringA("Windows", "Device", "Ink Jet,inkdrv,LPT1:"));
  EXPECT_EQ(GetProfileStringA("WINDOWS", "device", ",,,", buffer, sizeof buffer), 20u);
  EXPECT_STREQ(buffer, "Ink Jet,inkdrv,LPT1:");
  // A short buffer gets the value cut, always terminated.
  EXPECT_EQ(GetProfileStringA("windows", "device", "", buffer, 5), 4u);
  EXPECT_STREQ(buffer, "Ink ");
  ASSERT_TRUE(WriteProfileStringA("windows", "device", "Other,drv"));
  GetProfileStringA("windows", "device", "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Other,drv");

  ASSERT_TRUE(WriteProfileStringA("windows", "device", nullptr));  // removes the key
  GetProfileStringA("windows", "device", "gone", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "gone");
  ASSERT_TRUE(WriteProfileStringA("MS User Info", nullptr, nullptr));  // the whole section
  GetProfileStringA("MS User Info", "DefName", ",,,", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, ",,,");
  ResetProfileStrings();
  GetProfileStringA("MS User Info", "DefName", ",,,", buffer, sizeof buffer);
  EXPECT_STRNE(buffer, ",,,");
}

TEST(Win32System, HelpRequestsFailAndAreRecorded) {
  int32_t before = LastWinHelpRequest(nullptr);
  EXPECT_FALSE(WinHelpA(7, "C:\\help\\app.hlp", HELP_KEY, reinterpret_cast<uintptr_t>("printing")));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  WinHelpRequest r;
  EXPECT_EQ(LastWinHelpRequest(&r), before + 1);
  EXPECT_EQ(r.window, 7u);
  EXPECT_STREQ(r.helpFile, "C:\\help\\app.hlp");
  EXPECT_EQ(r.command, UINT(HELP_KEY));
  EXPECT_STREQ(r.data, "printing");

  // A context number is not read as a string; quitting succeeds.
  EXPECT_FALSE(WinHelpA(0, "a.hlp", HELP_CONTEXT, 42));
  LastWinHelpRequest(&r);
  EXPECT_STREQ(r.data, "");
  EXPECT_TRUE(WinHelpA(0, nullptr, HELP_QUIT, 0));
  EXPECT_EQ(LastWinHelpRequest(&r), before + 3);
  EXPECT_STREQ(r.helpFile, "");
}

}  // namespace
