// The process list: a snapshot of /proc, walked through the toolhelp calls, and the one module
// whose procedures name them.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/files.h"
#include "host/win32/processes.h"

namespace {

// Lists the running processes from /proc once, then hands them out one per call through a handle.
// CreateToolhelp32Snapshot fills a Snapshot and registers it with CloseSnapshot as its cleanup;
// Process32First rewinds the snapshot's position and Process32Next goes on from it, both through
// FillProcess. Processes that start or end later do not change a list already taken.
// GetModuleHandleA and GetProcAddress give callers the same functions by name.
constexpr uint32_t kSnapshotHandle = 0x50524F43;  // handle kind of this area
// Only a token for GetProcAddress to compare; it is not the address of a loaded module.
constexpr HMODULE kKernelModule = 0x4B33;

struct ProcessInfo {
  DWORD id;
  DWORD parent;
  DWORD threads;
  std::string exe;
};

// `next` indexes the entry to hand out next and equals the list's size once the walk is done. It
// belongs to the snapshot, so all walks over one handle share it.
struct Snapshot {
  std::vector<ProcessInfo> processes;
  size_t next = 0;
};

// Picks the process directories out of /proc: "1234" passes, while "self", "12a" and the empty
// string do not.
bool AllDigits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Parent and thread count from /proc/<pid>/stat; the name in parentheses may hold anything, so
// the fields are read after its last ')'.
bool ReadStat(const std::string& dir, ProcessInfo& p, std::string& name) {
  FILE* f = std::fopen((dir + "/stat").c_str(), "r");
  if (!f) return false;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  char* open = std::strchr(buf, '(');
  char* close = std::strrchr(buf, ')');
  // For "7 (a) b) S 1" the first '(' and the last ')' enclose the name "a) b", and parsing goes on
  // at " S 1".
  if (!open || !close || close < open) return false;
  name.assign(open + 1, size_t(close - open - 1));
  // After ") ": state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime
  // stime cutime cstime priority nice num_threads
  char state;
  long ppid = 0, threads = 0;
  // Holds the 15 fields from pgrp to nice, read only to reach num_threads.
  long skip[15];
  int got = std::sscanf(close + 1, " %c %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld",
                        &state, &ppid, &skip[0], &skip[1], &skip[2], &skip[3], &skip[4], &skip[5],
                        &skip[6], &skip[7], &skip[8], &skip[9], &skip[10], &skip[11], &skip[12],
                        &skip[13], &skip[14], &threads);
  // State and parent are required. Only a count of 18 means that the thread count was read too; a
  // shorter line is taken as one thread.
  if (got < 2) return false;
  p.parent = DWORD(ppid);
  p.threads = got == 18 ? DWORD(threads) : 1;
  return true;
}

// Does not return null: when /proc cannot be opened the list is empty, and the first walk call
// reports ERROR_NO_MORE_FILES. The caller owns the result.
Snapshot* TakeProcessList() {
  auto* s = new Snapshot;
  DIR* proc = opendir("/proc");
  if (!proc) return s;
  while (dirent* e = readdir(proc)) {
    if (!AllDigits(e->d_name)) continue;
    std::string dir = std::string("/proc/") + e->d_name;
    ProcessInfo p{DWORD(std::strtoul(e->d_name, nullptr, 10)), 0, 0, {}};
    std::string name;
    if (!ReadStat(dir, p, name)) continue;  // it ended meanwhile
    char target[4096];
    // readlink writes no NUL, so one byte is held back for it. It returns -1 when the link cannot
    // be read, and the name from ReadStat is then used.
    ssize_t n = readlink((dir + "/exe").c_str(), target, sizeof target - 1);
    char win[300];
    if (n > 0) {
      target[n] = '\0';
      if (WindowsPathOfLinuxPath(target, win, sizeof win) >= 0) p.exe = win;
    }
    // A hidden or unnamed executable gives its name only, as Windows does for such processes.
    if (p.exe.empty()) p.exe = name;
    s->processes.push_back(std::move(p));
  }
  closedir(proc);
  return s;
}

void CloseSnapshot(void* object) { delete static_cast<Snapshot*>(object); }

// Returns 0 both for a failure and at the end of the list; the last error tells ERROR_BAD_LENGTH
// from ERROR_NO_MORE_FILES. The caller must set dwSize before the call.
BOOL FillProcess(HANDLE snapshot, PROCESSENTRY32* entry, bool first) {
  auto* s = static_cast<Snapshot*>(Win32HandleObject(snapshot, kSnapshotHandle));
  if (!s) return 0;
  if (!entry || entry->dwSize < sizeof(PROCESSENTRY32)) {
    SetLastError(ERROR_BAD_LENGTH);
    return 0;
  }
  if (first) s->next = 0;
  if (s->next >= s->processes.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return 0;
  }
  // The position moves only after the checks have passed, so a call refused for its dwSize skips
  // no process.
  const ProcessInfo& p = s->processes[s->next++];
  // Saved across the memset, so that a caller can pass the same entry to the next call, which
  // tests dwSize again.
  DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof(PROCESSENTRY32));
  entry->dwSize = size;
  entry->th32ProcessID = p.id;
  entry->cntThreads = p.threads;
  entry->th32ParentProcessID = p.parent;
  entry->pcPriClassBase = 8;
  // A path too long for the field loses its end, and the NUL still fits.
  size_t n = std::min(p.exe.size(), sizeof entry->szExeFile - 1);
  std::memcpy(entry->szExeFile, p.exe.data(), n);
  entry->szExeFile[n] = '\0';
  return 1;
}

// Modules and threads are not listed: the walks end at once.
BOOL NoMoreEntries(HANDLE snapshot) {
  if (!Win32HandleObject(snapshot, kSnapshotHandle)) return 0;
  SetLastError(ERROR_NO_MORE_FILES);
  return 0;
}

}  // namespace

extern "C" {

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD process) {
  (void)process;
  // Without TH32CS_SNAPPROCESS the snapshot is empty but its handle is valid, so the module and
  // thread walks still end normally.
  Snapshot* s = (flags & TH32CS_SNAPPROCESS) ? TakeProcessList() : new Snapshot;
  HANDLE h = RegisterWin32Handle(kSnapshotHandle, s, CloseSnapshot);
  if (!h) {
    // No handle took ownership, so the snapshot is freed here. Failure is INVALID_HANDLE_VALUE,
    // not 0.
    delete s;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry) { return FillProcess(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) { return FillProcess(snapshot, entry, false); }
BOOL Module32First(HANDLE snapshot, MODULEENTRY32*) { return NoMoreEntries(snapshot); }
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32*) { return NoMoreEntries(snapshot); }
BOOL Thread32First(HANDLE snapshot, THREADENTRY32*) { return NoMoreEntries(snapshot); }
BOOL Thread32Next(HANDLE snapshot, THREADENTRY32*) { return NoMoreEntries(snapshot); }

HMODULE GetModuleHandleA(LPCSTR name) {
  // Case does not matter but the extension does: "kernel32.dll" matches and "kernel32" does not.
  if (name && strcasecmp(name, "KERNEL32.DLL") == 0) return kKernelModule;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return 0;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  struct Entry {
    const char* name;
    FARPROC proc;
  };
  // The casts drop the signatures, so a caller must cast each pointer back to the function's real
  // type before calling it. Unlike the module name, these names match by exact case.
  static const Entry kProcs[] = {
      {"CreateToolhelp32Snapshot", reinterpret_cast<FARPROC>(&CreateToolhelp32Snapshot)},
      {"Process32First", reinterpret_cast<FARPROC>(&Process32First)},
      {"Process32Next", reinterpret_cast<FARPROC>(&Process32Next)},
      {"Module32First", reinterpret_cast<FARPROC>(&Module32First)},
      {"Module32Next", reinterpret_cast<FARPROC>(&Module32Next)},
      {"Thread32First", reinterpret_cast<FARPROC>(&Thread32First)},
      {"Thread32Next", reinterpret_cast<FARPROC>(&Thread32Next)},
  };
  if (module == kKernelModule && name)
    for (const Entry& e : kProcs)
      if (std::strcmp(e.name, name) == 0) return e.proc;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

DWORD GetCurrentProcessId(void) { return DWORD(getpid()); }

}  // extern "C"
