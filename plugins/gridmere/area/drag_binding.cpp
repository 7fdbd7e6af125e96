/*
 * Binds the plug-in at run time to an optional drag library instead of linking against it.
 * DragLibraryPath builds the file path from the host's answer, LoadDragLibrary puts the module in
 * gLibrary, and the wrappers at the end fetch their entry point through an Entry and forward the
 * call. They share gLibrary and the cached pointers, so loading and freeing both reset that cache.
 * Without a library or entry point a wrapper returns a failure value, so callers may call it
 * without testing first.
 */
#include "area/drag_binding.h"

#include <cstring>
#include <string>

#include "host/ostra.h"
#include "host/win32/files.h"
#include "host/win32/modules.h"
#include "list_host.h"

namespace gridmere {

namespace {

constexpr uint32_t kStructureFolderFlag = 0x04000000;

// For the plug-in as a whole: the library and the entry points bound so far.
HMODULE gLibrary = 0;

// A name the library does not have is searched once: looked stays true and fn stays null, so later
// calls fail quickly.
template <typename Fn>
struct Entry {
  const char* name;
  Fn fn = nullptr;
  bool looked = false;
  Fn Get() {
    // Leaving before looked is set means a call made before loading is not remembered as a failed
    // lookup.
    if (!gLibrary) return nullptr;
    if (!looked) {
      fn = reinterpret_cast<Fn>(GetProcAddress(gLibrary, name));
      looked = true;
    }
    return fn;
  }
};

Entry<DragInstallTrackingFn> gInstallTracking{"WQZ_InstallTrackingHandler"};
Entry<DragInstallReceiveFn> gInstallReceive{"WQZ_InstallReceiveHandler"};
Entry<DragRemoveTrackingFn> gRemoveTracking{"WQZ_RemoveTrackingHandler"};
Entry<DragRemoveReceiveFn> gRemoveReceive{"WQZ_RemoveReceiveHandler"};
Entry<DragTrackFn> gTrackDrag{"WQZ_TrackDrag"};
Entry<DragWaitMouseMovedFn> gWaitMouseMoved{"WQZ_WaitMouseMoved"};

// Pointers into an unloaded module are invalid, and a new load may place it elsewhere, so the
// lookups start over.
void ForgetEntries() {
  gInstallTracking = {"WQZ_InstallTrackingHandler"};
  gInstallReceive = {"WQZ_InstallReceiveHandler"};
  gRemoveTracking = {"WQZ_RemoveTrackingHandler"};
  gRemoveReceive = {"WQZ_RemoveReceiveHandler"};
  gTrackDrag = {"WQZ_TrackDrag"};
  gWaitMouseMoved = {"WQZ_WaitMouseMoved"};
}

// A folder as the Windows call answers it, from a buffer of 400 bytes; empty on failure.
template <typename Call>
std::string Folder(Call call) {
  char buffer[400];
  uint32_t n = call(buffer, sizeof buffer);
  // On success both calls return the length without the terminator; when the buffer is too small
  // they return the size needed. So 400 or more means the text was not delivered.
  if (n == 0 || n >= sizeof buffer) return "";
  return std::string(buffer, n);
}

std::string WithoutTrailingSeparator(std::string s) {
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

}  // namespace

bool DragLibraryPath(char* path, int32_t capacity) {
  if (capacity > 0) path[0] = 0;
  ServiceBlock b{};
  if (!CallHostService(kServiceGetHostEnvironment, &b) || b.error != kHostNoError) return false;
  std::string folder;
  if (uint32_t(b.value1) & kStructureFolderFlag) {
    folder = WithoutTrailingSeparator(
        Folder([](char* buf, uint32_t size) { return GetWindowsDirectoryA(buf, size); }));
    if (folder.empty()) return false;
    // The structure file's name; a name that would leave the folder is none.
    std::string name(reinterpret_cast<const char*>(b.name + 1), b.name[0]);
    // The length 4 makes the zero byte part of the searched set; without it the string would end
    // after the colon.
    if (name.find_first_of(std::string("\\/:\0", 4)) != std::string::npos) return false;
    folder += "\\ZQV\\" + name;
  } else {
    // This call takes the size first and the other the buffer first; the lambdas give Folder one
    // order for both.
    folder = WithoutTrailingSeparator(
        Folder([](char* buf, uint32_t size) { return GetCurrentDirectoryA(size, buf); }));
    if (folder.empty()) return false;
    folder += "\\WINOPK";
  }
  std::string full = folder + "\\WQZ_DRAG.DLL";
  // The terminator needs a byte too, so a path exactly as long as capacity is refused.
  if (int32_t(full.size()) >= capacity) return false;
  std::memcpy(path, full.c_str(), full.size() + 1);
  return true;
}

bool LoadDragLibrary() {
  if (gLibrary) return true;
  char path[1024];
  if (!DragLibraryPath(path, sizeof path)) return false;
  gLibrary = LoadLibraryA(path);
  ForgetEntries();
  return gLibrary != 0;
}

void FreeDragLibrary() {
  if (gLibrary) FreeLibrary(gLibrary);
  gLibrary = 0;
  ForgetEntries();
}

bool DragLibraryIsLoaded() { return gLibrary != 0; }

int16_t DragInstallTrackingHandler(DragTrackingHandler handler, WindowRef window, int32_t refCon) {
  auto fn = gInstallTracking.Get();
  return fn ? fn(handler, window, refCon) : kDragParamError;
}

int16_t DragInstallReceiveHandler(DragReceiveHandler handler, WindowRef window, int32_t refCon) {
  auto fn = gInstallReceive.Get();
  return fn ? fn(handler, window, refCon) : kDragParamError;
}

int16_t DragRemoveTrackingHandler(DragTrackingHandler handler, WindowRef window) {
  auto fn = gRemoveTracking.Get();
  return fn ? fn(handler, window) : kDragParamError;
}

int16_t DragRemoveReceiveHandler(DragReceiveHandler handler, WindowRef window) {
  auto fn = gRemoveReceive.Get();
  return fn ? fn(handler, window) : kDragParamError;
}

int16_t DragTrack(DragDescriptor* descriptor, const InputEvent* mouseDown, RegionHandle region) {
  auto fn = gTrackDrag.Get();
  return fn ? fn(descriptor, mouseDown, region) : kDragParamError;
}

bool DragWaitMouseMoved(ShortPoint globalPoint) {
  auto fn = gWaitMouseMoved.Get();
  // Failure reads as "not moved", so the press handlers start no library drag.
  return fn ? fn(globalPoint) != 0 : false;
}

}  // namespace gridmere
