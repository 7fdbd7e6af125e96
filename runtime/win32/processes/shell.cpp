// The shell's open and print: programs start through posix_spawn with an argument vector (no
// shell ever parses a path or a parameter), documents through the association table.
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/mantlet/files.h"
#include "host/win32/processes.h"
#include "runtime/win32/processes/internal.h"

extern char** environ;

namespace {

using win32::processes::Record;

struct Shell {
  std::mutex lock;
  std::map<std::string, std::string> associations;  // lower-case extension -> Windows path
  std::vector<pid_t> started;
};

Shell& shell() {
  static Shell s;
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The full Windows path of `file` (relative to `folder` when given) and its Linux path; false
// when it cannot be named or does not exist.
bool Locate(LPCSTR file, LPCSTR folder, std::string& windows, std::string& linuxPath) {
  if (!file || !*file) return false;
  std::string path = file;
  bool absolute = path.size() > 1 && (path[1] == ':' || path[0] == '\\' || path[0] == '/');
  if (!absolute && folder && *folder) {
    path = folder;
    if (path.back() != '\\') path += '\\';
    path += file;
  }
  char full[300], native[4096];
  if (FullWindowsPath(path.c_str(), full, sizeof full) < 0) return false;
  if (LinuxPathOfWindowsPath(full, native, sizeof native, nullptr) < 0) return false;
  struct stat st;
  if (stat(native, &st) != 0) return false;
  windows = full;
  linuxPath = native;
  return true;
}

bool IsProgram(const std::string& linuxPath) {
  struct stat st;
  return stat(linuxPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(linuxPath.c_str(), X_OK) == 0;
}

std::string ExtensionOf(const std::string& windowsPath) {
  size_t slash = windowsPath.find_last_of('\\');
  size_t dot = windowsPath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(windowsPath.substr(dot));
}

// The program for a located file: itself when it is one, else its extension's; "" for none.
std::string ProgramFor(const std::string& windows, const std::string& linuxPath) {
  if (IsProgram(linuxPath)) return windows;
  Shell& s = shell();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.associations.find(ExtensionOf(windows));
  return it == s.associations.end() ? "" : it->second;
}

// Starts the program with its arguments as given; the process id, or 0 with the Windows error.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, DWORD* error) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    *error = rc == ENOENT ? ERROR_FILE_NOT_FOUND : rc == EACCES ? ERROR_ACCESS_DENIED
                                                                : ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  Shell& s = shell();
  std::lock_guard<std::mutex> g(s.lock);
  s.started.push_back(pid);
  return pid;
}

// Reaps started programs that have ended, so none lingers as a zombie.
void ReapEnded() {
  Shell& s = shell();
  std::lock_guard<std::mutex> g(s.lock);
  for (size_t i = 0; i < s.started.size();) {
    if (waitpid(s.started[i], nullptr, WNOHANG) != 0) s.started.erase(s.started.begin() + long(i));
    else ++i;
  }
}

HINSTANCE ShellFail(uint32_t code, DWORD error) {
  SetLastError(error);
  return code;
}

HINSTANCE Open(LPCSTR file, LPCSTR parameters, LPCSTR folder) {
  std::string windows, native;
  if (!Locate(file, folder, windows, native)) return ShellFail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  std::string programWin = ProgramFor(windows, native);
  if (programWin.empty()) return ShellFail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  std::vector<std::string> args;
  if (programWin != windows) {
    args.push_back(native);  // a document: the associated program opens it
  }
  if (parameters && *parameters) {
    // The parameters are one argument; a file they name reaches the program by its Linux path.
    std::string pw, pn;
    args.push_back(Locate(parameters, folder, pw, pn) ? pn : std::string(parameters));
  }
  char programNative[4096];
  if (LinuxPathOfWindowsPath(programWin.c_str(), programNative, sizeof programNative, nullptr) < 0)
    return ShellFail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  DWORD error = 0;
  pid_t pid = Spawn(programNative, args, &error);
  Record("open", windows, parameters ? parameters : "", 0, uint32_t(pid));
  if (!pid) return ShellFail(error == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF, error);
  return kShellSuccess;
}

}  // namespace

extern "C" {

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                        int32_t show) {
  (void)owner;
  (void)show;
  ReapEnded();
  if (!verb || strcasecmp(verb, "open") == 0) return Open(file, parameters, folder);
  if (strcasecmp(verb, "print") == 0) {
    // No printer: a machine without one has no print command for any file.
    Record("print", file ? file : "", parameters ? parameters : "", 0, 0);
    std::string windows, native;
    if (!Locate(file, folder, windows, native)) return ShellFail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    return ShellFail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  }
  return ShellFail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
}

HINSTANCE FindExecutableA(LPCSTR file, LPCSTR folder, LPSTR result) {
  if (result) result[0] = '\0';
  std::string windows, native;
  if (!Locate(file, folder, windows, native)) return ShellFail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  std::string program = ProgramFor(windows, native);
  if (program.empty()) return ShellFail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  if (result) {
    size_t n = std::min(program.size(), size_t(259));
    std::memcpy(result, program.data(), n);
    result[n] = '\0';
  }
  return kShellSuccess;
}

void SetShellAssociation(LPCSTR extension, LPCSTR program) {
  if (!extension) return;
  Shell& s = shell();
  std::lock_guard<std::mutex> g(s.lock);
  if (program) s.associations[Lower(extension)] = program;
  else s.associations.erase(Lower(extension));
}

int32_t WaitForStartedPrograms(void) {
  std::vector<pid_t> started;
  {
    Shell& s = shell();
    std::lock_guard<std::mutex> g(s.lock);
    started.swap(s.started);
  }
  int32_t reaped = 0;
  for (pid_t pid : started)
    if (waitpid(pid, nullptr, 0) == pid) ++reaped;
  return reaped;
}

}  // extern "C"
