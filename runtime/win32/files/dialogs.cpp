// GetOpenFileNameA and GetSaveFileNameA, answered from the file-dialog reply queue.
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/files.h"
#include "host/win32/dialogs.h"
#include "runtime/win32/files/internal.h"

namespace {

// Turns a Windows file-dialog call into a request record, has AnswerFileDialog answer it, and
// writes the answered paths back into the caller's structure. Opening and saving share RunDialog,
// which clears dialogError first and sets it on bad arguments or a short buffer. A return of 0
// with dialogError still 0 means no usable answer, which Windows programs read as a cancel. The
// error is kept per thread, so it must be asked for on the thread that ran the dialog.
thread_local DWORD dialogError = 0;

// The capacity must be at least 1, since capacity - 1 would wrap at 0; longer text is cut and
// still ends in NUL.
void CopyC(char* out, size_t capacity, const char* s) {
  if (!s) s = "";
  size_t n = std::strlen(s);
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(out, s, n);
  out[n] = '\0';
}

// A filter's pairs, NULs shown as '|', for the record.
std::string FilterText(const char* filter) {
  std::string out;
  if (!filter) return out;
  const char* p = filter;
  while (*p && out.size() < 250) {
    size_t n = std::strlen(p);
    out.append(p, n);
    out += '|';
    p += n + 1;
  }
  return out;
}

BOOL RunDialog(OPENFILENAMEA* ofn, bool save) {
  dialogError = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile < 2) {
    dialogError = 0xFFFF;  // CDERR_DIALOGFAILURE
    return 0;
  }
  FileDialogRequest r;
  std::memset(&r, 0, sizeof r);
  bool multi = ofn->Flags & OFN_ALLOWMULTISELECT;
  r.kind = save ? kDialogSaveFile : multi ? kDialogOpenFiles : kDialogOpenFile;
  CopyC(r.prompt, sizeof r.prompt, ofn->lpstrTitle);
  if (save) CopyC(r.defaultName, sizeof r.defaultName, ofn->lpstrFile);
  CopyC(r.filter, sizeof r.filter, FilterText(ofn->lpstrFilter).c_str());
  r.typeCount = -1;
  uintptr_t t = reinterpret_cast<uintptr_t>(ofn->lpTemplateName);
  if ((ofn->Flags & OFN_ENABLETEMPLATE) && t && t < 0x10000) r.templateId = int16_t(t);
  r.flags = ofn->Flags;
  std::vector<char> paths(16384);
  int32_t count = AnswerFileDialog(&r, paths.data(), int32_t(paths.size()));
  if (count <= 0) return 0;
  // Each path made full, as Windows hands it back.
  std::vector<std::string> full;
  for (const char* p = paths.data(); *p && int32_t(full.size()) < count; p += std::strlen(p) + 1) {
    char f[300];
    if (FullWindowsPath(p, f, sizeof f) < 0) return 0;
    std::string s = f;
    size_t len = std::strlen(p);
    if ((p[len - 1] == '\\' || p[len - 1] == '/') && s.size() > 3) s += '\\';
    full.push_back(s);
  }
  if (full.empty()) return 0;
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !save) {
    for (const std::string& f : full)
      if (GetFileAttributesA(f.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  }
  std::string out;
  std::string first = full[0];
  size_t nameAt = first.rfind('\\') + 1;
  if (multi && full.size() > 1) {
    // Several files go back as the folder, a NUL, then the names. For C:\dir\a.txt nameAt is 7, so
    // the folder takes 6 characters and the names start at 7; for C:\a.txt the root keeps its
    // backslash and they start at 4.
    out = first.substr(0, nameAt == 3 ? 3 : nameAt - 1);
    out += '\0';
    for (const std::string& f : full) {
      out += f.substr(f.rfind('\\') + 1);
      out += '\0';
    }
  } else {
    out = first;
    out += '\0';
  }
  out += '\0';
  // The size counts the closing NULs. A need of 300 goes back as the bytes 0x2C and 0x01, for
  // which the check on nMaxFile above keeps room.
  if (out.size() > ofn->nMaxFile) {
    dialogError = FNERR_BUFFERTOOSMALL;
    size_t need = out.size();
    ofn->lpstrFile[0] = char(need & 0xFF);
    ofn->lpstrFile[1] = char((need >> 8) & 0xFF);
    return 0;
  }
  std::memcpy(ofn->lpstrFile, out.data(), out.size());
  ofn->nFileOffset = WORD(multi && full.size() > 1 ? (nameAt == 3 ? 4 : nameAt) : nameAt);
  std::string name = first.substr(nameAt);
  size_t dot = name.rfind('.');
  ofn->nFileExtension = WORD(dot == std::string::npos ? 0 : nameAt + dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) CopyC(ofn->lpstrFileTitle, ofn->nMaxFileTitle, name.c_str());
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentWindowsFolder(first.substr(0, nameAt).c_str());
  return 1;
}

}  // namespace

extern "C" {

WIN32_API BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunDialog(ofn, false); }
WIN32_API BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunDialog(ofn, true); }
WIN32_API DWORD CommDlgExtendedError(void) { return dialogError; }

}  // extern "C"
