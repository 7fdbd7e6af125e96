// File operations over Linux paths, for tests and benchmarks of the table commands where the
// platform layer's files are not wanted: paths are Linux paths, references small numbers.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "host/mantlet/clock.h"
#include "plugins/bytewell/tables/table_files.h"

namespace posixfiles {

// Serves the table commands' file operations with POSIX calls. Open files a descriptor and its
// path under a small number, the calls that take a reference look it up there, and Close drops it.
// Results are 0 or a negative layer code, with -51 for a reference that is not open. Everything
// lives in one State for the whole process, which also lets a test queue dialog answers and order
// failures, so it has to be reset between tests.
struct State {
  std::map<int16_t, std::pair<int, std::string>> open;
  // Counts up from 1 and does not go back on Close, so a closed reference is not taken over by the
  // next Open.
  int16_t next = 1;
  std::deque<std::string> dialogReplies;  // "" cancels
  int createFailures = 0;                 // the next creates of scratch files fail
};
inline State& state() {
  static State s;
  return s;
}

// Call it directly after the failing call, before anything else can change errno. A missing file,
// for example, gives ENOENT and so -43; errors not listed become -36.
inline LayerError ErrnoError() {
  switch (errno) {
    case ENOENT: return -43;
    case EEXIST: return -48;
    case EACCES: case EPERM: return -54;
    case ENOSPC: return -34;
    default: return -36;
  }
}

inline int FdOf(bytewell::TableFileRef ref) {
  auto it = state().open.find(ref);
  return it == state().open.end() ? -1 : it->second.first;
}

// Reading past the end is no error: 10 bytes asked at offset 95 of a 100-byte file give 0 with
// *got at 5. Callers must compare *got with count.
inline LayerError ReadAt(bytewell::TableFileRef ref, int32_t offset, int32_t count, void* buffer,
                         int32_t* got) {
  *got = 0;
  int fd = FdOf(ref);
  if (fd < 0) return -51;
  while (*got < count) {
    ssize_t n = pread(fd, static_cast<char*>(buffer) + *got, size_t(count - *got), offset + *got);
    if (n < 0) return ErrnoError();
    if (n == 0) break;
    *got += int32_t(n);
  }
  return 0;
}
inline LayerError WriteAt(bytewell::TableFileRef ref, int32_t offset, int32_t count,
                          const void* buffer) {
  int fd = FdOf(ref);
  if (fd < 0) return -51;
  int32_t done = 0;
  while (done < count) {
    // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. Writing
    // beyond the end lengthens the file.
    ssize_t n = pwrite(fd, static_cast<const char*>(buffer) + done, size_t(count - done),
                       offset + done);
    if (n < 0) return ErrnoError();
    done += int32_t(n);
  }
  return 0;
}
inline LayerError Length(bytewell::TableFileRef ref, int32_t* length) {
  struct stat st;
  int fd = FdOf(ref);
  if (fd < 0) return -51;
  if (fstat(fd, &st) != 0) return ErrnoError();
  *length = int32_t(st.st_size);
  return 0;
}
inline LayerError SetLength(bytewell::TableFileRef ref, int32_t length) {
  int fd = FdOf(ref);
  if (fd < 0) return -51;
  return ftruncate(fd, length) == 0 ? 0 : ErrnoError();
}
inline LayerError Close(bytewell::TableFileRef ref) {
  int fd = FdOf(ref);
  if (fd < 0) return -51;
  // The entry goes before the close, so the reference is dead even if close reports an error.
  state().open.erase(ref);
  return close(fd) == 0 ? 0 : ErrnoError();
}
inline LayerError PathOf(bytewell::TableFileRef ref, char* path) {
  auto it = state().open.find(ref);
  if (it == state().open.end()) return -51;
  // The caller's buffer must hold 260 bytes; a longer path is cut and still terminated.
  std::snprintf(path, 260, "%s", it->second.second.c_str());
  return 0;
}
inline LayerError Open(const char* path, int8_t permission, bytewell::TableFileRef* out) {
  int fd = ::open(path, permission == bytewell::kOpenRead ? O_RDONLY : O_RDWR);
  if (fd < 0) return ErrnoError();
  int16_t ref = state().next++;
  state().open[ref] = {fd, path};
  *out = ref;
  return 0;
}
// Scratch files of the table commands: "~bw", six hex digits, ".tmp".
inline bool IsScratchName(const std::string& name) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is taken.
  std::string base = name.substr(name.find_last_of('/') + 1);
  // 3 + 6 + 4 = 13 characters; the six in the middle are not looked at.
  return base.size() == 13 && base.compare(0, 3, "~bw") == 0 && base.compare(9, 4, ".tmp") == 0;
}
// Leaves an empty, closed file, which the caller then opens. O_EXCL makes an existing file answer
// -48 instead of being reused. The type and creator are dropped, as Linux files have none.
inline LayerError Create(const char* path, FourCharCode, FourCharCode) {
  // Only scratch names use up a failure. With createFailures at 2, the first two scratch creates
  // answer -34, as a full disk would, and the third succeeds, while other creates go through
  // meanwhile.
  if (state().createFailures > 0 && IsScratchName(path)) {
    --state().createFailures;
    return -34;
  }
  int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return ErrnoError();
  close(fd);
  return 0;
}
inline LayerError Remove(const char* path) { return unlink(path) == 0 ? 0 : ErrnoError(); }
inline bool Exists(const char* path) { return access(path, F_OK) == 0; }
inline LayerError Rename(const char* from, const char* to) {
  // rename would silently replace an existing target, so that case is refused first.
  if (Exists(to)) return -48;
  return rename(from, to) == 0 ? 0 : ErrnoError();
}
// stat gives no creation time, so both dates are the modification time.
inline LayerError GetDates(const char* path, uint32_t* created, uint32_t* modified) {
  struct stat st;
  if (stat(path, &st) != 0) return ErrnoError();
  *created = *modified = SecondsFromUnixTime(st.st_mtime);
  return 0;
}
inline LayerError SetDates(const char* path, uint32_t, uint32_t modified) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = UnixTimeFromSeconds(modified);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path, times, 0) == 0 ? 0 : ErrnoError();
}
inline bool Writable(bytewell::TableFileRef ref) {
  auto it = state().open.find(ref);
  // The access mode is a value under a mask, not a flag: O_RDONLY is 0 and cannot be tested as a
  // bit.
  return it != state().open.end() && (fcntl(it->second.first, F_GETFL) & O_ACCMODE) != O_RDONLY;
}
// Both dialogs draw on this one queue, so replies must be queued in the order the dialogs will
// appear. An empty queue counts as a cancel and leaves path untouched; a queued "" also cancels
// but empties path.
inline bool Choose(char* path) {
  if (state().dialogReplies.empty()) return false;
  std::string reply = state().dialogReplies.front();
  state().dialogReplies.pop_front();
  std::snprintf(path, 260, "%s", reply.c_str());
  return !reply.empty();
}
inline bool ChooseToSave(const uint8_t*, char* path) { return Choose(path); }
inline bool ChooseToOpen(const uint8_t*, FourCharCode, char* path) { return Choose(path); }

inline const bytewell::TableFileOps* Ops() {
  // The entries are matched by position and must follow the member order of TableFileOps. Being
  // static, the table outlives every caller that keeps the pointer.
  static const bytewell::TableFileOps ops = {
      ReadAt, WriteAt, Length, SetLength, Close, PathOf, Open, Create,
      Remove, Rename, Exists, GetDates, SetDates, ChooseToSave, ChooseToOpen, Writable,
  };
  return &ops;
}

}  // namespace posixfiles
