// The platform layer's file calls that documents are read and written with.
//
// They first ran over POSIX with an open-file table of their own, until the layer's file area
// was in the tree; now document_file.cpp forwards them to the layer. The transport sees only
// this interface.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace varstow::docfile {

enum : int16_t {
  kFromStart = 1,
  kFromEnd = 2,
  kFromMark = 3,
};

LayerError CreateFileByName(const uint8_t* name, int16_t volume, FourCharCode creator,
                            FourCharCode type);
// Opens for reading and writing; a file that is
// already open for writing gives -49 and reference 0.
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
