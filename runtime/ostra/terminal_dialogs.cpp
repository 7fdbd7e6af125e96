// File dialogs answered on the terminal.
#include "runtime/ostra/terminal_dialogs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/mantlet/files.h"
#include "host/mantlet/text.h"
#include "runtime/ostra/charset.h"

namespace ostra {

namespace {

// A NUL-terminated Windows-1252 text of a request, for the terminal.
std::string shown(const char* windows, size_t capacity) {
  std::string s(windows, strnlen(windows, capacity));
  ConvertTextToHostCharset(s.data(), s.data(), int32_t(s.size()));
  return MacRomanToUtf8(s);
}

// One line without its end; false at the end of the input with nothing read.
bool readLine(FILE* in, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += char(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// What a typed answer names on the Linux side: 0 nothing, 1 a file, 2 a folder.
int whatIs(const std::string& windowsPath) {
  char linuxPath[4096];
  if (LinuxPathOfWindowsPath(windowsPath.c_str(), linuxPath, sizeof linuxPath, nullptr) < 0) return 0;
  struct stat st;
  if (stat(linuxPath, &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 2 : 1;
}

// The folder part of a Windows path ("C:\a\b" -> "C:\a\"); empty when it has none.
std::string folderPart(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Whether the answer names what the dialog asks for, and the answer as the dialog gives it: a
// folder or volume always with its closing backslash (so a folder typed without one is that
// folder, not its parent). `why` says what is wrong otherwise.
bool acceptable(int16_t kind, std::string& path, std::string& why) {
  switch (kind) {
    case kDialogFolder:
    case kDialogVolume: {
      if (kind == kDialogVolume) {
        if (path.size() == 1) path += ":";
        if (path.size() != 2 && !(path.size() == 3 && path[2] == '\\')) {
          why = "That is not a volume (a letter and a colon, C:).";
          return false;
        }
      }
      if (path.back() != '\\') path += '\\';
      if (whatIs(path) != 2) {
        why = "There is no such folder.";
        return false;
      }
      return true;
    }
    case kDialogSaveFile: {
      std::string folder = folderPart(path);
      if (path.back() == '\\' || (!folder.empty() && whatIs(folder) != 2) || whatIs(path) == 2) {
        why = "There is no such folder to save in.";
        return false;
      }
      return true;
    }
    default:
      if (whatIs(path) != 1) {
        why = "There is no such file.";
        return false;
      }
      return true;
  }
}

// Asked again this many times before the dialog is cancelled.
constexpr int kMostRetries = 3;

const char* kindName(int16_t kind) {
  switch (kind) {
    case kDialogOpenFile: return "Open a file";
    case kDialogSaveFile: return "Save a file";
    case kDialogFolder: return "Choose a folder";
    case kDialogVolume: return "Choose a volume";
    case kDialogOpenFiles: return "Open files";
  }
  return "Choose";
}

}  // namespace

int32_t AnswerFileDialogFrom(FILE* in, FILE* prompt, const FileDialogRequest* request, char* out,
                             int32_t capacity) {
  if (!request || !out || capacity < 2) return 0;
  out[0] = out[1] = '\0';
  bool several = request->kind == kDialogOpenFiles;
  std::string question = kindName(request->kind);
  std::string p = shown(request->prompt, sizeof request->prompt);
  if (!p.empty()) question += ": " + p;
  std::string name = shown(request->defaultName, sizeof request->defaultName);
  if (!name.empty()) question += " [" + name + "]";
  const char* ask = several ? "Paths, one a line, then an empty line (none: cancel):"
                    : request->kind == kDialogFolder ? "Folder path (an empty line cancels):"
                    : request->kind == kDialogVolume ? "Volume, as C: (an empty line cancels):"
                                                     : "Path (an empty line cancels):";
  fprintf(prompt, "%s\n%s ", question.c_str(), ask);
  fflush(prompt);
  int32_t used = 0, count = 0, retries = 0;
  std::string line;
  while (readLine(in, line) && !line.empty()) {
    // Windows paths are Windows-1252 and at most 259 characters; a longer line cannot be one.
    std::string path = Utf8ToMacRoman(line);
    std::string why;
    if (path.size() > 259) {
      why = "That path is too long.";
    } else {
      ConvertTextToNativeCharset(path.data(), path.data(), int32_t(path.size()), 1);
      if (!acceptable(request->kind, path, why)) path.clear();
    }
    if (!why.empty()) {
      // Nothing is taken that is not there: ask again, a few times, then cancel.
      if (++retries > kMostRetries) {
        fprintf(prompt, "%s Cancelled.\n", why.c_str());
        fflush(prompt);
        return 0;
      }
      fprintf(prompt, "%s %s ", why.c_str(), several ? "Next path:" : ask);
      fflush(prompt);
      continue;
    }
    if (used + int32_t(path.size()) + 2 > capacity) break;
    memcpy(out + used, path.c_str(), path.size() + 1);
    used += int32_t(path.size()) + 1;
    out[used] = '\0';
    count++;
    if (!several) break;
  }
  return count;
}

int32_t AskFileDialogOnTerminal(const FileDialogRequest* request, char* out, int32_t capacity) {
  return AnswerFileDialogFrom(stdin, stderr, request, out, capacity);
}

}  // namespace ostra

namespace ostra {

int16_t AnswerAlertFrom(FILE* in, FILE* prompt, int16_t alertId, const char* message) {
  // The alert's texts come joined by returns; on the terminal they are lines.
  std::string text = message ? message : "";
  for (char& c : text)
    if (c == '\r') c = '\n';
  fprintf(prompt, "Alert %d: %s\nItem to answer (an empty line: 1): ", alertId, text.c_str());
  fflush(prompt);
  std::string line;
  for (int tries = 0; tries <= kMostRetries; ++tries) {
    if (!readLine(in, line) || line.empty()) return 1;
    char* end = nullptr;
    long n = strtol(line.c_str(), &end, 10);
    if (end && *end == '\0' && n >= 1 && n <= 255) return int16_t(n);
    fprintf(prompt, "That is not an item number. Item to answer (an empty line: 1): ");
    fflush(prompt);
  }
  return 1;
}

int16_t AskAlertOnTerminal(int16_t alertId, const char* message) {
  return AnswerAlertFrom(stdin, stderr, alertId, message);
}

}  // namespace ostra
