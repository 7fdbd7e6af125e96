// File dialogs answered on the terminal.
#include "runtime/ostra/terminal_dialogs.h"

#include <cstring>
#include <string>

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
  fprintf(prompt, "%s\n%s ", question.c_str(),
          several ? "Paths, one a line, then an empty line (none: cancel):"
                  : "Path (an empty line cancels):");
  fflush(prompt);
  int32_t used = 0, count = 0;
  std::string line;
  while (readLine(in, line) && !line.empty()) {
    // Windows paths are Windows-1252 and at most 259 characters; a longer line cannot be one.
    std::string path = Utf8ToMacRoman(line);
    if (path.size() > 259) {
      fprintf(prompt, "That path is too long.\n");
      fflush(prompt);
      if (!several) return 0;
      continue;
    }
    ConvertTextToNativeCharset(path.data(), path.data(), int32_t(path.size()), 1);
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
