// The Windows calls for programs and processes: the shell's open and print, the process list
// (a snapshot of /proc), the top-level windows, the foreground, and the user's attention.
//
// The window calls are in host/win32/process_windows.h, apart, since the platform layer's window
// calls (host/mantlet/windows.h) use one of their names.
//
// Programs start through posix_spawn with an argument vector, never through a shell: the file
// and the parameters reach the program as separate arguments, unparsed. The only windows are the
// platform layer's, which are the host's own; other programs have no windows here, so a program
// found in the process list never has a window to find. Requests that reach no real device (a
// print, a flash, a beep, a message box) are recorded for tests and answered as a machine
// without that device would.
#pragma once

#include <cstdint>

#include "host/win32/base.h"
#include "host/win32/files.h"

extern "C" {

// Every call has a symbol of its own: the platform layer uses some of the same names.
#define PROCESS_ENTRY(name) __asm__("w32_" #name) WIN32_API

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void (*FARPROC)(void);

// ShellExecuteA and FindExecutableA answer a value above 32 on success, else one of these.
enum : uint32_t {
  SE_ERR_FNF = 2,
  SE_ERR_PNF = 3,
  SE_ERR_ACCESSDENIED = 5,
  SE_ERR_OOM = 8,
  SE_ERR_NOASSOC = 31,
  kShellSuccess = 42,
};
enum : DWORD {
  ERROR_BAD_LENGTH = 24,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_CANCELLED = 1223,
  ERROR_NO_ASSOCIATION = 1155,
  ERROR_INVALID_WINDOW_HANDLE = 1400,
  ERROR_INVALID_THREAD_ID = 1444,
};
enum : int32_t { SW_SHOWNORMAL = 1 };
enum : UINT {
  GW_HWNDNEXT = 2,
  WM_QUIT = 0x0012,
  WM_QUERYENDSESSION = 0x0011,
  MB_OK = 0,
  MB_ICONINFORMATION = 0x40,
  IDOK = 1,
};

// Opens (verb "open" or null) or prints ("print") a file. A program (an executable file) opened
// starts with `parameters`, when given, as its one argument; a document starts the program
// associated with its extension, the document as its argument. Paths are Windows paths; a
// parameter that names an existing file reaches the program as its Linux path. Printing has no
// printer here: SE_ERR_NOASSOC. `folder` is the working folder (null: the current one).
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file,
                                                     LPCSTR parameters, LPCSTR folder, int32_t show) PROCESS_ENTRY(ShellExecuteA);
// The program that opens `file` (relative to `folder` when not null) into result (260 bytes).
HINSTANCE FindExecutableA(LPCSTR file, LPCSTR folder, LPSTR result) PROCESS_ENTRY(FindExecutableA);

// The layer's own association table: extension (".txt", ignoring case) -> program (a Windows
// path); a null program removes the entry. Empty at the start.
WIN32_API void SetShellAssociation(LPCSTR extension, LPCSTR program);

// Recorded requests, from the oldest. kind: "open", "print", "flash", "beep", "message".
struct RecordedRequest {
  char kind[8];
  char file[260];        // open/print: the file; message: the caption
  char parameters[260];  // open/print: the parameters; message: the text
  HWND window;           // flash: the window; message: the owner
  uint32_t value;        // open: the started process id (0 when none); flash: invert; beep:
                         // the type; message: the style
};
WIN32_API int32_t RecordedRequestCount(void);
WIN32_API bool GetRecordedRequest(int32_t index, RecordedRequest* out);
WIN32_API void ClearRecordedRequests(void);
// Waits for the processes the shell started (tests); answers how many were reaped.
WIN32_API int32_t WaitForStartedPrograms(void);

// The process list.
enum : DWORD { TH32CS_SNAPPROCESS = 2, TH32CS_SNAPTHREAD = 4, TH32CS_SNAPMODULE = 8 };
#pragma pack(push, 4)
struct PROCESSENTRY32 {  // 296 bytes, the 32-bit layout
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  DWORD th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  char szExeFile[260];   // the executable's Windows path, or its name when the path is hidden
};
struct MODULEENTRY32 {   // the fields read here; a module list is never filled
  DWORD dwSize;
  DWORD th32ModuleID;
  DWORD th32ProcessID;
};
struct THREADENTRY32 {   // 28 bytes
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ThreadID;
  DWORD th32OwnerProcessID;
  LONG tpBasePri;
  LONG tpDeltaPri;
  DWORD dwFlags;
};
#pragma pack(pop)
static_assert(sizeof(PROCESSENTRY32) == 296, "PROCESSENTRY32 is 296 bytes");

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD process) PROCESS_ENTRY(CreateToolhelp32Snapshot);
BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry) PROCESS_ENTRY(Process32First);
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) PROCESS_ENTRY(Process32Next);
BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry) PROCESS_ENTRY(Module32First);
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry) PROCESS_ENTRY(Module32Next);
BOOL Thread32First(HANDLE snapshot, THREADENTRY32* entry) PROCESS_ENTRY(Thread32First);
BOOL Thread32Next(HANDLE snapshot, THREADENTRY32* entry) PROCESS_ENTRY(Thread32Next);

// "KERNEL32.DLL" (any case) is the one module; its procedures are the seven above.
HMODULE GetModuleHandleA(LPCSTR name) PROCESS_ENTRY(GetModuleHandleA);
FARPROC GetProcAddress(HMODULE module, LPCSTR name) PROCESS_ENTRY(GetProcAddress);
DWORD GetCurrentProcessId(void) PROCESS_ENTRY(GetCurrentProcessId);

}  // extern "C"
