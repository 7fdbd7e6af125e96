// The document file calls over POSIX, until the platform layer's file area takes their place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "varstow/document_file.h"

namespace varstow::docfile {

namespace {

// One entry per open reference. Device and inode identify the file itself, so two different paths
// to it are recognised as the same document.
struct OpenDocument {
  int fd;
  dev_t device;
  ino_t inode;
  bool writable;
};

// Allocated once and never destroyed, so the table stays usable even while static objects are
// being torn down at exit.
std::map<int16_t, OpenDocument>& OpenDocuments() {
  static auto* table = new std::map<int16_t, OpenDocument>;
  return *table;
}

// Translates errno into the layer's codes; a value without a case becomes kErrIO. A folder counts
// as not found, in line with the check in OpenFileByName.
LayerError ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return kErrNotFound;
    case EEXIST: return kErrExists;
    case EACCES:
    case EPERM: return kErrPermission;
    case EROFS: return kErrLocked;
    case ENOSPC: return kErrDiskFull;
    case EMFILE:
    case ENFILE: return kErrTooManyOpen;
    case ENAMETOOLONG: return kErrBadName;
    case ENOTDIR: return kErrNoFolder;
    case EISDIR: return kErrNotFound;
    default: return kErrIO;
  }
}

// TEMPORARY, until the layer's drive table does this: host code names documents by Windows paths.
// "C:" is the root, as the runtime's default drive table has it; "\" becomes "/"; a name without a
// drive is taken from the current folder. Other drive letters are unknown here. Volume 0 is the
// default volume.
LayerError LinuxPathFromHostName(const uint8_t* name, int16_t volume, std::string* path) {
  if (volume != 0) return kErrNoVolume;
  std::string s(reinterpret_cast<const char*>(name + 1), name[0]);
  if (s.empty()) return kErrBadName;
  // A zero byte inside the name would end the path early in c_str() and reach a different file.
  if (s.find('\0') != std::string::npos) return kErrBadName;
  if (s.size() >= 2 && s[1] == ':') {
    if (s[0] != 'C' && s[0] != 'c') return kErrNoVolume;
    s = s.substr(2);
    // A drive path is taken from the root even without a separator: "C:docs" becomes "/docs", and
    // "C:" alone becomes "/".
    if (s.empty() || (s[0] != '\\' && s[0] != '/')) s.insert(0, "/");
  }
  for (char& ch : s)
    if (ch == '\\') ch = '/';
  *path = s;
  return kNoErr;
}

OpenDocument* Find(int16_t ref) {
  auto it = OpenDocuments().find(ref);
  return it == OpenDocuments().end() ? nullptr : &it->second;
}

// Gives the lowest unused reference from 1 up, or 0 when all are taken, which is why 0 can stand
// for no document. The counter is 32 bits wide so that it can pass 32767 and end the loop.
int16_t FreeReference() {
  auto& t = OpenDocuments();
  for (int32_t r = 1; r <= 32767; ++r)
    if (!t.count(int16_t(r))) return int16_t(r);
  return 0;
}

}  // namespace

LayerError CreateFileByName(const uint8_t* name, int16_t volume, FourCharCode creator,
                            FourCharCode type) {
  std::string path;
  LayerError e = LinuxPathFromHostName(name, volume, &path);
  if (e) return e;
  // O_EXCL makes the existence check and the creation one step, so an existing document is left
  // untouched and reported as kErrExists.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return ErrorFromErrno(errno);
  // Type and creator have no place in a Linux file but its extended attributes; a file system
  // without them keeps the document all the same.
  uint8_t codes[8];
  // Stores the type in bytes 0 to 3 and the creator in 4 to 7, highest byte first whatever the
  // machine's byte order.
  for (int i = 0; i < 4; ++i) {
    codes[i] = uint8_t(type >> (24 - 8 * i));
    codes[4 + i] = uint8_t(creator >> (24 - 8 * i));
  }
  (void)::fsetxattr(fd, "user.mantlet.typecreator", codes, sizeof codes, 0);
  ::close(fd);
  return kNoErr;
}

LayerError OpenFileByName(const uint8_t* name, int16_t volume, int16_t* ref) {
  *ref = 0;
  std::string path;
  LayerError e = LinuxPathFromHostName(name, volume, &path);
  if (e) return e;
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // Only a refusal to write leads to a second attempt for reading; other errors, such as a missing
  // file, are reported at once.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kErrNotFound;
  }
  // Several read-only references to one file may exist together, but a writer excludes all others,
  // whichever was opened first.
  for (auto& [r, d] : OpenDocuments()) {
    if (d.device == st.st_dev && d.inode == st.st_ino && (d.writable || writable)) {
      ::close(fd);
      return kErrOpenForWriting;
    }
  }
  int16_t r = FreeReference();
  if (!r) {
    ::close(fd);
    return kErrTooManyOpen;
  }
  OpenDocuments()[r] = OpenDocument{fd, st.st_dev, st.st_ino, writable};
  *ref = r;
  return kNoErr;
}

LayerError CloseFileByRef(int16_t ref) {
  OpenDocument* d = Find(ref);
  if (!d) return kErrBadRef;
  int rc = ::close(d->fd);
  // The entry goes even when close reports an error, because Linux has released the descriptor by
  // then and may hand out its number again.
  OpenDocuments().erase(ref);
  return rc == 0 ? LayerError(kNoErr) : LayerError(kErrIO);
}

LayerError ReadFileBytes(int16_t ref, int32_t* count, void* buffer) {
  OpenDocument* d = Find(ref);
  // The request is saved and *count cleared first, so that every early return reports zero bytes
  // moved.
  int32_t want = *count;
  *count = 0;
  if (!d) return kErrBadRef;
  if (want < 0) return kErrParam;
  auto* p = static_cast<uint8_t*>(buffer);
  // read may deliver less than asked, so the loop goes on until all is there. With 4096 wanted and
  // 100 left, *count ends at 100 and the result is kErrEndOfFile.
  while (*count < want) {
    ssize_t n = ::read(d->fd, p + *count, size_t(want - *count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    if (n == 0) return kErrEndOfFile;
    *count += int32_t(n);
  }
  return kNoErr;
}

LayerError WriteFileBytes(int16_t ref, int32_t* count, const void* buffer) {
  OpenDocument* d = Find(ref);
  int32_t want = *count;
  *count = 0;
  if (!d) return kErrBadRef;
  if (want < 0) return kErrParam;
  if (!d->writable) return kErrWritePermission;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (*count < want) {
    ssize_t n = ::write(d->fd, p + *count, size_t(want - *count));
    if (n < 0) {
      // A signal interrupted the call before anything was written, so the same piece is tried
      // again.
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    *count += int32_t(n);
  }
  return kNoErr;
}

LayerError SetFileMark(int16_t ref, int16_t mode, int32_t offset) {
  OpenDocument* d = Find(ref);
  if (!d) return kErrBadRef;
  struct stat st;
  if (::fstat(d->fd, &st) != 0) return ErrorFromErrno(errno);
  off_t base;
  switch (mode) {
    case kFromStart: base = 0; break;
    case kFromEnd: base = st.st_size; break;
    case kFromMark: base = ::lseek(d->fd, 0, SEEK_CUR); break;
    default: return kErrParam;
  }
  if (base < 0) return ErrorFromErrno(errno);
  // Added in 64 bits, so a large offset cannot wrap around.
  int64_t target = int64_t(base) + offset;
  if (target < 0) return kErrPosition;
  LayerError e = kNoErr;
  // With 100 bytes in the file, the mark at 90 and an offset of 20, the mark goes to 100 and the
  // caller still gets kErrEndOfFile.
  if (target > st.st_size) {
    target = st.st_size;
    e = kErrEndOfFile;
  }
  if (::lseek(d->fd, off_t(target), SEEK_SET) < 0) return ErrorFromErrno(errno);
  return e;
}

LayerError GetFileMark(int16_t ref, int32_t* mark) {
  *mark = 0;
  OpenDocument* d = Find(ref);
  if (!d) return kErrBadRef;
  off_t at = ::lseek(d->fd, 0, SEEK_CUR);
  if (at < 0) return ErrorFromErrno(errno);
  *mark = int32_t(at);
  return kNoErr;
}

LayerError GetEndOfFile(int16_t ref, int32_t* length) {
  *length = 0;
  OpenDocument* d = Find(ref);
  if (!d) return kErrBadRef;
  struct stat st;
  if (::fstat(d->fd, &st) != 0) return ErrorFromErrno(errno);
  *length = int32_t(st.st_size);
  return kNoErr;
}

}  // namespace varstow::docfile
