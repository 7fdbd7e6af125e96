// Forkwell's shared resource operations and parameter access.
#include "plugins/forkwell/resource_ops.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "well/byte_order.h"

namespace forkwell {

namespace {
// Gives the commands typed access to the host's parameter array and the resource operations they
// share. Lookups that need only a resource's id, name or file entry run with automatic loading
// off, so the data is not read. Adding follows a fixed order: make the block, add it, then write
// its data; a block is freed here only while no file owns it. LastResourceError is read right
// after the call it concerns, before a later call can replace it.
const uint8_t kEmptyString[1] = {0};
}  // namespace

bool Params::HasAll(int n) const {
  for (int i = 1; i <= n; ++i)
    if (!Has(i)) return false;
  return true;
}

// The array carries no type information, so the accessor must match what the host passed for that
// number; Longint on a 16-bit parameter would read two bytes too many.
int16_t Params::Integer(int n) const {
  return Has(n) ? *static_cast<int16_t*>(params_[n - 1]) : int16_t(0);
}

int32_t Params::Longint(int n) const {
  return Has(n) ? *static_cast<int32_t*>(params_[n - 1]) : 0;
}

bool Params::Boolean(int n) const {
  return Has(n) && *static_cast<uint8_t*>(params_[n - 1]) != 0;
}

// An omitted string has length byte 0, so callers can test name[0] without a null check.
const uint8_t* Params::String(int n) const {
  return Has(n) ? static_cast<const uint8_t*>(params_[n - 1]) : kEmptyString;
}

TextValue* Params::Text(int n) const {
  return Has(n) ? static_cast<TextValue*>(params_[n - 1]) : nullptr;
}

// Null means the parameter was omitted; the handle it points to may itself be 0, so callers test
// both.
BlockHandle* Params::Picture(int n) const {
  return Has(n) ? static_cast<BlockHandle*>(params_[n - 1]) : nullptr;
}

HostArray* Params::Array(int n) const {
  return Has(n) ? static_cast<HostArray*>(params_[n - 1]) : nullptr;
}

int16_t* Params::IntegerOut(int n) const {
  return Has(n) ? static_cast<int16_t*>(params_[n - 1]) : nullptr;
}

int32_t* Params::LongintOut(int n) const {
  return Has(n) ? static_cast<int32_t*>(params_[n - 1]) : nullptr;
}

uint8_t* Params::BooleanOut(int n) const {
  return Has(n) ? static_cast<uint8_t*>(params_[n - 1]) : nullptr;
}

uint8_t* Params::StringOut(int n) const {
  return Has(n) ? static_cast<uint8_t*>(params_[n - 1]) : nullptr;
}

// The swap brings the code into the byte order of the FourCC constants, so the two can be compared
// and passed alike.
FourCharCode TypeOfString(const uint8_t* type) {
  return well::SwapBytes32(well::FourCharCodeFromPascal(type));
}

int16_t IdOfNamedResource(FourCharCode type, const uint8_t* name) {
  NoAutoLoad off;
  BlockHandle r = FindResourceByNameAllFiles(type, name);
  if (!r) return 0;
  int16_t id = 0;
  GetResourceIdTypeAndName(r, &id, nullptr, nullptr);
  return id;
}

// A nonzero id wins and the name is then ignored, even if no resource has that id.
int16_t ResolveId(FourCharCode type, int16_t id, const uint8_t* name) {
  if (id == 0 && name[0] > 0) return IdOfNamedResource(type, name);
  return id;
}

void NameOfResource(FourCharCode type, int16_t id, uint8_t* name) {
  // Cleared first, so a failed lookup leaves the empty string. The buffer must hold a full Pascal
  // string, 256 bytes.
  name[0] = 0;
  NoAutoLoad off;
  BlockHandle r = FindResourceByIdAllFiles(type, id);
  if (r) GetResourceIdTypeAndName(r, nullptr, nullptr, name);
}

LayerError RenameResource(FourCharCode type, int16_t id, const uint8_t* name) {
  NoAutoLoad off;
  BlockHandle r = FindResourceByIdCurrentFile(type, id);
  if (r) SetResourceIdAndName(r, id, name);
  // The error is read before the scope's destructor turns automatic loading back on.
  return LastResourceError();
}

LayerError RenumberResource(FourCharCode type, int16_t id, int16_t newId) {
  NoAutoLoad off;
  BlockHandle r = FindResourceByIdCurrentFile(type, id);
  if (r) SetResourceIdAndName(r, newId, nullptr);
  return LastResourceError();
}

namespace {

LayerError DeleteFound(BlockHandle r) {
  DeleteResourceEntry(r);
  LayerError e = LastResourceError();
  // Freed only once the entry is gone; after a failed deletion the file still refers to the block.
  if (e == 0) FreeRelocatableBlock(r);
  return e;
}

}  // namespace

LayerError DeleteResource(FourCharCode type, int16_t id, const uint8_t* name) {
  LayerError e = 0;
  // Id 0 counts as no id given, so the search goes straight to the name.
  if (id != 0) {
    BlockHandle r;
    {
      NoAutoLoad off;
      r = FindResourceByIdCurrentFile(type, id);
      e = LastResourceError();
    }
    if (r) return DeleteFound(r);
    // With id 5 and a name, a missing id 5 falls through to the search by name; without a name the
    // search ends here.
    if (name[0] == 0) return e ? e : kStatusNoResource;
  }
  if (name[0] == 0) return kStatusNoResource;
  BlockHandle r;
  {
    NoAutoLoad off;
    r = FindResourceByNameCurrentFile(type, name);
    e = LastResourceError();
  }
  if (r) return DeleteFound(r);
  return e ? e : kStatusNoResource;
}

LayerError CopyBlock(BlockHandle* h) {
  if (!IsValidBlock(*h)) return kErrBadHandle;
  if (GetRelocatableBlockSize(*h) > 0) return DuplicateBlock(h);
  BlockHandle copy = AllocRelocatableBlock(0);
  if (!copy) return kStatusMemory;
  *h = copy;
  return 0;
}

BlockHandle NewBlockFromBytes(const void* bytes, int32_t count) {
  BlockHandle h = AllocRelocatableBlock(count);
  if (!h) return 0;
  // For a count of 0 the source is not touched, so it may be null, as the data of an empty vector
  // can be.
  if (count > 0) memcpy(BlockData(h), bytes, size_t(count));
  return h;
}

LayerError ReplaceBlockWithBytes(BlockHandle block, const void* bytes, int32_t count) {
  if (ResizeRelocatableBlock(block, count) != 0) return kStatusMemory;
  // The data pointer is fetched after the resize, because a relocatable block may move when its
  // size changes.
  if (count > 0) memcpy(BlockData(block), bytes, size_t(count));
  return 0;
}

LayerError CommitResource(BlockHandle resource) {
  MarkResourceChanged(resource);
  // Saved before the write, which sets the error anew. The write is attempted even if marking
  // failed, but the earlier error is the one returned.
  LayerError e = LastResourceError();
  WriteResourceData(resource);
  if (e == 0) e = LastResourceError();
  return e;
}

LayerError PutResourceInCurrentFile(FourCharCode type, int16_t id, const uint8_t* name,
                                    const void* bytes, int32_t count) {
  BlockHandle block = NewBlockFromBytes(bytes, count);
  if (!block) return kStatusMemory;
  // The result is ignored because finding nothing to delete is the normal case for a new resource.
  DeleteResource(type, id, kEmptyString);
  AddResourceToCurrentFile(block, type, id, name);
  LayerError e = LastResourceError();
  if (e != 0) {
    FreeRelocatableBlock(block);
    return e;
  }
  WriteResourceData(block);
  // Read before the release, so the status returned is that of the write.
  e = LastResourceError();
  ReleaseResourceMemory(block);
  return e;
}

// Unlike PutResourceInCurrentFile, this deletes nothing beforehand and does not release the block
// after writing.
LayerError CreateEmptyResource(FourCharCode type, int16_t id) {
  static const uint8_t zeros[2] = {0, 0};
  // A 'STR#' resource begins with a 16-bit count of its strings, so two zero bytes form a valid
  // empty list.
  BlockHandle block = NewBlockFromBytes(zeros, type == FourCC("STR#") ? 2 : 1);
  if (!block) return kStatusMemory;
  AddResourceToCurrentFile(block, type, id, kEmptyString);
  LayerError e = LastResourceError();
  if (e != 0) {
    FreeRelocatableBlock(block);
    return e;
  }
  WriteResourceData(block);
  return LastResourceError();
}

}  // namespace forkwell
