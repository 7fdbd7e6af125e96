// The file dialogs' fallback for the ostra program: the question asked on the terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/mantlet/filedialogs.h"
#include "runtime/mantlet/files/internal.h"

namespace {

// Asks for one or more Windows paths on the terminal and packs the answers into the caller's
// buffer as consecutive NUL-terminated Windows-1252 strings, returning their count. An empty line
// or end of input stops the asking, so 0 means cancelled.
const char* KindName(int16_t kind) {
  switch (kind) {
    case kDialogOpenFile: return "Open a file";
    case kDialogSaveFile: return "Save as";
    case kDialogFolder: return "Choose a folder";
    case kDialogVolume: return "Choose a drive";
    case kDialogOpenFiles: return "Open files (one per line, an empty line ends)";
    default: return "Choose a file";
  }
}

// A last line without a newline still counts; false means the input ended with nothing read.
bool ReadLine(FILE* in, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line += char(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return c != EOF || !line.empty();
}

}  // namespace

extern "C" {

MANTLET_API int32_t AskFileDialogOnTerminal(const FileDialogRequest* request, char* out,
                                            int32_t capacity) {
  if (!request || !out || capacity < 2) return 0;
  // Using the terminal directly keeps the question visible when the standard streams are
  // redirected.
  FILE* tty = std::fopen("/dev/tty", "r+");
  FILE* in = tty ? tty : stdin;
  FILE* err = tty ? tty : stderr;
  using mantlet::files::Utf8FromWindows;
  using mantlet::files::WindowsFromUtf8;
  std::fprintf(err, "%s", KindName(request->kind));
  if (request->prompt[0]) std::fprintf(err, " - %s", Utf8FromWindows(request->prompt).c_str());
  if (request->defaultName[0]) std::fprintf(err, " [%s]", Utf8FromWindows(request->defaultName).c_str());
  std::fprintf(err, " (Windows path, empty to cancel): ");
  // The same stream may be read next, and C requires a flush between writing and reading.
  std::fflush(err);
  int32_t used = 0, count = 0;
  std::string line;
  while (ReadLine(in, line) && !line.empty()) {
    std::string path = WindowsFromUtf8(line);
    // The 2 covers this path's NUL and the closing one: "C:\a" needs 6 bytes.
    if (used + int32_t(path.size()) + 2 > capacity) break;
    std::memcpy(out + used, path.c_str(), path.size() + 1);
    used += int32_t(path.size()) + 1;
    ++count;
    if (request->kind != kDialogOpenFiles) break;
  }
  out[used] = '\0';
  if (tty) std::fclose(tty);
  return count;
}

}  // extern "C"
