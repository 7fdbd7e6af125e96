// The chain of open resource files, lookups, and the operations on one resource.
#include "runtime/mantlet/resources/manager.h"

#include <algorithm>
#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace mantlet::resources {
namespace {

// Answers resource lookups across the chain of open files and looks after the handles lent out for
// them. A lookup picks its files, finds a Resource in their type lists and passes it to HandleOf,
// which makes a block and, with automatic loading on, fills it. The lent map leads from a handle
// back to its Resource and must change together with the handle field, since later calls start
// from the handle alone. Edits only mark things as changed; no file is written here. Outcomes are
// reported through SetError.
constexpr LayerError kErrIo = -36;

OpenFile* CurrentFile() { return FindOpenFile(TheManager().current); }

// The files a lookup "in all files" visits: the current one and those below it.
std::vector<OpenFile*> FilesFromCurrent() {
  // Keeps chain order, starting at the current file. If the current reference is not in the chain,
  // the list is empty and lookups report kErrNoResource.
  Manager& m = TheManager();
  std::vector<OpenFile*> files;
  bool started = false;
  for (auto& f : m.chain) {
    if (f->ref == m.current) started = true;
    if (started) files.push_back(f.get());
  }
  return files;
}

std::vector<OpenFile*> OnlyCurrent() {
  OpenFile* f = CurrentFile();
  return f ? std::vector<OpenFile*>{f} : std::vector<OpenFile*>{};
}

TypeList* FindType(OpenFile& f, FourCharCode type) {
  for (auto& list : f.types) {
    if (list.type == type) return &list;
  }
  return nullptr;
}

Resource* FindById(OpenFile& f, FourCharCode type, int16_t id) {
  TypeList* list = FindType(f, type);
  if (!list) return nullptr;
  for (auto& r : list->items) {
    if (r->id == id) return r.get();
  }
  return nullptr;
}

// Names compare as people read them: case does not count, accents do.
bool NameMatches(const Resource& r, const uint8_t* name) {
  // The length test comes first; it rules out most names cheaply and, as name[0] is at most 255,
  // guarantees that the copy fits into own.
  if (!r.hasName || r.name.size() != name[0]) return false;
  uint8_t own[256];
  own[0] = uint8_t(r.name.size());
  std::memcpy(own + 1, r.name.data(), r.name.size());
  return PascalStringsEqual(own, name, false, true);
}

Resource* FindByName(OpenFile& f, FourCharCode type, const uint8_t* name) {
  TypeList* list = FindType(f, type);
  if (!list) return nullptr;
  for (auto& r : list->items) {
    if (NameMatches(*r, name)) return r.get();
  }
  return nullptr;
}

// Two things can forbid a change: the file was not opened for writing, or its map carries the
// read-only attribute.
LayerError WriteCheck(const OpenFile& f) {
  if (!f.writable || (f.mapAttributes & kMapReadOnly)) return kErrWritePermission;
  return kNoErr;
}

void MarkDirty(OpenFile& f) { f.dirty = true; }

LayerError FillBlock(Resource& r) {
  // No block can hold more; refused before the bytes are read.
  if (!r.changed && r.inFile && r.dataLength > 0x40000000) return kErrMemory;
  std::vector<uint8_t> bytes;
  // The bytes are read before the block is resized, so a failed read leaves the block as it was.
  if (!LoadBytes(r, &bytes)) return kErrIo;
  if (ResizeRelocatableBlock(r.handle, int32_t(bytes.size())) != kNoErr) return kErrMemory;
  // The data pointer is fetched after the resize, which may have moved the block.
  if (!bytes.empty()) std::memcpy(BlockData(r.handle), bytes.data(), bytes.size());
  r.loaded = true;
  return kNoErr;
}

LayerError EnsureLoaded(Resource& r) {
  if (r.loaded) return kNoErr;
  return FillBlock(r);
}

// The handle of a resource, made when it has none; loaded when automatic loading is on.
BlockHandle HandleOf(Resource& r) {
  Manager& m = TheManager();
  if (r.handle && !IsValidBlock(r.handle)) {
    // Freed behind the manager's back: forget the handle; a changed copy taken earlier stays.
    m.lent.erase(r.handle);
    r.handle = 0;
    r.loaded = false;
  }
  if (!r.handle) {
    BlockHandle h = AllocRelocatableBlock(0);
    if (!h) {
      SetError(kErrMemory);
      return 0;
    }
    r.handle = h;
    r.loaded = false;
    // Without this entry ResourceOfHandle would not recognize the handle when the caller passes it
    // back.
    m.lent[h] = &r;
  }
  // With automatic loading off, the caller gets the handle of an empty block and loaded stays
  // false, until EnsureResourceLoaded fills the same block.
  if (m.autoLoad) {
    LayerError e = EnsureLoaded(r);
    if (e != kNoErr) {
      // After a failed load the block stays attached to the resource, so the next lookup tries
      // again with the same handle.
      SetError(e);
      return 0;
    }
  }
  SetError(kNoErr);
  return r.handle;
}

BlockHandle Answer(Resource* r) {
  if (!r) {
    SetError(kErrNoResource);
    return 0;
  }
  return HandleOf(*r);
}

// The first file that has the resource decides. If loading it fails, the files below are not tried
// and the error stands.
BlockHandle FindByIdIn(const std::vector<OpenFile*>& files, FourCharCode type, int16_t id) {
  for (OpenFile* f : files) {
    if (Resource* r = FindById(*f, type, id)) return Answer(r);
  }
  return Answer(nullptr);
}

BlockHandle FindByNameIn(const std::vector<OpenFile*>& files, FourCharCode type,
                         const uint8_t* name) {
  if (!name) {
    SetError(kErrParam);
    return 0;
  }
  for (OpenFile* f : files) {
    if (Resource* r = FindByName(*f, type, name)) return Answer(r);
  }
  return Answer(nullptr);
}

BlockHandle FindByIndexIn(const std::vector<OpenFile*>& files, FourCharCode type, int16_t index) {
  if (index >= 1) {
    int32_t left = index;
    for (OpenFile* f : files) {
      TypeList* list = FindType(*f, type);
      if (!list) continue;
      // The index runs on from file to file. With 3 resources in the first file and 2 in the
      // second, index 4 leaves 1 after the first and picks the first of the second.
      if (left <= int32_t(list->items.size())) return Answer(list->items[size_t(left - 1)].get());
      left -= int32_t(list->items.size());
    }
  }
  return Answer(nullptr);
}

// Lists a type once even when several files have it, in the order in which it is first met.
// CountIn, by contrast, counts resources with the same number in different files separately.
std::vector<FourCharCode> TypesIn(const std::vector<OpenFile*>& files) {
  std::vector<FourCharCode> types;
  for (OpenFile* f : files) {
    for (auto& list : f->types) {
      if (std::find(types.begin(), types.end(), list.type) == types.end()) {
        types.push_back(list.type);
      }
    }
  }
  return types;
}

int16_t CountIn(const std::vector<OpenFile*>& files, FourCharCode type) {
  int32_t count = 0;
  for (OpenFile* f : files) {
    if (TypeList* list = FindType(*f, type)) count += int32_t(list->items.size());
  }
  SetError(kNoErr);
  // The count is capped at 32767, because a larger one would turn negative in 16 bits.
  return int16_t(std::min<int32_t>(count, 0x7FFF));
}

void TypeByIndex(const std::vector<OpenFile*>& files, FourCharCode* type, int16_t index) {
  std::vector<FourCharCode> types = TypesIn(files);
  bool found = index >= 1 && size_t(index) <= types.size();
  // A bad index writes 0 to the caller's variable, so it does not keep an old type.
  if (type) *type = found ? types[size_t(index - 1)] : 0;
  SetError(found ? kNoErr : kErrNoResource);
}

// Takes the resource out of its file; its handle, if any, is the caller's afterwards.
void Unlink(Resource* r) {
  OpenFile& f = *r->file;
  // The map holds a plain pointer to the resource, so its entry must go before the erase below
  // destroys the object.
  if (r->handle) TheManager().lent.erase(r->handle);
  for (size_t t = 0; t < f.types.size(); ++t) {
    auto& items = f.types[t].items;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].get() == r) {
        items.erase(items.begin() + ptrdiff_t(i));
        // A type goes with its last resource, so that it is no longer counted or listed. The file
        // reference f was taken earlier because r is gone by now.
        if (items.empty()) f.types.erase(f.types.begin() + ptrdiff_t(t));
        MarkDirty(f);
        return;
      }
    }
  }
}

// The resource of a handle for a call that needs one; sets -192 when it is not.
Resource* Need(BlockHandle h) {
  Resource* r = ResourceOfHandle(h);
  if (!r) SetError(kErrNoResource);
  return r;
}

// A changed resource's data as its handle holds it now, for the next load and the next write.
void KeepChangedCopy(Resource& r) {
  // The loaded test matters: a changed resource that was released and then looked up without
  // loading has an empty block, and copying that would overwrite the kept data.
  if (!r.changed || !r.loaded) return;
  int32_t size = GetRelocatableBlockSize(r.handle);
  const auto* p = static_cast<const uint8_t*>(BlockData(r.handle));
  r.pending.emplace(p, p + size);
}

}  // namespace

// Finds the resource behind a handle and drops entries that have gone stale. If the block was
// freed elsewhere, the resource forgets its handle too, so that the next lookup makes a new one.
// Sets no error; Need adds that.
Resource* ResourceOfHandle(BlockHandle h) {
  Manager& m = TheManager();
  auto it = m.lent.find(h);
  if (it == m.lent.end()) return nullptr;
  Resource* r = it->second;
  if (!IsValidBlock(h) || r->handle != h) {
    m.lent.erase(it);
    if (r->handle == h) {
      r->handle = 0;
      r->loaded = false;
    }
    return nullptr;
  }
  return r;
}

}  // namespace mantlet::resources

using namespace mantlet::resources;

extern "C" {

ResourceFileRef CurrentResourceFile(void) {
  SetError(kNoErr);
  return TheManager().current;
}

void SelectResourceFile(ResourceFileRef file) {
  // An unknown reference leaves the current file as it was.
  if (!FindOpenFile(file)) {
    SetError(kErrResFileNotFound);
    return;
  }
  TheManager().current = file;
  SetError(kNoErr);
}

int16_t GetResourceFileAttributes(ResourceFileRef file) {
  OpenFile* f = FindOpenFile(file);
  if (!f) {
    SetError(kErrResFileNotFound);
    return 0;
  }
  SetError(kNoErr);
  // The changed bit is not kept in mapAttributes but made from the dirty flag, so callers see the
  // present state.
  return int16_t(f->mapAttributes | (f->dirty ? kMapChanged : 0));
}

void SetResourceFileAttributes(ResourceFileRef file, int16_t attributes) {
  OpenFile* f = FindOpenFile(file);
  if (!f) {
    SetError(kErrResFileNotFound);
    return;
  }
  // Tests writable alone rather than calling WriteCheck, which would make it impossible to take
  // the read-only attribute off again.
  if (!f->writable) {
    SetError(kErrWritePermission);
    return;
  }
  // Keeps the low byte without the changed bit, which follows the dirty flag and cannot be set by
  // a caller.
  uint16_t value = uint16_t(attributes) & 0xFF & ~kMapChanged;
  if (value != f->mapAttributes) {
    f->mapAttributes = value;
    MarkDirty(*f);
  }
  SetError(kNoErr);
}

ResourceFileRef ResourceFileOfHandle(BlockHandle resource) {
  Resource* r = Need(resource);
  if (!r) return -1;
  SetError(kNoErr);
  return r->file->ref;
}

void SetResourceAutoLoad(bool on) {
  TheManager().autoLoad = on;
  SetError(kNoErr);
}

BlockHandle FindResourceByIdAllFiles(FourCharCode type, int16_t id) {
  return FindByIdIn(FilesFromCurrent(), type, id);
}
BlockHandle FindResourceByIdCurrentFile(FourCharCode type, int16_t id) {
  return FindByIdIn(OnlyCurrent(), type, id);
}
BlockHandle FindResourceByNameAllFiles(FourCharCode type, const uint8_t* name) {
  return FindByNameIn(FilesFromCurrent(), type, name);
}
BlockHandle FindResourceByNameCurrentFile(FourCharCode type, const uint8_t* name) {
  return FindByNameIn(OnlyCurrent(), type, name);
}
BlockHandle FindResourceByIndexAllFiles(FourCharCode type, int16_t index) {
  return FindByIndexIn(FilesFromCurrent(), type, index);
}
BlockHandle FindResourceByIndexCurrentFile(FourCharCode type, int16_t index) {
  return FindByIndexIn(OnlyCurrent(), type, index);
}

void EnsureResourceLoaded(BlockHandle resource) {
  Resource* r = Need(resource);
  if (!r) return;
  SetError(EnsureLoaded(*r));
}

int16_t CountResourceTypesAllFiles(void) {
  SetError(kNoErr);
  return int16_t(std::min<size_t>(TypesIn(FilesFromCurrent()).size(), 0x7FFF));
}
int16_t CountResourceTypesCurrentFile(void) {
  SetError(kNoErr);
  return int16_t(std::min<size_t>(TypesIn(OnlyCurrent()).size(), 0x7FFF));
}
void GetResourceTypeByIndexAllFiles(FourCharCode* type, int16_t index) {
  TypeByIndex(FilesFromCurrent(), type, index);
}
void GetResourceTypeByIndexCurrentFile(FourCharCode* type, int16_t index) {
  TypeByIndex(OnlyCurrent(), type, index);
}
int16_t CountResourcesAllFiles(FourCharCode type) { return CountIn(FilesFromCurrent(), type); }
int16_t CountResourcesCurrentFile(FourCharCode type) { return CountIn(OnlyCurrent(), type); }

// Finds the lowest free number from 128 up: with 128 and 129 taken it gives 130. It searches the
// whole chain, including files above the current one, so the result hides nothing in any open
// file.
int16_t UniqueResourceId(FourCharCode type) {
  Manager& m = TheManager();
  for (int32_t id = 128; id <= 0x7FFF; ++id) {
    bool used = false;
    for (auto& f : m.chain) {
      if (FindById(*f, type, int16_t(id))) {
        used = true;
        break;
      }
    }
    if (!used) {
      SetError(kNoErr);
      return int16_t(id);
    }
  }
  SetError(kErrAddResFailed);
  return 0;
}

// Null outputs are skipped. The name buffer needs room for the length byte and up to 255
// characters.
void GetResourceIdTypeAndName(BlockHandle resource, int16_t* id, FourCharCode* type,
                              uint8_t* name) {
  Resource* r = Need(resource);
  if (!r) return;
  if (id) *id = r->id;
  if (type) *type = r->type;
  if (name) {
    name[0] = uint8_t(r->hasName ? r->name.size() : 0);
    if (r->hasName) std::memcpy(name + 1, r->name.data(), r->name.size());
  }
  SetError(kNoErr);
}

void SetResourceIdAndName(BlockHandle resource, int16_t id, const uint8_t* name) {
  Resource* r = Need(resource);
  if (!r) return;
  OpenFile& f = *r->file;
  if (LayerError e = WriteCheck(f)) {
    SetError(e);
    return;
  }
  if (id != r->id && FindById(f, r->type, id)) {
    SetError(kErrExists);  // two resources under one number would hide one of them
    return;
  }
  r->id = id;
  // A null name keeps the old one, while an empty name removes it.
  if (name) {
    r->hasName = name[0] > 0;
    r->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  MarkDirty(f);
  SetError(kNoErr);
}

int16_t GetResourceAttributes(BlockHandle resource) {
  Resource* r = Need(resource);
  if (!r) return 0;
  SetError(kNoErr);
  return int16_t(r->attributes | (r->changed ? kResChanged : 0));
}

void SetResourceAttributes(BlockHandle resource, int16_t attributes) {
  Resource* r = Need(resource);
  if (!r) return;
  if (LayerError e = WriteCheck(*r->file)) {
    SetError(e);
    return;
  }
  // The changed bit is tracked in its own flag and added by GetResourceAttributes, so it is taken
  // out before comparing and storing.
  uint8_t value = uint8_t(attributes) & ~kResChanged;
  if (value != r->attributes) {
    r->attributes = value;
    MarkDirty(*r->file);
  }
  SetError(kNoErr);
}

// Turns the caller's block into a resource of the current file without copying it. The tests come
// before the first change, so a refusal leaves the file untouched.
void AddResourceToCurrentFile(BlockHandle data, FourCharCode type, int16_t id,
                              const uint8_t* name) {
  Manager& m = TheManager();
  OpenFile* f = CurrentFile();
  if (!f) {
    SetError(kErrResFileNotFound);
    return;
  }
  if (!IsValidBlock(data)) {
    SetError(kErrBadHandle);
    return;
  }
  if (LayerError e = WriteCheck(*f)) {
    SetError(e);
    return;
  }
  // A block that already belongs to a resource is refused, since lent can lead to just one owner
  // for each handle.
  if (ResourceOfHandle(data) || FindById(*f, type, id)) {
    SetError(kErrAddResFailed);
    return;
  }
  TypeList* list = FindType(*f, type);
  if (!list) {
    f->types.push_back(TypeList{type, {}});
    // The pointer is taken after the push, which may have moved the type lists.
    list = &f->types.back();
  }
  auto r = std::make_unique<Resource>();
  r->file = f;
  r->type = type;
  r->id = id;
  if (name && name[0]) {
    r->hasName = true;
    r->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  r->handle = data;
  r->loaded = true;
  // The file has no bytes for this resource yet, so the block is their source and must count as
  // changed.
  r->changed = true;
  // The address stays good after the move below, because that passes on ownership and leaves the
  // object in place.
  m.lent[data] = r.get();
  list->items.push_back(std::move(r));
  MarkDirty(*f);
  SetError(kNoErr);
}

void DeleteResourceEntry(BlockHandle resource) {
  Resource* r = ResourceOfHandle(resource);
  if (!r) {
    SetError(kErrRemoveResFailed);
    return;
  }
  if (LayerError e = WriteCheck(*r->file)) {
    SetError(e);
    return;
  }
  // The caller gets the data with the handle, even when it was never loaded.
  EnsureLoaded(*r);
  // Unlink destroys r and leaves its block alive for the caller, so the load, which works through
  // r, has to come first.
  Unlink(r);
  SetError(kNoErr);
}

void MarkResourceChanged(BlockHandle resource) {
  Resource* r = Need(resource);
  if (!r) return;
  if (LayerError e = WriteCheck(*r->file)) {
    SetError(e);
    return;
  }
  // A stand-in handle that the caller filled is the data from now on.
  r->loaded = true;
  r->changed = true;
  MarkDirty(*r->file);
  SetError(kNoErr);
}

// Takes a snapshot of the block into pending and leaves the file itself alone. For an unchanged
// resource nothing happens, and the call still reports success.
void WriteResourceData(BlockHandle resource) {
  Resource* r = Need(resource);
  if (!r) return;
  KeepChangedCopy(*r);
  SetError(kNoErr);
}

void ReleaseResourceMemory(BlockHandle resource) {
  Resource* r = Need(resource);
  if (!r) return;
  // A changed copy is kept for the next load and the next write, never dropped.
  KeepChangedCopy(*r);
  TheManager().lent.erase(r->handle);
  FreeRelocatableBlock(r->handle);
  r->handle = 0;
  r->loaded = false;
  SetError(kNoErr);
}

}  // extern "C"
