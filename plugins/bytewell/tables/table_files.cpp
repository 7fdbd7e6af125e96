// The file operations in force, the platform layer's, and the safe replacement of a file.
#include "plugins/bytewell/tables/table_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/files.h"

namespace bytewell {

namespace {

// A Windows path as the layer's spec (the file need not exist: -43 still builds the file spec).
LayerError SpecOfPath(const char* path, FileSpec* spec) {
  VolumeRef folder = 0;
  uint8_t name[64] = {0};
  LayerError e = FileReplyFromNativePath(path, &folder, name);
  if (e != kNoErr) return e;
  // The volume from the reply can stand for a folder; this lookup turns it into the volume and
  // folder number that MakeFileSpec needs.
  WorkingFolderBlock wd{};
  wd.volume = folder;
  e = GetWorkingFolderInfoByBlock(&wd);
  if (e != kNoErr) return e;
  return MakeFileSpec(wd.volume, wd.folderId, name, spec);
}

// A read at or past the end succeeds with *got at 0 or short, so callers must look at *got;
// RecordBuffer::Load fills the rest with blanks.
LayerError LayerReadAt(TableFileRef ref, int32_t offset, int32_t count, void* buffer,
                       int32_t* got) {
  *got = 0;
  LayerError e = SetFileMark(ref, kMarkFromStart, offset);
  if (e == kErrEndOfFile) return kNoErr;  // nothing there
  if (e != kNoErr) return e;
  // In: the bytes wanted; out: the bytes read.
  int32_t n = count;
  e = ReadFileBytes(ref, &n, buffer);
  *got = n;
  return e == kErrEndOfFile ? LayerError(kNoErr) : e;
}

LayerError LayerWriteAt(TableFileRef ref, int32_t offset, int32_t count, const void* buffer) {
  int32_t length = 0;
  LayerError e = GetFileLength(ref, &length);
  if (e != kNoErr) return e;
  // The file is first lengthened to the offset, since the mark cannot be set past the end. With 10
  // bytes and offset 30, the length becomes 30 and the data follows.
  if (offset > length && (e = SetFileLength(ref, offset)) != kNoErr) return e;
  if ((e = SetFileMark(ref, kMarkFromStart, offset)) != kNoErr) return e;
  int32_t n = count;
  e = WriteFileBytes(ref, &n, buffer);
  // A short write without an error still counts as a failure.
  if (e == kNoErr && n != count) e = kErrDiskFull;
  return e;
}

LayerError LayerLength(TableFileRef ref, int32_t* length) { return GetFileLength(ref, length); }
LayerError LayerSetLength(TableFileRef ref, int32_t length) { return SetFileLength(ref, length); }
LayerError LayerClose(TableFileRef ref) { return CloseFileByRef(ref); }

LayerError LayerPathOf(TableFileRef ref, char* path) {
  uint8_t name[64] = {0};
  OpenFileInfoBlock info{};
  info.name = name;
  info.refNum = ref;
  LayerError e = GetOpenFileInfoByBlockSync(&info);
  if (e != kNoErr) return e;
  return NativePathOfFolderItem(info.parentId, info.volume, name, path);
}

LayerError LayerOpen(const char* path, int8_t permission, TableFileRef* out) {
  FileSpec spec{};
  LayerError e = SpecOfPath(path, &spec);
  if (e != kNoErr) return e;
  return OpenDataForkFromSpec(&spec, permission, out);
}

// Here kErrNotFound is the good answer: the name is free and the spec is filled in.
// CreateScratchBeside relies on kErrExists to try another name.
LayerError LayerCreate(const char* path, FourCharCode creator, FourCharCode type) {
  FileSpec spec{};
  LayerError e = SpecOfPath(path, &spec);
  if (e == kNoErr) return kErrExists;
  if (e != kErrNotFound) return e;
  return CreateFileFromSpec(&spec, creator, type, 0);
}

LayerError LayerRemove(const char* path) {
  FileSpec spec{};
  LayerError e = SpecOfPath(path, &spec);
  if (e != kNoErr) return e;
  return DeleteFileFromSpec(&spec);
}

LayerError LayerRename(const char* from, const char* to) {
  FileSpec source{}, target{};
  LayerError e = SpecOfPath(from, &source);
  if (e != kNoErr) return e;
  e = SpecOfPath(to, &target);
  if (e == kNoErr) return kErrExists;
  if (e != kErrNotFound) return e;
  // The rename call takes only a new name, so it cannot move a file to another folder.
  if (target.volume != source.volume || target.folderId != source.folderId) return kErrParam;
  return RenameFileFromSpec(&source, target.name);
}

// Any lookup error, not just a missing file, answers false.
bool LayerExists(const char* path) {
  FileSpec spec{};
  return SpecOfPath(path, &spec) == kNoErr;
}

LayerError CatalogOf(const char* path, FileSpec* spec, CatalogInfoBlock* info) {
  LayerError e = SpecOfPath(path, spec);
  if (e != kNoErr) return e;
  *info = CatalogInfoBlock{};
  // The block refers to the name inside spec, so the caller keeps spec alive as long as info.
  info->name = spec->name;
  info->volume = spec->volume;
  info->folderId = spec->folderId;
  return GetCatalogInfoByBlock(info);
}

LayerError LayerGetDates(const char* path, uint32_t* created, uint32_t* modified) {
  FileSpec spec{};
  CatalogInfoBlock info{};
  LayerError e = CatalogOf(path, &spec, &info);
  if (e != kNoErr) return e;
  *created = info.creationDate;
  *modified = info.modificationDate;
  return kNoErr;
}

// Reads the whole catalog entry and writes it back with only the dates changed, which keeps the
// file's other attributes.
LayerError LayerSetDates(const char* path, uint32_t created, uint32_t modified) {
  FileSpec spec{};
  CatalogInfoBlock info{};
  LayerError e = CatalogOf(path, &spec, &info);
  if (e != kNoErr) return e;
  // The lookup answered in this same block, so the fields that identify the file are set again
  // before it serves as input.
  info.name = spec.name;
  info.volume = spec.volume;
  info.folderId = spec.folderId;
  info.index = 0;
  info.creationDate = created;
  info.modificationDate = modified;
  return SetCatalogInfoByBlock(&info);
}

// A reply whose path cannot be built looks like a cancelled dialog to the caller.
bool PathOfReply(const FileDialogReply& reply, char* path) {
  if (!reply.chosen) return false;
  return NativePathOfFolderItem(0, reply.volume, reply.name, path) == kNoErr;
}

bool LayerChooseToSave(const uint8_t* prompt, char* path) {
  FileDialogReply reply{};
  uint8_t noName[1] = {0};
  ChooseFileToSaveAtPoint(ShortPoint{64, 64}, prompt, noName, nullptr, &reply);
  return PathOfReply(reply, path);
}

bool LayerChooseToOpen(const uint8_t* prompt, FourCharCode type, char* path) {
  FileDialogReply reply{};
  ChooseFileToOpenWithDialog(ShortPoint{64, 64}, prompt, nullptr, 1, &type, nullptr, &reply,
                             -4000);
  return PathOfReply(reply, path);
}

// If the file's information cannot be had, it is taken as not writable.
bool LayerWritable(TableFileRef ref) {
  OpenFileInfoBlock info{};
  info.refNum = ref;
  if (GetOpenFileInfoByBlockSync(&info) != kNoErr) return false;
  return (info.flags[0] & 0x01) != 0;
}

// Filled by position: the order must match the members of TableFileOps.
const TableFileOps kLayerOps = {
    LayerReadAt, LayerWriteAt, LayerLength, LayerSetLength, LayerClose, LayerPathOf,
    LayerOpen,   LayerCreate,  LayerRemove, LayerRename,    LayerExists, LayerGetDates,
    LayerSetDates, LayerChooseToSave, LayerChooseToOpen, LayerWritable,
};

// Only the pointer is kept, so an installed table must outlive its use.
const TableFileOps* gInstalled = nullptr;

}  // namespace

const TableFileOps* TableFiles() {
  return gInstalled ? gInstalled : &kLayerOps;
}

void SetTableFileOps(const TableFileOps* ops) { gInstalled = ops; }

namespace {

// A new, empty scratch file in the folder of path, under a name no other file has: created
// exclusively, so a file that already bears a candidate name is never touched.
LayerError CreateScratchBeside(const TableFileOps* ops, const char* path, FourCharCode creator,
                               FourCharCode type, char* scratch) {
  static uint32_t serial = 0;
  // Ends as the length of the folder part with its separator: C:\data\t.dbf gives 8, a bare name
  // 0.
  size_t folder = std::strlen(path);
  while (folder > 0 && !std::strchr("\\/:", path[folder - 1])) --folder;
  // The scratch name adds 13 characters, well inside the 24 reserved here.
  if (folder + 24 > 259) return -37;  // no room for a scratch name: refuse, never cut
  uint32_t seed = GetCurrentSeconds() ^ uint32_t(reinterpret_cast<uintptr_t>(&serial) >> 4);
  LayerError e = kErrExists;
  // Only a taken name leads to another try; other errors end the loop at once.
  for (int attempt = 0; attempt < 64 && e == kErrExists; ++attempt) {
    // The multiplier is odd, so successive serials differ in their low 24 bits and the 64 tries of
    // one call use 64 different names.
    uint32_t tag = (seed + ++serial * 2654435761u) & 0xFFFFFFu;
    std::snprintf(scratch, 264, "%.*s~bw%06X.tmp", int(folder), path, unsigned(tag));
    e = ops->create(scratch, creator, type);
  }
  if (e != kNoErr) scratch[0] = 0;
  return e;
}

}  // namespace

// Runs create, open, write, close, remove, rename in that order, with one set of operations
// throughout. Until the remove, a failure leaves the old file as it was. If the final rename
// fails, the finished file stays under its scratch name, being by then the only copy.
LayerError ReplaceFileSafely(const char* path, FourCharCode creator, FourCharCode type,
                             LayerError (*write)(const TableFileOps*, TableFileRef, void*),
                             void* context) {
  const TableFileOps* ops = TableFiles();
  if (!ops) return kErrBadRef;
  if (std::strlen(path) == 0) return kErrParam;
  // The successor is written under a scratch name of its own in the same folder first; only
  // the scratch file, which this call made, is ever deleted on failure.
  char fresh[264];
  LayerError e = CreateScratchBeside(ops, path, creator, type, fresh);
  if (e != kNoErr) return e;
  TableFileRef ref = 0;
  e = ops->open(fresh, kOpenReadWrite, &ref);
  if (e != kNoErr) {
    ops->remove(fresh);
    return e;
  }
  e = write(ops, ref, context);
  // Closed even after a failed write, since the file is removed or renamed next. The write's error
  // takes precedence, but a failed close alone also abandons the new file.
  LayerError closed = ops->close(ref);
  if (e == kNoErr) e = closed;
  if (e != kNoErr) {
    ops->remove(fresh);
    return e;
  }
  // The file the caller named is the one being replaced.
  if (ops->exists(path)) {
    // The old file has to go first, because rename refuses a name that exists.
    e = ops->remove(path);
    if (e != kNoErr) {
      ops->remove(fresh);
      return e;
    }
  }
  return ops->rename(fresh, path);
}

}  // namespace bytewell
