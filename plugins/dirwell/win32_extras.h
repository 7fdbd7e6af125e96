// Windows calls that Dirwell makes and the runtime's Windows layer does not offer. They are
// Dirwell's own, private to the plug-in, written for this machine:
//   - the Windows and system folders are the platform layer's system folder ('macs') when it
//     exists, else the root of the system drive (the drive holding Linux's /);
//   - there is no network here: WNetAddConnectionA answers ERROR_NO_NETWORK as Windows does on a
//     machine without one, and keeps nothing it was given;
//   - GetVersionExA describes Windows NT 5.1, which the dialogs take as the Explorer style.
#pragma once

#include <cstdint>

#include "host/win32/base.h"

namespace dirwell {

constexpr DWORD ERROR_BAD_NET_NAME = 67;
constexpr DWORD ERROR_NO_NETWORK = 1222;

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};

// The length written (without the NUL), or 0 with the last error set; a buffer too small
// answers the size needed, as Windows does.
UINT GetWindowsDirectoryA(char* buffer, UINT size);
UINT GetSystemDirectoryA(char* buffer, UINT size);
DWORD WNetAddConnectionA(const char* remoteName, const char* password, const char* localName);
BOOL GetVersionExA(OSVERSIONINFOA* info);

}  // namespace dirwell
