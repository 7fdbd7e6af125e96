// The document file calls, carried by the platform layer's file area: host code's Windows
// paths, the drive table, the shared table of open files and its "open for writing" answer are
// the layer's.
#include "varstow/document_file.h"

#include "host/mantlet/files.h"

namespace varstow::docfile {

LayerError CreateFileByName(const uint8_t* name, int16_t volume, FourCharCode creator,
                            FourCharCode type) {
  return ::CreateFileByName(name, volume, creator, type);
}

LayerError OpenFileByName(const uint8_t* name, int16_t volume, int16_t* ref) {
  LayerError e = ::OpenFileByName(name, volume, ref);
  // On -49 the layer names the reference that writes; it is not ours to use.
  if (e) *ref = 0;
  return e;
}

LayerError CloseFileByRef(int16_t ref) { return ::CloseFileByRef(ref); }

LayerError ReadFileBytes(int16_t ref, int32_t* count, void* buffer) {
  return ::ReadFileBytes(ref, count, buffer);
}

LayerError WriteFileBytes(int16_t ref, int32_t* count, const void* buffer) {
  return ::WriteFileBytes(ref, count, buffer);
}

LayerError SetFileMark(int16_t ref, int16_t mode, int32_t offset) {
  return ::SetFileMark(ref, mode, offset);
}

LayerError GetFileMark(int16_t ref, int32_t* mark) { return ::GetFileMark(ref, mark); }

LayerError GetEndOfFile(int16_t ref, int32_t* length) { return ::GetFileLength(ref, length); }

}  // namespace varstow::docfile
