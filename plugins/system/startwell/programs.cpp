// Opening and printing through the shell, and the windows of running programs.
#include <cstring>

#include "host/mantlet/memory.h"
#include "host/win32/files.h"
#include "host/win32/process_windows.h"
#include "plugins/system/startwell/commands.h"
#include "well/host_records.h"

namespace startwell {

namespace {

// Starts programs through the shell and finds, ends or raises running ones by their path.
// PathFromText turns host texts into bounded paths, ProgramPath falls back to the program that
// opens the document, and FindProgramWindow goes from that path to a process and on to its window.
// FindProgramWindow rewrites the path it is given to short form, so callers pass a buffer of their
// own. The process-list functions, bound once, are the only state kept between calls.
typedef HANDLE (*SnapshotProc)(DWORD, DWORD);
typedef BOOL (*ProcessProc)(HANDLE, PROCESSENTRY32*);

// The process-list functions, bound on first use; usable only when all seven were found.
struct ProcessList {
  bool bound = false;
  bool usable = false;
  SnapshotProc snapshot = nullptr;
  ProcessProc first = nullptr;
  ProcessProc next = nullptr;
};

ProcessList& BoundProcessList() {
  static ProcessList list;
  if (list.bound) return list;
  // Set before the search, so a failed binding isn't tried again; callers must test usable, as the
  // pointers stay null then.
  list.bound = true;
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  static const char* const kNames[7] = {"CreateToolhelp32Snapshot", "Process32First",
                                        "Process32Next", "Module32First", "Module32Next",
                                        "Thread32First", "Thread32Next"};
  FARPROC procs[7] = {};
  bool all = kernel != 0;
  for (int i = 0; all && i < 7; ++i) all = (procs[i] = GetProcAddress(kernel, kNames[i])) != nullptr;
  if (!all) return list;
  list.snapshot = reinterpret_cast<SnapshotProc>(procs[0]);
  list.first = reinterpret_cast<ProcessProc>(procs[1]);
  list.next = reinterpret_cast<ProcessProc>(procs[2]);
  list.usable = true;
  return list;
}

// The short form in place; a path without one (it does not exist) stays as it is.
void ToShortPath(char path[kPathCapacity]) {
  char shortPath[kPathCapacity];
  DWORD n = GetShortPathNameA(path, shortPath, kPathCapacity);
  // On success n leaves out the terminator, hence n + 1; a buffer too small is answered with the
  // size needed, which the upper bound turns away.
  if (n > 0 && n < DWORD(kPathCapacity)) std::memcpy(path, shortPath, n + 1);
}

// The first visible top-level window of the program at `path`; 0 when none.
HWND FindProgramWindow(char path[kPathCapacity]) {
  ProcessList& list = BoundProcessList();
  if (!list.usable || !path[0]) return 0;
  // Both paths go to short form because the comparison below is exact: a long and a short spelling
  // of one file would not match.
  ToShortPath(path);
  HANDLE snapshot = list.snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE || snapshot == 0) return 0;
  DWORD process = 0;
  bool found = false;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = list.first(snapshot, &entry); more && !found; more = list.next(snapshot, &entry)) {
    char exe[kPathCapacity];
    std::memcpy(exe, entry.szExeFile, sizeof exe);
    exe[kPathCapacity - 1] = '\0';
    ToShortPath(exe);
    if (std::strcmp(exe, path) == 0) {
      // Copied out at once: the loop's step fetches the next entry over this one before found ends
      // it.
      process = entry.th32ProcessID;
      found = true;
    }
  }
  CloseHandle(snapshot);
  if (!found) return 0;
  for (HWND w = GetTopWindow(GetDesktopWindow()); IsWindow(w); w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == process && IsWindowVisible(w)) return w;
  }
  return 0;
}

int16_t RunShellVerb(const char* verb, const char* file, const char* parameters) {
  if (!file[0] && !parameters[0]) return kErrParam;
  // A document without a program becomes the file itself, so the shell uses the program that goes
  // with it.
  if (!file[0]) {
    file = parameters;
    parameters = "";
  }
  HWND owner = well::NativeWindowFromHostWindow(nullptr);
  HINSTANCE r = ShellExecuteA(owner, verb, file, parameters[0] ? parameters : nullptr, nullptr,
                              SW_SHOWNORMAL);
  return r <= 32 ? int16_t(GetLastError()) : int16_t(0);
}

// The program's path, or the one that opens the document (in the current folder): false when
// either text is too long.
bool ProgramPath(const TextValue* program, const TextValue* document, char path[kPathCapacity]) {
  char doc[kPathCapacity];
  if (PathFromText(program, path) < 0 || PathFromText(document, doc) < 0) return false;
  if (!path[0] && doc[0]) {
    char folder[kPathCapacity];
    DWORD n = GetCurrentDirectoryA(kPathCapacity, folder);
    // Results up to 32 mean no program was found. The path is then empty and the caller still gets
    // true; FindProgramWindow answers 0 for an empty path.
    if (FindExecutableA(doc, n > 0 && n < DWORD(kPathCapacity) ? folder : nullptr, path) <= 32)
      path[0] = '\0';
  }
  return true;
}

}  // namespace

int32_t PathFromText(const TextValue* text, char out[kPathCapacity]) {
  out[0] = '\0';
  if (!text || text->length <= 0 || !text->handle) return 0;
  int32_t size = GetRelocatableBlockSize(text->handle);
  int32_t n = text->length < size ? text->length : size;
  if (n <= 0) return 0;
  // The longest path is 259 characters, leaving a byte for the terminator. At 260 the answer is -1
  // and out stays empty.
  if (n >= kPathCapacity) return -1;
  std::memcpy(out, BlockData(text->handle), size_t(n));
  out[n] = '\0';
  return n;
}

int16_t OpenCommand(int32_t selector, const TextValue* program, const TextValue* document) {
  char file[kPathCapacity], parameters[kPathCapacity] = "";
  if (PathFromText(program, file) < 0) return kErrParam;
  if (document && PathFromText(document, parameters) < 0) return kErrParam;
  switch (selector) {
    case 3: return file[0] ? RunShellVerb("open", file, "") : int16_t(kErrParam);
    case 4: return RunShellVerb("open", file, parameters);
    default: return parameters[0] ? RunShellVerb("print", file, parameters) : int16_t(kErrParam);
  }
}

int16_t QuitProgram(const TextValue* program, const TextValue* document) {
  char path[kPathCapacity], doc[kPathCapacity];
  if (PathFromText(program, path) < 0 || PathFromText(document, doc) < 0) return kErrParam;
  if (!path[0] && !doc[0]) return kErrParam;
  if (!ProgramPath(program, document, path)) return kErrParam;
  HWND window = FindProgramWindow(path);
  if (!window) return kErrParam;
  SetForegroundWindow(window);
  bool posted = false;
  DWORD error = 0;
  // Cleared so that an error read after a refusal isn't left over from an earlier call.
  SetLastError(0);
  if (SendMessageA(window, WM_QUERYENDSESSION, 1, 1) != 0) {
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    posted = PostThreadMessageA(thread, WM_QUIT, 0, 0) != 0;
  }
  // A program that refused to end answers an error of its own, never success.
  if (!posted) error = GetLastError() ? GetLastError() : DWORD(ERROR_CANCELLED);
  // The error is copied out before this, as the calls made here may replace it; whether the host
  // comes forward doesn't affect the status.
  BringHostToFront();
  return posted ? int16_t(0) : int16_t(error);
}

bool ProgramIsRunning(const TextValue* program, const TextValue* document) {
  char path[kPathCapacity];
  if (!ProgramPath(program, document, path)) return false;
  // A program without a visible window counts as not running.
  return FindProgramWindow(path) != 0;
}

bool HostIsFrontmost() {
  HWND front = GetForegroundWindow();
  DWORD owner = 0;
  GetWindowThreadProcessId(front, &owner);
  // Compares processes, so a window of the host other than its main one counts too.
  return front != 0 && owner == GetCurrentProcessId();
}

int16_t BringHostToFront() {
  char path[kPathCapacity];
  DWORD n = GetModuleFileNameA(0, path, kPathCapacity);
  if (n == 0 || n >= DWORD(kPathCapacity)) return kErrParam;
  HWND window = FindProgramWindow(path);
  if (!window) return kErrParam;
  return SetForegroundWindow(window) ? int16_t(0) : int16_t(GetLastError());
}

}  // namespace startwell
