// Forkwell's resource-file stack and the commands over resource files.
#include "plugins/forkwell/resource_stack.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "plugins/forkwell/resource_ops.h"
#include "well/file_specs.h"
#include "well/host_entry.h"
#include "well/host_environment.h"
#include "well/text_values.h"

namespace forkwell {

namespace {

constexpr int32_t kBaseOffset = 0;
constexpr int32_t kCurrentOffset = 2;
constexpr int32_t kCountOffset = 4;
constexpr int32_t kEntriesOffset = 6;
static_assert(kEntriesOffset + 2 * kStackEntries == kStackSize, "the stack is 104 bytes");

int16_t ReadField(BlockHandle block, int32_t offset) {
  if (GetRelocatableBlockSize(block) < offset + 2) return 0;
  int16_t v;
  memcpy(&v, static_cast<uint8_t*>(BlockData(block)) + offset, 2);
  return v;
}

void WriteField(BlockHandle block, int32_t offset, int16_t v) {
  if (GetRelocatableBlockSize(block) < offset + 2) return;
  memcpy(static_cast<uint8_t*>(BlockData(block)) + offset, &v, 2);
}

constexpr int16_t kErrNoMoreFiles = -38;
constexpr int16_t kLastOpenFileIndex = 1001;

}  // namespace

bool ResourceFileStack::valid() const { return GetRelocatableBlockSize(block) == kStackSize; }
int16_t ResourceFileStack::base() const { return ReadField(block, kBaseOffset); }
int16_t ResourceFileStack::current() const { return ReadField(block, kCurrentOffset); }
int16_t ResourceFileStack::count() const { return ReadField(block, kCountOffset); }
void ResourceFileStack::setBase(int16_t v) { WriteField(block, kBaseOffset, v); }
void ResourceFileStack::setCurrent(int16_t v) { WriteField(block, kCurrentOffset, v); }
void ResourceFileStack::setCount(int16_t v) { WriteField(block, kCountOffset, v); }

int16_t ResourceFileStack::entry(int16_t index) const {
  if (index < 1 || index > kStackEntries) return 0;
  return ReadField(block, kEntriesOffset + 2 * (index - 1));
}

void ResourceFileStack::setEntry(int16_t index, int16_t v) {
  if (index < 1 || index > kStackEntries) return;
  WriteField(block, kEntriesOffset + 2 * (index - 1), v);
}

int16_t ResourceFileStack::currentFile() const { return entry(current()); }

ResourceFileRef BaseResourceFile() {
  NoAutoLoad off;
  BlockHandle r = FindResourceByIdAllFiles(FourCC("ExtW"), 128);
  if (!r) return 0;
  ResourceFileRef f = ResourceFileOfHandle(r);
  return f > 0 ? f : 0;
}

int16_t StructureResourceFile() {
  if (well::TestHostEnvironmentBit(5)) {
    NoAutoLoad off;
    BlockHandle r = FindResourceByIdAllFiles(FourCC("OSOS"), 0);
    if (!r) return LastResourceError();
    return ResourceFileOfHandle(r);
  }
  ServiceBlock block{};
  int16_t e = well::CallHostService(well::kHostGetHostEnvironment, &block);
  if (e != 0) return e;
  // The structure file's name with its last three characters made "rsr".
  uint8_t wanted[256];
  memcpy(wanted, block.name, 256);
  if (wanted[0] >= 3) memcpy(wanted + 1 + wanted[0] - 3, "rsr", 3);
  int16_t volume = int16_t(block.value3);
  for (int16_t index = 1;; ++index) {
    uint8_t name[64] = {0};
    OpenFileInfoBlock info{};
    info.name = name;
    info.index = index;
    LayerError err = GetOpenFileInfoByBlock(&info);
    if (err == kErrNoMoreFiles) {
      if (index >= kLastOpenFileIndex) return kErrNoMoreFiles;
      continue;
    }
    if (err != 0) return err;
    if (info.volume != volume) continue;
    if (PascalStringsEqual(name, wanted, false, false)) return info.refNum;
  }
}

BlockHandle NewResourceFileStack() {
  BlockHandle h = AllocZeroedRelocatableBlock(kStackSize);
  if (!h) return 0;
  ResourceFileStack stack{h};
  ResourceFileRef base = BaseResourceFile();
  stack.setBase(base);
  stack.setCount(1);
  stack.setCurrent(1);
  stack.setEntry(1, base);
  stack.setCount(2);
  stack.setCurrent(2);
  stack.setEntry(2, StructureResourceFile());
  return h;
}

LayerError CompanionSpecOfPath(FileSpec* spec, const TextValue* path) {
  memset(spec, 0, sizeof *spec);
  if (!path || path->length <= 0) return 0;
  char windowsPath[well::kPathBufferSize];
  // A path that does not fit is refused rather than cut, so no other file is ever named.
  if (well::CStringFromTextValue(path, windowsPath, well::kPathBufferSize) >=
      well::kPathBufferSize)
    return kStatusBadName;
  char companion[well::kPathBufferSize];
  bool exists = well::CompanionResourcePath(windowsPath, companion);
  LayerError e = well::MakeFileSpecFromPath(spec, companion);
  if (!exists) return kErrNotFound;
  return e;
}

ResourceFileRef OpenResourceFileAt(int16_t volume, int32_t folderId, const uint8_t* name,
                                   int8_t permission, LayerError* error) {
  // An empty name would be the folder itself, never a resource file.
  if (name[0] == 0) {
    *error = kErrNotFound;
    return -1;
  }
  char path[4096];
  LayerError e = LinuxPathOfFileItem(volume, folderId, name, path, sizeof path);
  if (e != 0) {
    *error = e;
    return -1;
  }
  ResourceFileRef f = OpenResourceFileAtPath(path, permission);
  *error = f == -1 ? LastResourceError() : 0;
  return f;
}

LayerError CreateResourceFileAt(int16_t volume, int32_t folderId, const uint8_t* name) {
  if (name[0] == 0) return kStatusParam;
  char path[4096];
  // A missing item still has its path written: that is the file to make.
  LayerError e = LinuxPathOfFileItem(volume, folderId, name, path, sizeof path);
  if (e != 0 && e != kErrNotFound) return e;
  return CreateResourceFileAtPath(path);
}

namespace {

// A file opened by a command goes on top of the stack and becomes current.
int16_t PushFile(ResourceFileStack& stack, int16_t result) {
  if (result <= 0) return result;
  int16_t count = int16_t(stack.count() + 1);
  stack.setCount(count);
  stack.setCurrent(count);
  stack.setEntry(count, result);
  return result;
}

// A full stack takes no more files. It is checked before anything is opened or made, so no file
// is left open where nothing could reach it, and no file that was open already is closed.
bool StackIsFull(const ResourceFileStack& stack) { return stack.count() >= kStackEntries; }

int16_t OpenSpec(const FileSpec& spec) {
  LayerError e = 0;
  ResourceFileRef f = OpenResourceFileAt(spec.volume, spec.folderId, spec.name, kResPermCurrent, &e);
  return f != -1 ? f : e;
}

}  // namespace

int16_t OpenCompanionCommand(ResourceFileStack& stack, const TextValue* path) {
  FileSpec spec;
  LayerError e = CompanionSpecOfPath(&spec, path);
  if (e != 0) return e;
  if (StackIsFull(stack)) return kStatusTooManyFiles;
  ResourceFileRef f = OpenResourceFileAt(spec.volume, spec.folderId, spec.name, kResPermCurrent, &e);
  int16_t result = f;
  if (f == -1) {
    result = e;
    if (e == kErrEndOfFile) {  // the file has no resource map yet
      e = CreateResourceFileAt(spec.volume, spec.folderId, spec.name);
      result = e != 0 ? e : OpenSpec(spec);
    }
  }
  return PushFile(stack, result);
}

int16_t CreateCompanionCommand(ResourceFileStack& stack, const TextValue* path) {
  FileSpec spec;
  LayerError e = CompanionSpecOfPath(&spec, path);
  if (e == 0) return kErrExists;
  if (e != kErrNotFound) return e;
  if (StackIsFull(stack)) return kStatusTooManyFiles;
  e = CreateResourceFileAt(spec.volume, spec.folderId, spec.name);
  int16_t result = e != 0 ? e : OpenSpec(spec);
  return PushFile(stack, result);
}

int16_t CloseFileCommand(ResourceFileStack& stack, int16_t file) {
  if (file < 1 || file == stack.base() || file == StructureResourceFile()) return kStatusParam;
  CloseResourceFile(file);
  int16_t result = LastResourceError();
  if (result == -1) result = 0;
  if (result != 0) return result;
  // Every entry of the closed file goes: a file opened twice is stacked twice, and no entry may
  // keep naming a closed file whose number could come back for another.
  int16_t count = stack.count();
  bool found = false;
  for (int16_t k = count; k >= 2; --k) {
    if (stack.entry(k) != file) continue;
    for (int16_t i = k; i < count; ++i) stack.setEntry(i, stack.entry(i + 1));
    stack.setEntry(count, 0);
    --count;
    found = true;
  }
  if (found) {
    stack.setCount(count);
    stack.setCurrent(count);
  }
  return result;
}

int16_t FileOfResourceCommand(FourCharCode type, int16_t id) {
  NoAutoLoad off;
  BlockHandle r = FindResourceByIdAllFiles(type, id);
  if (r) return ResourceFileOfHandle(r);
  return LastResourceError();
}

int16_t SelectFileCommand(ResourceFileStack& stack, int16_t file) {
  for (int16_t k = stack.count(); k >= 1; --k) {
    if (stack.entry(k) == file) {
      stack.setCurrent(k);
      return 0;
    }
  }
  return kStatusParam;
}

}  // namespace forkwell
