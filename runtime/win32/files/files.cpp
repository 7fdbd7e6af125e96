// Windows file calls over Linux: handles on open files, attributes, moves, copies, deletion and
// folders.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "host/mantlet/files.h"
#include "runtime/win32/files/internal.h"

namespace win32::files {
namespace {

// The Windows attributes Linux has no place for (hidden, system, archive), one byte.
constexpr const char* kAttributesAttr = "user.ostra.winattr";
// Shared with the platform layer's catalog: the creation time, 8 bytes big-endian Unix seconds.
constexpr const char* kCreatedAttr = "user.ostra.created";

// What a file handle stands for. It owns the descriptor and the sharing slot until CloseOpenHandle
// gives both back. The access asked for is kept because ReadFile, WriteFile and SetEndOfFile check
// it themselves, and the path because closing may have to delete by name.
struct OpenHandle {
  int fd = -1;
  int32_t slot = 0;
  DWORD access = 0;
  bool deleteOnClose = false;
  std::string linuxPath;
};

// Registered with each file handle as its closer. The slot number and the path are read from the
// object, so the delete comes last.
void CloseOpenHandle(void* object) {
  OpenHandle* h = static_cast<OpenHandle*>(object);
  close(h->fd);
  ReleaseOpenFileSlot(h->slot);
  if (h->deleteOnClose && unlink(h->linuxPath.c_str()) == 0) NoteLinuxFolderChange(h->linuxPath.c_str());
  delete h;
}

OpenHandle* HandleOf(HANDLE file) {
  return static_cast<OpenHandle*>(Win32HandleObject(file, kFileHandle));
}

bool Stat(const std::string& p, struct stat& st) { return stat(p.c_str(), &st) == 0; }

// Expects an absolute path: /a/b gives /a, and /a gives / rather than an empty string.
std::string ParentOf(const std::string& linuxPath) {
  size_t cut = linuxPath.rfind('/');
  return cut == 0 ? "/" : linuxPath.substr(0, cut);
}

// A missing file, or a missing folder on the way to it.
DWORD MissingError(const std::string& linuxPath) {
  // Looking at the nearest folder is enough, since a folder missing higher up makes this one
  // missing too.
  struct stat st;
  return Stat(ParentOf(linuxPath), st) && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                : ERROR_PATH_NOT_FOUND;
}

// The flag tells a stored 0 from nothing stored. The difference matters for names that begin with
// a point, which a stored 0 makes visible.
uint8_t ExtraAttributes(const std::string& linuxPath, bool* present) {
  uint8_t b = 0;
  *present = getxattr(linuxPath.c_str(), kAttributesAttr, &b, 1) == 1;
  return b;
}

// Asks by device and inode, so the answer does not depend on which name the file was opened under.
bool BlockedBySharing(const struct stat& st) {
  return OpenFileBlocksDelete(uint64_t(st.st_dev), uint64_t(st.st_ino));
}

// Copies the bytes of one descriptor to another, in the kernel when it can.
bool CopyBytes(int in, int out) {
  for (;;) {
    // With null offsets the call moves both descriptors' own positions, so the loop below can take
    // over where the kernel stopped without repeating or losing bytes.
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // These errors mean that the kernel cannot copy between this pair of files, not that the data
    // is bad, so plain reads and writes get their turn. Other errors end the copy with errno left
    // for the caller.
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the buffer; the rest is offered again before the next read
    // overwrites it.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, size_t(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

// The copy goes to a hidden temporary beside the destination and takes the destination's name
// only when whole, so a failure leaves nothing behind.
DWORD CopyLinuxFile(const std::string& from, const std::string& to, bool failIfExists) {
  struct stat st;
  if (!Stat(from, st)) return WindowsErrorOfErrno(errno);
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return WindowsErrorOfErrno(errno);
  // The temporary sits in the destination's own folder because a rename cannot cross file systems.
  // mkostemp writes the chosen name back into tmpl, which the rename and the cleanup then use.
  std::string tmpl = ParentOf(to) + "/.ostra-copy-XXXXXX";
  int out = mkostemp(tmpl.data(), O_CLOEXEC);
  if (out < 0) {
    int e = errno;
    close(in);
    return WindowsErrorOfErrno(e);
  }
  bool ok = CopyBytes(in, out);
  // Taken at once, since the calls that follow may overwrite errno.
  int e = errno;
  if (ok) {
    // mkostemp creates the file for its owner alone, so the source's permissions are set here, and
    // a read-only source gives a read-only copy. A failure to carry over mode, times or attributes
    // does not fail the copy.
    fchmod(out, st.st_mode & 07777);
    // The times are set after the bytes are written, because each write would move the last-write
    // time again.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);  // Windows keeps the last-write time of a copy
    uint8_t attr[8];
    ssize_t n = getxattr(from.c_str(), kAttributesAttr, attr, 1);
    if (n == 1) fsetxattr(out, kAttributesAttr, attr, 1, 0);
    // Some file systems report a failed write only at close, so the copy counts as whole only
    // after this succeeds.
    if (close(out) != 0) {
      ok = false;
      e = errno;
    }
  } else {
    close(out);
  }
  close(in);
  // The temporary name came and went, and the target may have come: the folder is read again.
  NoteLinuxFolderChange(to.c_str());
  if (ok) {
    // RENAME_NOREPLACE makes the kernel refuse a destination that appeared after the caller
    // looked; a plain rename replaces it in one step.
    int rc = failIfExists ? renameat2(AT_FDCWD, tmpl.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                          : rename(tmpl.c_str(), to.c_str());
    if (rc == 0) return ERROR_SUCCESS;
    e = errno;
  }
  unlink(tmpl.c_str());
  // An existing target is ERROR_FILE_EXISTS here, while WindowsErrorOfErrno would say
  // ERROR_ALREADY_EXISTS. MoveFileA turns it back into the latter.
  return e == EEXIST ? ERROR_FILE_EXISTS : WindowsErrorOfErrno(e);
}

}  // namespace

// Several errno values share one Windows code, so the mapping cannot be reversed. ENOENT always
// becomes ERROR_FILE_NOT_FOUND; callers that must tell a missing folder from a missing file use
// MissingError or check the parent first. Whatever is not listed becomes ERROR_INVALID_FUNCTION.
DWORD WindowsErrorOfErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// The first step of the calls here that take a path. It returns the error instead of setting the
// last error, and fills out only on success, so callers must check the result before reading any
// field.
DWORD ResolvePath(LPCSTR path, Resolved& out) {
  if (!path || !path[0]) return ERROR_PATH_NOT_FOUND;
  // Windows' MAX_PATH of 260 counts the closing NUL, which leaves 259 characters.
  if (std::strlen(path) > 259) return ERROR_FILENAME_EXCED_RANGE;
  char full[300];
  int32_t n = FullWindowsPath(path, full, sizeof full);
  if (n < 0) {
    if (n == kErrNoSuchVolume) return ERROR_PATH_NOT_FOUND;
    // A path whose names are well formed but that grew too long against the current folder.
    for (const char* p = path; *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      // A colon is accepted only as the second character: C:x passes this test, while ab:c is an
      // invalid name. The loop stops before the NUL, which strchr would otherwise find in the
      // list.
      if (c < 0x20 || std::strchr("<>\"|?*", c) || (c == ':' && p != path + 1)) return ERROR_INVALID_NAME;
    }
    return ERROR_FILENAME_EXCED_RANGE;
  }
  char linuxPath[4096];
  bool readOnly = false;
  if (LinuxPathOfWindowsPath(full, linuxPath, sizeof linuxPath, &readOnly) < 0)
    return ERROR_PATH_NOT_FOUND;
  out.full = full;
  out.linuxPath = linuxPath;
  out.readOnly = readOnly;
  // A full path of three characters is a drive's root, such as C:\.
  out.isRoot = out.full.size() == 3;
  return ERROR_SUCCESS;
}

// Sets no last error: a path that cannot be looked up gives INVALID_FILE_ATTRIBUTES and the caller
// finds the reason. As an example, a file .cfg of mode 0444 with no stored byte is read-only (1)
// and hidden (2), so the result is 3.
DWORD AttributesOfLinuxPath(const std::string& linuxPath, bool readOnlyDrive, bool isRoot) {
  struct stat st;
  if (!Stat(linuxPath, st)) return INVALID_FILE_ATTRIBUTES;
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // Folders are not reported read-only, even on a read-only drive.
  if (!S_ISDIR(st.st_mode) && (readOnlyDrive || !(st.st_mode & S_IWUSR))) a |= FILE_ATTRIBUTE_READONLY;
  bool present;
  uint8_t extra = ExtraAttributes(linuxPath, &present);
  if (present) {
    // The mask keeps any other stored bit from passing for an attribute such as directory or
    // read-only.
    a |= extra & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  } else if (!isRoot) {
    // Linux hides names that begin with a point; such a file is hidden until told otherwise.
    size_t cut = linuxPath.rfind('/');
    if (linuxPath[cut + 1] == '.') a |= FILE_ATTRIBUTE_HIDDEN;
  }
  // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is given just when no other bit is set.
  if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
  return a;
}

// Tries the stored time first, then the file system's birth time, then the last write, and gives 0
// when the file cannot be read at all.
int64_t CreationUnixTime(const std::string& linuxPath) {
  uint8_t b[8];
  if (getxattr(linuxPath.c_str(), kCreatedAttr, b, 8) == 8) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
    return int64_t(v);
  }
  struct statx sx;
  if (statx(AT_FDCWD, linuxPath.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    // A file system without birth times leaves this bit out of the mask although the call
    // succeeds, so the mask must be tested before the field is used.
    if (sx.stx_mask & STATX_BTIME) return sx.stx_btime.tv_sec;
    return sx.stx_mtime.tv_sec;
  }
  return 0;
}

void SetCreationUnixTime(const std::string& linuxPath, int64_t seconds) {
  uint8_t b[8];
  uint64_t v = uint64_t(seconds);
  // Fills from the last byte back, so the highest byte comes first: 0x0102 is stored as six zero
  // bytes, then 1, then 2. CreationUnixTime reads it in the same order, and times before 1970
  // survive the round trip.
  for (int i = 7; i >= 0; --i, v >>= 8) b[i] = uint8_t(v);
  setxattr(linuxPath.c_str(), kCreatedAttr, b, 8, 0);
}

// The descriptor is lent, not given: it still belongs to the handle, and the caller must not close
// it. A bad handle gives an empty path and leaves fd untouched.
std::string LinuxPathOfHandle(HANDLE file, int* fd) {
  OpenHandle* h = HandleOf(file);
  if (!h) return {};
  if (fd) *fd = h->fd;
  return h->linuxPath;
}

}  // namespace win32::files

using namespace win32::files;

extern "C" {

// Checks what can be refused by looking, opens the file, claims a sharing slot, and only then
// empties the file or registers the handle. Each failure after the open must undo the steps before
// it: close the descriptor, release the slot if it was taken, and remove the file only if this
// call made it.
WIN32_API HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                             DWORD disposition, DWORD flags, HANDLE templateFile) {
  (void)security;
  (void)templateFile;
  Resolved r;
  DWORD err = ResolvePath(path, r);
  if (err) return Fail(err, INVALID_HANDLE_VALUE);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  bool wantsWrite = access & GENERIC_WRITE;
  if (disposition == TRUNCATE_EXISTING && !wantsWrite) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  struct stat st;
  bool existed = Stat(r.linuxPath, st);
  if (existed && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
    return Fail(MissingError(r.linuxPath), INVALID_HANDLE_VALUE);
  if (existed && disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
  // The read-only attribute is the owner's write bit, for root as for anyone.
  if (existed && (wantsWrite || (flags & FILE_FLAG_DELETE_ON_CLOSE)) && !(st.st_mode & S_IWUSR))
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  // Opening an existing file with OPEN_EXISTING for reading alone changes nothing, so it is
  // allowed on a read-only drive.
  bool changes = wantsWrite || !existed || (flags & FILE_FLAG_DELETE_ON_CLOSE);
  if (r.readOnly && changes) return Fail(ERROR_WRITE_PROTECT, INVALID_HANDLE_VALUE);
  if (!existed) {
    struct stat parent;
    // Without this check the open would fail with ENOENT and be reported as a missing file instead
    // of a missing path.
    if (!Stat(ParentOf(r.linuxPath), parent) || !S_ISDIR(parent.st_mode))
      return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  }
  // An access of 0 still needs a descriptor, so it is opened for reading; ReadFile refuses it
  // later by the access kept in the handle.
  int oflags = O_CLOEXEC | (access & GENERIC_WRITE ? (access & GENERIC_READ ? O_RDWR : O_WRONLY) : O_RDONLY);
  bool created = false;
  int fd;
  if (!existed) {
    // O_EXCL makes certain that a file counted as created is this call's own, which the unlink
    // below depends on.
    fd = open(r.linuxPath.c_str(), oflags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    // Someone else may have made the file since the look above. Unless the caller insisted on a
    // new one, it is then opened and treated as having existed.
    if (fd < 0 && errno == EEXIST && disposition != CREATE_NEW) {
      fd = open(r.linuxPath.c_str(), oflags);
      existed = true;
    }
  } else {
    fd = open(r.linuxPath.c_str(), oflags);
  }
  if (fd < 0) return Fail(WindowsErrorOfErrno(errno), INVALID_HANDLE_VALUE);
  // Read again from the descriptor: a new file had no entry before, and the slot must name the
  // file really opened, not one that held the path earlier.
  fstat(fd, &st);
  // The first mask is what this handle will do, the second what it lets other openers do; a slot
  // needs both.
  uint32_t acc = (access & GENERIC_READ ? kShareRead : 0u) | (access & GENERIC_WRITE ? kShareWrite : 0u) |
                 (access & DELETE || flags & FILE_FLAG_DELETE_ON_CLOSE ? kShareDelete : 0u);
  uint32_t sh = (share & FILE_SHARE_READ ? kShareRead : 0u) | (share & FILE_SHARE_WRITE ? kShareWrite : 0u) |
                (share & FILE_SHARE_DELETE ? kShareDelete : 0u);
  int32_t slot = 0;
  // The slot comes before the truncation. With O_TRUNC in the open flags, a caller refused here
  // would already have emptied a file that another opener is using.
  if (AcquireOpenFileSlot(uint64_t(st.st_dev), uint64_t(st.st_ino), acc, sh, &slot) != 0) {
    close(fd);
    if (created) unlink(r.linuxPath.c_str());
    return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
  }
  if (created) NoteLinuxCreate(r.linuxPath.c_str());
  if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    if (ftruncate(fd, 0) != 0) {
      int e = errno;
      close(fd);
      ReleaseOpenFileSlot(slot);
      return Fail(WindowsErrorOfErrno(e), INVALID_HANDLE_VALUE);
    }
  }
  // Stored only for a new file, so CREATE_ALWAYS over an existing one keeps the older creation
  // time.
  if (created) SetCreationUnixTime(r.linuxPath, int64_t(time(nullptr)));
  OpenHandle* h = new OpenHandle;
  h->fd = fd;
  h->slot = slot;
  h->access = access;
  h->deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
  h->linuxPath = r.linuxPath;
  HANDLE handle = RegisterWin32Handle(kFileHandle, h, CloseOpenHandle);
  // Opening what was there already is told through the last error, as Windows does.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return handle;
}

WIN32_API BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped) {
  // Cleared before any check, so a failed call never leaves an old count behind.
  if (read) *read = 0;
  OpenHandle* h = HandleOf(file);
  if (!h) return 0;
  if (overlapped || (count && !buffer)) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (!(h->access & GENERIC_READ)) return Fail(ERROR_ACCESS_DENIED, 0);
  DWORD got = 0;
  // One read may bring less than was asked, so it repeats until the count is met or the file ends.
  // Asking for 4096 with 100 left reads 100, then 0, and succeeds with 100.
  while (got < count) {
    ssize_t n = ::read(h->fd, static_cast<char*>(buffer) + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read) *read = got;
      return Fail(WindowsErrorOfErrno(errno), 0);
    }
    if (n == 0) break;  // the end: success with fewer bytes
    got += DWORD(n);
  }
  if (read) *read = got;
  return 1;
}

WIN32_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped) {
  if (written) *written = 0;
  OpenHandle* h = HandleOf(file);
  if (!h) return 0;
  if (overlapped || (count && !buffer)) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (!(h->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED, 0);
  DWORD done = 0;
  while (done < count) {
    ssize_t n = ::write(h->fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes already written stay written, so the count is reported even though the call fails.
      if (written) *written = done;
      return Fail(WindowsErrorOfErrno(errno), 0);
    }
    done += DWORD(n);
  }
  if (written) *written = done;
  return 1;
}

WIN32_API DWORD GetFileSize(HANDLE file, DWORD* high) {
  OpenHandle* h = HandleOf(file);
  if (!h) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(h->fd, &st) != 0) return Fail(WindowsErrorOfErrno(errno), INVALID_FILE_SIZE);
  uint64_t size = uint64_t(st.st_size);
  // A size of 4294967301 comes back as 1 in high and 5 as the result.
  if (high) *high = DWORD(size >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so a cleared last error is what tells such
  // a size from a failure.
  SetLastError(ERROR_SUCCESS);
  return DWORD(size);
}

WIN32_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method) {
  OpenHandle* h = HandleOf(file);
  if (!h) return INVALID_FILE_SIZE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) return Fail(ERROR_INVALID_PARAMETER, INVALID_FILE_SIZE);
  // Given a high half, distance is only the low 32 bits, unsigned; without one it is a signed
  // number. So -1 means one byte back when high is null, but 4294967295 forward when *high is 0.
  int64_t move = high ? int64_t((uint64_t(uint32_t(*high)) << 32) | uint32_t(distance)) : int64_t(distance);
  off_t base = lseek(h->fd, 0, whence == SEEK_SET ? SEEK_CUR : whence);
  if (whence == SEEK_SET) base = 0;
  // Checked here because lseek would answer with EINVAL, which maps to a different error.
  if (base + move < 0) return Fail(ERROR_NEGATIVE_SEEK, INVALID_FILE_SIZE);
  off_t pos = lseek(h->fd, off_t(base + move), SEEK_SET);
  if (pos < 0) return Fail(WindowsErrorOfErrno(errno), INVALID_FILE_SIZE);
  if (high) *high = LONG(uint64_t(pos) >> 32);
  SetLastError(ERROR_SUCCESS);
  return DWORD(uint64_t(pos));
}

WIN32_API BOOL SetEndOfFile(HANDLE file) {
  OpenHandle* h = HandleOf(file);
  if (!h) return 0;
  if (!(h->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED, 0);
  // The handle's current position becomes the size: a longer file is cut there and a shorter one
  // grows with zero bytes.
  off_t pos = lseek(h->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(h->fd, pos) != 0) return Fail(WindowsErrorOfErrno(errno), 0);
  return 1;
}

WIN32_API BOOL FlushFileBuffers(HANDLE file) {
  OpenHandle* h = HandleOf(file);
  if (!h) return 0;
  // fsync gives EINVAL for descriptors that cannot be synced, where there is nothing to flush, so
  // that counts as success.
  if (fsync(h->fd) != 0 && errno != EINVAL) return Fail(WindowsErrorOfErrno(errno), 0);
  return 1;
}

WIN32_API DWORD GetFileAttributesA(LPCSTR path) {
  Resolved r;
  DWORD err = ResolvePath(path, r);
  if (err) return Fail(err, INVALID_FILE_ATTRIBUTES);
  DWORD a = AttributesOfLinuxPath(r.linuxPath, r.readOnly, r.isRoot);
  if (a == INVALID_FILE_ATTRIBUTES) return Fail(MissingError(r.linuxPath), a);
  return a;
}

WIN32_API BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  Resolved r;
  DWORD err = ResolvePath(path, r);
  if (err) return Fail(err, 0);
  struct stat st;
  if (!Stat(r.linuxPath, st)) return Fail(MissingError(r.linuxPath), 0);
  if (r.readOnly) return Fail(ERROR_WRITE_PROTECT, 0);
  if (!S_ISDIR(st.st_mode)) {
    bool wantReadOnly = attributes & FILE_ATTRIBUTE_READONLY;
    bool readOnly = !(st.st_mode & S_IWUSR);
    if (wantReadOnly != readOnly) {
      // Setting read-only takes the write bit from everyone, while clearing it gives write back to
      // the owner alone: 0664 becomes 0444, then 0644. When the state already fits, the mode is
      // left as it is.
      mode_t m = wantReadOnly ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
      if (chmod(r.linuxPath.c_str(), m & 07777) != 0) return Fail(WindowsErrorOfErrno(errno), 0);
    }
  }
  uint8_t extra = uint8_t(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  // A value of 0 is stored as well; it is what makes a name beginning with a point show as not
  // hidden.
  if (setxattr(r.linuxPath.c_str(), kAttributesAttr, &extra, 1, 0) != 0) {
    // Without user attributes only what Linux shows anyway can be answered.
    bool hiddenByName = r.linuxPath[r.linuxPath.rfind('/') + 1] == '.';
    if (bool(extra & FILE_ATTRIBUTE_HIDDEN) != hiddenByName || (extra & ~FILE_ATTRIBUTE_HIDDEN))
      return Fail(ERROR_NOT_SUPPORTED, 0);
  }
  return 1;
}

WIN32_API BOOL MoveFileA(LPCSTR from, LPCSTR to) {
  Resolved a, b;
  DWORD err = ResolvePath(from, a);
  if (!err) err = ResolvePath(to, b);
  if (err) return Fail(err, 0);
  struct stat sa, sb;
  if (!Stat(a.linuxPath, sa)) return Fail(MissingError(a.linuxPath), 0);
  if (a.isRoot || b.isRoot) return Fail(ERROR_ACCESS_DENIED, 0);
  if (a.readOnly || b.readOnly) return Fail(ERROR_WRITE_PROTECT, 0);
  bool same = Stat(b.linuxPath, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // The destination found ignoring case is the source itself: at most the case of the name changes.
  std::string target = b.linuxPath;
  if (same) {
    // b.linuxPath carries the spelling found on disk, so the new spelling has to come from the
    // caller's full path. Moving readme.txt to README.TXT finds readme.txt, and target then ends
    // in README.TXT.
    std::string wanted = b.full.substr(b.full.rfind('\\') + 1);
    char utf8[1024];
    if (Utf8NameFromWindows(wanted.c_str(), utf8, sizeof utf8) < 0) return Fail(ERROR_FILENAME_EXCED_RANGE, 0);
    target = ParentOf(b.linuxPath) + (ParentOf(b.linuxPath) == "/" ? "" : "/") + utf8;
    if (target == a.linuxPath) return 1;
  } else if (Stat(b.linuxPath, sb) || lstat(b.linuxPath.c_str(), &sb) == 0) {
    // The lstat also catches a link that leads nowhere, which Stat alone would take for a free
    // name.
    return Fail(ERROR_ALREADY_EXISTS, 0);
  }
  if (BlockedBySharing(sa)) return Fail(ERROR_SHARING_VIOLATION, 0);
  if (!same) {
    struct stat parent;
    if (!Stat(ParentOf(b.linuxPath), parent) || !S_ISDIR(parent.st_mode)) return Fail(ERROR_PATH_NOT_FOUND, 0);
  }
  // Both sides get a closing slash so that only whole names match: /a/b/ begins with /a/, but /ab/
  // does not.
  if (S_ISDIR(sa.st_mode) && (b.linuxPath + "/").compare(0, a.linuxPath.size() + 1, a.linuxPath + "/") == 0 && !same)
    return Fail(ERROR_ACCESS_DENIED, 0);  // a folder into itself
  // The kernel checks again that the target is free, in case it appeared since. For a change of
  // case that check is left off, as the target may already lead to the source.
  if (renameat2(AT_FDCWD, a.linuxPath.c_str(), AT_FDCWD, target.c_str(), same ? 0 : RENAME_NOREPLACE) == 0) {
    NoteLinuxRename(a.linuxPath.c_str(), target.c_str());
    return 1;
  }
  int e = errno;
  if (e == EEXIST) return Fail(ERROR_ALREADY_EXISTS, 0);
  if (e != EXDEV) return Fail(WindowsErrorOfErrno(e), 0);
  // Another device: a file is copied, then the original deleted; folders do not cross.
  if (S_ISDIR(sa.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE, 0);
  DWORD c = CopyLinuxFile(a.linuxPath, target, true);
  if (c) return Fail(c == ERROR_FILE_EXISTS ? DWORD(ERROR_ALREADY_EXISTS) : c, 0);
  // The original goes only after the copy is complete under its final name, so a failure at any
  // step leaves at least one whole file.
  if (unlink(a.linuxPath.c_str()) != 0) {
    int ue = errno;
    unlink(target.c_str());  // the original stays; the copy goes
    NoteLinuxFolderChange(target.c_str());
    return Fail(WindowsErrorOfErrno(ue), 0);
  }
  NoteLinuxFolderChange(a.linuxPath.c_str());
  return 1;
}

WIN32_API BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  Resolved a, b;
  DWORD err = ResolvePath(from, a);
  if (!err) err = ResolvePath(to, b);
  if (err) return Fail(err, 0);
  struct stat sa, sb;
  if (!Stat(a.linuxPath, sa)) return Fail(MissingError(a.linuxPath), 0);
  if (S_ISDIR(sa.st_mode)) return Fail(ERROR_ACCESS_DENIED, 0);
  if (b.readOnly) return Fail(ERROR_WRITE_PROTECT, 0);
  bool exists = Stat(b.linuxPath, sb);
  if (exists) {
    // Source and destination are one file, perhaps under two names, so there is nothing to copy.
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
      return Fail(failIfExists ? DWORD(ERROR_FILE_EXISTS) : DWORD(ERROR_SHARING_VIOLATION), 0);
    if (failIfExists) return Fail(ERROR_FILE_EXISTS, 0);
    // The later rename needs write permission on the folder, not on the file, so it would replace
    // a read-only file without complaint; the attribute has to be checked here.
    if (S_ISDIR(sb.st_mode) || !(sb.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED, 0);
    if (BlockedBySharing(sb)) return Fail(ERROR_SHARING_VIOLATION, 0);
  } else {
    struct stat parent;
    if (!Stat(ParentOf(b.linuxPath), parent) || !S_ISDIR(parent.st_mode)) return Fail(ERROR_PATH_NOT_FOUND, 0);
  }
  // The source is read as an opener sharing everything would; an open that refuses readers wins.
  int32_t slot = 0;
  if (AcquireOpenFileSlot(uint64_t(sa.st_dev), uint64_t(sa.st_ino), kShareRead,
                          kShareRead | kShareWrite | kShareDelete, &slot) != 0)
    return Fail(ERROR_SHARING_VIOLATION, 0);
  DWORD c = CopyLinuxFile(a.linuxPath, b.linuxPath, failIfExists);
  // Released whatever the result, or the source would go on counting as open.
  ReleaseOpenFileSlot(slot);
  if (c) return Fail(c, 0);
  return 1;
}

WIN32_API BOOL DeleteFileA(LPCSTR path) {
  Resolved r;
  DWORD err = ResolvePath(path, r);
  if (err) return Fail(err, 0);
  struct stat st;
  // lstat looks at a link itself, so deleting one removes the link and leaves its target alone.
  if (lstat(r.linuxPath.c_str(), &st) != 0) return Fail(MissingError(r.linuxPath), 0);
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED, 0);
  if (r.readOnly) return Fail(ERROR_WRITE_PROTECT, 0);
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED, 0);  // read-only
  // unlink would succeed on a file that is still open, so the Windows rule has to be applied by
  // hand.
  if (BlockedBySharing(st)) return Fail(ERROR_SHARING_VIOLATION, 0);
  if (unlink(r.linuxPath.c_str()) != 0) return Fail(WindowsErrorOfErrno(errno), 0);
  NoteLinuxFolderChange(r.linuxPath.c_str());
  return 1;
}

WIN32_API BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security) {
  (void)security;
  Resolved r;
  DWORD err = ResolvePath(path, r);
  if (err) return Fail(err, 0);
  struct stat st;
  // Tested before the read-only drive, so an existing folder there is reported as existing and not
  // as write protected.
  if (r.isRoot || lstat(r.linuxPath.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS, 0);
  if (r.readOnly) return Fail(ERROR_WRITE_PROTECT, 0);
  if (!Stat(ParentOf(r.linuxPath), st) || !S_ISDIR(st.st_mode)) return Fail(ERROR_PATH_NOT_FOUND, 0);
  if (mkdir(r.linuxPath.c_str(), 0777) != 0) return Fail(WindowsErrorOfErrno(errno), 0);
  NoteLinuxCreate(r.linuxPath.c_str());
  return 1;
}

WIN32_API BOOL RemoveDirectoryA(LPCSTR path) {
  Resolved r;
  DWORD err = ResolvePath(path, r);
  if (err) return Fail(err, 0);
  struct stat st;
  if (lstat(r.linuxPath.c_str(), &st) != 0) return Fail(MissingError(r.linuxPath), 0);
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY, 0);
  if (r.isRoot) return Fail(ERROR_ACCESS_DENIED, 0);
  if (r.readOnly) return Fail(ERROR_WRITE_PROTECT, 0);
  // rmdir itself refuses a folder with entries, and may say so with either EEXIST or ENOTEMPTY.
  // The general mapping would turn EEXIST into ERROR_ALREADY_EXISTS.
  if (rmdir(r.linuxPath.c_str()) != 0)
    return Fail(errno == EEXIST ? DWORD(ERROR_DIR_NOT_EMPTY) : WindowsErrorOfErrno(errno), 0);
  NoteLinuxFolderChange(r.linuxPath.c_str());
  return 1;
}

}  // extern "C"
