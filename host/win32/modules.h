// Libraries and global memory blocks, as the Windows calls see them.
//
// A module handle is a 32-bit number of the layer's own module registry (0 is none), standing
// for one dlopen handle; loading the same library again answers the same number and counts the
// load, as FreeLibrary uncounts it. A global memory handle is a number of a second registry; its
// bytes live in memory mapped below 2 GB, so that the address GlobalLock answers fits the 32-bit
// longint that host code keeps it in.
#pragma once

#include <cstdint>

#include "host/win32/base.h"

typedef uint32_t HGLOBAL;
typedef void (*FARPROC)(void);

enum : UINT {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GMEM_MODIFY = 0x0080,
};

// Link names of their own: the DDE and process areas declare calls of the same Windows names
// over other registries (host/win32/dde.h, host/win32/processes.h).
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

// Blocks are always zeroed, whatever the flags. 0 on failure.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) MODULE_ENTRY(GlobalAlloc);
// 0 when freed; the handle itself when it is not a block of ours.
HGLOBAL GlobalFree(HGLOBAL block) MODULE_ENTRY(GlobalFree);
// The block's address (below 2 GB), null for a bad handle.
void* GlobalLock(HGLOBAL block) MODULE_ENTRY(GlobalLock);
// Non-zero while the block stays locked.
BOOL GlobalUnlock(HGLOBAL block) MODULE_ENTRY(GlobalUnlock);
DWORD GlobalSize(HGLOBAL block) MODULE_ENTRY(GlobalSize);
// A size that fits the block's pages keeps its address; a larger one moves an unlocked block
// and fails (0) for a locked one. New bytes are zero. GMEM_MODIFY keeps the block as it is.
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags) MODULE_ENTRY(GlobalReAlloc);
}
