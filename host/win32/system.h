// System information of the Windows subset: memory, version, processor, computer name, keyboard,
// locale, the WIN.INI profile strings and the help viewer. Answers come from Linux; records keep
// the layout of the 32-bit originals (addresses and sizes as 32-bit fields).
#pragma once

#include <cstdint>

#include "host/win32/base.h"

typedef uint32_t LCID;
typedef uint32_t LCTYPE;

// GlobalMemoryStatus: 32 bytes; every amount is capped at 2 GB less one byte, as a 32-bit
// process sees it.
struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;      // percent in use
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
};
static_assert(sizeof(MEMORYSTATUS) == 32, "MEMORYSTATUS is 32 bytes");

enum : DWORD {
  VER_PLATFORM_WIN32s = 0,
  VER_PLATFORM_WIN32_WINDOWS = 1,
  VER_PLATFORM_WIN32_NT = 2,
};

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // set by the caller to 148
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes");

enum : DWORD {
  PROCESSOR_INTEL_386 = 386,
  PROCESSOR_INTEL_486 = 486,
  PROCESSOR_INTEL_PENTIUM = 586,
  PROCESSOR_MIPS_R4000 = 4000,
  PROCESSOR_ALPHA_21064 = 21064,
};
enum : WORD { PROCESSOR_ARCHITECTURE_INTEL = 0, PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF };

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  DWORD lpMinimumApplicationAddress;  // 32-bit addresses of the original layout
  DWORD lpMaximumApplicationAddress;
  DWORD dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
static_assert(sizeof(SYSTEM_INFO) == 36, "SYSTEM_INFO is 36 bytes");

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// Locales: only the C locale's own, which reads as English (United States).
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_ENGLISH_US = 0x0409;
enum : LCTYPE {
  LOCALE_SABBREVLANGNAME = 0x0003,
  LOCALE_SCOUNTRY = 0x0006,
  LOCALE_SABBREVCTRYNAME = 0x0007,
  LOCALE_IDEFAULTCOUNTRY = 0x000A,
  LOCALE_SENGLANGUAGE = 0x1001,
  LOCALE_SENGCOUNTRY = 0x1002,
  LOCALE_NOUSEROVERRIDE = 0x80000000u,
};

// WinHelp commands.
enum : UINT {
  HELP_CONTEXT = 0x0001,
  HELP_QUIT = 0x0002,
  HELP_INDEX = 0x0003,
  HELP_HELPONHELP = 0x0004,
  HELP_KEY = 0x0101,
  HELP_COMMAND = 0x0102,
  HELP_PARTIALKEY = 0x0105,
};

enum : DWORD { ERROR_BUFFER_OVERFLOW = 111 };

extern "C" {

WIN32_API void GlobalMemoryStatus(MEMORYSTATUS* status);
// Fails with ERROR_INSUFFICIENT_BUFFER unless the size field is 148.
WIN32_API BOOL GetVersionExA(OSVERSIONINFOA* info);
WIN32_API void GetSystemInfo(SYSTEM_INFO* info);
// The host name's first label in capitals, at most 15 characters; *size in: the buffer's bytes,
// out: the characters written (or, on ERROR_BUFFER_OVERFLOW, the bytes needed).
WIN32_API BOOL GetComputerNameA(char* buffer, DWORD* size);
// The login name of the process's user; *size counts the NUL as Windows does.
WIN32_API BOOL GetUserNameA(char* buffer, DWORD* size);
// 0 type (4, the enhanced 101/102-key keyboard), 1 subtype (0), 2 function keys (12).
WIN32_API int GetKeyboardType(int typeFlag);
WIN32_API LCID GetSystemDefaultLCID(void);
WIN32_API LCID GetUserDefaultLCID(void);
// The value with its NUL; with size 0 the bytes needed. 0 and ERROR_INVALID_PARAMETER for another
// locale or an unknown kind, 0 and ERROR_INSUFFICIENT_BUFFER when the buffer is short.
WIN32_API int GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int size);

// WIN.INI, as a table of the runtime: sections and keys compare without case. A missing key gives
// the default. The value is cut to size - 1 characters; the answer is the characters copied.
WIN32_API DWORD GetProfileStringA(const char* section, const char* key, const char* fallback,
                                  char* buffer, DWORD size);
// A null value removes the key, a null key the whole section.
WIN32_API BOOL WriteProfileStringA(const char* section, const char* key, const char* value);

// There is no help viewer: every request but HELP_QUIT fails with ERROR_FILE_NOT_FOUND. Each
// request is recorded for the runtime's tests (below).
WIN32_API BOOL WinHelpA(HWND window, const char* helpFile, UINT command, uintptr_t data);

// --- the runtime's own, for tests
// Puts WIN.INI back to its defaults: [MS User Info] DefName = the user's full name from the
// password entry (the login name when that is empty); no [windows] device (no printer).
WIN32_API void ResetProfileStrings(void);

struct WinHelpRequest {
  HWND window;
  char helpFile[260];
  UINT command;
  char data[256];  // the string of HELP_KEY, HELP_PARTIALKEY and HELP_COMMAND, else empty
};
// The number of requests made since the process started; the last one in *last when non-null.
WIN32_API int32_t LastWinHelpRequest(WinHelpRequest* last);

}  // extern "C"
