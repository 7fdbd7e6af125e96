// The platform layer's file calls that documents are read and written with.
//
// The layer's file area is not in the tree yet: document_file_posix.cpp carries these calls over
// POSIX with a small open-file table of its own. At integration that one file is replaced by one
// that forwards to the layer; nothing else here changes.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace varstow::docfile {

enum : int16_t {
  kFromStart = 1,
  kFromEnd = 2,
  kFromMark = 3,
};

// Platform file statuses used here besides the shared ones of host/ostra.h.
enum : int16_t {
  kErrIO = -36,
  kErrDiskFull = -34,
  kErrNoVolume = -35,
  kErrBadName = -37,
  kErrTooManyOpen = -42,
  kErrLocked = -44,
  kErrOpenForWriting = -49,
  kErrPermission = -54,
  kErrWritePermission = -61,
  kErrNoFolder = -120,
};

LayerError CreateFileByName(const uint8_t* name, int16_t volume, FourCharCode creator,
                            FourCharCode type);
// Opens for reading and writing (reading only when the file cannot be written); a file that is
// already open for writing gives -49.
LayerError OpenFileByName(const uint8_t* name, int16_t volume, int16_t* ref);
LayerError CloseFileByRef(int16_t ref);
// *count bytes at the file mark; *count becomes what was moved. Fewer bytes than asked: -39.
LayerError ReadFileBytes(int16_t ref, int32_t* count, void* buffer);
LayerError WriteFileBytes(int16_t ref, int32_t* count, const void* buffer);
// A mark past the end stops at the end with -39; one before the start gives -40.
LayerError SetFileMark(int16_t ref, int16_t mode, int32_t offset);
LayerError GetFileMark(int16_t ref, int32_t* mark);
LayerError GetEndOfFile(int16_t ref, int32_t* length);

}  // namespace varstow::docfile
