// The drive table and the conversion of Windows paths to Linux paths and back.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/mantlet/text.h"
#include "runtime/mantlet/files/internal.h"

namespace mantlet::files {
namespace {

// Keeps the table that gives each drive letter a Linux folder and converts paths between the two
// forms. A Windows path goes through MakeFullPath, which makes it absolute and tidies it, then
// through LinuxOfFullPath, which walks down from the drive's folder name by name and ignores case
// where the exact name is missing. That search uses cached folder listings, which NoteCreated and
// NoteFolderChange keep in step with the layer's own changes. WindowsOfLinuxPath goes the other
// way and picks the closest drive. The exported functions wrap these steps and copy the results
// into the caller's buffers.
Drive* drives() {
  static Drive table[kDriveCount];
  static bool ready = false;
  // C: is mapped to the Linux root once, on the first call, so a C: unmapped later stays unmapped
  // until MapDrive maps it again.
  if (!ready) {
    ready = true;
    table[2].mapped = true;
    table[2].dir.assign(1, '/');
    table[2].type = kDriveFixed;
  }
  return table;
}

// Upper case by Windows-1252, whatever the locale. Accented letters lie 32 apart, as 0xE9 and
// 0xC9; 0xF7 is the division sign and has no pair. Three letters lie 16 apart, as 0x9A and 0x8A,
// and 0xFF pairs with 0x9F.
uint8_t UpperWindows(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return uint8_t(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return uint8_t(c - 16);
  if (c == 0xFF) return 0x9F;
  return c;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters Windows refuses in a name; refusing them here keeps a path from meaning something
// else on Linux than it says.
bool BadNameCharacter(uint8_t c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
         c == '*';
}

// Empty parts are dropped, so leading, doubled and trailing separators do not count: "/a//b/"
// gives a and b.
std::vector<std::string> SplitComponents(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (IsSeparator(c)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as existing.
bool Exists(const std::string& linuxPath) {
  struct stat st;
  return lstat(linuxPath.c_str(), &st) == 0;
}

}  // namespace

// The index is not checked: callers must pass 0 (A) to kDriveCount - 1.
Drive& DriveAt(int index) { return drives()[index]; }
// Drives take the volumes from -1 down, so C, index 2, is -3. DriveOfVolume has to stay the exact
// inverse.
VolumeRef VolumeOfDrive(int index) { return VolumeRef(-1 - index); }
int DriveOfVolume(VolumeRef volume) {
  if (volume <= -1 && volume >= -kDriveCount) return -1 - volume;
  return -1;
}

// Prefers the first drive mapped to the Linux root, then C, then the lowest mapped letter; -1 when
// no drive is mapped.
int SystemDrive() {
  for (int i = 0; i < kDriveCount; ++i)
    if (drives()[i].mapped && drives()[i].dir == "/") return i;
  if (drives()[2].mapped) return 2;
  for (int i = 0; i < kDriveCount; ++i)
    if (drives()[i].mapped) return i;
  return -1;
}

std::string Utf8FromWindows(const std::string& windows) { return WindowsTextToUtf8String(windows); }

std::string WindowsFromUtf8(const std::string& utf8) { return Utf8ToWindowsString(utf8); }

// A host name starts with its length byte. The text is converted in place, so its byte count stays
// the same; null gives an empty string.
std::string WindowsFromHostName(const uint8_t* pascal) {
  if (!pascal) return {};
  std::string s(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
  ConvertTextToNativeCharset(s.data(), s.data(), int32_t(s.size()), 1);
  return s;
}

// The target needs 64 bytes: the length and up to 63 bytes of name. A longer name is cut without
// notice, so a caller that must keep all of it checks the length first.
void HostNameFromWindows(const std::string& windows, uint8_t* pascal) {
  size_t n = windows.size() > 63 ? 63 : windows.size();
  std::memcpy(pascal + 1, windows.data(), n);
  ConvertTextToHostCharset(pascal + 1, pascal + 1, int32_t(n));
  pascal[0] = uint8_t(n);
}

// Comparing byte by byte is enough because a Windows-1252 character is one byte.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperWindows(uint8_t(a[i])) != UpperWindows(uint8_t(b[i]))) return false;
  return true;
}

// The path need not exist, and out is written only on success. With C:\docs as the current folder,
// "..\a.txt" starts from the part docs, drops it and gives "C:\a.txt".
LayerError MakeFullPath(const std::string& path, std::string& out) {
  if (path.empty()) return kErrBadName;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
    return kErrNoSuchVolume;  // no network names on this machine
  int drive;
  std::string rest;
  std::vector<std::string> base;
  int curDrive = DefaultDrive();
  if (path.size() >= 2 && path[1] == ':') {
    char letter = char(UpperWindows(uint8_t(path[0])));
    if (letter < 'A' || letter > 'Z') return kErrBadName;
    drive = letter - 'A';
    rest = path.substr(2);
    if (rest.empty() || !IsSeparator(rest[0])) {
      // "X:name" is relative to the drive's current folder: ours for the current drive.
      if (drive == curDrive) {
        // Dropping the first two characters of win, the letter and colon, leaves the folder names.
        // For a drive that is not the current one the base stays empty, so "D:name" starts at its
        // root.
        std::string cur, win;
        if (LinuxDirOfFolderId(curDrive, DefaultFolderId(), cur) &&
            WindowsOfLinuxPathOnDrive(drive, cur, win))
          base = SplitComponents(win.substr(2));
      }
    }
  } else {
    // DefaultDrive gives -1 when no drive is mapped, and that must not reach the table index
    // below.
    if (curDrive < 0) return kErrNoSuchVolume;
    drive = curDrive;
    rest = path;
    // A leading separator means the root of the current drive, so the base then stays empty.
    if (!IsSeparator(rest[0])) {
      std::string cur, win;
      if (LinuxDirOfFolderId(curDrive, DefaultFolderId(), cur) &&
          WindowsOfLinuxPathOnDrive(drive, cur, win))
        base = SplitComponents(win.substr(2));
    }
  }
  if (!drives()[drive].mapped) return kErrNoSuchVolume;
  std::vector<std::string> parts = base;
  for (const std::string& c : SplitComponents(rest)) {
    if (c == ".") continue;
    if (c == "..") {
      // At the root there is nothing to drop, so "..", however often repeated, stays there.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    for (unsigned char ch : c)
      if (BadNameCharacter(ch)) return kErrBadName;
    // Windows drops trailing dots and blanks of a name.
    std::string name = c;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    // A name of dots and blanks alone, such as "...", ends up empty.
    if (name.empty()) return kErrBadName;
    parts.push_back(name);
  }
  std::string full;
  full += char('A' + drive);
  full += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) full += '\\';
    full += parts[i];
  }
  // The limit applies to the finished text, so a longer path that shrinks through ".." can still
  // pass.
  if (full.size() > size_t(kMaxWindowsPath)) return kErrBadName;
  out = full;
  return kNoErr;
}

namespace {

// Two names that SameNameIgnoringCase takes as equal fold to the same bytes, which makes the
// result fit as a map key.
std::string FoldedName(const std::string& windows) {
  std::string f = windows;
  for (char& c : f) c = char(UpperWindows(uint8_t(c)));
  return f;
}

// Listings of folders for the lookup that ignores case: a name that is not there exactly is
// looked up in the folder's listing, which is read again only when the folder has changed since
// (its device, inode or change time differ). The layer's own creations add to the listing as
// they happen, so making many files in a folder reads it once, not once per file.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  // Holds the folder's st_mtim, which Linux updates when an entry is added, removed or renamed in
  // it.
  timespec changed{};
  bool justChecked = false;   // the last lookup found it current: a creation may extend it
  std::unordered_map<std::string, std::string> byFolded;   // folded Windows name -> Linux name
};

constexpr size_t kMaxListings = 16;

// Allocated once and not freed, so the map outlives static destruction at exit. A Listing pointer
// is good only until its entry is erased or the map cleared.
std::unordered_map<std::string, Listing>& listings() {
  static auto* m = new std::unordered_map<std::string, Listing>;
  return *m;
}

bool SameState(const Listing& l, const struct stat& st) {
  return l.device == st.st_dev && l.inode == st.st_ino && l.changed.tv_sec == st.st_mtim.tv_sec &&
         l.changed.tv_nsec == st.st_mtim.tv_nsec;
}

// The key is made from the Windows form, to match the one ChildLinuxPath looks up; the value keeps
// the UTF-8 spelling needed for the Linux path.
void AddToListing(Listing& l, const std::string& utf8) {
  std::string key = FoldedName(WindowsFromUtf8(utf8));
  auto [it, added] = l.byFolded.emplace(key, utf8);
  // Among several matches (Linux may hold a.txt and A.TXT) the first in byte order wins, so the
  // choice does not change from one call to the next.
  if (!added && utf8 < it->second) it->second = utf8;
}

// The listing of dir, current as of this call; null when the folder cannot be read.
Listing* CurrentListing(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return nullptr;
  auto& all = listings();
  auto found = all.find(dir);
  if (found != all.end() && SameState(found->second, st)) {
    found->second.justChecked = true;
    return &found->second;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return nullptr;
  // A 17th folder empties the whole cache instead of pushing out one listing. This has to come
  // before all[dir], or the reference taken there would dangle.
  if (found == all.end() && all.size() >= kMaxListings) all.clear();
  Listing& l = all[dir];
  // An outdated listing is reset in place, so names gone from the folder do not linger.
  l = Listing{};
  // The state is the one from before the reading: a change during it shows on the next lookup.
  l.device = st.st_dev;
  l.inode = st.st_ino;
  l.changed = st.st_mtim;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    AddToListing(l, n);
  }
  closedir(d);
  l.justChecked = true;
  return &l;
}

}  // namespace

// Tries the exact name first, which needs no listing, then the match that ignores case. When
// neither is there the exact path comes back, so a caller can create the file under the spelling
// it was given.
std::string ChildLinuxPath(const std::string& dir, const std::string& windowsName) {
  std::string utf8 = Utf8FromWindows(windowsName);
  std::string exact = dir == "/" ? "/" + utf8 : dir + "/" + utf8;
  if (Exists(exact)) return exact;
  std::string key = FoldedName(windowsName);
  // If the listed file has vanished, its listing is dropped and the second round reads the folder
  // afresh.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Listing* l = CurrentListing(dir);
    if (!l) return exact;
    auto it = l->byFolded.find(key);
    if (it == l->byFolded.end()) return exact;
    std::string found = dir == "/" ? "/" + it->second : dir + "/" + it->second;
    if (Exists(found)) return found;
    // Gone within the folder's last change-time tick: the listing is read again.
    listings().erase(dir);
  }
  return exact;
}

// Drops the listing of the folder that holds linuxPath, so the next lookup that needs it reads the
// folder again. For "/a" that folder is "/".
void NoteFolderChange(const std::string& linuxPath) {
  size_t slash = linuxPath.find_last_of('/');
  if (slash == std::string::npos) return;
  listings().erase(slash == 0 ? "/" : linuxPath.substr(0, slash));
}

// To be called just after linuxPath was created, following a lookup in the same folder. The
// creation changed the folder's time, so the listing takes the new time and the new name together;
// otherwise the next lookup would read the whole folder again.
void NoteCreated(const std::string& linuxPath) {
  size_t slash = linuxPath.find_last_of('/');
  if (slash == std::string::npos) return;
  std::string dir = slash == 0 ? "/" : linuxPath.substr(0, slash);
  auto& all = listings();
  auto found = all.find(dir);
  if (found == all.end()) return;
  Listing& l = found->second;
  struct stat st;
  // Only a listing that the lookup just before found current is extended; any other change to
  // the folder leaves it out of date, to be read again.
  if (!l.justChecked || stat(dir.c_str(), &st) != 0 || l.device != st.st_dev || l.inode != st.st_ino) {
    all.erase(found);
    return;
  }
  // One lookup allows one extension: a second creation without a lookup in between drops the
  // listing.
  l.justChecked = false;
  l.changed = st.st_mtim;
  AddToListing(l, linuxPath.substr(slash + 1));
}

// Expects the form MakeFullPath produces: upper-case letter, colon, backslash, then plain names.
// The path need not exist, and drive may be null.
LayerError LinuxOfFullPath(const std::string& full, std::string& linuxPath, int* drive) {
  if (full.size() < 3 || full[1] != ':') return kErrBadName;
  int d = full[0] - 'A';
  if (d < 0 || d >= kDriveCount || !drives()[d].mapped) return kErrNoSuchVolume;
  std::string cur = drives()[d].dir;
  // Each name is looked up in the folder found so far, so case is matched level by level:
  // "C:\DOCS\A.TXT" can become /docs/a.txt.
  for (const std::string& c : SplitComponents(full.substr(3))) cur = ChildLinuxPath(cur, c);
  linuxPath = cur;
  if (drive) *drive = d;
  return kNoErr;
}

LayerError ResolveWindowsPath(const std::string& path, std::string& full, std::string& linuxPath,
                              int* drive) {
  if (LayerError e = MakeFullPath(path, full)) return e;
  return LinuxOfFullPath(full, linuxPath, drive);
}

// The prefix must end at a name boundary: with D: on /data, /data/sub gives "D:\sub", but
// /database is refused because no slash follows the prefix. This compares text alone and follows
// no links.
bool WindowsOfLinuxPathOnDrive(int drive, const std::string& linuxPath, std::string& windows) {
  if (drive < 0 || drive >= kDriveCount || !drives()[drive].mapped) return false;
  const std::string& dir = drives()[drive].dir;
  std::string rest;
  if (dir == "/") {
    if (linuxPath.empty() || linuxPath[0] != '/') return false;
    rest = linuxPath.substr(1);
  } else {
    if (linuxPath.compare(0, dir.size(), dir) != 0 ||
        (linuxPath.size() != dir.size() && linuxPath[dir.size()] != '/'))
      return false;
    rest = linuxPath.substr(dir.size());
  }
  std::string win;
  win += char('A' + drive);
  win += ":\\";
  for (const std::string& c : SplitComponents(rest)) {
    if (win.back() != '\\') win += '\\';
    win += WindowsFromUtf8(c);
  }
  windows = win;
  return true;
}

// Drives may overlap, and the longest folder wins: with C: on / and D: on /data, /data/x lies on
// both, and 5 characters beat 1, so the result is "D:\x".
bool WindowsOfLinuxPath(const std::string& linuxPath, int* drive, std::string& windows) {
  int best = -1;
  size_t bestLen = 0;
  std::string scratch;
  for (int i = 0; i < kDriveCount; ++i) {
    if (!drives()[i].mapped || !WindowsOfLinuxPathOnDrive(i, linuxPath, scratch)) continue;
    if (best < 0 || drives()[i].dir.size() > bestLen) {
      best = i;
      bestLen = drives()[i].dir.size();
    }
  }
  if (best < 0) return false;
  *drive = best;
  return WindowsOfLinuxPathOnDrive(best, linuxPath, windows);
}

bool NameFitsWindows(const std::string& utf8Name) {
  // A character Windows-1252 lacks turns into '?', which no Windows name may hold either.
  for (unsigned char c : WindowsFromUtf8(utf8Name))
    if (c == '\\' || BadNameCharacter(c)) return false;
  return !utf8Name.empty();
}

// Several errno values share a code, and those without a case of their own become kErrIO.
LayerError LayerErrorOfErrno(int error) {
  switch (error) {
    case 0: return kNoErr;
    case ENOENT: return kErrNotFound;
    case ENOTDIR: return kErrFolderNotFound;
    case EEXIST: return kErrExists;
    case ENOTEMPTY: return kErrFileBusy;
    case EACCES:
    case EPERM: return kErrPermission;
    case EROFS: return kErrWriteProtected;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case ENAMETOOLONG: return kErrBadName;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case ENOMEM: return kErrMemory;
    case EXDEV: return kErrBadMove;
    case EBUSY:
    case ETXTBSY: return kErrFileBusy;
    case EISDIR: return kErrNotFound;
    case EINVAL: return kErrParam;
    default: return kErrIO;
  }
}

// Gives up to three bytes, without the dot: "a.txt" gives txt, while "a.html" and a name without a
// dot give an empty string.
std::string ExtensionOfName(const std::string& windowsName) {
  size_t dot = windowsName.rfind('.');
  if (dot == std::string::npos || windowsName.size() - dot - 1 > 3) return {};
  return windowsName.substr(dot + 1);
}

}  // namespace mantlet::files

using namespace mantlet::files;

namespace {
// Returns the length without the NUL. The capacity must exceed that length; otherwise nothing is
// copied.
int32_t CopyOut(const std::string& s, char* out, int32_t capacity) {
  if (!out || capacity <= int32_t(s.size())) return kErrBadName;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return int32_t(s.size());
}
}  // namespace

extern "C" {

// The folder must already exist and be given as an absolute path. Mapping a letter again replaces
// its old folder.
MANTLET_API LayerError MapDrive(char letter, const char* linuxDir, int16_t driveType, bool readOnly) {
  char up = char(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  if (up < 'A' || up > 'Z' || !linuxDir || linuxDir[0] != '/') return kErrParam;
  if (driveType < kDriveRemovable || driveType > kDriveCdRom) return kErrParam;
  struct stat st;
  if (stat(linuxDir, &st) != 0 || !S_ISDIR(st.st_mode)) return kErrNotFound;
  // The prefix tests elsewhere expect a folder without a closing slash, so "/data/" is stored as
  // "/data"; the root keeps its one slash.
  std::string dir = linuxDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  Drive& d = DriveAt(up - 'A');
  d.mapped = true;
  d.dir = dir;
  d.type = driveType;
  // A CD-ROM drive is read-only whatever the caller asks for.
  d.readOnly = readOnly || driveType == kDriveCdRom;
  return kNoErr;
}

MANTLET_API LayerError UnmapDrive(char letter) {
  char up = char(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  if (up < 'A' || up > 'Z') return kErrParam;
  Drive& d = DriveAt(up - 'A');
  if (!d.mapped) return kErrNoSuchVolume;
  d = Drive{};
  return kNoErr;
}

MANTLET_API int16_t DriveTypeOfLetter(char letter) {
  char up = char(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  if (up < 'A' || up > 'Z') return 0;
  const Drive& d = DriveAt(up - 'A');
  return d.mapped ? d.type : 0;
}

MANTLET_API bool DriveIsReadOnly(char letter) {
  char up = char(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  if (up < 'A' || up > 'Z') return false;
  const Drive& d = DriveAt(up - 'A');
  return d.mapped && d.readOnly;
}

// Bit 0 stands for A, so C alone gives 4.
MANTLET_API uint32_t MappedDriveBits(void) {
  uint32_t bits = 0;
  for (int i = 0; i < kDriveCount; ++i)
    if (DriveAt(i).mapped) bits |= 1u << i;
  return bits;
}

MANTLET_API int32_t FullWindowsPath(const char* path, char* out, int32_t capacity) {
  if (!path) return kErrBadName;
  std::string full;
  LayerError e = MakeFullPath(path, full);
  if (e) return e;
  return CopyOut(full, out, capacity);
}

MANTLET_API int32_t LinuxPathOfWindowsPath(const char* path, char* out, int32_t capacity,
                                           bool* readOnly) {
  if (!path) return kErrBadName;
  std::string full, linuxPath;
  int drive;
  if (LayerError e = ResolveWindowsPath(path, full, linuxPath, &drive)) return e;
  // Comes from the drive's mapping, not from the file's own permissions, and is set even if the
  // buffer then proves too small.
  if (readOnly) *readOnly = DriveAt(drive).readOnly;
  if (!out || capacity <= int32_t(linuxPath.size())) return kErrBadName;
  std::memcpy(out, linuxPath.c_str(), linuxPath.size() + 1);
  return int32_t(linuxPath.size());
}

MANTLET_API int32_t WindowsPathOfLinuxPath(const char* linuxPath, char* out, int32_t capacity) {
  if (!linuxPath) return kErrBadName;
  std::string win;
  int drive;
  if (!WindowsOfLinuxPath(linuxPath, &drive, win)) return kErrNotFound;
  if (win.size() > size_t(kMaxWindowsPath)) return kErrBadName;
  return CopyOut(win, out, capacity);
}

// Worked out anew from the default folder's id on each call, so a renamed folder shows its new
// path once it is found again.
MANTLET_API int32_t CurrentWindowsFolder(char* out, int32_t capacity) {
  std::string dir, win;
  if (DefaultDrive() < 0 || !LinuxDirOfFolderId(DefaultDrive(), DefaultFolderId(), dir) ||
      !WindowsOfLinuxPathOnDrive(DefaultDrive(), dir, win))
    return kErrNotFound;
  return CopyOut(win, out, capacity);
}

MANTLET_API LayerError SetCurrentWindowsFolder(const char* path) {
  if (!path) return kErrBadName;
  std::string full, linuxPath;
  int drive;
  if (LayerError e = ResolveWindowsPath(path, full, linuxPath, &drive)) return e;
  int32_t id = FolderIdOfLinuxDir(drive, linuxPath);
  // Id 0 covers both a missing path and one that is not a folder; Exists tells them apart.
  if (!id) return Exists(linuxPath) ? kErrFolderNotFound : LayerError(kErrNotFound);
  SetDefault(drive, id);
  return kNoErr;
}

// Returns the length without the NUL, or -1. The result can be longer than the input: an accented
// letter is one byte in Windows text and two in UTF-8.
MANTLET_API int32_t Utf8NameFromWindows(const char* windows, char* out, int32_t capacity) {
  if (!windows) return -1;
  std::string s = Utf8FromWindows(windows);
  if (!out || capacity <= int32_t(s.size())) return -1;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return int32_t(s.size());
}

MANTLET_API int32_t WindowsNameFromUtf8(const char* utf8, char* out, int32_t capacity) {
  if (!utf8) return -1;
  std::string s = WindowsFromUtf8(utf8);
  if (!out || capacity <= int32_t(s.size())) return -1;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return int32_t(s.size());
}

}  // extern "C"
