// The open-file table shared with the Windows calls, the layer's open files (FileRef), and
// creating, deleting and renaming files.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/mantlet/files/internal.h"

namespace mantlet::files {
namespace {

// Keeps two tables: sharing claims held by device and inode, which Windows calls can also take
// through the exported slot functions, and the layer's open files by reference, each with a
// descriptor and its own mark. Calls that take a name resolve it with ResolveItem before opening,
// creating, deleting or renaming; calls on an open file look up its reference. An open claims its
// slot before opening the descriptor, and closing gives back both. Renames pass through
// NoteLinuxRename, so the paths kept for open files follow the move.
struct Slot {
  bool used = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t access = 0;
  uint32_t share = 0;
};

// The vector may reallocate when AcquireOpenFileSlot grows it, so keep a slot's index across
// calls, never a pointer or reference to it.
std::vector<Slot>& slots() {
  static std::vector<Slot> table(1);  // slot 0 is never issued
  return table;
}

// An open path of the layer. The slot is an index into slots() and is owned along with fd. The
// mark lives here, not in the kernel's file position, and is 64 bits wide so that adding a 32-bit
// count or offset cannot overflow.
struct OpenFile {
  int fd = -1;
  int32_t slot = 0;
  int drive = -1;
  int32_t parentId = 0;
  std::string leaf;        // Windows-1252
  std::string linuxPath;
  int16_t permission = 0;
  bool writable = false;
  int64_t mark = 0;
};

// Entries stay where they are while others come and go, so a pointer from FindOpen holds until
// that reference is erased. The ascending key order is what GetOpenFileInfoByBlock counts through.
std::map<FileRef, OpenFile>& openFiles() {
  static std::map<FileRef, OpenFile> table;
  return table;
}

// Where the search for a free reference starts. It moves on after each open, so a reference just
// closed is not handed out again at once.
FileRef& nextRef() {
  static FileRef n = 1;
  return n;
}

OpenFile* FindOpen(FileRef ref) {
  auto it = openFiles().find(ref);
  return it == openFiles().end() ? nullptr : &it->second;
}

// Checks a single Windows-1252 name, not a path. The bytes are read as unsigned so that accented
// letters, 0x80 and up, do not fall under the control-character test. A final dot or space is
// refused because Windows drops it from names.
bool ValidNewName(const std::string& n) {
  if (n.empty() || n.size() > 63 || n == "." || n == "..") return false;
  for (unsigned char c : n)
    if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '<' || c == '>' || c == '"' ||
        c == '|' || c == '?' || c == '*')
      return false;
  return n.back() != '.' && n.back() != ' ';
}

// Windows-style sharing: a new open fits beside an old one only when each allows what the other
// does.
bool Conflicts(const Slot& s, uint32_t access, uint32_t share) {
  // Both directions count. A writer that shares only reading refuses a second writer, since the
  // write bit is left in access & ~s.share; a reader that shares both fits beside it.
  return (access & ~s.share) || (s.access & ~share);
}

// On success the caller owns *out until CloseFileByRef. With kErrOpenForWriting, *out instead
// names the path that already writes, which the caller did not open; with other errors past the
// null check it is 0.
LayerError OpenItem(const Item& item, int8_t permission, FileRef* out) {
  if (!out) return kErrParam;
  *out = 0;
  if (!item.exists || item.isRoot) return kErrNotFound;
  if (item.isFolder) return kErrNotFound;
  if (permission < kPermCurrent || permission > kPermShared) return kErrParam;
  struct stat st;
  // stat follows symbolic links, so the claim is on the file itself: two links to one inode meet
  // in the same sharing check.
  if (stat(item.linuxPath.c_str(), &st) != 0) return LayerErrorOfErrno(errno);
  bool readOnlyDrive = DriveAt(item.drive).readOnly;
  // Locked is the owner's write bit, as the catalog shows it (and as it holds for root too).
  bool locked = !(st.st_mode & S_IWUSR);
  bool wantWrite = permission != kPermRead;
  // Asking outright to write fails on a read-only drive or locked file, while kPermCurrent is let
  // through here and lowered to reading just below.
  if (wantWrite && permission != kPermCurrent) {
    if (readOnlyDrive) return kErrWriteProtected;
    if (locked) return kErrFileLocked;
  }
  if (permission == kPermCurrent && (readOnlyDrive || locked)) wantWrite = false;
  uint32_t acc = kShareRead | (wantWrite ? uint32_t(kShareWrite) : 0u);
  // Readers and kPermShared let others read and write; other writers let others only read. None
  // grants kShareDelete, so OpenFileBlocksDelete answers true while such a path is open.
  uint32_t share = permission == kPermShared || !wantWrite ? (kShareRead | kShareWrite) : kShareRead;
  int32_t slot = 0;
  if (AcquireOpenFileSlot(uint64_t(st.st_dev), uint64_t(st.st_ino), acc, share, &slot) != 0) {
    // Someone writes: the current permission settles for reading; the others learn who writes.
    if (permission == kPermCurrent) {
      wantWrite = false;
      acc = kShareRead;
      share = kShareRead | kShareWrite;
      if (AcquireOpenFileSlot(uint64_t(st.st_dev), uint64_t(st.st_ino), acc, share, &slot) != 0)
        return kErrPermission;
    } else {
      // Only the layer's own paths have a reference to report. When the conflicting claim came
      // from the Windows calls, nothing matches here and the answer is kErrPermission with *out
      // still 0.
      for (auto& [ref, f] : openFiles()) {
        const Slot& s = slots()[size_t(f.slot)];
        if (f.writable && s.device == uint64_t(st.st_dev) && s.inode == uint64_t(st.st_ino)) {
          *out = ref;
          return kErrOpenForWriting;
        }
      }
      return kErrPermission;
    }
  }
  int fd = open(item.linuxPath.c_str(), (wantWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    // The claim was taken before the open, so it must be given back on failure, or the file would
    // count as in use with no reference to close.
    ReleaseOpenFileSlot(slot);
    return LayerErrorOfErrno(errno);
  }
  // Staying at 32000 leaves free values among 1 to 32767, so the search below is sure to end.
  if (openFiles().size() >= 32000) {
    close(fd);
    ReleaseOpenFileSlot(slot);
    return kErrTooManyFiles;
  }
  // Steps past references in use and wraps from 32767 to 1, keeping references positive. If 32767
  // is next but taken, 1 is tried, then 2.
  FileRef ref = nextRef();
  while (openFiles().count(ref) || ref <= 0) ref = FileRef(ref <= 0 || ref == 32767 ? 1 : ref + 1);
  nextRef() = FileRef(ref == 32767 ? 1 : ref + 1);
  OpenFile f;
  f.fd = fd;
  f.slot = slot;
  f.drive = item.drive;
  f.parentId = item.parentId;
  f.leaf = item.leaf;
  f.linuxPath = item.linuxPath;
  f.permission = permission;
  f.writable = wantWrite;
  openFiles()[ref] = f;
  *out = ref;
  return kNoErr;
}

LayerError CreateItem(const Item& item, FourCharCode creator, FourCharCode type) {
  if (item.isRoot) return kErrExists;
  if (!ValidNewName(item.leaf)) return kErrBadName;
  if (item.exists) return kErrExists;
  if (DriveAt(item.drive).readOnly) return kErrWriteProtected;
  // O_EXCL makes the kernel refuse a file that appeared after the item was resolved, so existing
  // contents are never opened as new.
  int fd = open(item.linuxPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return LayerErrorOfErrno(errno);
  close(fd);
  NoteCreated(item.linuxPath);
  ExtraInfo extra;
  extra.creator = creator;
  // The type is stored only when it differs from the one the name already implies, together with
  // the extension it was set under. Otherwise just the creator is recorded.
  if (type != FileTypeOfName(item.leaf.c_str())) {
    extra.haveType = true;
    extra.type = type;
    extra.typeExtension = ExtensionOfName(item.leaf);
  }
  WriteExtraInfo(item.linuxPath, extra);
  return kNoErr;
}

// Removes a file or an empty folder. A folder with contents answers kErrFileBusy and is left
// whole.
LayerError DeleteItem(const Item& item) {
  if (!item.exists) return kErrNotFound;
  if (item.isRoot) return kErrFileBusy;
  if (DriveAt(item.drive).readOnly) return kErrWriteProtected;
  if (item.isFolder) {
    // POSIX allows either errno for a folder that is not empty.
    if (rmdir(item.linuxPath.c_str()) != 0) return errno == ENOTEMPTY || errno == EEXIST ? kErrFileBusy : LayerErrorOfErrno(errno);
    NoteFolderChange(item.linuxPath);
    return kNoErr;
  }
  struct stat st;
  if (stat(item.linuxPath.c_str(), &st) != 0) return LayerErrorOfErrno(errno);
  // Any claim at all blocks the delete, even one that grants kShareDelete, which makes this
  // stricter than OpenFileBlocksDelete.
  for (const Slot& s : slots())
    if (s.used && s.device == uint64_t(st.st_dev) && s.inode == uint64_t(st.st_ino)) return kErrFileBusy;
  // unlink asks for write permission on the folder, not on the file, so the lock has to be tested
  // here.
  if (!(st.st_mode & S_IWUSR)) return kErrFileLocked;
  if (unlink(item.linuxPath.c_str()) != 0) return LayerErrorOfErrno(errno);
  NoteFolderChange(item.linuxPath);
  return kNoErr;
}

LayerError RenameItem(const Item& item, const uint8_t* newName) {
  if (!item.exists) return kErrNotFound;
  if (item.isRoot) return kErrBadName;
  std::string to = WindowsFromHostName(newName);
  if (!ValidNewName(to)) return kErrBadName;
  if (DriveAt(item.drive).readOnly) return kErrWriteProtected;
  // The lookup ignores case, so renaming to "README.TXT" finds an existing "Readme.txt" that Linux
  // itself would treat as a different name.
  std::string found = ChildLinuxPath(item.parentLinux, to);
  struct stat a, b;
  if (stat(found.c_str(), &b) == 0) {
    // Only the same file under another case of its name may be "replaced".
    if (stat(item.linuxPath.c_str(), &a) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
      return kErrExists;
  }
  // Built from the new name as spelled, not from found. Renaming "readme.txt" to "README.TXT"
  // finds the same inode above, gets a different target here and so goes on to change the case.
  std::string target = (item.parentLinux == "/" ? "/" : item.parentLinux + "/") + Utf8FromWindows(to);
  if (target == item.linuxPath) return kNoErr;
  // RENAME_NOREPLACE has the kernel fail if the target came into being after the check above,
  // rather than overwrite it.
  if (renameat2(AT_FDCWD, item.linuxPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
    return LayerErrorOfErrno(errno);
  NoteLinuxRename(item.linuxPath.c_str(), target.c_str());
  return kNoErr;
}

}  // namespace
}  // namespace mantlet::files

using namespace mantlet::files;

extern "C" {

// Returns 0 with the claim recorded, or 32 on a conflict with the table and *slot untouched. The
// caller must release the slot when its file closes.
MANTLET_API uint32_t AcquireOpenFileSlot(uint64_t device, uint64_t inode, uint32_t access,
                                         uint32_t share, int32_t* slot) {
  std::vector<Slot>& t = slots();
  for (const Slot& s : t)
    if (s.used && s.device == device && s.inode == inode && Conflicts(s, access, share)) return 32;
  // The lowest free slot is reused before the table grows, starting from 1 so that 0 can mean no
  // slot.
  size_t i = 1;
  while (i < t.size() && t[i].used) ++i;
  if (i == t.size()) t.emplace_back();
  t[i] = Slot{true, device, inode, access, share};
  if (slot) *slot = int32_t(i);
  return 0;
}

// Slot 0 and indexes outside the table are ignored. Release a slot once only: its index may since
// have been issued to another open.
MANTLET_API void ReleaseOpenFileSlot(int32_t slot) {
  if (slot > 0 && size_t(slot) < slots().size()) slots()[size_t(slot)] = Slot{};
}

MANTLET_API bool OpenFileBlocksDelete(uint64_t device, uint64_t inode) {
  for (const Slot& s : slots())
    if (s.used && s.device == device && s.inode == inode && !(s.share & kShareDelete)) return true;
  return false;
}

MANTLET_API void NoteLinuxCreate(const char* linuxPath) {
  if (linuxPath) NoteCreated(linuxPath);
}

MANTLET_API void NoteLinuxFolderChange(const char* linuxPath) {
  if (linuxPath) NoteFolderChange(linuxPath);
}

// Call after the rename has happened on disk. Both folders' listings are refreshed, and open files
// at or below the old path get their new path, leaf, drive and parent id; their descriptors stay
// valid.
MANTLET_API void NoteLinuxRename(const char* fromLinux, const char* toLinux) {
  if (!fromLinux || !toLinux) return;
  std::string from = fromLinux, to = toLinux;
  NoteRename(from, to);
  NoteFolderChange(from);
  NoteFolderChange(to);
  for (auto& [ref, f] : openFiles()) {
    bool moved = false;
    // Matches the path itself or anything below it. The added slash keeps "/a/bc" from matching
    // "/a/b"; moving "/a/b" to "/x" turns "/a/b/c.txt" into "/x/c.txt".
    if (f.linuxPath == from) {
      f.linuxPath = to;
      moved = true;
    } else if (f.linuxPath.compare(0, from.size() + 1, from + "/") == 0) {
      f.linuxPath = to + f.linuxPath.substr(from.size());
      moved = true;
    }
    if (moved) {
      int drive;
      std::string win;
      size_t cut = f.linuxPath.rfind('/');
      f.leaf = WindowsFromUtf8(f.linuxPath.substr(cut + 1));
      std::string parent = cut == 0 ? "/" : f.linuxPath.substr(0, cut);
      // If no drive holds the new parent, the file keeps its former drive and parent id while its
      // path and leaf are already updated.
      if (WindowsOfLinuxPath(parent, &drive, win)) {
        f.drive = drive;
        f.parentId = FolderIdOfLinuxDir(drive, parent);
      }
    }
  }
}

MANTLET_API LayerError CreateFileFromSpec(const FileSpec* spec, FourCharCode creator,
                                          FourCharCode type, int16_t script) {
  (void)script;  // names are in the host's set whatever script is named
  if (!spec) return kErrParam;
  Item item;
  LayerError e = ResolveItem(spec->volume, spec->folderId, spec->name, item);
  if (e) return e;
  return CreateItem(item, creator, type);
}

MANTLET_API LayerError CreateFileAt(VolumeRef volume, int32_t folderId, const uint8_t* name,
                                    FourCharCode creator, FourCharCode type) {
  Item item;
  LayerError e = ResolveItem(volume, folderId, name, item);
  if (e) return e;
  return CreateItem(item, creator, type);
}

// Passes folder 0, so the volume reference alone decides the folder.
MANTLET_API LayerError CreateFileByName(const uint8_t* name, VolumeRef volume,
                                        FourCharCode creator, FourCharCode type) {
  return CreateFileAt(volume, 0, name, creator, type);
}

// newFolderId may be null and is written only on success. Unlike CreateItem, an existing item is
// reported before a bad name.
MANTLET_API LayerError MakeFolder(const FileSpec* spec, int32_t* newFolderId) {
  if (!spec) return kErrParam;
  Item item;
  LayerError e = ResolveItem(spec->volume, spec->folderId, spec->name, item);
  if (e) return e;
  if (item.exists) return kErrExists;
  if (!ValidNewName(item.leaf)) return kErrBadName;
  if (DriveAt(item.drive).readOnly) return kErrWriteProtected;
  if (mkdir(item.linuxPath.c_str(), 0777) != 0) return LayerErrorOfErrno(errno);
  NoteCreated(item.linuxPath);
  if (newFolderId) *newFolderId = FolderIdOfLinuxDir(item.drive, item.linuxPath);
  return kNoErr;
}

MANTLET_API LayerError OpenDataForkFromSpec(const FileSpec* spec, int8_t permission, FileRef* out) {
  if (!spec) return kErrParam;
  Item item;
  LayerError e = ResolveItem(spec->volume, spec->folderId, spec->name, item);
  if (e) return e;
  return OpenItem(item, permission, out);
}

MANTLET_API LayerError OpenFileAt(VolumeRef volume, int32_t folderId, const uint8_t* name,
                                  int8_t permission, FileRef* out) {
  Item item;
  LayerError e = ResolveItem(volume, folderId, name, item);
  if (e) return e;
  return OpenItem(item, permission, out);
}

// Opened for reading and writing: a document already open for writing answers -49 with the
// reference of the path that writes.
MANTLET_API LayerError OpenFileByName(const uint8_t* name, VolumeRef volume, FileRef* out) {
  return OpenFileAt(volume, 0, name, kPermReadWrite, out);
}

// The reference and slot are given up even when close reports an error, because Linux has released
// the descriptor by then and a second close could hit another file. f points into the map, so
// erase comes last.
MANTLET_API LayerError CloseFileByRef(FileRef ref) {
  OpenFile* f = FindOpen(ref);
  if (!f) return kErrBadRef;
  int rc = close(f->fd);
  ReleaseOpenFileSlot(f->slot);
  openFiles().erase(ref);
  return rc == 0 ? LayerError(kNoErr) : kErrIO;
}

// Reads at the mark and advances it by what was read. With the mark at 90 in a 100-byte file,
// asking for 20 delivers 10, leaves the mark at 100 and returns kErrEndOfFile; *count tells how
// much of the buffer is filled.
MANTLET_API LayerError ReadFileBytes(FileRef ref, int32_t* count, void* buffer) {
  OpenFile* f = FindOpen(ref);
  if (!f) {
    if (count) *count = 0;
    return kErrBadRef;
  }
  if (!count || *count < 0 || (*count > 0 && !buffer)) return kErrParam;
  int32_t want = *count, got = 0;
  while (got < want) {
    ssize_t n = pread(f->fd, static_cast<char*>(buffer) + got, size_t(want - got), off_t(f->mark + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes from earlier rounds are already in the buffer, so the mark and count include them
      // despite the error.
      f->mark += got;
      *count = got;
      return kErrIO;
    }
    if (n == 0) break;
    got += int32_t(n);
  }
  f->mark += got;
  *count = got;
  return got < want ? kErrEndOfFile : kNoErr;
}

MANTLET_API LayerError WriteFileBytes(FileRef ref, int32_t* count, const void* buffer) {
  OpenFile* f = FindOpen(ref);
  if (!f) {
    if (count) *count = 0;
    return kErrBadRef;
  }
  if (!count || *count < 0 || (*count > 0 && !buffer)) return kErrParam;
  if (!f->writable) {
    *count = 0;
    return kErrWriteAccess;
  }
  int32_t want = *count, done = 0;
  // The whole request is refused before any byte is written, which keeps the mark within the 32
  // bits GetFileMark returns. A mark of 2147483640 plus 10 bytes would pass 2147483647.
  if (f->mark + want > 0x7FFFFFFF) {
    *count = 0;
    return kErrDiskFull;
  }
  while (done < want) {
    ssize_t n = pwrite(f->fd, static_cast<const char*>(buffer) + done, size_t(want - done),
                       off_t(f->mark + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      f->mark += done;
      *count = done;
      return LayerErrorOfErrno(errno);
    }
    done += int32_t(n);
  }
  f->mark += done;
  *count = done;
  return kNoErr;
}

MANTLET_API LayerError GetFileMark(FileRef ref, int32_t* mark) {
  OpenFile* f = FindOpen(ref);
  if (!f) return kErrBadRef;
  if (mark) *mark = int32_t(f->mark);
  return kNoErr;
}

// Asks the descriptor, not the path, so a rename does not matter. Lengths beyond 0x7FFFFFFF are
// reported as that value.
MANTLET_API LayerError GetFileLength(FileRef ref, int32_t* length) {
  OpenFile* f = FindOpen(ref);
  if (!f) return kErrBadRef;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return kErrIO;
  if (length) *length = int32_t(st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : st.st_size);
  return kNoErr;
}

// A position out of range still moves the mark, to the nearer end, and returns an error. In a
// 100-byte file, -30 from the end gives 70, while +10 gives 100 and kErrEndOfFile. Mode 0 ignores
// the offset.
MANTLET_API LayerError SetFileMark(FileRef ref, int16_t mode, int32_t offset) {
  OpenFile* f = FindOpen(ref);
  if (!f) return kErrBadRef;
  int32_t length;
  LayerError e = GetFileLength(ref, &length);
  if (e) return e;
  int64_t base;
  switch (mode) {
    case 0: return kNoErr;  // at the mark
    case kMarkFromStart: base = 0; break;
    case kMarkFromEnd: base = length; break;
    case kMarkFromMark: base = f->mark; break;
    default: return kErrParam;
  }
  int64_t pos = base + offset;
  if (pos < 0) {
    f->mark = 0;
    return kErrPosition;
  }
  if (pos > length) {
    f->mark = length;
    return kErrEndOfFile;
  }
  f->mark = pos;
  return kNoErr;
}

// Growing the file fills the new part with zeros and leaves the mark alone; shrinking it pulls a
// mark beyond the new end back to that end.
MANTLET_API LayerError SetFileLength(FileRef ref, int32_t length) {
  OpenFile* f = FindOpen(ref);
  if (!f) return kErrBadRef;
  if (length < 0) return kErrParam;
  if (!f->writable) return kErrWriteAccess;
  if (ftruncate(f->fd, off_t(length)) != 0) return LayerErrorOfErrno(errno);
  if (f->mark > length) f->mark = length;
  return kNoErr;
}

MANTLET_API LayerError GetOpenFileInfoByBlock(OpenFileInfoBlock* block) {
  if (!block) return kErrParam;
  OpenFile* f = nullptr;
  FileRef ref = 0;
  // A positive index picks the nth open file in ascending reference order: with 3, 7 and 9 open,
  // index 2 gives 7. Closing a file shifts the later ones down. Otherwise refNum names the file.
  if (block->index > 0) {
    int16_t k = 0;
    for (auto& [r, of] : openFiles())
      if (++k == block->index) {
        f = &of;
        ref = r;
        break;
      }
  } else {
    ref = block->refNum;
    f = FindOpen(ref);
  }
  if (!f) return kErrBadRef;
  block->refNum = ref;
  block->volume = VolumeOfDrive(f->drive);
  block->parentId = f->parentId;
  block->flags[0] = uint8_t(f->writable ? 0x01 : 0);
  block->flags[1] = 0;
  block->permission = f->permission;
  block->mark = int32_t(f->mark);
  int32_t length = 0;
  GetFileLength(ref, &length);
  block->logicalLength = length;
  // The name is optional; a buffer given here needs 64 bytes, a length byte and up to 63
  // characters.
  if (block->name) HostNameFromWindows(f->leaf, block->name);
  return kNoErr;
}

MANTLET_API LayerError GetOpenFileInfoByBlockSync(OpenFileInfoBlock* block) {
  return GetOpenFileInfoByBlock(block);
}

MANTLET_API LayerError DeleteFileFromSpec(const FileSpec* spec) {
  if (!spec) return kErrParam;
  Item item;
  LayerError e = ResolveItem(spec->volume, spec->folderId, spec->name, item);
  if (e) return e;
  return DeleteItem(item);
}

MANTLET_API LayerError DeleteFileAt(VolumeRef volume, int32_t folderId, const uint8_t* name) {
  Item item;
  LayerError e = ResolveItem(volume, folderId, name, item);
  if (e) return e;
  return DeleteItem(item);
}

MANTLET_API LayerError RenameFileFromSpec(const FileSpec* spec, const uint8_t* newName) {
  if (!spec) return kErrParam;
  Item item;
  LayerError e = ResolveItem(spec->volume, spec->folderId, spec->name, item);
  if (e) return e;
  return RenameItem(item, newName);
}

// newName is a bare name: ValidNewName refuses separators, so a rename never moves the item to
// another folder.
MANTLET_API LayerError RenameFileAt(VolumeRef volume, int32_t folderId, const uint8_t* oldName,
                                    const uint8_t* newName) {
  Item item;
  LayerError e = ResolveItem(volume, folderId, oldName, item);
  if (e) return e;
  return RenameItem(item, newName);
}

}  // extern "C"
