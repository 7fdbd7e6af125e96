// File specifications, companion resource files and file dates over the platform layer.
#include "well/file_specs.h"

#include <cstring>

#include "host/mantlet/clock.h"
#include "well/paths.h"
#include "well/text_values.h"

namespace well {

namespace {

void ClearFileSpec(FileSpec* spec) {
  spec->volume = 0;
  spec->folderId = 0;
  spec->name[0] = 0;
}

// The file spec of a Windows path held in a 260-byte buffer of our own.
LayerError SpecOfPath(const char* path, FileSpec* spec) {
  char buffer[kPathBufferSize];
  size_t n = std::strlen(path);
  if (n > size_t(kMaxPathLength)) return kErrBadName;
  std::memcpy(buffer, path, n + 1);
  return MakeFileSpecFromPath(spec, buffer);
}

// The file spec of a Windows path and the catalog's facts of what it names.
LayerError CatalogOfPath(const char* path, FileSpec* spec, CatalogInfoBlock* block) {
  if (LayerError e = SpecOfPath(path, spec)) return e;
  return GetSpecCatalogInfo(block, spec);
}

}  // namespace

LayerError BuildFileSpec(FileSpec* spec, int16_t volume, int32_t folderId, const uint8_t* name) {
  return MakeFileSpec(volume, folderId, name, spec);
}

LayerError FileSpecFromFolderRef(FileSpec* spec, int16_t reference, const uint8_t* name) {
  WorkingFolderBlock block{};
  block.volume = reference;
  block.index = 0;
  LayerError e = GetWorkingFolderInfoByBlock(&block);
  if (e != kNoErr && e != kErrNotFound) return e;
  return BuildFileSpec(spec, block.volume, block.folderId, name);
}

LayerError FileSpecFromRefNum(FileSpec* spec, FileRef ref) {
  uint8_t name[64] = {0};
  OpenFileInfoBlock block{};
  block.name = name;
  block.index = 0;
  block.refNum = ref;
  LayerError e = GetOpenFileInfoByBlockSync(&block);
  if (e != kNoErr) return e;
  return BuildFileSpec(spec, block.volume, block.parentId, name);
}

LayerError MakeFileSpecFromPath(FileSpec* spec, char* path) {
  ClearFileSpec(spec);
  if (path[0] == '\0') return kNoErr;
  if (IsDriveRootPath(path)) {
    VolumeRef volume = VolumeFromDriveRoot(path);
    // An unmapped drive would leave volume 0, the default volume: some other file.
    if (volume == 0) return kErrNoSuchVolume;
    spec->volume = volume;
    spec->folderId = kRootParentId;
    spec->name[0] = 3;
    std::memcpy(spec->name + 1, path, 3);
    return kNoErr;
  }
  RemoveTrailingBackslash(path);
  VolumeRef folder = 0;
  uint8_t name[64] = {0};
  LayerError e = FileReplyFromNativePath(path, &folder, name);
  if (e != kNoErr) return e;
  return FileSpecFromFolderRef(spec, folder, name);
}

LayerError FileSpecFromTextPath(FileSpec* spec, const TextValue* text) {
  ClearFileSpec(spec);
  if (text->length <= 0) return kNoErr;
  char path[kPathBufferSize];
  if (PathFromTextValue(text, path) != ERROR_SUCCESS) return kErrBadName;
  return MakeFileSpecFromPath(spec, path);
}

LayerError TextPathFromFileSpec(TextValue* text, const FileSpec* spec) {
  char path[kPathBufferSize];
  LayerError e = NativePathOfFolderItem(spec->folderId, spec->volume, spec->name, path);
  if (e != kNoErr) return e;
  TextValueFromCString(path, text);
  return kNoErr;
}

LayerError GetSpecCatalogInfo(CatalogInfoBlock* block, const FileSpec* spec) {
  // By name (index 0) the layer only reads the name.
  block->name = const_cast<uint8_t*>(spec->name);
  block->volume = spec->volume;
  block->folderId = spec->folderId;
  block->index = 0;
  return GetCatalogInfoByBlock(block);
}

LayerError FolderIdOfSpec(const FileSpec* spec, int32_t* id) {
  CatalogInfoBlock block{};
  LayerError e = GetSpecCatalogInfo(&block, spec);
  if (e != kNoErr) return e;
  *id = block.folderId;
  return kNoErr;
}

bool CompanionResourcePath(const char* path, char* out) {
  if (!CompanionResourceName(path, out)) return false;
  FileSpec spec;
  CatalogInfoBlock block{};
  return CatalogOfPath(out, &spec, &block) == kNoErr;
}

uint32_t FileSizeOfPath(const char* path) {
  FileSpec spec;
  if (SpecOfPath(path, &spec) != kNoErr) return 0;
  FileRef ref = 0;
  if (OpenFileAt(spec.volume, spec.folderId, spec.name, kPermRead, &ref) != kNoErr) return 0;
  int32_t length = 0;
  if (GetFileLength(ref, &length) != kNoErr) length = 0;
  CloseFileByRef(ref);
  return uint32_t(length);
}

DWORD SplitFullPath(char* path, char* folder, char* name) {
  RemoveTrailingBackslash(path);
  folder[0] = '\0';
  name[0] = '\0';
  char full[kPathBufferSize];
  int32_t n = FullWindowsPath(path, full, kPathBufferSize);
  if (n == kErrNoSuchVolume) return ERROR_INVALID_DRIVE;
  if (n < 0) return ERROR_BAD_PATHNAME;
  const char* slash = std::strrchr(full, '\\');
  if (!slash || slash[1] == '\0') {  // no name part: a root
    std::memcpy(name, full, size_t(n) + 1);
    return ERROR_SUCCESS;
  }
  std::strcpy(name, slash + 1);
  size_t keep = size_t(slash - full) + 1;
  std::memcpy(folder, full, keep);
  folder[keep] = '\0';
  return ERROR_SUCCESS;
}

LayerError GetFileDateSeconds(const char* path, int16_t which, uint32_t* seconds) {
  if (which != kFileDateCreated && which != kFileDateModified) return kErrParam;
  FileSpec spec;
  CatalogInfoBlock block{};
  if (LayerError e = CatalogOfPath(path, &spec, &block)) return e;
  *seconds = which == kFileDateCreated ? block.creationDate : block.modificationDate;
  return kNoErr;
}

LayerError SetFileDateSeconds(const char* path, int16_t which, uint32_t seconds) {
  if (which != kFileDateCreated && which != kFileDateModified) return kErrParam;
  // A local time that names no moment (0, which the layer reads as "leave alone", or an hour
  // skipped by a change of the clocks) cannot become a file's time; say so instead of succeeding.
  if (seconds == 0 || SecondsFromUnixTime(UnixTimeFromSeconds(seconds)) != seconds) return kErrParam;
  FileSpec spec;
  CatalogInfoBlock block{};
  if (LayerError e = CatalogOfPath(path, &spec, &block)) return e;
  if (which == kFileDateCreated) {
    block.creationDate = seconds;
    block.modificationDate = 0;  // left as it is
  } else {
    block.modificationDate = seconds;
  }
  block.name = spec.name;
  block.volume = spec.volume;
  block.folderId = spec.folderId;
  block.index = 0;
  return SetCatalogInfoByBlock(&block);
}

}  // namespace well
