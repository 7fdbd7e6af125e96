// The Windows file calls: handles, attributes, moves and copies, folder searches, full paths,
// file times, drives and module names, over the platform layer's drive table.
//
// Paths are Windows paths in Windows-1252 of at most 259 characters; longer ones are refused
// (ERROR_FILENAME_EXCED_RANGE), never cut. Sharing is checked against every open file of the
// process, the platform layer's included. Handles are numbers of the layer's handle registry,
// checked on every use (ERROR_INVALID_HANDLE).
#pragma once

#include <cstdint>

#include "host/win32/base.h"

extern "C" {

typedef char CHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef int64_t LONGLONG;

constexpr DWORD MAX_PATH = 260;

struct FILETIME {         // 100-nanosecond intervals since 1601-01-01 UTC
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;            // 1..12
  WORD wDayOfWeek;        // 0 Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct SECURITY_ATTRIBUTES {  // accepted and not used: Linux permissions come from the umask
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD DELETE = 0x00010000u;

constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD FILE_SHARE_DELETE = 4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;

// Files.
WIN32_API HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                             DWORD disposition, DWORD flags, HANDLE templateFile);
// overlapped must be null: every call is synchronous.
WIN32_API BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped);
WIN32_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written,
                         void* overlapped);
WIN32_API DWORD GetFileSize(HANDLE file, DWORD* high);
WIN32_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
WIN32_API BOOL SetEndOfFile(HANDLE file);
WIN32_API BOOL FlushFileBuffers(HANDLE file);
// Closes a handle of any kind the registry holds (files, searches, and those other areas add).
WIN32_API BOOL CloseHandle(HANDLE handle);

WIN32_API DWORD GetFileAttributesA(LPCSTR path);
WIN32_API BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
// Never replaces: an existing destination fails with ERROR_ALREADY_EXISTS; a move onto itself
// succeeds. Across devices a file is copied, then the original deleted.
WIN32_API BOOL MoveFileA(LPCSTR from, LPCSTR to);
// A failed copy leaves no partial destination.
WIN32_API BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
WIN32_API BOOL DeleteFileA(LPCSTR path);
WIN32_API BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security);
WIN32_API BOOL RemoveDirectoryA(LPCSTR path);

// Folder searches: the pattern's last name may hold * and ?, matched ignoring case ("*.*" is
// every name). Entries come sorted by name ignoring case, "." and ".." first below a root.
WIN32_API HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
WIN32_API BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
WIN32_API BOOL FindClose(HANDLE search);

WIN32_API DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
WIN32_API DWORD GetShortPathNameA(LPCSTR path, LPSTR buffer, DWORD size);
WIN32_API DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
WIN32_API BOOL SetCurrentDirectoryA(LPCSTR path);
// The Windows folder: "C:\WINDOWS" (no such folder exists unless one is made there).
WIN32_API UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// File times. Local time is the time zone's at the instant converted, so a round trip through
// the platform layer's local seconds keeps the time whatever the season.
WIN32_API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write);
WIN32_API BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access,
                           const FILETIME* write);
WIN32_API BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
WIN32_API BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
WIN32_API BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* out);
WIN32_API BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* out);

// Drives.
WIN32_API DWORD GetLogicalDrives(void);
WIN32_API UINT GetDriveTypeA(LPCSTR root);
// Sizes are held within 2 GB (the cluster counts are lowered), so products in 32 bits hold.
WIN32_API BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                                 DWORD* freeClusters, DWORD* totalClusters);

// Module 0 is the program itself; other modules are answered by the resolver the module area
// sets (none: ERROR_MOD_NOT_FOUND).
WIN32_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
typedef bool (*ModulePathResolver)(HMODULE module, char* linuxPath, DWORD capacity);
WIN32_API void SetModulePathResolver(ModulePathResolver resolver);

// The handle registry, for every area of the Windows layer: a handle names an object of a kind;
// the closer runs at CloseHandle (or the kind's own close call).
typedef void (*HandleCloser)(void* object);
WIN32_API HANDLE RegisterWin32Handle(uint32_t kind, void* object, HandleCloser closer);
// The object of a live handle of that kind; null (and ERROR_INVALID_HANDLE) otherwise.
WIN32_API void* Win32HandleObject(HANDLE handle, uint32_t kind);
// Removes the handle without running its closer; false when it is not live.
WIN32_API bool ForgetWin32Handle(HANDLE handle);

}  // extern "C"
