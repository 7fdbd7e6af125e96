// Starting a program from a command line, as WinExec does: the line is split into arguments the
// way Windows programs split theirs, and the program starts with that argument vector, never
// through a shell, so nothing in the line is read as shell syntax. A program named by a path
// (a Windows path: a drive, '\' or '/') is found through the drive table; a bare name through
// the PATH, as Windows searches its own. The window-show flag has no meaning here.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "host/mantlet/files.h"
#include "host/mantlet/text.h"
#include "plugins/relayon/relayon.h"

extern char** environ;

namespace relayon {

namespace {

// WinExec's answers: above 31 is success.
constexpr uint32_t kStarted = 33;
constexpr uint32_t kOutOfMemory = 0;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;

std::vector<pid_t>& startedPrograms() {
  static std::vector<pid_t> pids;
  return pids;
}

// Children that have ended are reaped at each start, so none is left a zombie for long.
void ReapEnded() {
  auto& pids = startedPrograms();
  std::erase_if(pids, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

bool SplitCommandLine(const std::string& line, std::vector<std::string>* arguments) {
  arguments->clear();
  size_t i = 0, n = line.size();
  while (true) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        // Backslashes are literal unless they stand before a double quote.
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg.push_back(line[i++]);
    }
    arguments->push_back(arg);
  }
  return !arguments->empty();
}

uint32_t StartProgram(const uint8_t* commandLine, int16_t hide) {
  (void)hide;
  ReapEnded();
  std::string line = WindowsTextToUtf8String(NativeFromPascal(commandLine));
  std::vector<std::string> args;
  if (!SplitCommandLine(line, &args) || args[0].empty()) return kFileNotFound;
  std::string program = args[0];
  bool byPath = program.find_first_of("\\/:") != std::string::npos;
  if (byPath) {
    char linuxPath[1024];
    int32_t r = LinuxPathOfWindowsPath(program.c_str(), linuxPath, sizeof linuxPath, nullptr);
    if (r < 0) return kPathNotFound;
    struct stat st;
    if (stat(linuxPath, &st) != 0 || !S_ISREG(st.st_mode) || access(linuxPath, X_OK) != 0)
      return kFileNotFound;
    program = linuxPath;
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv[0] = program.data();
  argv.push_back(nullptr);
  pid_t pid;
  int rc = byPath ? posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                  : posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc == ENOMEM) return kOutOfMemory;
  if (rc != 0) return kFileNotFound;
  startedPrograms().push_back(pid);
  return kStarted;
}

int32_t WaitForRelayonPrograms() {
  int32_t n = 0;
  for (pid_t pid : startedPrograms())
    if (waitpid(pid, nullptr, 0) == pid) ++n;
  startedPrograms().clear();
  return n;
}

}  // namespace relayon
