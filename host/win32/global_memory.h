// Global memory blocks, one registry for every caller: the DDE exchanges, the library-calling
// plug-in and host code through it. A handle is a 32-bit number of the registry (0 is none), so a
// block that one side allocates the other locks, sizes and frees. Each block's bytes are a mapping
// of their own below 2 GB, so that the address GlobalLock answers survives the trip through the
// 32-bit longint host code keeps it in; they stay put while the block is locked.
#pragma once

#include <cstdint>

#include "host/win32/base.h"

typedef uint32_t HGLOBAL;

enum : UINT {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GMEM_MODIFY = 0x0080,
  GMEM_DDESHARE = 0x2000,
};

// Link names of their own: other areas of the runtime declare calls of Windows names too.
#define GLOBAL_MEMORY_ENTRY(name) __asm__("w32mem_" #name) WIN32_API

extern "C" {
// Blocks are always zeroed, whatever the flags. 0 on failure.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) GLOBAL_MEMORY_ENTRY(GlobalAlloc);
// 0 when freed; the handle itself when it is not a block of the registry.
HGLOBAL GlobalFree(HGLOBAL block) GLOBAL_MEMORY_ENTRY(GlobalFree);
// The block's address (below 2 GB; a block of 0 bytes has one too, not to be read), null for a
// bad handle. Each lock counts.
void* GlobalLock(HGLOBAL block) GLOBAL_MEMORY_ENTRY(GlobalLock);
// Non-zero while the block stays locked; 0 with ERROR_SUCCESS once it is unlocked.
BOOL GlobalUnlock(HGLOBAL block) GLOBAL_MEMORY_ENTRY(GlobalUnlock);
DWORD GlobalSize(HGLOBAL block) GLOBAL_MEMORY_ENTRY(GlobalSize);
// A size that fits the block's pages keeps its address; a larger one moves an unlocked block
// and fails (0) for a locked one. New bytes are zero. GMEM_MODIFY keeps the block as it is.
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags) GLOBAL_MEMORY_ENTRY(GlobalReAlloc);
}
