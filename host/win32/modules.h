// Libraries, as the Windows calls see them; the global memory blocks that go with them are in
// host/win32/global_memory.h.
//
// A module handle is a 32-bit number of the layer's own module registry (0 is none), standing
// for one dlopen handle; loading the same library again answers the same number and counts the
// load, as FreeLibrary uncounts it.
#pragma once

#include <cstdint>

#include "host/win32/base.h"
#include "host/win32/global_memory.h"

typedef void (*FARPROC)(void);

// Link names of their own: the process area declares calls of the same Windows names over
// another registry (host/win32/processes.h).
#define MODULE_ENTRY(name) __asm__("w32mod_" #name) WIN32_API

extern "C" {
// A Windows path (with a drive or a backslash) is found through the drive table; any other name
// goes to the loader as it stands, and without a '/' the loader's own search finds it.
// Failure answers 0 with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryA(const char* name) MODULE_ENTRY(LoadLibraryA);
// Null when the module is not one of ours or has no such export.
FARPROC GetProcAddress(HMODULE module, const char* name) MODULE_ENTRY(GetProcAddress);
BOOL FreeLibrary(HMODULE module) MODULE_ENTRY(FreeLibrary);
// True while the number is a loaded module of the registry.
BOOL IsLoadedModule(HMODULE module) MODULE_ENTRY(IsLoadedModule);
}
