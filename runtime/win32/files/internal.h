// Shared by the Windows layer's file sources only.
#pragma once

#include <string>

#include "host/win32/files.h"

namespace win32::files {

// Handle kinds of this area.
constexpr uint32_t kFileHandle = 1;
constexpr uint32_t kFindHandle = 2;

// errno to a Windows error number: the one table of the layer.
DWORD WindowsErrorOfErrno(int error);
// Fails with the error and answers the given value; for one-line error returns.
template <typename T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}

struct Resolved {
  std::string full;       // "X:\..." without a trailing backslash except at the root
  std::string linuxPath;
  bool readOnly = false;  // the drive
  bool isRoot = false;
};
// 0, or the Windows error for a path that cannot be named.
DWORD ResolvePath(LPCSTR path, Resolved& out);
// The Windows attributes of an existing Linux path; INVALID_FILE_ATTRIBUTES when it is missing.
DWORD AttributesOfLinuxPath(const std::string& linuxPath, bool readOnlyDrive, bool isRoot);

// Times.
FILETIME FileTimeOfUnix(int64_t seconds, int64_t nanoseconds);
void UnixOfFileTime(const FILETIME& t, int64_t* seconds, int64_t* nanoseconds);
int64_t CreationUnixTime(const std::string& linuxPath);  // kept in an attribute when set
void SetCreationUnixTime(const std::string& linuxPath, int64_t seconds);
// The open file behind a file handle: its Linux path and descriptor; empty when not a file handle.
std::string LinuxPathOfHandle(HANDLE file, int* fd);

}  // namespace win32::files
