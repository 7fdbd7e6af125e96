// The handle registry of the Windows layer: 32-bit numbers, never addresses, checked on every use.
#include <map>

#include "runtime/win32/files/internal.h"

namespace {

struct Entry {
  uint32_t kind;
  void* object;
  HandleCloser closer;
};

struct Registry {
  std::map<HANDLE, Entry> live;
  HANDLE next = 0x100;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

extern "C" {

WIN32_API HANDLE RegisterWin32Handle(uint32_t kind, void* object, HandleCloser closer) {
  Registry& r = registry();
  // Numbers move on by 4 and are not reused soon, so a stale handle rarely names a new object.
  HANDLE h = r.next;
  while (h == 0 || h == INVALID_HANDLE_VALUE || r.live.count(h)) h += 4;
  r.next = h + 4;
  r.live[h] = Entry{kind, object, closer};
  return h;
}

WIN32_API void* Win32HandleObject(HANDLE handle, uint32_t kind) {
  auto it = registry().live.find(handle);
  if (it == registry().live.end() || it->second.kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.object;
}

WIN32_API bool ForgetWin32Handle(HANDLE handle) { return registry().live.erase(handle) == 1; }

WIN32_API BOOL CloseHandle(HANDLE handle) {
  auto it = registry().live.find(handle);
  // A search is closed with FindClose, as on Windows.
  if (it == registry().live.end() || it->second.kind == win32::files::kFindHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Entry e = it->second;
  registry().live.erase(it);
  if (e.closer) e.closer(e.object);
  return 1;
}

}  // extern "C"
