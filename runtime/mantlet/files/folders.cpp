// Folder ids, volumes, working folders and the default volume and folder, and the resolution of
// the layer's (volume, folder id, name) triples to Linux paths.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/mantlet/files/internal.h"

namespace mantlet::files {
namespace {

// Gives folders lasting numbers and resolves a volume, a folder id and a name to one Linux path.
// An id is tied to the folder's device and inode, and the stored path is checked before use, so an
// id can outlive a rename. ResolveVolume finds the drive and base folder, ResolveItem adds the id
// and name and fills an Item, and the exported functions turn that into file specs, native paths
// or working folder references. The tables and the default folder are shared by the whole process
// and have no lock.
struct FolderEntry {
  dev_t device;
  ino_t inode;
  std::string linuxPath;  // where it was last seen
};

// The two maps mirror each other, so an id must be entered in both, as FolderIdOfLinuxDir does.
struct FolderTable {
  std::map<std::pair<dev_t, ino_t>, int32_t> ids;
  std::map<int32_t, FolderEntry> entries;
  // Ids count up from here and are not reused. The fixed ids of a root and its parent must stay
  // out of this range.
  int32_t next = 16;
};

FolderTable& folders() {
  static FolderTable t;
  return t;
}

struct WorkingFolder {
  int drive;
  int32_t folderId;
};

// An entry's position is its reference (-100 minus the index), so entries must not be removed or
// reordered while references are in use.
std::vector<WorkingFolder>& workingFolders() {
  static std::vector<WorkingFolder> list;
  return list;
}

struct Defaults {
  // Index 2 is C. DefaultDrive replaces drive and folder when that drive is not mapped.
  int drive = 2;
  int32_t folderId = kRootFolderId;
};

Defaults& defaults() {
  static Defaults d;
  return d;
}

// Comparing device and inode recognises the root even when it is reached through a link or another
// spelling.
bool IsRootOf(int drive, const struct stat& st) {
  struct stat root;
  return stat(DriveAt(drive).dir.c_str(), &root) == 0 && root.st_dev == st.st_dev &&
         root.st_ino == st.st_ino;
}

bool UnderDrive(int drive, const std::string& linuxPath) {
  const std::string& dir = DriveAt(drive).dir;
  // The Linux root is handled apart because it already ends in the slash that the test below looks
  // for after the prefix.
  if (dir == "/") return !linuxPath.empty() && linuxPath[0] == '/';
  return linuxPath.compare(0, dir.size(), dir) == 0 &&
         (linuxPath.size() == dir.size() || linuxPath[dir.size()] == '/');
}

// A folder renamed behind our back is looked for again under the drive, breadth first and within
// bounds, so that a huge drive (C: is /) costs a bounded search.
bool Relocate(int drive, FolderEntry& entry) {
  std::deque<std::pair<std::string, int>> queue;
  queue.emplace_back(DriveAt(drive).dir, 0);
  int visited = 0;
  // Entries of every kind count, not just folders. The limit is tested between folders, so a large
  // folder is still read to its end.
  while (!queue.empty() && visited < 20000) {
    auto [dir, depth] = queue.front();
    queue.pop_front();
    DIR* d = opendir(dir.c_str());
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      ++visited;
      std::string p = dir == "/" ? "/" + std::string(e->d_name) : dir + "/" + e->d_name;
      struct stat st;
      // lstat keeps links out of the search, so a link to a folder higher up cannot send it round
      // in circles.
      if (lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      if (st.st_dev == entry.device && st.st_ino == entry.inode) {
        closedir(d);
        entry.linuxPath = p;
        return true;
      }
      // The drive's own folder has depth 0 and folders of depth 8 are still read, so a match can
      // lie nine levels down.
      if (depth < 8) queue.emplace_back(p, depth + 1);
    }
    closedir(d);
  }
  return false;
}

}  // namespace

// Returns 0 when linuxDir is missing or not a folder. A drive's root gets the fixed id and no
// table entry. Another folder keeps the id it got first, and a later call under a different path
// just updates the stored path.
int32_t FolderIdOfLinuxDir(int drive, const std::string& linuxDir) {
  struct stat st;
  if (stat(linuxDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  if (IsRootOf(drive, st)) return kRootFolderId;
  FolderTable& t = folders();
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = t.ids.find(key);
  if (it != t.ids.end()) {
    t.entries[it->second].linuxPath = linuxDir;
    return it->second;
  }
  int32_t id = t.next++;
  t.ids[key] = id;
  t.entries[id] = FolderEntry{st.st_dev, st.st_ino, linuxDir};
  return id;
}

bool LinuxDirOfFolderId(int drive, int32_t folderId, std::string& linuxDir) {
  if (drive < 0 || drive >= kDriveCount || !DriveAt(drive).mapped) return false;
  if (folderId == kRootFolderId) {
    linuxDir = DriveAt(drive).dir;
    return true;
  }
  auto it = folders().entries.find(folderId);
  if (it == folders().entries.end()) return false;
  FolderEntry& e = it->second;
  struct stat st;
  // A different folder may have taken over the stored path, so device and inode must match too.
  // Otherwise Relocate searches the drive and updates the entry.
  bool same = stat(e.linuxPath.c_str(), &st) == 0 && st.st_dev == e.device && st.st_ino == e.inode;
  if (!same && !Relocate(drive, e)) return false;
  // The table serves all drives, so an id may belong to a folder outside the one asked for.
  if (!UnderDrive(drive, e.linuxPath)) return false;
  linuxDir = e.linuxPath;
  return true;
}

// Moves the stored paths of a renamed folder and those below it, which spares them the search in
// Relocate. With /a/b renamed to /a/c, /a/b/x becomes /a/c/x; /a/bc is left alone because the
// compared prefix includes the slash.
void NoteRename(const std::string& fromLinux, const std::string& toLinux) {
  for (auto& [id, e] : folders().entries) {
    if (e.linuxPath == fromLinux)
      e.linuxPath = toLinux;
    else if (e.linuxPath.compare(0, fromLinux.size() + 1, fromLinux + "/") == 0)
      e.linuxPath = toLinux + e.linuxPath.substr(fromLinux.size());
  }
}

// When the default drive is no longer mapped, the default moves to the root of the system drive
// and stays there, even if the old drive is mapped again. Returns -1 when no drive is mapped.
int DefaultDrive() {
  Defaults& d = defaults();
  if (d.drive >= 0 && DriveAt(d.drive).mapped) return d.drive;
  d.drive = SystemDrive();
  d.folderId = kRootFolderId;
  return d.drive;
}

int32_t DefaultFolderId() {
  // Called for its effect: it resets the folder id if the default drive has gone.
  DefaultDrive();
  return defaults().folderId;
}

// Stores the pair unchecked, so callers must pass a mapped drive and a folder id already resolved
// on it.
void SetDefault(int drive, int32_t folderId) {
  defaults().drive = drive;
  defaults().folderId = folderId;
}

// Accepts 0 for the default folder, kSystemVolume, a drive's own volume or a working folder
// reference. The first and last bring a folder with them; the other two stand for the drive's
// root.
LayerError ResolveVolume(VolumeRef volume, int* drive, int32_t* folderId) {
  if (volume == 0) {
    *drive = DefaultDrive();
    *folderId = DefaultFolderId();
    return *drive < 0 ? kErrNoSuchVolume : LayerError(kNoErr);
  }
  if (volume == kSystemVolume) {
    *drive = SystemDrive();
    *folderId = kRootFolderId;
    return *drive < 0 ? kErrNoSuchVolume : LayerError(kNoErr);
  }
  int d = DriveOfVolume(volume);
  if (d >= 0) {
    if (!DriveAt(d).mapped) return kErrNoSuchVolume;
    *drive = d;
    *folderId = kRootFolderId;
    return kNoErr;
  }
  if (volume <= -100) {
    // Undoes the numbering of WorkingFolderOf: -100 is entry 0, -102 is entry 2.
    size_t i = size_t(-100 - int32_t(volume));
    if (i < workingFolders().size() && DriveAt(workingFolders()[i].drive).mapped) {
      *drive = workingFolders()[i].drive;
      *folderId = workingFolders()[i].folderId;
      return kNoErr;
    }
  }
  return kErrNoSuchVolume;
}

// A missing last name is no error: the call succeeds with exists false as long as the folder above
// is there. A null name acts like an empty one.
LayerError ResolveItem(VolumeRef volume, int32_t folderId, const uint8_t* name, Item& item) {
  std::string win = WindowsFromHostName(name);
  item = Item{};
  // A full Windows path in the name stands for itself.
  if (win.size() >= 3 && win[1] == ':' && (win[2] == '\\' || win[2] == '/')) {
    std::string full, linuxPath;
    int drive;
    if (LayerError e = ResolveWindowsPath(win, full, linuxPath, &drive)) return e;
    item.drive = drive;
    // Three characters are just "X:\", the root, which keeps that text as its leaf.
    if (full.size() == 3) {
      item.isRoot = true;
      item.parentId = kRootParentId;
      item.leaf = full;
      item.linuxPath = DriveAt(drive).dir;
    } else {
      size_t cut = full.rfind('\\');
      item.leaf = full.substr(cut + 1);
      // Cuts at the last backslash but keeps the one after the colon: "C:\a" has cut 2 and the
      // parent "C:\", "C:\a\b" has cut 4 and the parent "C:\a".
      std::string parentFull = full.substr(0, cut == 2 ? 3 : cut);
      LinuxOfFullPath(parentFull, item.parentLinux, nullptr);
      item.parentId = FolderIdOfLinuxDir(drive, item.parentLinux);
      if (!item.parentId) return kErrFolderNotFound;
      item.linuxPath = linuxPath;
    }
  } else {
    int drive;
    int32_t base;
    LayerError e = ResolveVolume(volume, &drive, &base);
    if (e) return e;
    item.drive = drive;
    // A folder id from the caller wins over the volume's own folder; 0 means none was given.
    int32_t parent = folderId ? folderId : base;
    if (parent == kRootParentId) {
      // The only item of the root's parent is the root, named "X:\" (or "X:").
      std::string root = std::string(1, char('A' + drive)) + ":\\";
      // Here an empty name is an error, while with other folders it means the folder itself.
      if (!(win == root || win == root.substr(0, 2) || SameNameIgnoringCase(win, root) ||
            SameNameIgnoringCase(win, root.substr(0, 2))))
        return win.empty() ? kErrBadName : LayerError(kErrNotFound);
      item.isRoot = true;
      item.parentId = kRootParentId;
      item.leaf = root;
      item.linuxPath = DriveAt(drive).dir;
    } else {
      std::string dir;
      if (!LinuxDirOfFolderId(drive, parent, dir)) return kErrFolderNotFound;
      if (name && name[0] > 63) return kErrBadName;
      // A partial path ("sub\name") walks down from the folder.
      std::vector<std::string> parts;
      std::string cur;
      for (char c : win) {
        if (c == '\\' || c == '/') {
          if (!cur.empty()) parts.push_back(cur);
          cur.clear();
        } else {
          cur += c;
        }
      }
      if (!cur.empty()) parts.push_back(cur);
      // "." and ".." could lead out of the given folder and a colon could name a drive, so a
      // partial path may hold none of them.
      for (const std::string& p : parts)
        if (p == "." || p == ".." || p.find(':') != std::string::npos) return kErrBadName;
      if (parts.empty()) {
        // The folder itself.
        if (parent == kRootFolderId) {
          item.isRoot = true;
          item.parentId = kRootParentId;
          item.leaf = std::string(1, char('A' + drive)) + ":\\";
          item.linuxPath = DriveAt(drive).dir;
        } else {
          // The folder is described from its own path: /data/sub has the parent /data and the leaf
          // sub.
          size_t cut = dir.rfind('/');
          item.parentLinux = cut == 0 ? "/" : dir.substr(0, cut);
          item.parentId = FolderIdOfLinuxDir(drive, item.parentLinux);
          item.leaf = WindowsFromUtf8(dir.substr(cut + 1));
          item.linuxPath = dir;
        }
      } else {
        // Every name but the last must be an existing folder: in "a\b\c", a and b are walked and c
        // is left for the leaf.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
          dir = ChildLinuxPath(dir, parts[i]);
          if (!FolderIdOfLinuxDir(drive, dir)) return kErrFolderNotFound;
        }
        item.parentLinux = dir;
        item.parentId = FolderIdOfLinuxDir(drive, dir);
        item.leaf = parts.back();
        item.linuxPath = ChildLinuxPath(dir, parts.back());
        // The name as it is on disk, when found ignoring case.
        size_t cut = item.linuxPath.rfind('/');
        item.leaf = WindowsFromUtf8(item.linuxPath.substr(cut + 1));
      }
    }
  }
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder and a link without a target as
  // missing.
  if (stat(item.linuxPath.c_str(), &st) == 0) {
    item.exists = true;
    item.isFolder = S_ISDIR(st.st_mode);
  }
  return kNoErr;
}

// The drive and folder a volume and folder number name (0: the volume's own folder), when the
// folder exists.
LayerError ResolveFolder(VolumeRef volume, int32_t folderId, int* drive, int32_t* id) {
  int32_t base;
  if (LayerError e = ResolveVolume(volume, drive, &base)) return e;
  *id = folderId ? folderId : base;
  std::string dir;
  if (!LinuxDirOfFolderId(*drive, *id, dir)) return kErrFolderNotFound;
  return kNoErr;
}

// The working folder reference of a drive's folder, a new one when none stands for it yet.
LayerError WorkingFolderOf(int drive, int32_t id, VolumeRef* out) {
  auto& list = workingFolders();
  // Reusing an entry gives the same folder the same reference each time and keeps the list from
  // filling up.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].drive == drive && list[i].folderId == id) {
      *out = VolumeRef(-100 - int32_t(i));
      return kNoErr;
    }
  }
  // The references count down from -100 and must stay 16-bit.
  if (list.size() >= 32000) return kErrTooManyFiles;
  list.push_back(WorkingFolder{drive, id});
  *out = VolumeRef(-100 - int32_t(list.size() - 1));
  return kNoErr;
}

}  // namespace mantlet::files

using namespace mantlet::files;

extern "C" {

MANTLET_API LayerError OpenWorkingFolder(VolumeRef volume, int32_t folderId, VolumeRef* out) {
  int drive;
  int32_t id;
  if (LayerError e = ResolveFolder(volume, folderId, &drive, &id)) return e;
  return WorkingFolderOf(drive, id, out);
}

// The block is input and output at once: any kind of volume goes in, and the drive's plain volume
// comes out with the folder in folderId. A name buffer, if given, receives "X:\" and needs at
// least 4 bytes.
MANTLET_API LayerError GetWorkingFolderInfoByBlock(WorkingFolderBlock* block) {
  if (!block) return kErrParam;
  int drive;
  int32_t id;
  LayerError e = ResolveVolume(block->volume, &drive, &id);
  if (e) return e;
  block->volume = VolumeOfDrive(drive);
  block->folderId = id;
  if (block->name) HostNameFromWindows(std::string(1, char('A' + drive)) + ":\\", block->name);
  return kNoErr;
}

MANTLET_API LayerError GetWorkingFolderInfoByBlockSync(WorkingFolderBlock* block) {
  return GetWorkingFolderInfoByBlock(block);
}

MANTLET_API LayerError GetDefaultVolumeAndFolderByBlock(WorkingFolderBlock* block) {
  if (!block) return kErrParam;
  // Volume 0 asks for the default, whatever the caller left in the block.
  block->volume = 0;
  return GetWorkingFolderInfoByBlock(block);
}

MANTLET_API LayerError GetDefaultVolumeAndFolder(VolumeRef* volume, int32_t* folderId) {
  int drive = DefaultDrive();
  if (drive < 0) return kErrNoSuchVolume;
  if (volume) *volume = VolumeOfDrive(drive);
  if (folderId) *folderId = DefaultFolderId();
  return kNoErr;
}

MANTLET_API LayerError SetDefaultVolumeAndFolder(VolumeRef volume, int32_t folderId) {
  int drive;
  int32_t id;
  // The folder is resolved before anything is stored, so a failed call leaves the old default in
  // place.
  if (LayerError e = ResolveFolder(volume, folderId, &drive, &id)) return e;
  SetDefault(drive, id);
  return kNoErr;
}

MANTLET_API LayerError MakeFileSpec(VolumeRef volume, int32_t folderId, const uint8_t* name,
                                    FileSpec* out) {
  if (!out) return kErrParam;
  // More than 63 bytes are allowed only for a full path, known by the colon in second place; that
  // is name[2], as name[0] holds the length.
  if (name && name[0] > 63 && !(name[0] >= 3 && name[2] == ':')) return kErrBadName;
  Item item;
  LayerError e = ResolveItem(volume, folderId, name, item);
  if (e) return e;
  if (item.leaf.size() > 63) return kErrBadName;
  // The spec is filled in even when the result is kErrNotFound, so it can serve to create the
  // file. Its folderId is the item's parent, which may differ from the folder passed in.
  out->volume = VolumeOfDrive(item.drive);
  out->folderId = item.parentId;
  HostNameFromWindows(item.leaf, out->name);
  return item.exists ? kNoErr : kErrNotFound;
}

MANTLET_API LayerError NativePathOfFolderItem(int32_t folderId, VolumeRef volume,
                                              const uint8_t* name, char* out) {
  if (!out) return kErrParam;
  Item item;
  LayerError e = ResolveItem(volume, folderId, name, item);
  if (e) return e;
  std::string win;
  if (!WindowsOfLinuxPathOnDrive(item.drive, item.linuxPath, win)) return kErrFolderNotFound;
  bool folderItself = !name || name[0] == 0;
  // A folder asked for by itself ends in a backslash, so a name can be appended; a root already
  // has one.
  if (folderItself && win.back() != '\\') win += '\\';
  if (win.size() > size_t(kMaxWindowsPath)) return kErrBadName;
  // No capacity is passed in: out must hold kMaxWindowsPath bytes and the NUL.
  std::memcpy(out, win.c_str(), win.size() + 1);
  return kNoErr;
}

MANTLET_API LayerError LinuxPathOfFileItem(VolumeRef volume, int32_t folderId, const uint8_t* name,
                                           char* out, int32_t capacity) {
  Item item;
  LayerError e = ResolveItem(volume, folderId, name, item);
  if (e) return e;
  if (!out || capacity <= int32_t(item.linuxPath.size())) return kErrBadName;
  std::memcpy(out, item.linuxPath.c_str(), item.linuxPath.size() + 1);
  // The path has been written in both cases; kErrNotFound says that nothing is there yet.
  return item.exists ? kNoErr : kErrNotFound;
}

MANTLET_API LayerError NativePathOfVolumeItem(VolumeRef volume, const uint8_t* name, char* out) {
  return NativePathOfFolderItem(0, volume, name, out);
}

// Splits a Windows path into a working folder reference for its parent and a host name. The parent
// must exist but the item need not, and a new name keeps its spelling as given.
MANTLET_API LayerError FileReplyFromNativePath(const char* path, VolumeRef* folder, uint8_t* name) {
  if (!path || !folder || !name) return kErrParam;
  std::string full, linuxPath;
  int drive;
  if (LayerError e = ResolveWindowsPath(path, full, linuxPath, &drive)) return e;
  // The root's parent is no folder on disk, so its reference comes straight from WorkingFolderOf,
  // without the check for an existing folder that OpenWorkingFolder makes.
  if (full.size() == 3) {
    // A root: the root's parent folder and the root's name.
    if (LayerError e = WorkingFolderOf(drive, kRootParentId, folder)) return e;
    HostNameFromWindows(full, name);
    return kNoErr;
  }
  size_t cut = full.rfind('\\');
  std::string parentFull = full.substr(0, cut == 2 ? 3 : cut);
  std::string parentLinux;
  LinuxOfFullPath(parentFull, parentLinux, nullptr);
  int32_t id = FolderIdOfLinuxDir(drive, parentLinux);
  if (!id) return kErrFolderNotFound;
  std::string leaf = full.substr(cut + 1);
  if (leaf.size() > 63) return kErrBadName;
  if (LayerError e = OpenWorkingFolder(VolumeOfDrive(drive), id, folder)) return e;
  // The name as it is on disk when it was found ignoring case.
  struct stat st;
  if (stat(linuxPath.c_str(), &st) == 0) leaf = WindowsFromUtf8(linuxPath.substr(linuxPath.rfind('/') + 1));
  HostNameFromWindows(leaf, name);
  return kNoErr;
}

// Accepts "C", "C:" and "C:\" in either case and nothing longer. Callers must test for 0, which
// ResolveVolume would take as the default folder.
MANTLET_API VolumeRef VolumeFromDriveRoot(const char* root) {
  if (!root || !root[0]) return 0;
  char c = root[0];
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (c < 'A' || c > 'Z') return 0;
  if (root[1] && (root[1] != ':' || (root[2] && !(root[2] == '\\' && !root[3])))) return 0;
  if (!DriveAt(c - 'A').mapped) return 0;
  return VolumeOfDrive(c - 'A');
}

// An unknown selector returns false and leaves answer unwritten.
MANTLET_API bool FileSystemAttribute(FourCharCode selector, int32_t* answer) {
  if (!answer) return false;
  if (selector == FourCC("fs  ")) {
    *answer = 0x2;  // file specifications
    return true;
  }
  if (selector == FourCC("stdf")) {
    *answer = 0x1;  // the standard dialogs
    return true;
  }
  if (selector == FourCC("fold")) {
    *answer = 0x1;  // FindSpecialFolder
    return true;
  }
  return false;
}

}  // extern "C"
