// Resource files on disk: opening, creating, flushing and closing, and the flush at process end.
//
// A file is never written in place. Its new contents go to a temporary file in the same folder,
// which then replaces it by a rename, so a crash leaves either the old file or the new one. The
// replacement keeps the old file's mode, owner where it may, and extended attributes (file type
// and creator live there).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/mantlet/memory.h"
#include "runtime/mantlet/resources/format.h"
#include "runtime/mantlet/resources/manager.h"

namespace mantlet::resources {
namespace {

constexpr LayerError kErrIo = -36;
constexpr LayerError kErrOpenWrite = -49;

// Reads exactly count bytes from the given position or fails. End of file counts as failure too (n
// is 0), so a file that is too short can't pass as data. pread leaves the descriptor's own offset
// alone, so calls need no order among them.
bool ReadFully(int fd, uint64_t position, void* bytes, uint32_t count) {
  auto* p = static_cast<uint8_t*>(bytes);
  while (count > 0) {
    ssize_t n = pread(fd, p, count, off_t(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    position += uint64_t(n);
    count -= uint32_t(n);
  }
  return true;
}

bool WriteFully(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= size_t(n);
  }
  return true;
}

// Expects errno as it stood right after the failed call, so callers must save it before any
// cleanup that could overwrite it.
LayerError ErrorOfErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return kErrNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrWritePermission;
    case ENOMEM:
      return kErrMemory;
    default:
      return kErrIo;
  }
}

// The resolved form of a path that may not exist yet: its folder resolved, its name kept.
bool ResolvePath(const char* path, std::string* out) {
  char buffer[PATH_MAX];
  if (realpath(path, buffer)) {
    *out = buffer;
    return true;
  }
  // Only a missing file gets past here; a loop of links or a forbidden folder fails with
  // realpath's errno.
  if (errno != ENOENT) return false;
  std::string p(path);
  size_t slash = p.find_last_of('/');
  // "a" gives folder ".", "/a" gives "/", and "/x/a" gives "/x". A path that ends in a slash has
  // no name to keep and is refused below.
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (name.empty() || !realpath(folder.c_str(), buffer)) return false;
  *out = std::string(buffer) + (std::string(buffer) == "/" ? "" : "/") + name;
  return true;
}

// Best effort: an attribute that can't be read or set is skipped and the replacement goes on. Each
// list or value is asked for twice, first for its size and then for its bytes.
void CopyExtendedAttributes(const char* from, int to) {
  ssize_t size = listxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(size_t(size) + 1, 0);
  size = listxattr(from, names.data(), names.size());
  if (size <= 0) return;
  // The list is a run of NUL-ended names, so each step moves past one name and its NUL.
  for (ssize_t at = 0; at < size; at += ssize_t(strlen(&names[at])) + 1) {
    const char* name = &names[at];
    ssize_t length = getxattr(from, name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(size_t(length) + 1);
    length = getxattr(from, name, value.data(), value.size());
    if (length >= 0) fsetxattr(to, name, value.data(), size_t(length), 0);
  }
}

// Replaces (or creates) `path` with `image` through a temporary file beside it.
LayerError ReplaceFile(const std::string& path, const std::vector<uint8_t>& image) {
  // The path comes from ResolvePath, so it is absolute and has a slash. For "/x/a" the template is
  // "/x/.a.XXXXXX": the same folder means the same file system, which rename requires.
  size_t slash = path.find_last_of('/');
  std::string folder = path.substr(0, slash + 1);
  std::string temp = folder + "." + path.substr(slash + 1) + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return ErrorOfErrno(errno);
  struct stat old;
  mode_t mode;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
    // Attributes and owner come first and the mode last, because a change of owner can clear the
    // set-user and set-group bits.
    CopyExtendedAttributes(path.c_str(), fd);
    // Fails only for an unprivileged writer, whose file it then becomes, as with any new file.
    [[maybe_unused]] int owned = fchown(fd, old.st_uid, old.st_gid);
  } else {
    // The mask can only be read by setting it, so it is put back at once. mkstemp makes the file
    // private to its owner; with a mask of 022 a new file ends up as 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // The contents must reach the disk before the rename does, or a crash could leave the new name
  // on an incomplete file.
  bool ok = WriteFully(fd, image.data(), image.size()) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // Saved here because close and unlink may change errno.
  int e = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && rename(name.data(), path.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  // Until the rename succeeds the old file is untouched, so dropping the temporary file undoes
  // everything. A full disk has its own code, which ErrorOfErrno doesn't know.
  if (!ok) {
    unlink(name.data());
    return e == ENOSPC ? LayerError(-34) : ErrorOfErrno(e);
  }
  // Syncing the folder makes the rename itself durable. A failure here is ignored, since the new
  // file is already in place.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return kNoErr;
}

bool ReadResourceBytes(const Resource& r, std::vector<uint8_t>* out) {
  out->resize(r.dataLength);
  if (r.dataLength == 0) return true;
  return ReadFully(r.file->fd, r.dataPosition, out->data(), r.dataLength);
}

// The data that the next write of the file gives the resource.
bool CurrentBytes(const Resource& r, std::vector<uint8_t>* out) {
  // A changed resource comes from its live block, then from its pending copy. An unchanged one is
  // read from disk even when it is in memory, so edits to a block that was not marked changed are
  // not written.
  if (r.changed) {
    // An unloaded handle is an empty block; without the loaded test, it would be saved as zero
    // bytes over the real data.
    if (r.handle && r.loaded && IsValidBlock(r.handle)) {
      int32_t size = GetRelocatableBlockSize(r.handle);
      const auto* p = static_cast<const uint8_t*>(BlockData(r.handle));
      out->assign(p, p + size);
      return true;
    }
    if (r.pending) {
      *out = *r.pending;
      return true;
    }
  }
  if (!r.inFile) {
    out->clear();
    return true;
  }
  return ReadResourceBytes(r, out);
}

}  // namespace

// Bytes of a resource for loading into memory: the newest copy the manager holds.
bool LoadBytes(const Resource& r, std::vector<uint8_t>* out) {
  // Unlike CurrentBytes this never looks at a live block, because its result is what fills one.
  if (r.changed && r.pending) {
    *out = *r.pending;
    return true;
  }
  if (!r.inFile) {
    out->clear();
    return true;
  }
  return ReadResourceBytes(r, out);
}

// Builds the whole image in memory, replaces the file, and only then updates the records. A
// failure at any step leaves dirty and the changed marks set, so a later call tries again.
LayerError WriteFile(OpenFile& f) {
  if (!f.dirty) return kNoErr;
  if (!f.writable) return kErrWritePermission;
  std::vector<OutResource> out;
  // order[i] is the resource that out[i] was made from; the loop at the end relies on this
  // pairing.
  std::vector<Resource*> order;
  for (auto& list : f.types) {
    for (auto& r : list.items) {
      OutResource o;
      o.type = r->type;
      o.id = r->id;
      o.hasName = r->hasName;
      o.name = r->name;
      o.attributes = r->attributes;
      // Unchanged data is still read through the old descriptor at the old positions, so this must
      // finish before the file is replaced.
      if (!CurrentBytes(*r, &o.bytes)) return kErrIo;
      out.push_back(std::move(o));
      order.push_back(r.get());
    }
  }
  std::vector<uint8_t> image;
  LayerError e = SerializeResourceFile(out, f.mapAttributes, &image);
  if (e != kNoErr) return e;
  e = ReplaceFile(f.path, image);
  if (e != kNoErr) return e;
  // After the rename f.fd still refers to the replaced file, so the path is opened anew. The old
  // descriptor and the old positions stay paired until this succeeds.
  int fd = open(f.path.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    // The new file is whole on disk, but this process can no longer read it.
    if (fd >= 0) close(fd);
    return kErrIo;
  }
  close(f.fd);
  f.fd = fd;
  // The replacement has a new inode. OpenFileAt finds open files by device and inode, so stale
  // values would let the same file be opened twice.
  f.device = st.st_dev;
  f.inode = st.st_ino;
  for (size_t i = 0; i < order.size(); ++i) {
    Resource& r = *order[i];
    r.inFile = true;
    r.dataPosition = out[i].dataPosition;
    r.dataLength = uint32_t(out[i].bytes.size());
    r.changed = false;
    r.pending.reset();
  }
  f.dirty = false;
  return kNoErr;
}

// Writes nothing, so unsaved changes must be flushed first. Each handle leaves the lent table
// before its block is freed, and zeroing it makes a second call harmless.
void FreeFileResources(OpenFile& f) {
  Manager& m = TheManager();
  for (auto& list : f.types) {
    for (auto& r : list.items) {
      if (r->handle) {
        m.lent.erase(r->handle);
        FreeRelocatableBlock(r->handle);
        r->handle = 0;
      }
    }
  }
}

OpenFile* FindOpenFile(ResourceFileRef ref) {
  for (auto& f : TheManager().chain) {
    if (f->ref == ref) return f.get();
  }
  return nullptr;
}

namespace {

// Numbers run from 1 to 32767 and then start at 1 again, passing over those still open. 0 is not
// handed out as a reference; here it means that all are taken.
ResourceFileRef NextRef() {
  Manager& m = TheManager();
  for (int tries = 0; tries < 0x7FFF; ++tries) {
    m.lastRef = m.lastRef >= 0x7FFF ? 1 : ResourceFileRef(m.lastRef + 1);
    if (!FindOpenFile(m.lastRef)) return m.lastRef;
  }
  return 0;
}

LayerError OpenFileAt(const char* path, int8_t permission, ResourceFileRef* ref) {
  if (!path || !*path) return kErrParam;
  if (permission < kResPermCurrent || permission > kResPermShared) return kErrParam;
  std::string resolved;
  if (!ResolvePath(path, &resolved)) return ErrorOfErrno(errno);
  struct stat st;
  if (stat(resolved.c_str(), &st) != 0) return ErrorOfErrno(errno);
  if (!S_ISREG(st.st_mode)) return kErrNotFound;
  Manager& m = TheManager();
  // kResPermCurrent also tries to write first, but it settles for reading where the other writing
  // modes fail.
  bool wantWrite = permission != kResPermRead;
  for (auto& f : m.chain) {
    // Compared by identity and not by path, so a hard link finds the file already open. It becomes
    // current, but its place in the chain stays the same.
    if (f->device == st.st_dev && f->inode == st.st_ino) {
      if (permission != kResPermCurrent && wantWrite && !f->writable) return kErrOpenWrite;
      m.current = f->ref;
      *ref = f->ref;
      return kNoErr;
    }
  }
  int fd = -1;
  bool writable = false;
  if (wantWrite) {
    fd = open(resolved.c_str(), O_RDWR | O_CLOEXEC);
    writable = fd >= 0;
    // Only a refusal of write access lets kResPermCurrent fall back to reading; other errors are
    // reported.
    if (fd < 0 && (permission != kResPermCurrent || (errno != EACCES && errno != EROFS))) {
      return ErrorOfErrno(errno);
    }
  }
  if (fd < 0) fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorOfErrno(errno);
  // The path may have been replaced since the stat above, so size and identity are taken again
  // from the descriptor that is kept.
  if (fstat(fd, &st) != 0) {
    close(fd);
    return kErrIo;
  }
  if (st.st_size == 0) {
    close(fd);
    return kErrEndOfFile;  // no map yet: the caller may create one
  }
  FileLayout layout;
  LayerError e = ParseResourceFile(
      [fd](uint64_t position, void* bytes, uint32_t count) {
        return ReadFully(fd, position, bytes, count);
      },
      uint64_t(st.st_size), &layout);
  if (e != kNoErr) {
    close(fd);
    return e;
  }
  ResourceFileRef newRef = NextRef();
  if (newRef == 0) {
    close(fd);
    return kErrMemory;
  }
  auto f = std::make_unique<OpenFile>();
  f->ref = newRef;
  f->path = resolved;
  f->fd = fd;
  f->writable = writable;
  f->device = st.st_dev;
  f->inode = st.st_ino;
  f->mapAttributes = layout.mapAttributes & ~kMapChanged;
  for (FourCharCode type : layout.types) f->types.push_back(TypeList{type, {}});
  // t only moves forward, so the resources must come grouped in the order of layout.types: for
  // types A and B, all of A's and then all of B's.
  size_t t = 0;
  for (auto& fr : layout.resources) {
    while (f->types[t].type != fr.type) ++t;
    auto r = std::make_unique<Resource>();
    // This pointer stays good after the move into the chain, because only the unique_ptr moves and
    // not the OpenFile.
    r->file = f.get();
    r->type = fr.type;
    r->id = fr.id;
    r->hasName = fr.hasName;
    r->name = std::move(fr.name);
    r->attributes = fr.attributes & ~kResChanged;
    r->inFile = true;
    r->dataPosition = fr.dataPosition;
    r->dataLength = fr.dataLength;
    f->types[t].items.push_back(std::move(r));
  }
  m.chain.insert(m.chain.begin(), std::move(f));
  m.current = newRef;
  *ref = newRef;
  return kNoErr;
}

// Writes a file with an empty map but does not open it. An existing file is accepted only if it is
// regular and empty, so no data is overwritten.
LayerError CreateFileAt(const char* path) {
  if (!path || !*path) return kErrParam;
  std::string resolved;
  if (!ResolvePath(path, &resolved)) return ErrorOfErrno(errno);
  struct stat st;
  if (stat(resolved.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_size != 0) return kErrExists;
  } else if (errno != ENOENT) {
    return ErrorOfErrno(errno);
  }
  std::vector<OutResource> none;
  std::vector<uint8_t> image;
  LayerError e = SerializeResourceFile(none, 0, &image);
  if (e != kNoErr) return e;
  return ReplaceFile(resolved, image);
}

// Writes every changed file when the process ends.
struct FlushAtExit {
  // Runs as a static destructor, when no caller is left to take an error, so results are dropped.
  // Files without changes return at once.
  ~FlushAtExit() {
    for (auto& f : TheManager().chain) WriteFile(*f);
  }
} flushAtExit;

}  // namespace

Manager& TheManager() {
  static Manager* m = new Manager;  // never destroyed: the flush at exit still needs it
  return *m;
}

// Hands the code back so that callers can record and return it in one step. Success is recorded
// too and clears an earlier error.
LayerError SetError(LayerError e) {
  TheManager().lastError = e;
  return e;
}

}  // namespace mantlet::resources

using namespace mantlet::resources;

extern "C" {

LayerError LastResourceError(void) { return TheManager().lastError; }

ResourceFileRef OpenResourceFileAtPath(const char* path, int8_t permission) {
  ResourceFileRef ref = -1;
  LayerError e = OpenFileAt(path, permission, &ref);
  SetError(e);
  return e == kNoErr ? ref : ResourceFileRef(-1);
}

LayerError CreateResourceFileAtPath(const char* path) { return SetError(CreateFileAt(path)); }

void FlushResourceFile(ResourceFileRef file) {
  OpenFile* f = FindOpenFile(file);
  if (!f) {
    SetError(kErrResFileNotFound);
    return;
  }
  SetError(WriteFile(*f));
}

// Index 1 is the top of the chain, the file opened last. Either output may be null.
LayerError GetOpenResourceFileInfo(int16_t index, ResourceFileRef* file, char* path,
                                   int32_t capacity) {
  Manager& m = TheManager();
  if (index < 1 || size_t(index) > m.chain.size()) return SetError(kErrResFileNotFound);
  const OpenFile& f = *m.chain[size_t(index - 1)];
  if (file) *file = f.ref;
  if (path && capacity > 0) {
    // One byte is kept for the NUL: with a capacity of 4, "/a/bc" comes back as "/a/".
    size_t n = std::min(f.path.size(), size_t(capacity - 1));
    std::memcpy(path, f.path.data(), n);
    path[n] = '\0';
  }
  return SetError(kNoErr);
}

void CloseResourceFile(ResourceFileRef file) {
  Manager& m = TheManager();
  OpenFile* f = FindOpenFile(file);
  if (!f) {
    SetError(kErrResFileNotFound);
    return;
  }
  // If the write fails the file stays open with its changes, so the caller can try again.
  LayerError e = WriteFile(*f);
  if (e != kNoErr) {
    SetError(e);
    return;
  }
  // Must come before the erase below, which destroys the resources; otherwise the lent table would
  // keep pointers to them.
  FreeFileResources(*f);
  close(f->fd);
  for (size_t i = 0; i < m.chain.size(); ++i) {
    if (m.chain[i].get() == f) {
      m.chain.erase(m.chain.begin() + ptrdiff_t(i));
      break;
    }
  }
  // Uses the number passed in, since f is gone by now. The top of the chain takes over, or 0 when
  // nothing is open.
  if (m.current == file) m.current = m.chain.empty() ? 0 : m.chain.front()->ref;
  SetError(kNoErr);
}

}  // extern "C"
