// Catalog and volume information, file types by extension, the extended attributes that hold
// what Linux cannot (type, creator, Finder flags, creation and backup dates), special folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "runtime/mantlet/files/internal.h"

namespace mantlet::files {
namespace {

// Describes files, folders and volumes to callers through parameter blocks, and finds the folders
// for special purposes. A catalog call resolves its block to one item, then reads or writes that
// item from three sources: the stat data, the extended attributes gathered in an ExtraInfo, and
// the extension tables in the resources. Numbers in the attributes are big-endian, and a value of
// an unexpected length is treated as absent. Reading and setting share the same item lookup, so
// the same volume, folder, index and name reach the same item in both.
constexpr const char* kTypeAttr = "user.ostra.type";
constexpr const char* kCreatorAttr = "user.ostra.creator";
constexpr const char* kFlagsAttr = "user.ostra.flags";
constexpr const char* kCreatedAttr = "user.ostra.created";
constexpr const char* kBackupAttr = "user.ostra.backup";

// Writes the top byte first whatever the host's byte order, so 0x54455854 is stored as 54 45 58
// 54.
void PutBig32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

uint32_t GetBig32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

ssize_t GetAttr(const std::string& path, const char* name, uint8_t* buffer, size_t size) {
  return getxattr(path.c_str(), name, buffer, size);
}

// Extended attributes are kept where the file system has them; where it has none the metadata
// simply is not kept (tmpfs before 6.6, some network file systems).
void SetAttr(const std::string& path, const char* name, const uint8_t* bytes, size_t size) {
  // Flags of 0 create the attribute or replace an existing one. The result is dropped, so callers
  // don't learn that a value was not kept.
  setxattr(path.c_str(), name, bytes, size, 0);
}

// Indexes and entry counts both come from this list, so they agree on which names are left out.
// Sorting matters because readdir promises no order, and an index must mean the same entry on the
// next call while the folder is unchanged. A folder that can't be opened gives an empty list.
std::vector<std::string> SortedEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    if (!NameFitsWindows(e->d_name)) continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

uint32_t SecondsOf(const struct timespec& t) { return SecondsFromUnixTime(int64_t(t.tv_sec)); }

}  // namespace

// Changes only the fields whose attribute is present with the right length; the others keep what
// the caller's ExtraInfo held.
void ReadExtraInfo(const std::string& linuxPath, ExtraInfo& info) {
  uint8_t b[16];
  ssize_t n = GetAttr(linuxPath, kTypeAttr, b, sizeof b);
  // The value is four bytes of type followed by the extension it was set under, zero to three
  // bytes. A length of 7 thus means a three-character extension, and 4 means none.
  if (n >= 4 && n <= 7) {
    info.haveType = true;
    info.type = GetBig32(b);
    info.typeExtension.assign(reinterpret_cast<char*>(b + 4), size_t(n - 4));
  }
  if (GetAttr(linuxPath, kCreatorAttr, b, sizeof b) == 4) info.creator = GetBig32(b);
  if (GetAttr(linuxPath, kFlagsAttr, b, sizeof b) == 2) info.finderFlags = uint16_t((b[0] << 8) | b[1]);
  if (GetAttr(linuxPath, kCreatedAttr, b, sizeof b) == 8) {
    info.haveCreation = true;
    // Unix seconds in 64 bits, high half first; the cast back to signed keeps dates before 1970.
    info.creationUnix = int64_t((uint64_t(GetBig32(b)) << 32) | GetBig32(b + 4));
  }
  if (GetAttr(linuxPath, kBackupAttr, b, sizeof b) == 4) {
    info.haveBackup = true;
    info.backupDate = GetBig32(b);
  }
}

// Creator and flags are written on each call, even when 0, while type and dates are written only
// when their have-flag is set. Nothing is removed here: a cleared flag leaves the old attribute on
// the file. Read the current values into info first, or creator and flags are overwritten with
// defaults.
void WriteExtraInfo(const std::string& linuxPath, const ExtraInfo& info) {
  uint8_t b[8];
  if (info.haveType) {
    uint8_t t[7];
    PutBig32(t, info.type);
    // At most three extension bytes fit in t, which keeps the length within the 4 to 7 that
    // ReadExtraInfo accepts.
    size_t n = std::min<size_t>(info.typeExtension.size(), 3);
    std::memcpy(t + 4, info.typeExtension.data(), n);
    SetAttr(linuxPath, kTypeAttr, t, 4 + n);
  }
  PutBig32(b, info.creator);
  SetAttr(linuxPath, kCreatorAttr, b, 4);
  b[0] = uint8_t(info.finderFlags >> 8);
  b[1] = uint8_t(info.finderFlags);
  SetAttr(linuxPath, kFlagsAttr, b, 2);
  if (info.haveCreation) {
    uint64_t v = uint64_t(info.creationUnix);
    PutBig32(b, uint32_t(v >> 32));
    PutBig32(b + 4, uint32_t(v));
    SetAttr(linuxPath, kCreatedAttr, b, 8);
  }
  if (info.haveBackup) {
    PutBig32(b, info.backupDate);
    SetAttr(linuxPath, kBackupAttr, b, 4);
  }
}

namespace {

// The type of a file: the one set by a command while the name keeps the extension it was set
// under, else the 'ExtW' tables' type for the extension.
FourCharCode TypeOfFile(const std::string& leaf, const ExtraInfo& extra) {
  // A type set under "txt" stops counting once the file is renamed to end in "doc"; the tables
  // then decide, and renaming it back makes the stored type count again.
  std::string ext = ExtensionOfName(leaf);
  if (extra.haveType && SameNameIgnoringCase(extra.typeExtension, ext)) return extra.type;
  return FileTypeOfName(leaf.c_str());
}

// Prefers the date a caller set, then the file system's birth time, and last the modification
// time. The mask is tested because statx can succeed without supplying a birth time.
int64_t CreationUnixTime(const std::string& linuxPath, const struct stat& st, const ExtraInfo& extra) {
  if (extra.haveCreation) return extra.creationUnix;
  struct statx sx;
  if (statx(AT_FDCWD, linuxPath.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return sx.stx_btime.tv_sec;
  return st.st_mtim.tv_sec;
}

void FillFromItem(const Item& item, CatalogInfoBlock* block) {
  struct stat st;
  stat(item.linuxPath.c_str(), &st);
  ExtraInfo extra;
  ReadExtraInfo(item.linuxPath, extra);
  CatalogInfoBlock& b = *block;
  // The name pointer and index are the caller's, so they are saved across the memset that clears
  // the rest of the block.
  uint8_t* name = b.name;
  int16_t index = b.index;
  std::memset(&b, 0, sizeof b);
  b.name = name;
  b.index = index;
  b.volume = VolumeOfDrive(item.drive);
  b.parentId = item.parentId;
  // Locked means that the drive is read-only or the owner's write bit is missing; group and other
  // bits don't count.
  bool locked = DriveAt(item.drive).readOnly || !(st.st_mode & S_IWUSR);
  b.attributes = uint8_t(locked ? kAttrLocked : 0);
  b.finderFlags = extra.finderFlags;
  b.creationDate = SecondsFromUnixTime(CreationUnixTime(item.linuxPath, st, extra));
  b.modificationDate = SecondsOf(st.st_mtim);
  b.backupDate = extra.haveBackup ? extra.backupDate : 0;
  if (item.isFolder) {
    b.attributes |= kAttrFolder;
    // For a folder this is its own id, for a file the id of its parent. A caller stepping through
    // a folder by index must therefore set folderId again before each call, or it would go on
    // inside the subfolder just found.
    b.folderId = item.isRoot ? kRootFolderId : FolderIdOfLinuxDir(item.drive, item.linuxPath);
    size_t n = SortedEntries(item.linuxPath).size();
    // The count field is 16 bits signed: without the cap, 40000 entries would read as -25536.
    b.entryCount = int16_t(n > 32767 ? 32767 : n);
  } else {
    b.folderId = item.parentId;
    b.fileType = TypeOfFile(item.leaf, extra);
    b.creator = extra.creator;
    int64_t size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : st.st_size;
    b.dataLogicalLength = int32_t(size);
    // Rounds up to whole 512-byte blocks: 513 bytes give 1024, and 0 stays 0. The second limit is
    // needed because rounding the largest logical length would reach 0x80000000 and turn negative.
    b.dataPhysicalLength = int32_t(std::min<int64_t>((size + 511) / 512 * 512, 0x7FFFFFFF));
  }
  // With index 0 the name was the caller's input and stays as it was; otherwise it is output, if
  // the caller gave a buffer.
  if (name && index != 0) HostNameFromWindows(item.leaf, name);
}

// The n-th entry (from 1) of a folder, in byte order of the names.
LayerError NthItem(VolumeRef volume, int32_t folderId, int16_t n, Item& item) {
  Item folder;
  LayerError e = ResolveItem(volume, folderId, nullptr, folder);
  if (e) return e;
  if (!folder.exists || !folder.isFolder) return kErrFolderNotFound;
  std::vector<std::string> names = SortedEntries(folder.linuxPath);
  // Running past the last entry answers kErrNotFound, which lets a caller count up from 1 until it
  // fails.
  if (n < 1 || size_t(n) > names.size()) return kErrNotFound;
  item = Item{};
  item.drive = folder.drive;
  item.parentLinux = folder.linuxPath;
  item.parentId = folder.isRoot ? kRootFolderId : FolderIdOfLinuxDir(folder.drive, folder.linuxPath);
  item.leaf = WindowsFromUtf8(names[size_t(n - 1)]);
  // The path is built from the name as it is on disk, not from the converted leaf, so stat finds
  // the entry. The root case avoids a double slash.
  item.linuxPath = folder.linuxPath == "/" ? "/" + names[size_t(n - 1)]
                                           : folder.linuxPath + "/" + names[size_t(n - 1)];
  struct stat st;
  if (stat(item.linuxPath.c_str(), &st) != 0) return kErrNotFound;
  item.exists = true;
  item.isFolder = S_ISDIR(st.st_mode);
  return kNoErr;
}

// A positive index picks the n-th entry of the folder, 0 looks up the name, and a negative index
// means the folder itself. ResolveItem can succeed for an item that does not exist, so existence
// is checked separately.
LayerError ItemOfBlock(const CatalogInfoBlock* block, Item& item) {
  LayerError e;
  if (block->index > 0)
    e = NthItem(block->volume, block->folderId, block->index, item);
  else
    e = ResolveItem(block->volume, block->folderId, block->index < 0 ? nullptr : block->name, item);
  if (e) return e;
  return item.exists ? kNoErr : kErrNotFound;
}

std::string HomeDir() {
  const char* h = getenv("HOME");
  return h && h[0] == '/' ? h : "/tmp";
}

// Only an absolute path is accepted, since a relative one would depend on the current directory.
std::string XdgDir(const char* variable, const std::string& fallback) {
  const char* v = getenv(variable);
  return v && v[0] == '/' ? std::string(v) : fallback;
}

// This user's private temporary folder: made mode 0700 and used only when it is a real folder
// that we own and no one else may enter; else a fresh one of this process.
std::string PrivateTempDir() {
  // The choice is kept for the life of the process. If both attempts fail it stays empty, and the
  // next call tries again.
  static std::string dir;
  if (!dir.empty()) return dir;
  std::string base = XdgDir("TMPDIR", "/tmp");
  std::string p = base + "/ostra-" + std::to_string(getuid());
  // The result is ignored because the folder usually exists from an earlier run; the checks below
  // decide whether it is used. They use lstat so that a symbolic link is not followed.
  mkdir(p.c_str(), 0700);
  struct stat st;
  if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & 077) == 0) {
    dir = p;
    return dir;
  }
  std::string tmpl = base + "/ostra-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) dir = buf.data();
  return dir;
}

// Makes each prefix in turn: "/a/b" tries "/a", then "/a/b". Starting at 1 skips the leading
// slash. EEXIST is also reported for a plain file, hence the final check that the path is a
// folder.
bool MakeDirs(const std::string& path) {
  std::string cur;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      cur = path.substr(0, i);
      if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace
}  // namespace mantlet::files

using namespace mantlet::files;

extern "C" {

// Answers 0 when the name has no extension or no table lists it. Tables are searched in resource
// index order, and the first matching entry wins.
MANTLET_API FourCharCode FileTypeOfName(const char* windowsName) {
  if (!windowsName) return 0;
  std::string ext = ExtensionOfName(windowsName);
  if (ext.empty()) return 0;
  const FourCharCode kExtW = FourCC("ExtW");
  int16_t count = CountResourcesAllFiles(kExtW);
  for (int16_t i = 1; i <= count; ++i) {
    BlockHandle h = FindResourceByIndexAllFiles(kExtW, i);
    if (!h) continue;
    const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
    int32_t size = GetRelocatableBlockSize(h);
    if (!p) continue;
    // Entries are 40 bytes, with the type in bytes 0 to 3 and the extension in bytes 4 to 6, ended
    // early by a zero. A shorter tail is ignored: a block of 100 bytes yields the entries at 0 and
    // 40.
    for (int32_t off = 0; off + 40 <= size; off += 40) {
      const uint8_t* entry = p + off;
      std::string entryExt;
      for (int k = 0; k < 3 && entry[4 + k]; ++k) entryExt += char(entry[4 + k]);
      if (!entryExt.empty() && SameNameIgnoringCase(entryExt, ext)) {
        // Little-endian in the record: the first character is the top byte of the value.
        return uint32_t(entry[0]) | (uint32_t(entry[1]) << 8) | (uint32_t(entry[2]) << 16) |
               (uint32_t(entry[3]) << 24);
      }
    }
  }
  return 0;
}

// The block is both question and answer: volume, folderId, index and name select the item, then
// the result overwrites volume and folderId.
MANTLET_API LayerError GetCatalogInfoByBlock(CatalogInfoBlock* block) {
  if (!block) return kErrParam;
  Item item;
  LayerError e = ItemOfBlock(block, item);
  if (e) return e;
  FillFromItem(item, block);
  return kNoErr;
}

MANTLET_API LayerError GetFileInfoByBlock(CatalogInfoBlock* block) {
  return GetCatalogInfoByBlock(block);
}

MANTLET_API LayerError SetCatalogInfoByBlock(CatalogInfoBlock* block) {
  if (!block) return kErrParam;
  Item item;
  LayerError e = ItemOfBlock(block, item);
  if (e) return e;
  if (DriveAt(item.drive).readOnly) return kErrWriteProtected;
  ExtraInfo extra;
  // Starts from the stored values, so that dates the caller leaves at 0 are written back
  // unchanged.
  ReadExtraInfo(item.linuxPath, extra);
  if (!item.isFolder) {
    std::string ext = ExtensionOfName(item.leaf);
    // The extension already says the type: nothing to keep beside it.
    if (block->fileType != FileTypeOfName(item.leaf.c_str()) || extra.haveType) {
      // Once a type is stored it is updated even when it equals the table's, because TypeOfFile
      // would otherwise go on preferring the old one.
      extra.haveType = true;
      extra.type = block->fileType;
      extra.typeExtension = ext;
    }
    extra.creator = block->creator;
  }
  extra.finderFlags = block->finderFlags;
  // A date of 0 is "not given": a caller that filled only the type keeps the file's dates.
  if (block->creationDate) {
    extra.haveCreation = true;
    extra.creationUnix = UnixTimeFromSeconds(block->creationDate);
  }
  if (block->backupDate) {
    extra.haveBackup = true;
    extra.backupDate = block->backupDate;
  }
  // Comes before the chmod below: user attributes need write permission on the file, so locking
  // first would make these writes fail for an ordinary user.
  WriteExtraInfo(item.linuxPath, extra);
  struct timespec times[2];
  // Leaves the access time alone; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[0].tv_sec = 0;
  times[1].tv_sec = time_t(UnixTimeFromSeconds(block->modificationDate));
  times[1].tv_nsec = 0;
  if (block->modificationDate && utimensat(AT_FDCWD, item.linuxPath.c_str(), times, 0) != 0)
    return LayerErrorOfErrno(errno);
  struct stat st;
  if (!item.isRoot && stat(item.linuxPath.c_str(), &st) == 0) {
    bool wantLocked = block->attributes & kAttrLocked;
    bool locked = !(st.st_mode & S_IWUSR);
    if (wantLocked != locked) {
      // Locking clears all three write bits, but unlocking gives back only the owner's: 0664
      // becomes 0444, then 0644.
      mode_t m = wantLocked ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                            : (st.st_mode | S_IWUSR);
      if (chmod(item.linuxPath.c_str(), m & 07777) != 0) return LayerErrorOfErrno(errno);
    }
  }
  return kNoErr;
}

MANTLET_API LayerError SetFileInfoByBlock(CatalogInfoBlock* block) {
  return SetCatalogInfoByBlock(block);
}

// A negative index looks the volume up by the drive root in name, a positive one counts mapped
// drives, and 0 uses the volume reference.
MANTLET_API LayerError GetVolumeInfoByBlock(VolumeInfoBlock* block) {
  if (!block) return kErrParam;
  int drive = -1;
  if (block->index < 0) {
    std::string n = WindowsFromHostName(block->name);
    if (n.empty()) return kErrBadName;
    VolumeRef v = VolumeFromDriveRoot(n.c_str());
    if (!v) return kErrNoSuchVolume;
    drive = DriveOfVolume(v);
  } else if (block->index > 0) {
    // Unmapped drives are skipped in the count: with only A, C and Z mapped, index 2 gives C.
    int k = 0;
    for (int i = 0; i < kDriveCount && drive < 0; ++i)
      if (DriveAt(i).mapped && ++k == block->index) drive = i;
    if (drive < 0) return kErrNoSuchVolume;
  } else {
    int32_t id;
    LayerError e = ResolveVolume(block->volume, &drive, &id);
    if (e) return e;
  }
  const Drive& d = DriveAt(drive);
  block->volume = VolumeOfDrive(drive);
  block->driveType = d.type;
  block->readOnly = d.readOnly;
  // Writes a drive root such as "C:\"; with a negative index the name was input and is left alone.
  if (block->name && block->index >= 0) HostNameFromWindows(std::string(1, char('A' + drive)) + ":\\", block->name);
  struct statvfs sv;
  if (statvfs(d.dir.c_str(), &sv) == 0) {
    // f_blocks and f_bavail are counted in units of f_frsize, so that is the block size to report.
    // Counts too large for 32 bits are capped rather than wrapped.
    block->blockSize = uint32_t(sv.f_frsize);
    block->totalBlocks = uint32_t(std::min<uint64_t>(sv.f_blocks, 0xFFFFFFFFu));
    block->freeBlocks = uint32_t(std::min<uint64_t>(sv.f_bavail, 0xFFFFFFFFu));
  } else {
    // A failed statvfs is not an error to the caller: the volume is reported with no space at all.
    block->blockSize = 512;
    block->totalBlocks = block->freeBlocks = 0;
  }
  return kNoErr;
}

// Turns the type code into a Linux path, makes the folder if asked, then expresses it as a volume
// and folder id. With XDG_CONFIG_HOME unset, "pref" is .config under the home folder. Both outputs
// are optional and are written only on success.
MANTLET_API LayerError FindSpecialFolder(VolumeRef volume, FourCharCode type, bool create,
                                         VolumeRef* foundVolume, int32_t* foundFolderId) {
  (void)volume;  // every place lives where Linux keeps it, whatever volume is asked
  std::string home = HomeDir();
  std::string config = XdgDir("XDG_CONFIG_HOME", home + "/.config");
  std::string data = XdgDir("XDG_DATA_HOME", home + "/.local/share");
  std::string path;
  if (type == FourCC("temp")) {
    path = PrivateTempDir();
    if (path.empty()) return kErrIO;
  } else if (type == FourCC("desk")) {
    path = XdgDir("XDG_DESKTOP_DIR", home + "/Desktop");
  } else if (type == FourCC("docs")) {
    path = XdgDir("XDG_DOCUMENTS_DIR", home + "/Documents");
  } else if (type == FourCC("pref")) {
    path = config;
  } else if (type == FourCC("strt")) {
    path = config + "/autostart";
  } else if (type == FourCC("font")) {
    path = data + "/fonts";
  } else if (type == FourCC("trsh")) {
    path = data + "/Trash/files";
  } else if (type == FourCC("macs")) {
    path = data + "/ostra/System";
  } else if (type == FourCC("extn")) {
    path = data + "/ostra/Extensions";
  } else if (type == FourCC("apps")) {
    path = data + "/applications";
  } else {
    return kErrNotFound;
  }
  struct stat st;
  // Something other than a folder at the path counts as not found; with create set, MakeDirs then
  // fails on it.
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (!create) return kErrNotFound;
    if (!MakeDirs(path)) return LayerErrorOfErrno(errno);
  }
  int drive;
  std::string win;
  // The folder may exist in Linux and still lie on no drive that can name it, in which case there
  // is no volume to answer with.
  if (!WindowsOfLinuxPath(path, &drive, win)) return kErrNoSuchVolume;
  int32_t id = FolderIdOfLinuxDir(drive, path);
  if (!id) return kErrFolderNotFound;
  if (foundVolume) *foundVolume = VolumeOfDrive(drive);
  if (foundFolderId) *foundFolderId = id;
  return kNoErr;
}

}  // extern "C"
