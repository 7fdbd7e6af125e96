// The reply queue behind every file dialog, and the platform layer's open and save dialogs.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/files.h"
#include "runtime/mantlet/files/internal.h"

namespace mantlet::files {
namespace {

// Answers file dialogs without opening a window. The push functions queue replies in the one
// shared DialogState; AnswerFileDialog logs each request and answers it with the oldest reply,
// else the fallback, else a counted failure that reads as a cancel. The Choose functions build the
// request with PlatformRequest, and AskOne turns the first path that comes back into a folder
// reference, a name and a file spec. Replies must be pushed before the dialogs that use them, in
// the order those dialogs run. Nothing locks the state, so two threads must not use it at once.
struct Reply {
  std::vector<std::string> paths;  // empty: cancel
};

struct DialogState {
  std::deque<Reply> replies;
  std::vector<FileDialogRequest> calls;
  int32_t failures = 0;
  FileDialogFallback fallback = nullptr;
  std::string lastPaths;  // NUL-separated
};

DialogState& state() {
  static DialogState s;
  return s;
}

// Cuts s to capacity - 1 bytes and ends it with a NUL. The capacity must be at least 1, as the
// unsigned subtraction would wrap at 0.
void CopyC(char* out, size_t capacity, const std::string& s) {
  size_t n = s.size() < capacity - 1 ? s.size() : capacity - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

FileDialogRequest PlatformRequest(int16_t kind, const uint8_t* prompt, const uint8_t* defaultName,
                                  int16_t typeCount, const FourCharCode* types) {
  FileDialogRequest r;
  std::memset(&r, 0, sizeof r);
  r.kind = kind;
  CopyC(r.prompt, sizeof r.prompt, WindowsFromHostName(prompt));
  CopyC(r.defaultName, sizeof r.defaultName, WindowsFromHostName(defaultName));
  // A negative count becomes -1 and the loop then copies nothing. At most eight types are taken,
  // and a null list leaves them zero.
  r.typeCount = typeCount < 0 ? -1 : typeCount;
  for (int16_t i = 0; i < typeCount && i < 8 && types; ++i) r.types[i] = types[i];
  return r;
}

// The first chosen path as a layer item; false when cancelled or the path cannot be named.
bool AskOne(const FileDialogRequest& request, FileSpec* spec, VolumeRef* workingFolder,
            uint8_t* name, bool* exists) {
  char paths[4096];
  // The answer is a list of NUL-ended paths; read as a C string, the buffer gives just the first.
  if (AnswerFileDialog(&request, paths, sizeof paths) <= 0) return false;
  uint8_t leaf[64];
  VolumeRef wd;
  if (FileReplyFromNativePath(paths, &wd, leaf) != kNoErr) return false;
  // The working folder and name are written before the last checks, so they may be set even when
  // the result is false.
  if (workingFolder) *workingFolder = wd;
  if (name) std::memcpy(name, leaf, size_t(leaf[0]) + 1);
  FileSpec s;
  WorkingFolderBlock b{};
  b.volume = wd;
  // Opens the reference up into a drive volume and a folder id, which MakeFileSpec takes below.
  if (GetWorkingFolderInfoByBlock(&b) != kNoErr) return false;
  LayerError e = MakeFileSpec(b.volume, b.folderId, leaf, &s);
  // Not found is accepted because a save may name a file still to be made; MakeFileSpec has filled
  // the spec by then.
  if (e != kNoErr && e != kErrNotFound) return false;
  if (exists) *exists = e == kNoErr;
  if (spec) *spec = s;
  return true;
}

// A reply that was not chosen is all zeros. The name is a length byte and that many bytes of text,
// hence the + 1 in the copy.
void FillOldReply(FileDialogReply* reply, bool chosen, VolumeRef wd, const uint8_t* name) {
  std::memset(reply, 0, sizeof *reply);
  reply->chosen = chosen;
  if (!chosen) return;
  reply->volume = wd;
  std::memcpy(reply->name, name, size_t(name[0]) + 1);
  std::string win = WindowsFromHostName(name);
  reply->fileType = FileTypeOfName(win.c_str());
}

}  // namespace
}  // namespace mantlet::files

using namespace mantlet::files;

extern "C" {

MANTLET_API void PushFileDialogReplyPath(const char* windowsPath) {
  Reply r;
  // A null or empty path queues a reply without paths, which a dialog takes as a cancel.
  if (windowsPath && windowsPath[0]) r.paths.emplace_back(windowsPath);
  state().replies.push_back(r);
}

MANTLET_API void PushFileDialogReplyPaths(const char* paths) {
  Reply r;
  // Walks NUL-ended strings up to the empty one that closes the list: "a\0b\0\0" gives two paths.
  for (const char* p = paths; p && *p; p += std::strlen(p) + 1) r.paths.emplace_back(p);
  state().replies.push_back(r);
}

MANTLET_API void PushFileDialogReplyCancel(void) { state().replies.push_back(Reply{}); }

// The fallback and the last paths stay as they are.
MANTLET_API void ClearFileDialogReplies(void) {
  state().replies.clear();
  state().calls.clear();
  state().failures = 0;
}

MANTLET_API void SetFileDialogFallback(FileDialogFallback fallback) { state().fallback = fallback; }

MANTLET_API int32_t FileDialogCallCount(void) { return int32_t(state().calls.size()); }

MANTLET_API bool GetFileDialogCall(int32_t index, FileDialogRequest* out) {
  if (!out || index < 0 || size_t(index) >= state().calls.size()) return false;
  *out = state().calls[size_t(index)];
  return true;
}

MANTLET_API int32_t FileDialogFailureCount(void) { return state().failures; }

// Needs room for the stored bytes and two closing NULs. A result of 0 means no paths or a buffer
// too small; in the second case out is not written.
MANTLET_API int32_t LastFileDialogPaths(char* out, int32_t capacity) {
  const std::string& p = state().lastPaths;
  if (!out || capacity < int32_t(p.size()) + 2) return 0;
  std::memcpy(out, p.data(), p.size());
  out[p.size()] = '\0';
  out[p.size() + 1] = '\0';
  int32_t count = 0;
  // Each step skips one path and its NUL: for "a" and "bc" i goes 0, 2, 5 and the count is 2.
  for (size_t i = 0; i < p.size(); i += std::strlen(p.data() + i) + 1) ++count;
  return count;
}

MANTLET_API int32_t AnswerFileDialog(const FileDialogRequest* request, char* out, int32_t capacity) {
  // Two bytes are the least that hold an empty list. A call refused here is not logged and uses up
  // no reply.
  if (!request || !out || capacity < 2) return 0;
  out[0] = out[1] = '\0';
  DialogState& s = state();
  s.calls.push_back(*request);
  if (s.replies.empty()) {
    if (s.fallback) {
      int32_t n = s.fallback(request, out, capacity);
      // Forcing the last two bytes to NUL keeps the strlen walk below inside the buffer, whatever
      // the fallback wrote.
      out[capacity - 1] = out[capacity - 2] = '\0';
      s.lastPaths.clear();
      for (int32_t i = 0, k = 0; k < n && out[i]; ++k, i += int32_t(std::strlen(out + i)) + 1)
        s.lastPaths.append(out + i, std::strlen(out + i) + 1);
      return n < 0 ? 0 : n;
    }
    // The caller sees a cancel; the count is what tells this case from a queued one.
    ++s.failures;
    s.lastPaths.clear();
    return 0;
  }
  Reply r = s.replies.front();
  s.replies.pop_front();
  int32_t used = 0, count = 0;
  for (const std::string& p : r.paths) {
    // A path goes in whole or ends the list: it needs its bytes, its NUL and the closing NUL. With
    // capacity 8, "abc" takes 4 bytes and a second "abc" would need 4 + 3 + 2 = 9, so one path is
    // returned.
    if (used + int32_t(p.size()) + 2 > capacity) break;
    std::memcpy(out + used, p.c_str(), p.size() + 1);
    used += int32_t(p.size()) + 1;
    ++count;
  }
  out[used] = '\0';
  s.lastPaths.assign(out, size_t(used));
  return count;
}

MANTLET_API void ChooseFileToOpen(FileFilterProc filter, int16_t typeCount,
                                  const FourCharCode* types, StandardFileReply* reply) {
  (void)filter;  // the reply names the file; there is no list to filter
  if (!reply) return;
  std::memset(reply, 0, sizeof *reply);
  FileDialogRequest r = PlatformRequest(kDialogOpenFile, nullptr, nullptr, typeCount, types);
  bool exists = false;
  // An open needs an item that exists. The spec may be filled in even when this fails, so callers
  // must go by chosen.
  if (AskOne(r, &reply->spec, nullptr, nullptr, &exists) && exists) {
    reply->chosen = 1;
    std::string win = WindowsFromHostName(reply->spec.name);
    reply->fileType = FileTypeOfName(win.c_str());
  }
}

MANTLET_API void ChooseFileToSave(const uint8_t* prompt, const uint8_t* defaultName,
                                  StandardFileReply* reply) {
  if (!reply) return;
  std::memset(reply, 0, sizeof *reply);
  FileDialogRequest r = PlatformRequest(kDialogSaveFile, prompt, defaultName, 0, nullptr);
  bool exists = false;
  if (AskOne(r, &reply->spec, nullptr, nullptr, &exists)) {
    reply->chosen = 1;
    // The save counts as chosen either way; this just says that the name is already taken.
    reply->replacing = exists;
  }
}

MANTLET_API void ChooseFileToOpenAtPoint(ShortPoint where, const uint8_t* prompt,
                                         FileFilterProc filter, int16_t typeCount,
                                         const FourCharCode* types, FileDialogReply* reply) {
  ChooseFileToOpenWithDialog(where, prompt, filter, typeCount, types, nullptr, reply, 0);
}

MANTLET_API void ChooseFileToOpenWithDialog(ShortPoint where, const uint8_t* prompt,
                                            FileFilterProc filter, int16_t typeCount,
                                            const FourCharCode* types, FileDialogHook hook,
                                            FileDialogReply* reply, int16_t dialogId) {
  (void)where;
  (void)filter;
  (void)hook;  // no dialog window exists for a hook to change
  (void)dialogId;
  if (!reply) return;
  FileDialogRequest r = PlatformRequest(kDialogOpenFile, prompt, nullptr, typeCount, types);
  VolumeRef wd = 0;
  uint8_t name[64] = {0};
  bool exists = false;
  // A name that does not exist reads as a cancel, and FillOldReply then ignores wd and name.
  bool chosen = AskOne(r, nullptr, &wd, name, &exists) && exists;
  FillOldReply(reply, chosen, wd, name);
}

MANTLET_API void ChooseFileToSaveAtPoint(ShortPoint where, const uint8_t* prompt,
                                         const uint8_t* defaultName, FileDialogHook hook,
                                         FileDialogReply* reply) {
  (void)where;
  (void)hook;
  if (!reply) return;
  FileDialogRequest r = PlatformRequest(kDialogSaveFile, prompt, defaultName, 0, nullptr);
  VolumeRef wd = 0;
  uint8_t name[64] = {0};
  bool chosen = AskOne(r, nullptr, &wd, name, nullptr);
  FillOldReply(reply, chosen, wd, name);
}

}  // extern "C"
