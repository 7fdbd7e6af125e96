// Folder searches: FindFirstFileA, FindNextFileA, FindClose.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/files.h"
#include "runtime/win32/files/internal.h"

namespace win32::files {
namespace {

// Answers folder searches from a list built in full when the search begins. FindFirstFileA splits
// the pattern into folder and mask, reads and sorts the folder, fills an entry for each matching
// name and hands out the first. FindNextFileA then only steps through that list, so later changes
// to the folder do not show. The Search belongs to its handle until FindClose forgets the handle
// and deletes it.
struct Search {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

void CloseSearch(void* object) { delete static_cast<Search*>(object); }

char Upper(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return char(u - 32);
  // In code page 1252 these small accented letters lie 32 above their capitals, so 0xE9 becomes
  // 0xC9. 0xF7 is the division sign and has no capital.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return char(u - 32);
  return c;
}

// Windows wildcards: * any run, ? one character, case ignored; "*.*" is every name.
bool Matches(const char* p, const char* n) {
  if (!*p) return !*n;
  if (*p == '*') {
    // Tries the rest of the pattern at every tail of the name, the empty one included. For *.txt
    // and A.TXT the first try, at A, fails and the second, at the point, matches.
    for (const char* s = n;; ++s) {
      if (Matches(p + 1, s)) return true;
      if (!*s) return false;
    }
  }
  if (!*n) return false;
  if (*p == '?' || Upper(*p) == Upper(*n)) return Matches(p + 1, n + 1);
  return false;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(Upper(a[i])), y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Linux allows names that differ only in case; comparing the raw bytes gives them a fixed order.
  return a < b;
}

void FillEntry(const std::string& linuxPath, const std::string& name, bool readOnlyDrive,
               WIN32_FIND_DATAA& d) {
  std::memset(&d, 0, sizeof d);
  struct stat st;
  // If the lookup fails, as for a link that leads nowhere, the entry keeps its name and zeros
  // elsewhere.
  if (stat(linuxPath.c_str(), &st) == 0) {
    d.dwFileAttributes = AttributesOfLinuxPath(linuxPath, readOnlyDrive, false);
    // Judged by its path, .. begins with a point and would come out hidden.
    if (name == "." || name == "..") d.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISDIR(st.st_mode)) {
      d.nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
      d.nFileSizeLow = DWORD(uint64_t(st.st_size));
    }
    d.ftLastWriteTime = FileTimeOfUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    d.ftLastAccessTime = FileTimeOfUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d.ftCreationTime = FileTimeOfUnix(CreationUnixTime(linuxPath), 0);
  }
  // The name must be shorter than MAX_PATH to fit with its NUL; FindFirstFileA drops longer ones.
  std::memcpy(d.cFileName, name.c_str(), name.size() + 1);
}

}  // namespace
}  // namespace win32::files

using namespace win32::files;

extern "C" {

WIN32_API HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  if (!pattern || !data) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::string p = pattern;
  for (char& c : p)
    if (c == '/') c = '\\';
  size_t cut = p.rfind('\\');
  std::string folder, mask;
  if (cut == std::string::npos) {
    if (p.size() >= 2 && p[1] == ':') {
      folder = p.substr(0, 2);
      mask = p.substr(2);
    } else {
      folder = ".";
      mask = p;
    }
  } else {
    folder = p.substr(0, cut + 1);
    mask = p.substr(cut + 1);
  }
  if (mask.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  // Matches would want a real point in the name, and README would be left out.
  if (mask == "*.*") mask = "*";
  Resolved r;
  DWORD err = ResolvePath(folder.c_str(), r);
  if (err) return Fail(err, INVALID_HANDLE_VALUE);
  struct stat st;
  if (stat(r.linuxPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  std::vector<std::pair<std::string, std::string>> names;  // Windows name, Linux path
  if (!r.isRoot) {
    names.emplace_back(".", r.linuxPath);
    names.emplace_back("..", r.linuxPath + "/..");
  }
  DIR* d = opendir(r.linuxPath.c_str());
  if (!d) return Fail(WindowsErrorOfErrno(errno), INVALID_HANDLE_VALUE);
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    char win[1024];
    if (WindowsNameFromUtf8(e->d_name, win, sizeof win) < 0 || std::strlen(win) >= MAX_PATH) continue;
    // A name Windows could not name again (a backslash, a wildcard, a character 1252 lacks) is
    // left out, so every listed name leads back to its own file.
    if (std::strpbrk(win, "\\/:*?\"<>|")) continue;
    std::string lp = r.linuxPath == "/" ? "/" + std::string(e->d_name) : r.linuxPath + "/" + e->d_name;
    names.emplace_back(win, lp);
  }
  closedir(d);
  // Sorting starts after the two point entries, which a root does not have, so they stay in front.
  std::sort(names.begin() + (r.isRoot ? 0 : 2), names.end(),
            [](const auto& a, const auto& b) { return LessIgnoringCase(a.first, b.first); });
  Search* s = new Search;
  for (const auto& [win, lp] : names) {
    if (!Matches(mask.c_str(), win.c_str())) continue;  // a plain name matches ignoring case too
    WIN32_FIND_DATAA entry;
    FillEntry(lp, win, r.readOnly, entry);
    s->entries.push_back(entry);
  }
  if (s->entries.empty()) {
    delete s;
    return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  }
  *data = s->entries[0];
  s->next = 1;
  SetLastError(ERROR_SUCCESS);
  return RegisterWin32Handle(kFindHandle, s, CloseSearch);
}

WIN32_API BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) {
  Search* s = static_cast<Search*>(Win32HandleObject(search, kFindHandle));
  if (!s) return 0;
  if (!data) return Fail(ERROR_INVALID_PARAMETER, 0);
  // Reaching the end is reported as a failure with ERROR_NO_MORE_FILES, and the handle stays open
  // until FindClose.
  if (s->next >= s->entries.size()) return Fail(ERROR_NO_MORE_FILES, 0);
  *data = s->entries[s->next++];
  return 1;
}

WIN32_API BOOL FindClose(HANDLE search) {
  Search* s = static_cast<Search*>(Win32HandleObject(search, kFindHandle));
  if (!s) return 0;
  ForgetWin32Handle(search);
  CloseSearch(s);
  return 1;
}

}  // extern "C"
