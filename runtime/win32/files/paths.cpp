// Full paths, the current folder, drives and module names.
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/mantlet/files.h"
#include "runtime/win32/files/internal.h"

namespace {

ModulePathResolver& resolver() {
  static ModulePathResolver r = nullptr;
  return r;
}

// Copies s with its NUL when it fits and answers its length; else answers the size it needs.
DWORD CopyWithSize(const std::string& s, LPSTR buffer, DWORD size) {
  if (!buffer || size < s.size() + 1) return DWORD(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return DWORD(s.size());
}

// The drive letter of a root ("X:\", "X:", null for the current drive); 0 when malformed.
char LetterOfRoot(LPCSTR root) {
  if (!root) {
    char cur[300];
    return CurrentWindowsFolder(cur, sizeof cur) > 0 ? cur[0] : 0;
  }
  char c = root[0];
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (c < 'A' || c > 'Z' || root[1] != ':') return 0;
  if (root[2] && !((root[2] == '\\' || root[2] == '/') && !root[3])) return 0;
  return c;
}

}  // namespace

using namespace win32::files;

extern "C" {

WIN32_API DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!path || !path[0]) return Fail(ERROR_INVALID_NAME, DWORD(0));
  if (std::strlen(path) > 259) return Fail(ERROR_FILENAME_EXCED_RANGE, DWORD(0));
  char full[300];
  int32_t n = FullWindowsPath(path, full, sizeof full);
  if (n < 0) return Fail(n == kErrNoSuchVolume ? DWORD(ERROR_INVALID_DRIVE) : DWORD(ERROR_INVALID_NAME), DWORD(0));
  std::string s = full;
  char last = path[std::strlen(path) - 1];
  // A trailing backslash stays, and then there is no name part.
  if ((last == '\\' || last == '/') && s.size() > 3) s += '\\';
  if (s.size() > 259) return Fail(ERROR_FILENAME_EXCED_RANGE, DWORD(0));
  DWORD r = CopyWithSize(s, buffer, size);
  if (r < s.size() + 1 && filePart && s.back() != '\\') *filePart = buffer + s.rfind('\\') + 1;
  return r;
}

WIN32_API DWORD GetShortPathNameA(LPCSTR path, LPSTR buffer, DWORD size) {
  // Every name is its own short name here; the path must exist, as on Windows.
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 0;
  return CopyWithSize(path, buffer, size);
}

WIN32_API DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char cur[300];
  if (CurrentWindowsFolder(cur, sizeof cur) < 0) return Fail(ERROR_PATH_NOT_FOUND, DWORD(0));
  return CopyWithSize(cur, buffer, size);
}

WIN32_API BOOL SetCurrentDirectoryA(LPCSTR path) {
  Resolved r;
  DWORD err = ResolvePath(path, r);
  if (err) return Fail(err, 0);
  LayerError e = SetCurrentWindowsFolder(r.full.c_str());
  if (e == kErrNotFound) return Fail(ERROR_FILE_NOT_FOUND, 0);
  if (e) return Fail(ERROR_DIRECTORY, 0);
  return 1;
}

WIN32_API UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return UINT(CopyWithSize("C:\\WINDOWS", buffer, size));
}

WIN32_API DWORD GetLogicalDrives(void) { return MappedDriveBits(); }

WIN32_API UINT GetDriveTypeA(LPCSTR root) {
  char letter = LetterOfRoot(root);
  if (!letter) return DRIVE_NO_ROOT_DIR;
  int16_t type = DriveTypeOfLetter(letter);
  return type ? UINT(type) : DRIVE_NO_ROOT_DIR;
}

WIN32_API BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                                 DWORD* freeClusters, DWORD* totalClusters) {
  char letter = LetterOfRoot(root);
  if (!letter || !DriveTypeOfLetter(letter)) return Fail(ERROR_INVALID_DRIVE, 0);
  char rootPath[4] = {letter, ':', '\\', 0};
  char linuxPath[4096];
  if (LinuxPathOfWindowsPath(rootPath, linuxPath, sizeof linuxPath, nullptr) < 0)
    return Fail(ERROR_INVALID_DRIVE, 0);
  struct statvfs sv;
  if (statvfs(linuxPath, &sv) != 0) return Fail(WindowsErrorOfErrno(errno), 0);
  uint64_t unit = sv.f_frsize ? sv.f_frsize : 512;
  DWORD spc = DWORD(std::max<uint64_t>(1, unit / 512));
  uint64_t clusterBytes = uint64_t(spc) * 512;
  // As the 32-bit call did on large disks: at most 2 GB, so the products callers form hold.
  uint64_t cap = 0x7FFFFFFFull / clusterBytes;
  uint64_t freeC = std::min<uint64_t>(uint64_t(sv.f_bavail) * unit / clusterBytes, cap);
  uint64_t totalC = std::min<uint64_t>(uint64_t(sv.f_blocks) * unit / clusterBytes, cap);
  if (sectorsPerCluster) *sectorsPerCluster = spc;
  if (bytesPerSector) *bytesPerSector = 512;
  if (freeClusters) *freeClusters = DWORD(freeC);
  if (totalClusters) *totalClusters = DWORD(totalC);
  return 1;
}

WIN32_API void SetModulePathResolver(ModulePathResolver r) { resolver() = r; }

WIN32_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  char linuxPath[4096];
  if (module == 0) {
    ssize_t n = readlink("/proc/self/exe", linuxPath, sizeof linuxPath - 1);
    if (n < 0) return Fail(WindowsErrorOfErrno(errno), DWORD(0));
    linuxPath[n] = '\0';
  } else if (!resolver() || !resolver()(module, linuxPath, sizeof linuxPath)) {
    return Fail(ERROR_MOD_NOT_FOUND, DWORD(0));
  }
  char win[300];
  if (WindowsPathOfLinuxPath(linuxPath, win, sizeof win) < 0) return Fail(ERROR_FILE_NOT_FOUND, DWORD(0));
  if (!buffer || size == 0) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD(0));
  size_t len = std::strlen(win);
  if (len + 1 > size) {
    // Cut to the buffer, terminated, answering its size: the caller can tell by the length.
    std::memcpy(buffer, win, size - 1);
    buffer[size - 1] = '\0';
    return Fail(ERROR_INSUFFICIENT_BUFFER, size);
  }
  std::memcpy(buffer, win, len + 1);
  return DWORD(len);
}

}  // extern "C"
