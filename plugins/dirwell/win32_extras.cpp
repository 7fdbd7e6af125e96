// Dirwell's own stand-ins for the Windows calls the runtime does not offer (see the header).
#include "plugins/dirwell/win32_extras.h"

#include <cstring>

#include "host/mantlet/files.h"
#include "host/win32/files.h"
#include "well/paths.h"

namespace dirwell {

namespace {

// Answers questions about system folders, network connections and the Windows version, from the
// platform layer or with fixed values. Both folder calls go through one lookup, which asks for the
// folder reference, turns it into a native path and falls back to the path of Linux's root.
// Failures leave a last error for the caller.
constexpr FourCharCode kSystemFolderType = 0x6D616373;  // 'macs'

UINT SystemFolder(char* buffer, UINT size) {
  char path[well::kPathBufferSize];
  VolumeRef volume = 0;
  int32_t folder = 0;
  bool found = FindSpecialFolder(kSystemVolume, kSystemFolderType, false, &volume, &folder) == kNoErr &&
               NativePathOfFolderItem(folder, volume, nullptr, path) == kNoErr;
  if (found) {
    if (!well::IsDriveRootPath(path)) well::RemoveTrailingBackslash(path);  // Windows answers without
  } else if (WindowsPathOfLinuxPath("/", path, sizeof path) < 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  UINT n = UINT(std::strlen(path));
  // For C:\WINDOWS n is 10: a size of 10 answers 11 and writes nothing, a size of 11 copies the
  // text with its NUL and answers 10.
  if (!buffer || size <= n) return n + 1;
  std::memcpy(buffer, path, n + 1);
  return n;
}

}  // namespace

UINT GetWindowsDirectoryA(char* buffer, UINT size) { return SystemFolder(buffer, size); }

UINT GetSystemDirectoryA(char* buffer, UINT size) { return SystemFolder(buffer, size); }

DWORD WNetAddConnectionA(const char* remoteName, const char* password, const char* localName) {
  (void)remoteName;
  (void)password;
  (void)localName;
  SetLastError(ERROR_NO_NETWORK);
  return ERROR_NO_NETWORK;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The caller must fill in the size field beforehand; a larger structure passes, but only the
  // fields declared here are written.
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = '\0';
  return 1;
}

}  // namespace dirwell
