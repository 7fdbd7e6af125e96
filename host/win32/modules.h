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

extern "C" {
// A Windows path (with a drive or a backslash) is found through the drive table; any other name
// goes to the loader as it stands, and without a '/' the loader's own search finds it.
// Failure answers 0 with ERROR_MOD_NOT_FOUND.
WIN32_API HMODULE LoadLibraryA(const char* name);
// Null when the module is not one of ours or has no such export.
WIN32_API FARPROC GetProcAddress(HMODULE module, const char* name);
WIN32_API BOOL FreeLibrary(HMODULE module);
// True while the number is a loaded module of the registry.
WIN32_API BOOL IsLoadedModule(HMODULE module);

// Blocks are always zeroed, whatever the flags. 0 on failure.
WIN32_API HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// 0 when freed; the handle itself when it is not a block of ours.
WIN32_API HGLOBAL GlobalFree(HGLOBAL block);
// The block's address (below 2 GB), null for a bad handle.
WIN32_API void* GlobalLock(HGLOBAL block);
// Non-zero while the block stays locked.
WIN32_API BOOL GlobalUnlock(HGLOBAL block);
WIN32_API DWORD GlobalSize(HGLOBAL block);
// A size that fits the block's pages keeps its address; a larger one moves an unlocked block
// and fails (0) for a locked one. New bytes are zero. GMEM_MODIFY keeps the block as it is.
WIN32_API HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
}
