// Resources of the platform layer: typed, numbered, optionally named blocks kept in resource
// files, and the chain of open resource files that lookups search.
//
// The chain runs from the most recently opened file (the top) down to the first one opened.
// One file is current; a lookup "in all files" starts at the current file and goes down the
// chain, a lookup "in the current file" looks at that file alone. Opening a file puts it on top
// and makes it current.
//
// A loaded resource is an ordinary BlockHandle that the manager knows, one handle per resource
// for as long as it stays loaded: every lookup of it answers the same handle. The handle stays
// the manager's until DeleteResourceEntry hands it to the caller; ReleaseResourceMemory frees it
// and the next lookup reads the resource again (a changed copy is kept for that, never lost).
//
// Changes are held in memory and written when the file is flushed, closed, or the process ends,
// through a temporary file in the same folder and a rename, so the file on disk always holds a
// whole map. Every call sets LastResourceError().
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/ostra.h"

extern "C" {

// An open resource file: 1 and up; -1 is the answer of a failed open.
typedef int16_t ResourceFileRef;

// Errors of the resource calls besides the shared ones of ostra.h (-39 a file without a resource
// map yet, -43 no such file, -48 exists, -50 bad parameter, -108 memory, -192 no such resource,
// also given for a damaged resource file).
enum : int16_t {
  kErrWritePermission = -61,   // the file is open read-only, or its map is marked read-only
  kErrResFileNotFound = -193,  // no open resource file with that reference
  kErrAddResFailed = -194,     // the handle is already a resource, or the (type, id) exists there
  kErrRemoveResFailed = -196,  // the handle is not a resource
  kErrResTooLarge = -197,      // the file would outgrow the format (24-bit data, 16-bit map offsets)
};

// Resource attributes (one byte per resource). They are kept and reported; none of them changes
// what the calls below allow.
enum : int16_t {
  kResSysHeap = 64,
  kResPurgeable = 32,
  kResLocked = 16,
  kResProtected = 8,
  kResPreload = 4,
  kResChanged = 2,             // kept by the manager; callers cannot set it
};

// Attributes of a file's map.
enum : int16_t {
  kMapReadOnly = 128,          // changes are refused
  kMapCompact = 64,
  kMapChanged = 32,            // kept by the manager
};

// Permissions of OpenResourceFileAtPath.
enum : int8_t {
  kResPermCurrent = 0,         // read-write when the file can be written, read-only otherwise
  kResPermRead = 1,
  kResPermWrite = 2,
  kResPermReadWrite = 3,
  kResPermShared = 4,          // as read-write
};

MANTLET_API LayerError LastResourceError(void);

// The chain.
MANTLET_API ResourceFileRef CurrentResourceFile(void);  // 0 when no file is open
// A reference that is not open changes nothing (-193).
MANTLET_API void SelectResourceFile(ResourceFileRef file);
// A Linux path. -1 on failure: -43 no such file, -39 an empty file (no map yet), -192 a file that
// is not a whole resource file, -61 write asked for a file that cannot be written. A file already
// open answers its reference again and becomes current (-49 when write is asked of a file that
// is open read-only).
MANTLET_API ResourceFileRef OpenResourceFileAtPath(const char* path, int8_t permission);
// Writes an empty resource file at a missing or empty path; -48 when the file holds anything.
// The file is not opened.
MANTLET_API LayerError CreateResourceFileAtPath(const char* path);
// Writes the changes, frees every loaded resource of the file and takes it out of the chain. When
// the changes cannot be written the file stays open and the error is reported.
MANTLET_API void CloseResourceFile(ResourceFileRef file);
MANTLET_API void FlushResourceFile(ResourceFileRef file);
MANTLET_API int16_t GetResourceFileAttributes(ResourceFileRef file);
MANTLET_API void SetResourceFileAttributes(ResourceFileRef file, int16_t attributes);
// The open resource files in chain order, from the top (index 1), for the file layer's list of
// open files: the reference and the Linux path (cut to capacity - 1 bytes and NUL-terminated).
// -193 past the last file.
MANTLET_API LayerError GetOpenResourceFileInfo(int16_t index, ResourceFileRef* file, char* path,
                                               int32_t capacity);
// The file that holds the resource; -1 and -192 for a handle that is not a resource.
MANTLET_API ResourceFileRef ResourceFileOfHandle(BlockHandle resource);

// Lookups: null and -192 when missing.
// With automatic loading off, lookups answer a handle of size 0 until EnsureResourceLoaded.
MANTLET_API void SetResourceAutoLoad(bool on);
MANTLET_API BlockHandle FindResourceByIdAllFiles(FourCharCode type, int16_t id);
MANTLET_API BlockHandle FindResourceByIdCurrentFile(FourCharCode type, int16_t id);
// Names compare without regard to case, but with regard to accents.
MANTLET_API BlockHandle FindResourceByNameAllFiles(FourCharCode type, const uint8_t* name);
MANTLET_API BlockHandle FindResourceByNameCurrentFile(FourCharCode type, const uint8_t* name);
// index from 1, over the same files as the counts below.
MANTLET_API BlockHandle FindResourceByIndexAllFiles(FourCharCode type, int16_t index);
MANTLET_API BlockHandle FindResourceByIndexCurrentFile(FourCharCode type, int16_t index);
MANTLET_API void EnsureResourceLoaded(BlockHandle resource);

// Types and counts. A type present in several files counts once, at its first place.
MANTLET_API int16_t CountResourceTypesAllFiles(void);
MANTLET_API int16_t CountResourceTypesCurrentFile(void);
// index from 1; *type = 0 and -192 when out of range.
MANTLET_API void GetResourceTypeByIndexAllFiles(FourCharCode* type, int16_t index);
MANTLET_API void GetResourceTypeByIndexCurrentFile(FourCharCode* type, int16_t index);
MANTLET_API int16_t CountResourcesAllFiles(FourCharCode type);
MANTLET_API int16_t CountResourcesCurrentFile(FourCharCode type);
// The smallest id from 128 up that no open file uses for the type.
MANTLET_API int16_t UniqueResourceId(FourCharCode type);

// One resource. Outputs may be null; a resource without a name answers the empty string.
MANTLET_API void GetResourceIdTypeAndName(BlockHandle resource, int16_t* id, FourCharCode* type,
                                          uint8_t* name);
// A null name keeps the name; an empty one removes it. -48 when the new id is taken.
MANTLET_API void SetResourceIdAndName(BlockHandle resource, int16_t id, const uint8_t* name);
MANTLET_API int16_t GetResourceAttributes(BlockHandle resource);
MANTLET_API void SetResourceAttributes(BlockHandle resource, int16_t attributes);
// The block becomes resource (type, id) of the current file; name may be null or empty.
MANTLET_API void AddResourceToCurrentFile(BlockHandle data, FourCharCode type, int16_t id,
                                          const uint8_t* name);
// The resource leaves its file; the block stays and becomes the caller's.
MANTLET_API void DeleteResourceEntry(BlockHandle resource);
// The block's contents become the resource's new data when the file is written.
MANTLET_API void MarkResourceChanged(BlockHandle resource);
// Takes the block's current contents as the resource's data now, ahead of the flush.
MANTLET_API void WriteResourceData(BlockHandle resource);
// Frees the loaded copy; the resource stays in its file.
MANTLET_API void ReleaseResourceMemory(BlockHandle resource);

// Typed loaders (all files). Payloads keep their own byte order: a 'STR#' starts with a 16-bit
// count in native order, then the strings packed one after another.
MANTLET_API BlockHandle LoadStringResource(int16_t id);  // 'STR ': one Pascal string
MANTLET_API BlockHandle LoadTextResource(int16_t id);    // 'TEXT': bytes, no length field
MANTLET_API BlockHandle LoadPictureResource(int16_t id); // 'PICT': picture data, no trailer
// Item index (from 1) of 'STR#' list; the empty string when the list or the item is missing.
MANTLET_API void GetStringFromList(uint8_t* out, int16_t list, int16_t index);

// Resource-number maps ('XRMP': a native 16-bit count, then 8-byte entries of a native 32-bit
// type, the local number and the installed number). The first entry with the type and local
// number gives its installed number; false when there is none or the block is too short.
MANTLET_API bool FindResourceMapEntry(BlockHandle map, FourCharCode type, int16_t local,
                                      int16_t* installed);
// The same through the 'XRMP' of that name in all files; 0 when the map or the entry is missing.
MANTLET_API int16_t MappedIdFromNamedMap(const uint8_t* mapName, FourCharCode type,
                                         int16_t local);

}  // extern "C"
