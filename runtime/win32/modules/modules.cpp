// LoadLibraryA, GetProcAddress and FreeLibrary over the dynamic loader, with module handles as
// numbers of a registry of our own, so a number host code hands back is checked, never trusted.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/mantlet/files.h"
#include "host/win32/modules.h"

namespace {

struct LoadedModule {
  void* library = nullptr;  // null: a free slot
  int32_t loads = 0;
};

// Slot i holds module number i + 1.
std::vector<LoadedModule>& Modules() {
  static std::vector<LoadedModule> modules;
  return modules;
}

LoadedModule* FindModule(HMODULE module) {
  auto& modules = Modules();
  if (module == 0 || module > modules.size()) return nullptr;
  LoadedModule* m = &modules[module - 1];
  return m->library ? m : nullptr;
}

}  // namespace

extern "C" HMODULE LoadLibraryA(const char* name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A Windows path (a drive or a backslash in it) is found through the drive table; anything
  // else goes to the loader as it stands, a name without '/' through the loader's own search.
  char linuxPath[4096];
  bool windowsPath = std::strchr(name, '\\') || (name[0] && name[1] == ':');
  if (windowsPath) {
    if (LinuxPathOfWindowsPath(name, linuxPath, sizeof linuxPath, nullptr) < 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    name = linuxPath;
  }
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  auto& modules = Modules();
  // The loader answers the same handle for a library already loaded: count the load.
  for (size_t i = 0; i < modules.size(); ++i) {
    if (modules[i].library == library) {
      ++modules[i].loads;
      dlclose(library);  // the registry keeps one loader reference per module
      return HMODULE(i + 1);
    }
  }
  for (size_t i = 0; i < modules.size(); ++i) {
    if (!modules[i].library) {
      modules[i] = {library, 1};
      return HMODULE(i + 1);
    }
  }
  modules.push_back({library, 1});
  return HMODULE(modules.size());
}

extern "C" FARPROC GetProcAddress(HMODULE module, const char* name) {
  LoadedModule* m = FindModule(module);
  if (!m || !name) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* address = dlsym(m->library, name);
  if (!address) SetLastError(ERROR_INVALID_FUNCTION);
  return reinterpret_cast<FARPROC>(address);
}

extern "C" BOOL FreeLibrary(HMODULE module) {
  LoadedModule* m = FindModule(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (--m->loads == 0) {
    dlclose(m->library);
    m->library = nullptr;
  }
  return 1;
}

extern "C" BOOL IsLoadedModule(HMODULE module) { return FindModule(module) ? 1 : 0; }
